// The cross-branch document export on generated data: the generator's tax register has
// the layout the export sends and the date index it walks.
#include <filesystem>

#include "exchange/cross_branch_documents.h"
#include "exchange_fixture.h"
#include "data/setup.h"
#include "data/text.h"

namespace {

class XdocGenerated : public exchangetest::GeneratedTest {};

TEST_F(XdocGenerated, ExportRunsOnGeneratedDataAndSendsTheTaxRegister) {
    // Generated data, with the master tables under master and the settings under gen.
    generate(11, 60);
    // A cross-doc rule for the salesman and customer group of the first register row.
    std::string sales, relasi, kelompok;
    {
        // The first tax row supplies a salesman and a customer, and the customer's KELOMPOK
        // completes a SETUP rule "SL" + salesman(4) + group(4) with a non-blank KET. That rule
        // makes this pair cross-doc. The workspace is closed before the export opens the same
        // files.
        storage::Workspace w;
        storage::WorkArea& pj = w.use(master + "/Pajak.DBF", "PJ");
        pj.go_top();
        ASSERT_FALSE(pj.eof());
        sales = pj.str("SALES");
        relasi = pj.str("RELASI");
        storage::WorkArea& r = w.use(master + "/RELASI.DBF", "R");
        r.set_index(master + "/RELASI.NTX");
        ASSERT_TRUE(r.seek(relasi));
        kelompok = r.str("KELOMPOK");
        storage::WorkArea& s = w.use(gen + "/SETUP.DBF", "S");
        s.set_index(gen + "/SETUP.NTX");
        s.append_blank();
        s.put("SETUP", "SL" + data::pad(data::rtrim(sales), 4) + data::pad(data::rtrim(kelompok), 4));
        s.put("KET", "X");
        s.unlock_record();
        w.close_all();
    }
    const std::string xdir = gen + "/KIRIM/";  // the settings' exchange directory
    exchange::XdocExport c;
    ASSERT_TRUE(exchange::export_xdoc(xdir, "", "", *storage::Date::from_ymd(2020, 1, 1),
                                      *storage::Date::from_ymd(2024, 3, 15), &c))
        << [&] {
               std::string t;
               for (const auto& sc : screens)
                   for (std::size_t a = 0, b; a < sc.size(); a = b + 1) {
                       b = sc.find('\n', a);
                       if (b == std::string::npos) b = sc.size();
                       const std::string l = sc.substr(a, b - a);
                       if (l.find_first_not_of(' ') != std::string::npos && t.find(l) == std::string::npos) t += l + "\n";
                   }
               return t;
           }();
    EXPECT_GE(c.tax, 1);
    EXPECT_GE(c.customers, 1);
    // No screen may show "tidak", the word the refusal and not-found messages use.
    for (const auto& s : screens)
        EXPECT_EQ(s.find("tidak"), std::string::npos) << s;

    // The register rows arrive whole in the exchange file.
    storage::Workspace w;
    std::string x4_path;
    // The file is matched without regard to case, since the name on disk need not have the case of
    // xdoc_files().
    for (const auto& e : std::filesystem::directory_iterator(xdir))
        if (data::upper(e.path().filename().string()) == data::upper(exchange::xdoc_files()[3].name) + ".DBF")
            x4_path = e.path().string();
    ASSERT_FALSE(x4_path.empty());
    storage::WorkArea& x4 = w.use(x4_path, "X4");
    long n = 0;
    // Each sent tax row keeps form "JUAL " (padded) and the rule's salesman. Its DPP plus PPN,
    // compared as text, equals a non-zero NOMINAL.
    for (x4.go_top(); !x4.eof(); x4.skip(), ++n) {
        EXPECT_EQ(x4.str("FORM"), "JUAL ");
        EXPECT_EQ(x4.str("SALES"), sales);
        EXPECT_FALSE(x4.num("NOMINAL").is_zero());
        EXPECT_EQ((x4.num("DPP") + x4.num("PPN")).to_string(), x4.num("NOMINAL").to_string());
    }
    // The rows in the file are exactly the tax rows the export counted.
    EXPECT_EQ(n, c.tax);
    w.close_all();
}

}  // namespace
