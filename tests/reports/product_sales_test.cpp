// Listed-product sales against the receivable (P10) on a small stock card and ledger;
// figures worked out by hand.
#include <gtest/gtest.h>

#include "books/sales_tables.h"
#include "reports/sales/product_sales.h"
#include "reports/fixture.h"
#include "reports/run_fixture.h"
#include "screen/keys.h"
#include "reports/kernel/sink.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Field order matches the brace lists in SetUp; kode defaults to B001, so a row names its product
// only when it differs.
struct Card {
    const char* form;
    const char* invoice;
    const char* tanggal;
    const char* sales;
    const char* relasi;
    const char* keluar;
    const char* masuk;
    const char* harga;
    const char* disc;
    const char* kode = "B001";
};

class P10Test : public ReportsTest {
protected:
    reports::sales::P10Tables t;
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        // Both DATAP10 rows become product blocks: B001 and B002 each get a heading even when,
        // like B002, they have no sales.
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                   {{"DATAP10", "B001       SABUN"}, {"DATAP10", "B002       ODOL"}}, {{"SETUP.NTX", "SETUP"}});
        make_table(data, "STOCK", {{"KODE", 'C', 10}, {"NAMA", 'C', 30}}, {{"B001", "SABUN MANDI WANGI SEKALI"}},
                   {{"STOCK.NTX", "KODE"}});
        books::create_sales_tables(data, "");
        // Only JUAL+ and JUAL- inside March count. SJ1 is 10 × 1,000 less 10%, then less the 5%
        // header discount set below: 9,000 × 0.95 = 8,550. RJ1 comes to −2 × 1,000 = −2,000. SJ2
        // falls in April and SJ4 is a JUALP, so both drop out.
        write(books::line_layout(""), {
            {"JUAL+", "SJ1", "20240305", "S01", "C001", "10", "0", "1000.00", "10"},
            {"JUAL-", "RJ1", "20240306", "S01", "C001", "0", "2", "1000.00", "0"},  // a return
            {"JUAL+", "SJ2", "20240401", "S01", "C001", "5", "0", "1000.00", "0"},  // after the period
            {"JUAL+", "SJ3", "20240310", "S02", "C002", "1", "0", "500.00", "0"},
            {"JUALP", "SJ4", "20240310", "S01", "C002", "1", "0", "500.00", "0"},   // not a sale
        });
        {
            // The header record gives SJ1 its 5 discount. Opening the table with its indexes keeps
            // the NTX files in step with the appended record.
            storage::Workspace w;
            const auto& desc = books::header_layout("");
            storage::WorkArea& a = w.use(data + "/" + desc.name, "H", true);
            for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
            a.append_blank();
            a.put("INVOICE", "SJ1");
            a.put("FORM", "JUAL+");
            a.put("DISCOUNT", *storage::Decimal::parse("5"));
            a.flush();
            w.close_all();
        }
        // The relation is C002 only when the note's third character is '3' (SJ3); every other row
        // goes to C001.
        auto row = [](const char* nota, const char* tgl, const char* debet, const char* kredit, const char* form) {
            return LedgerRow{nota[2] == '3' ? "C002" : "C001", "A1", tgl, nota, "S01", "T1", "", debet, kredit, "",
                             "", "", "01", form};
        };
        // SJ1's Nilai Sj is 8,550 less the 550 PIUT0 = 8,000. Its Terbayar is the 3,000 of 20-03;
        // the 1,000 of 05-04 comes after the paid date. Sisa is 8,000 − 3,000 = 5,000.
        write_ledger({
            row("SJ1", "20240305", "8550.00", "0", "PIUT+"),
            row("SJ1", "20240320", "0", "3000.00", "PIUT-"),
            row("SJ1", "20240405", "0", "1000.00", "PIUT-"),  // after the payments date
            row("SJ1", "20240325", "0", "550.00", "PIUT0"),
            row("SJ3", "20240310", "500.00", "0", "PIUT+"),
        });
    }
    // Appends to the table the layout names, through all of its indexes. Every row gets type A1,
    // and amounts are parsed as Decimal.
    void write(const books::TableLayout& desc, const std::vector<Card>& rows) {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "/" + desc.name, "K", true);
        for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
        for (const Card& c : rows) {
            a.append_blank();
            a.put("FORM", c.form);
            a.put("INVOICE", c.invoice);
            a.put("KODE", c.kode);
            a.put("TANGGAL", date(c.tanggal));
            a.put("SALES", c.sales);
            a.put("TIPE", "A1");
            a.put("RELASI", c.relasi);
            a.put("KELUAR", *storage::Decimal::parse(c.keluar));
            a.put("MASUK", *storage::Decimal::parse(c.masuk));
            a.put("HARGA", *storage::Decimal::parse(c.harga));
            a.put("DISCOUNT", *storage::Decimal::parse(c.disc));
            a.flush();
        }
        w.close_all();
    }
    reports::RecordingSink run(const reports::sales::P10Params& p) {
        data::close_all();
        EXPECT_TRUE(reports::sales::p10_open(t, ""));
        reports::RecordingSink rec;
        reports::sales::p10_text(t, p, rec);
        data::close_all();
        return rec;
    }
    // The period is March 2024, and the payments date is set to the period's end.
    static reports::sales::P10Params params(int lines = 50) {
        reports::sales::P10Params p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = p.paid = ymd(2024, 3, 31);
        p.lines = lines;
        return p;
    }
};

// Widths: 10+1+12+4+10+1+20+1+9+1+30+1+12+10 = 122, then four 17-wide amounts, giving 190. The
// product name is cut to its first 20 characters.
std::string sale(const char* date, const char* sj, const char* rel, const char* name, const char* city,
                 const char* qty, std::vector<std::string> v) {
    std::string s = std::string(date) + " " + la(sj, 12) + " A1 " + la("B001", 10) + " " + la("SABUN MANDI WANGI SEKALI", 20) +
                    " " + la(rel, 9) + " " + la(name, 30) + " " + la(city, 12) + ra(qty, 10);
    for (const auto& x : v) s += ra(x, 17);
    return s;
}
// 105 spaces plus a 17-character label puts the sums under the same four columns as a sale line.
std::string sums(const char* label, std::vector<std::string> v) {
    std::string s = sp(105) + label;
    for (const auto& x : v) s += ra(x, 17);
    return s;
}

const std::string kSj1 = sale("05-03-2024", "SJ1", "C001", "TOKO ABADI", "JAKARTA", "10",
                              {"8,550.00", "8,000.00", "3,000.00", "5,000.00"});
const std::string kRj1 = sale("06-03-2024", "RJ1", "C001", "TOKO ABADI", "JAKARTA", "-2",
                              {"-2,000.00", "0.00", "0.00", "0.00"});
const std::string kSj3 = sale("10-03-2024", "SJ3", "C002", "CV BARU", "BANDUNG", "1",
                              {"500.00", "500.00", "0.00", "500.00"});

// Sub Jml P10 is 8,550 − 2,000 + 500 = 7,050. Nilai Sj is 8,000 + 500 = 8,500, since RJ1 carries
// zeros.
TEST_F(P10Test, ProductsWithSalesReturnsAndPayments) {
    auto rec = run(params());
    ASSERT_EQ(rec.pages(), 1);
    const std::vector<std::string> want = {
        "Laporan P10  : ",
        "Periode Jual : 01-03-2024 s/d 31-03-2024 TT s/d Tgl. : 31-03-2024",
        ch(190, '='),
        "Tanggal    Surat Jalan  TP Kode       Nama barang          Relasi    Nama Relasi                    Kota  "
        "         Qty P10        Nilai P10         Nilai Sj         Terbayar             Sisa",
        ch(190, '='),
        "Kode Barang : B001       SABUN",
        kSj1,
        kRj1,
        kSj3,
        ch(190, '-'),
        sums(" ** Sub Jml**    ", {"7,050.00", "8,500.00", "3,000.00", "5,500.00"}),
        "Kode Barang : B002       ODOL",
        ch(190, '-'),
        sums(" ** Sub Jml**    ", {"0.00", "0.00", "0.00", "0.00"}),
        ch(190, '='),
        sums(" ** Jumlah **    ", {"7,050.00", "8,500.00", "3,000.00", "5,500.00"}),
    };
    EXPECT_EQ(rec.page(1), want);
    EXPECT_EQ(kSj1.size(), 190u);
}

// At one line per page, each sale gets a page of its own. Later pages have no product heading, so
// the sale sits at row 5 instead of 6.
TEST_F(P10Test, SalesmanAndPagesOfEqualSize) {
    auto p = params(1);
    auto rec = run(p);
    ASSERT_EQ(rec.pages(), 3);
    EXPECT_EQ(rec.page(1)[6], kSj1);
    EXPECT_EQ(rec.page(1)[7], ch(190, '='));
    EXPECT_EQ(rec.page(2)[5], kRj1);
    EXPECT_EQ(rec.page(3)[5], kSj3);

    p = params();
    // Limiting the run to S02 leaves only SJ3 and puts the salesman in the title.
    p.sales = "S02";
    rec = run(p);
    EXPECT_EQ(rec.page(1)[0], "Laporan P10  : Salesman : S02");
    EXPECT_EQ(rec.page(1)[6], kSj3);
    EXPECT_EQ(rec.page(1)[7], ch(190, '-'));
}

// An invoice listed on several lines: its own figures show and count once per product
// block, and once in the grand total though it is sold under two products.
TEST_F(P10Test, InvoiceOnSeveralLinesCountsOnce) {
    // These rows are added to the five written in SetUp. 4 × 1,000 × 0.9 × 0.95 = 3,420, 1 × 2,000
    // × 0.95 = 1,900, and for B002 3 × 1,000 × 0.95 = 2,850.
    write(books::line_layout(""), {
        {"JUAL+", "SJ1", "20240305", "S01", "C001", "4", "0", "1000.00", "10"},
        {"JUAL+", "SJ1", "20240305", "S01", "C001", "1", "0", "2000.00", "0"},
        {"JUAL+", "SJ1", "20240305", "S01", "C001", "3", "0", "1000.00", "0", "B002"},
    });
    auto rec = run(params());
    ASSERT_EQ(rec.pages(), 1);
    // Repeated lines of an invoice already shown in the block leave the last three columns blank.
    const std::string blank3 = sp(3 * 17);
    auto more = [&](const char* qty, const char* value) {
        return sale("05-03-2024", "SJ1", "C001", "TOKO ABADI", "JAKARTA", qty, {value}) + blank3;
    };
    // B002 has no STOCK record, so its name is 20 blanks. SJ1's invoice figures appear again here
    // because this is a new product block.
    std::string other = "05-03-2024 " + la("SJ1", 12) + " A1 " + la("B002", 10) + " " + sp(20) + " " + la("C001", 9) +
                        " " + la("TOKO ABADI", 30) + " " + la("JAKARTA", 12) + ra("3", 10);
    for (const char* x : {"2,850.00", "8,000.00", "3,000.00", "5,000.00"}) other += ra(x, 17);
    // B001 Sub Jml is 7,050 + 3,420 + 1,900 = 12,370. The grand total is 12,370 + 2,850 = 15,220,
    // while the invoice columns still add SJ1 once: 8,500, 3,000, 5,500.
    const std::vector<std::string> want = {
        "Kode Barang : B001       SABUN",
        kSj1,
        kRj1,
        kSj3,
        more("4", "3,420.00"),
        more("1", "1,900.00"),
        ch(190, '-'),
        sums(" ** Sub Jml**    ", {"12,370.00", "8,500.00", "3,000.00", "5,500.00"}),
        "Kode Barang : B002       ODOL",
        other,
        ch(190, '-'),
        sums(" ** Sub Jml**    ", {"2,850.00", "8,000.00", "3,000.00", "5,000.00"}),
        ch(190, '='),
        sums(" ** Jumlah **    ", {"15,220.00", "8,500.00", "3,000.00", "5,500.00"}),
    };
    const auto page = rec.page(1);
    ASSERT_GE(page.size(), 5u);
    // Rows 0 to 4 are the report heading, already checked in the first test.
    EXPECT_EQ(std::vector<std::string>(page.begin() + 5, page.end()), want);
}

// From the menu: the right, the window with its labels beside the fields, the pages
// through the viewer, and back to the window until Esc.
class P10RunTest : public LoginRunTest {
protected:
    void SetUp() override {
        LoginRunTest::SetUp();
        using shellcore::make_table;
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}}, {{"DATAP10", "B001       SABUN"}},
                   {{"SETUP.NTX", "SETUP"}});
        make_table(data, "STOCK", {{"KODE", 'C', 10}, {"NAMA", 'C', 30}}, {{"B001", "SABUN MANDI"}},
                   {{"STOCK.NTX", "KODE"}});
        books::create_sales_tables(data, "");
    }
};

TEST_F(P10RunTest, WindowPagesAndBack) {
    namespace k = screen::key;
    login();
    // Five Enters accept the window's offered values. The Esc keys that follow leave the viewer
    // and then the window.
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::sales::P10();
    bool window = false;
    for (const auto& screen : screens)
        if (screen.find("LAPORAN P10") != std::string::npos && screen.substr(8 * 81 + 25, 17) == "      Salesman : ")
            window = true;
    EXPECT_TRUE(window);
    // The sale date offered is the run clock's day, 15-03-2024.
    EXPECT_TRUE(saw("     Tgl. Jual : 15-03-2024"));
    EXPECT_TRUE(saw("Kode Barang : B001       SABUN"));
    // The run finished on the queued keys without running out of input.
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
