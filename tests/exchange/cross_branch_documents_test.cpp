// Cross-branch sales documents: the import of dt_xdoc1..5 into the document copies,
// PIUTANG and RELASI, the clearing of the exchange files and the line value.
#include "books/sales_tables.h"
#include "exchange/cross_branch_documents.h"

#include <algorithm>
#include <filesystem>

#include "ledger/ledger_fixture.h"
#include "screen/keys.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace {

using ledgertest::make_table;
using ledgertest::Rows;
using storage::Decimal;

// Each test gets its own exchange directory, registered as _DIRXDOC in SETUP and filled with five
// empty exchange files. live() fills the receiving office's tables and exchange_files() fills the
// incoming files, both in the same five-part order.
class XdocTest : public ledgertest::LedgerTest {
protected:
    // The base fixture comes first because it provides dir and data. The directory must exist
    // before setup() and exchange_files() write into it.
    void SetUp() override {
        LedgerTest::SetUp();
        record_screens();
        xdir = dir.path() + "/xdoc/";
        std::filesystem::create_directories(xdir);
        setup({{"_DIRXDOC", xdir}});
        // Every test starts with all five exchange files present but empty, so imports and menus
        // always find them; tests that need rows rewrite them.
        exchange_files({}, {}, {}, {}, {});
    }
    // Writes the files in the order of exchange::xdoc_files(): headers, lines, ledger, tax,
    // customers. Each file gets one index, on the key at the same position in keys[]. If that
    // order changes, keys[] and the callers' argument order must change with it.
    void exchange_files(const Rows& h, const Rows& l, const Rows& p, const Rows& t, const Rows& r) {
        const auto& f = exchange::xdoc_files();
        const char* keys[] = {"INVOICE", "INVOICE", "NOTA", "NO_SJ", "RELASI"};
        const Rows* rows[] = {&h, &l, &p, &t, &r};
        for (int i = 0; i < 5; ++i)
            make_table(xdir, f[i].name, f[i].fields, *rows[i], {{f[i].name + ".ntx", keys[i]}});
    }
    // Fills the live copies through the same layouts the import writes to. RELASI is built from
    // the shell's customer fields with its own index.
    void live(const Rows& h, const Rows& l, const Rows& p, const Rows& t, const Rows& r) {
        table(books::cr_doc1_layout(), h);
        table(books::cr_doc2_layout(), l);
        table(books::piutang_layout(), p);
        table(books::cr_doc4_layout(), t);
        make_table(data, "RELASI", shell::relasi_fields(), r, {{"RELASI.NTX", "RELASI"}});
    }
    // A header row for invoice inv of customer rel, with salesman S1 dated 1 March 2024.
    static std::vector<std::string> hdr(const std::string& inv, const std::string& rel) {
        return {inv, "NO" + inv, rel, "01", "S1", "20240301"};
    }
    // A line row with nothing in MASUK, qty in KELUAR and a price of 1000, so its value is qty x
    // 1,000.
    static std::vector<std::string> line(const std::string& inv, const std::string& kode, const std::string& qty) {
        return {inv, kode, "G1", "R1", "01", "S1", "20240301", "P", "0", qty, "1000"};
    }
    // The last three fields are JURNAL, TG_JURNAL and ACCOUNT. They are filled only when a journal
    // is given, so a sent row without one shows whether the import kept the live row's values.
    static std::vector<std::string> piut(const std::string& nota, const std::string& form, const std::string& debet,
                                         const std::string& jurnal = "") {
        return {"R1", "01", "20240301", nota, "S1", "P", "", "", debet, "0", "", "", "", "", "", "", form,
                "", "", jurnal, jurnal.empty() ? "" : "20240305", jurnal.empty() ? "" : "ACC"};
    }
    static std::vector<std::string> tax(const std::string& sj, const std::string& ppn) {
        return {"JUAL", "INV", "F1", sj, "", "20240301", "R1", "S1", "", "0", ppn};
    }
    // rows_of returns record order, which depends on which rows were reused or appended; sorting
    // compares content only.
    std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
    // Sales of March 2024 and after: salesman S1 with group G1 is cross-doc; S2 is not;
    // R3 is of another group.
    void sales() {
        // A SETUP key of "SL", the salesman padded to 4 and the group padded to 4, with a
        // non-blank KET, marks salesman S1 with customer group G1 as cross-doc.
        shellcore::make_table(data, "SETUP", data::setup_fields(), {{"_DIRXDOC", xdir}, {"SLS1  G1  ", "x"}},
                              {{"SETUP.NTX", "SETUP"}});
        // The group sits in the eleventh field: R1 is in G1, R3 in G3.
        make_table(data, "RELASI", shell::relasi_fields(),
                   {{"R1", "SATU", "", "", "", "", "", "", "", "", "G1"}, {"R3", "TIGA", "", "", "", "", "", "", "", "", "G3"}},
                   {{"RELASI.NTX", "RELASI"}});
        // Headers carry FORM in field 22; fields 12 and 13 are set to "0".
        auto h = [](const std::string& inv, const std::string& rel, const std::string& sls, const std::string& tgl,
                    const std::string& form) {
            return std::vector<std::string>{inv, "", rel, "01", sls, tgl, "", "", "", "", "", "0", "0", "", "", "", "",
                                            "F", "F", "", "", form};
        };
        // Lines carry FORM in field 30, which dt_xdoc2 reports back.
        auto kl = [](const std::string& inv, const std::string& form) {
            std::vector<std::string> r = {inv, "A", "", "R1", "01", "S1", "20240301", "", "0", "1", "10"};
            r.resize(31);
            r[29] = form;
            return r;
        };
        // Only I1 and I5 should go out. I2 has salesman S2, I3 has a G3 customer, I4 has form
        // RETR, and I6 falls in April. I5 on 31 March shows the end date is inclusive. The index
        // on the date is the one the export walks.
        make_table(data, "Invoice", books::cr_doc1_layout().fields,
                   {h("I1", "R1", "S1", "20240301", "JUAL+"), h("I2", "R1", "S2", "20240302", "JUAL+"),
                    h("I3", "R3", "S1", "20240302", "JUAL+"), h("I4", "R1", "S1", "20240310", "RETR"),
                    h("I5", "R1", "S1", "20240331", "JUALP"), h("I6", "R1", "S1", "20240401", "JUAL+")},
                   {{"Invoice4.ntx", "dtos(tanggal)"}});
        // The JUAL- line of I1 stays behind although its invoice is sent; only the JUAL+ and JUALP
        // lines are expected in dt_xdoc2.
        make_table(data, "KStock", books::cr_doc2_layout().fields,
                   {kl("I1", "JUAL+"), kl("I1", "JUAL+"), kl("I5", "JUALP"), kl("I1", "JUAL-")},
                   {{"KStock2.ntx", "FORM+INVOICE"}});
        auto pr = [](const std::string& nota, const std::string& rel, const std::string& sls, const std::string& tgl) {
            return std::vector<std::string>{rel, "01", tgl, nota, sls, "P", "", "", "1", "0"};
        };
        // I1 has ledger rows in March and April, so an in-range invoice brings its out-of-range
        // rows with it. I2's row stays behind with its invoice.
        table(books::piutang_layout(), {pr("I1", "R1", "S1", "20240301"), pr("I1", "R1", "S1", "20240401"),
                                       pr("I2", "R1", "S2", "20240302"), pr("I5", "R1", "S1", "20240331")});
        auto tx = [](const std::string& sj, const std::string& rel, const std::string& sls, const std::string& tgl) {
            return std::vector<std::string>{"JUAL", "", "", sj, "", tgl, rel, sls};
        };
        // I3's tax row belongs to an excluded invoice and must not be sent.
        make_table(data, "pajak", books::cr_doc4_layout().fields,
                   {tx("I1", "R1", "S1", "20240301"), tx("I3", "R3", "S1", "20240302"), tx("I5", "R1", "S1", "20240331")},
                   {{"pajak6.ntx", "dtos(tanggal)"}});

    }
    // xdir ends in a slash, so file names are appended to it directly.
    std::string xdir;
};

// line_value takes (KELUAR - MASUK) x price and reduces it by each of the four percentages in
// turn.
TEST_F(XdocTest, LineValueTakesBothDiscountPairs) {
    struct Case { const char *keluar, *masuk, *harga, *d1, *d2, *h1, *h2, *want; };
    const Case cases[] = {
        {"10", "0", "1000", "10", "0", "5", "0", "8550"},
        {"0", "3", "1000", "0", "0", "0", "0", "-3000"},     // a return line counts against
        // 99.99 x .875 x .975 x .99 x .99, exact
        {"3", "0", "33.33", "12.5", "2.5", "1", "1", "83.606419771875"},
        {"5", "5", "1000", "0", "0", "0", "0", "0"},
    };
    // Each string is dereferenced unchecked, so every case must hold a valid decimal.
    auto D = [](const char* s) { return *Decimal::parse(s); };
    for (const auto& c : cases) {
        // First case: 10 x 1,000 = 10,000, less 10% = 9,000, less 5% = 8,550. The fourth case nets
        // 5 out against 5 in to 0 before any discount.
        const Decimal v = books::line_value({D(c.keluar), D(c.masuk), D(c.harga), D(c.d1), D(c.d2)}, D(c.h1), D(c.h2));
        EXPECT_EQ(v, D(c.want)) << c.keluar << " " << c.harga << ": " << v.to_string();
    }
}

// Each kind of file has its own merge rule. Headers and lines are replaced per invoice, ledger
// rows per NOTA, and tax rows and customers per key. Live keys that were not sent (H9, N9, SJ9)
// are left alone.
TEST_F(XdocTest, ImportMergesHeadersLinesLedgerTaxAndCustomers) {
    live({hdr("H1", "R1"), hdr("H2", "R1"), hdr("H9", "R1")},
         {line("H1", "A", "1"), line("H1", "B", "2"), line("H1", "C", "3"), line("H2", "A", "4"), line("H9", "Z", "9")},
         {piut("N1", "PIUT+", "100", "J1"), piut("N9", "PIUT+", "900", "J9"), piut("N1", "PIUT-", "0", "J2"),
          piut("N1", "PIUT0", "0")},
         {tax("SJ1", "10"), tax("SJ9", "90")}, {{"R1", "LAMA"}});
    // H1 comes back with another customer (R2) and only two of its three live lines.
    exchange_files({hdr("H1", "R2"), hdr("H2", "R1"), hdr("H3", "R3")},
                   {line("H1", "A", "11"), line("H1", "B", "12"), line("H3", "Q", "5")},
                   {piut("N1", "PIUT+", "150"), piut("N1", "PIUT-", "0"), piut("N2", "PIUT+", "200")},
                   {tax("SJ1", "11"), tax("SJ2", "20")}, {{"R1", "BARU"}, {"R3", "TIGA"}});
    exchange::XdocCounts c;
    // The counts are passed here only; the repeat import at 303 runs without them.
    ASSERT_TRUE(exchange::import_xdoc(xdir, &c));

    // H2 came without lines: its header and lines are gone; H9 is untouched.
    EXPECT_EQ(sorted(rows_of("CR_DOC1", {"INVOICE", "RELASI"})),
              (std::vector<std::string>{"H1|R2", "H3|R3", "H9|R1"}));
    EXPECT_EQ(sorted(rows_of("CR_DOC2", {"INVOICE", "KODE", "KELUAR"})),
              (std::vector<std::string>{"H1|A|11", "H1|B|12", "H3|Q|5", "H9|Z|9"}));
    // H2 is the one header that arrived with no lines.
    EXPECT_EQ(c.headers_removed, 1);
    // Worked count: the 5 live line records stay in place. H1's A and B are rewritten, its C is
    // deleted as a surplus, H2's A is deleted and H3's Q is appended. That makes 6 records, of
    // which 4 are shown.
    EXPECT_EQ(reccount("CR_DOC2"), 6u);

    // N1 becomes the two sent rows: the reused one keeps its journal fields, the
    // surplus live row is gone; N2 is appended with them empty.
    EXPECT_EQ(sorted(rows_of("PIUTANG", {"NOTA", "FORM", "DEBET", "JURNAL", "TG_JURNAL", "ACCOUNT"})),
              (std::vector<std::string>{"N1|PIUT+|150.00|J1|20240305|ACC", "N1|PIUT-|0.00|J2|20240305|ACC",
                                        "N2|PIUT+|200.00|||", "N9|PIUT+|900.00|J9|20240305|ACC"}));
    // SJ1's tax of 10 becomes the sent 11, SJ2 is appended and SJ9 stays.
    EXPECT_EQ(sorted(rows_of("CR_DOC4", {"NO_SJ", "PPN"})),
              (std::vector<std::string>{"SJ1|11.00", "SJ2|20.00", "SJ9|90.00"}));
    // R1's name comes from the sender and R3 is added.
    EXPECT_EQ(sorted(rows_of("RELASI", {"RELASI", "NAMA"})), (std::vector<std::string>{"R1|BARU", "R3|TIGA"}));

    // The same files again change nothing and grow nothing (the deleted line of H1 is
    // reused first, and stays deleted as a surplus).
    const auto before = rows_of("CR_DOC2", {"INVOICE", "KODE", "KELUAR"}, true);
    ASSERT_TRUE(exchange::import_xdoc(xdir));
    EXPECT_EQ(rows_of("CR_DOC2", {"INVOICE", "KODE", "KELUAR"}, true), before);
    // 3 live headers, with H1 rewritten, H2 deleted and H3 appended, make 4 records. The second
    // import leaves that count unchanged, as it does 3 tax rows and 2 customers.
    EXPECT_EQ(reccount("CR_DOC1"), 4u);
    EXPECT_EQ(reccount("CR_DOC4"), 3u);
    EXPECT_EQ(reccount("RELASI"), 2u);
}

// A customer the receiving office has keeps its balance and its credit-control marks;
// only what describes it comes from the sender. A new one starts without a balance.
TEST_F(XdocTest, CustomersKeepTheirBalanceAndLocksHere) {
    // A 26-field customer row. NAMA, KOTA (field 5), TEMPO3 (14), SALES (19), TERIMA (20), SALDO
    // (21) and OPERATOR (26) are the ones checked. Field 11 holds the group and field 12 is set to
    // 30.
    auto customer = [](const char* code, const char* nama, const char* tempo3, const char* sales,
                       const char* terima, const char* saldo, const char* op) {
        std::vector<std::string> r(26);
        r[0] = code, r[1] = nama, r[4] = "KOTA " + std::string(nama), r[10] = "G1", r[11] = "30", r[13] = tempo3,
        r[18] = sales, r[19] = terima, r[20] = saldo, r[25] = op;
        return r;
    };
    // The live R1 has sales 9,000 less receipts 4,000, a balance of 5,000, an OVER mark and TEMPO3
    // 999.
    live({}, {}, {}, {}, {customer("R1", "LAMA", "999", "9000", "4000", "5000", "OVER")});
    exchange_files({}, {}, {}, {},
                   {customer("R1", "BARU", "0", "3", "2", "1", ""), customer("R3", "TIGA", "0", "900", "123", "777", "")});
    // The second round imports the same files again. R3, now a customer here, must keep the zero
    // turnovers it started with instead of taking the sent ones.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(exchange::import_xdoc(xdir));
        // A new customer's turnovers start at zero with its balance (sales less receipts is the balance).
        EXPECT_EQ(sorted(rows_of("RELASI", {"RELASI", "NAMA", "KOTA", "TEMPO3", "SALES", "TERIMA", "SALDO", "OPERATOR"})),
                  (std::vector<std::string>{"R1|BARU|KOTA BARU|999|9000.00|4000.00|5000.00|OVER",
                                            "R3|TIGA|KOTA TIGA|0|0.00|0.00|0.00|"}))
            << round;
    }
}

// CD2 and CD3 take the exchange directory from SETUP's _DIRXDOC, set in SetUp, not from an
// argument. Keys are queued before each menu call and read by it.
TEST_F(XdocTest, MenuEntriesImportAndClearThroughTheSetupDirectory) {
    live({}, {}, {}, {}, {});
    exchange_files({hdr("H1", "R1")}, {line("H1", "A", "1")}, {piut("N1", "PIUT+", "5")}, {tax("SJ1", "1")},
                   {{"R1", "SATU"}});
    keys({'B'});  // "Batal": nothing happens
    exchange::CD2();
    EXPECT_TRUE(rows_of("CR_DOC1", {"INVOICE"}).empty());
    // Two Enters take the import screen through to the transfer.
    keys({screen::key::Enter, screen::key::Enter});
    exchange::CD2();
    EXPECT_TRUE(saw("proses transfer selesai")) << (screens.empty() ? "" : screens.back());
    EXPECT_EQ(rows_of("CR_DOC1", {"INVOICE"}), (std::vector<std::string>{"H1"}));

    // "Y" confirms the clearing that CD3 asks for.
    keys({'Y'});
    exchange::CD3();
    // After clearing, each of the five exchange files, read with the flag set, has no rows left.
    for (const auto& f : exchange::xdoc_files())
        EXPECT_EQ(rows_of_file(xdir + f.name + ".dbf", {f.fields[0].name}, true).size(), 0u) << f.name;
}

TEST_F(XdocTest, ExportTakesCrossDocSalesOfTheRangeOnce) {
    sales();
    const auto d = [](int m, int day) { return *storage::Date::from_ymd(2024, m, day); };
    exchange::XdocExport c;
    ASSERT_TRUE(exchange::export_xdoc(xdir, "", "", d(3, 1), d(3, 31), &c));
    // The second run uses a customer prefix "R", which takes in R1 and R3. The files are not
    // cleared in between, so this checks that headers, lines and ledger rows are not sent twice.
    ASSERT_TRUE(exchange::export_xdoc(xdir, "", "R", d(3, 1), d(3, 31)));  // again, without clearing
    const auto f = [&](int n, const std::vector<std::string>& fields) {
        return sorted(rows_of_file(xdir + "dt_xdoc" + std::to_string(n) + ".dbf", fields));
    };
    EXPECT_EQ(f(1, {"INVOICE"}), (std::vector<std::string>{"I1", "I5"}));
    EXPECT_EQ(f(2, {"INVOICE", "FORM"}), (std::vector<std::string>{"I1|JUAL+", "I1|JUAL+", "I5|JUALP"}));
    // Ledger rows: every row of the invoices found in the range (the April one too), once:
    // an invoice sent again replaces its rows.
    EXPECT_EQ(f(3, {"NOTA", "TANGGAL"}), (std::vector<std::string>{"I1|20240301", "I1|20240401", "I5|20240331"}));
    // The tax rows of I1 and I5 appear once per run, so they are doubled, unlike the other files.
    EXPECT_EQ(f(4, {"NO_SJ"}), (std::vector<std::string>{"I1", "I1", "I5", "I5"}));
    // Only R1 goes out, the customer of the sent invoices.
    EXPECT_EQ(f(5, {"RELASI", "NAMA"}), (std::vector<std::string>{"R1|SATU"}));
    EXPECT_EQ(c.headers, 2);
    EXPECT_EQ(c.lines, 3);

    // Imported twice here, the ledger holds each row once.
    const auto ledger_before = sorted(rows_of("PIUTANG", {"NOTA", "TANGGAL", "DEBET"}));
    // The document copies are emptied before importing the exported files; the ledger is what this
    // part compares.
    table(books::cr_doc1_layout(), {});
    table(books::cr_doc2_layout(), {});
    table(books::cr_doc4_layout(), {});
    ASSERT_TRUE(exchange::import_xdoc(xdir));
    ASSERT_TRUE(exchange::import_xdoc(xdir));
    EXPECT_EQ(sorted(rows_of("PIUTANG", {"NOTA", "TANGGAL", "DEBET"})), ledger_before);

    // A customer prefix that matches nobody exports nothing more.
    ASSERT_TRUE(exchange::clear_xdoc(xdir));
    // c still holds the first run's counts, so a sum of zero also shows this call overwrites them.
    ASSERT_TRUE(exchange::export_xdoc(xdir, "", "R3", d(3, 1), d(3, 31), &c));
    EXPECT_EQ(c.headers + c.ledger + c.tax, 0);
}

// 51 headers are sent: I1, I2 and 49 J rows. At 50 rows a page, the 51st goes to a second page,
// and the total runs on across pages.
TEST_F(XdocTest, ListShowsEachSentHeaderWithItsValueAndARunningTotal) {
    make_table(data, "RELASI", shell::relasi_fields(), {{"R1", "TOKO SATU DENGAN NAMA YANG PANJANG SEKALI"}},
               {{"RELASI.NTX", "RELASI"}});
    auto h = [](const std::string& inv, const std::string& d1) {
        // The twelfth field is the header's first discount; I1 gets 5%.
        return std::vector<std::string>{inv, "", "R1", "01", "S1", "20240301", "", "", "", "", "", d1, "0"};
    };
    auto l = [](const std::string& inv, const std::string& keluar, const std::string& d1) {
        return std::vector<std::string>{inv, "A", "", "R1", "01", "S1", "20240301", "", "0", keluar, "1000", d1, "0"};
    };
    Rows hs = {h("I1", "5"), h("I2", "0")};
    Rows ls = {l("I1", "10", "10"), l("I2", "1", "0"), l("I2", "2", "0")};
    for (int i = 3; i <= 51; ++i) {
        // Zero padding keeps JI03..JI09 in number order among JI10..JI51, so JI51 is the row that
        // lands on page 2.
        const std::string inv = "I" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        hs.push_back(h("J" + inv, "0"));
        ls.push_back(l("J" + inv, "1", "0"));
    }
    exchange_files(hs, ls, {}, {}, {});
    bool ok = false;
    const auto pages = exchange::xdoc_list_pages(xdir, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(pages.size(), 2u);
    // 4 heading lines, 50 rows and 2 closing lines.
    ASSERT_EQ(pages[0].size(), 4u + 50u + 2u);
    EXPECT_EQ(pages[0][0], "DAFTAR KIRIM SJ CROSS DOC");
    EXPECT_EQ(pages[0][1], std::string(95, '='));
    // I1: 10 x 1,000 less the line's 10% is 9,000; less the header's 5% it is 8,550. The customer
    // name is cut to 25 characters.
    EXPECT_EQ(pages[0][4], "  1 01-03-2024 I1                   01 S1   R1        TOKO SATU DENGAN NAMA YAN           8,550");
    // I2: lines of 1 and 2 at 1,000 with no discount give 3,000.
    EXPECT_EQ(pages[0][5], "  2 01-03-2024 I2                   01 S1   R1        TOKO SATU DENGAN NAMA YAN           3,000");
    // 8,550 + 3,000 + 48 x 1,000 on the first page; one more row on the second.
    EXPECT_EQ(pages[0].back(), std::string(66, ' ') + "** JUMLAH **  " + "         59,550");
    EXPECT_EQ(pages[1][4].substr(0, 4), " 51 ");
    EXPECT_EQ(pages[1].back(), std::string(66, ' ') + "** JUMLAH **  " + "         60,550");
}

// Invoices and JUALP go into one group, returns (JUAL-) into another and tax rows into a third,
// each closed by a subtotal. I4 of April is outside the range.
TEST_F(XdocTest, TurnoverGroupsInvoicesReturnsAndTaxWithSubtotalsAndPageFeet) {
    auto h = [](const std::string& inv, const std::string& form, const std::string& tgl, const std::string& id) {
        std::vector<std::string> r = {inv, "N" + inv, "R1", "01", "S1", tgl};
        r.resize(25);
        r[11] = "0";
        r[12] = "0";
        r[21] = form;
        r[24] = id;
        return r;
    };
    auto l = [](const std::string& inv, const std::string& masuk, const std::string& keluar) {
        return std::vector<std::string>{inv, "A", "", "R1", "01", "S1", "20240301", "", masuk, keluar, "1000"};
    };
    // I3 has an ID, and the row shows ID3 in place of its number. The tax row SJ1 has 100 in its
    // last field.
    live({h("I1", "JUAL+", "20240301", ""), h("I2", "JUALP", "20240302", ""), h("I3", "JUAL-", "20240303", "ID3"),
          h("I4", "JUAL+", "20240401", ""), h("I5", "JUAL+", "20240302", "")},
         {l("I1", "0", "10"), l("I2", "0", "1"), l("I3", "2", "0"), l("I4", "0", "1"), l("I5", "0", "1")},
         {}, {{"JUAL", "", "F1", "SJ1", "", "20240305", "R1", "S1", "", "0", "100"}},
         {{"R1", "TOKO SATU"}});
    bool ok = false;
    const auto d = [](int m, int day) { return *storage::Date::from_ymd(2024, m, day); };
    // Pages of 5 rows, customers starting with "R", salesman S1 and March 2024.
    auto pages = exchange::omset_pages("R", "S1", d(3, 1), d(3, 31), 5, &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> body;
    std::vector<std::string> feet;
    for (const auto& p : pages) {
        ASSERT_GE(p.size(), 7u);
        EXPECT_EQ(p[0].text, "OMSET CROSS DOC, RELASI : ");
        // Body rows lie between the 5 heading lines and the 2 closing lines. Each is cut to 20
        // characters and joined with its code.
        for (std::size_t i = 5; i + 2 < p.size(); ++i) body.push_back(p[i].text.substr(0, 20) + "~" + p[i].code);
        // The page foot carries the running total from column 77 on.
        feet.push_back(p.back().text.substr(76));
    }
    const std::string dash = std::string(20, '-') + "~S";
    const std::string sub = std::string(20, ' ') + "~Sy";
    EXPECT_EQ(body, (std::vector<std::string>{"  1 I1           NI1~S", "  2 I2           NI2~S", "  3 I5           NI5~S",
                                              dash, sub,  // page full: five rows
                                              "  1 I3           ID3~S", dash, sub,
                                              "  1 SJ1          F1 ~S", dash, sub}));
    // Pages of 5: [I1 I2 I5 + subtotal], [I3 + subtotal, SJ1], [subtotal of the tax rows].
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0][9].text, std::string(81, ' ') + "JUMLAH :" + "          12,000.00");
    // I3's return of 2 at 1,000 counts against, -2,000.
    EXPECT_EQ(pages[1][7].text, std::string(81, ' ') + "JUMLAH :" + "          -2,000.00");
    // The total runs 12,000, then 12,000 - 2,000 - 100 for SJ1 = 9,900. The last page adds only
    // the tax subtotal, so 9,900 again.
    EXPECT_EQ(feet, (std::vector<std::string>{"TOTAL OMSET :          12,000.00", "TOTAL OMSET :           9,900.00",
                                              "TOTAL OMSET :           9,900.00"}));
    // Prefixes that match nothing give no page.
    EXPECT_TRUE(exchange::omset_pages("X", "", d(3, 1), d(3, 31), 50).empty());
}

TEST_F(XdocTest, ExportScreenSendsTheEnteredRange) {
    sales();
    keys({screen::key::Enter});
    text("01032024");  // a full date field moves on by itself
    text("31032024");
    keys({'T'});  // "Tidak": the form again
    // The Enters move through the rest of the form, "Y" starts the export and Esc leaves the
    // screen.
    keys({screen::key::Enter, screen::key::Enter, screen::key::Enter, 'Y', screen::key::Esc});
    exchange::CD1();
    EXPECT_TRUE(saw("KIRIM DATA CROSS DOC"));
    // The box is closed under its last line.
    bool closed = false;
    // Recorded screens are 80 columns plus a newline, hence the 81-character rows. The loop goes
    // through every screen whose row 13 shows the "s/d Tgl" line and stops at the first one whose
    // row 14 lacks the bottom edge. closed therefore ends true only if each such screen, and at
    // least one, has the edge.
    for (const auto& d : screens) {
        const std::size_t r13 = 13 * 81, r14 = 14 * 81;
        if (d.size() < r14 + 80 || d.compare(r13 + 26, 10, "   s/d Tgl") != 0) continue;
        closed = d[r14 + 25] == '\xC0' && d[r14 + 52] == '\xD9' && d.substr(r14 + 26, 26) == std::string(26, '\xC4');
        if (!closed) break;
    }
    EXPECT_TRUE(closed);
    // The entered range 1-31 March sends I1 and I5, as export_xdoc did for the same range.
    EXPECT_EQ(sorted(rows_of_file(xdir + "dt_xdoc1.dbf", {"INVOICE"})), (std::vector<std::string>{"I1", "I5"}));
}

}  // namespace
