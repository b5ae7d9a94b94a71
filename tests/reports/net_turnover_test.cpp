/*
 * Checks the net turnover reports through their parts: the discount column and thousands helpers,
 * the row gatherers for salesmen (oszcab_rows), customers (omzcab_rows) and customer groups
 * (omzdis_rows), the document PPN worked out from the tax tables, and the text and worksheet
 * writers. Each fixture writes a ledger, sales documents or tax tables into the test data
 * directory, opens the areas the gatherer needs into a TurnoverTables, and calls the gatherer for
 * February 2024. The rows it returns are then handed to a RecordingSink, which keeps the text per
 * page, or to a Workbook, whose saved cells sheet_cells reads back as "row|column|type|value"
 * lines.
 */
#include "reports/sales/net_turnover.h"

#include <gtest/gtest.h>

#include "books/sales_tables.h"
#include "exchange/cross_branch_documents.h"
#include "books/ledger.h"
#include "books/tax_invoices.h"
#include "reports/fixture.h"
#include "reports/kernel/open.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "data/table_access.h"

namespace {

using reportsfx::LedgerRow;
using storage::Decimal;

// Each case fixes the column that discount_column picks for a line text: the code comes from the
// text's first two characters, so one letter, an empty text or a leading space give -1. "DC"
// counts only with the cash flag, and "DP" is dropped when the tax flag is set.
TEST(OmzdisDiscount, ColumnsOfTheLineText) {
    // ktr is the ledger line text, cash says whether the report has a cash column, tax is the tax
    // option, and column is the expected index or -1 for none.
    struct Case {
        const char* ktr;
        bool cash, tax;
        int column;
    } cases[] = {
        {"DB POT NORMAL", false, false, reports::sales::NORMAL},
        {"DE", false, false, reports::sales::SAMPEL},
        {"DF FREE", false, false, reports::sales::FREEGOODS},
        {"DG KURANG", true, false, reports::sales::KURANG_BRG},
        {"DH", false, false, reports::sales::BEDA_HRG},
        {"DK", false, false, reports::sales::KOMISI},
        {"DR", false, false, reports::sales::TRADE},
        {"DU", false, false, reports::sales::SUBSIDI},
        {"DV", false, false, reports::sales::VOUCHER},
        {"DT TERM", false, false, reports::sales::TRD_TERM},
        {"DC CASH", true, false, reports::sales::CASH},
        {"DC CASH", false, false, -1},  // cash discount only where the report has the column
        {"DP PPN", false, false, reports::sales::PPN_DISC},
        {"DP PPN", false, true, -1},  // with the tax option the PPN comes from the tax tables
        {"TN TUNAI", true, false, -1},
        {"D", true, false, -1},
        {"", true, false, -1},
        {" DB", true, false, -1},
    };
    // The text and both flags are streamed so that a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(reports::sales::discount_column(c.ktr, c.cash, c.tax), c.column) << c.ktr << " " << c.cash << c.tax;
}

TEST(OmzdisDiscount, ThousandsRoundHalfAwayFromZero) {
    struct Case {
        const char* v;
        long long want;
    } cases[] = {{"0", 0},       {"499.99", 0},   {"500.00", 1},   {"1499", 1},
                 {"1500", 2},    {"-500.00", -1}, {"-499.99", 0},  {"123456789.50", 123457}};
    // Every test value is valid decimal text, so the parse result is dereferenced directly and
    // units() gives the rounded whole number.
    for (const Case& c : cases) EXPECT_EQ(reports::sales::thousands(*Decimal::parse(c.v)).units(), c.want) << c.v;
}

// Report tests that write sales documents.
class SalesDocsTest : public reportsfx::ReportsTest {
protected:
    // A sales document: its header (number, customer, kind, date, cancelled, and the type
    // when given) and one line.
    struct Doc {
        // inv, rel, form and date fill the header's INVOICE, RELASI, FORM and TANGGAL, with the
        // date as YYYYMMDD text; batal fills BATAL.
        const char *inv, *rel, *form, *date;
        bool batal;
        // The quantity out, the quantity in and the price of the single line are given as decimal
        // text.
        const char *keluar, *masuk, *harga;
        // When tipe is left null, TIPE is not written and keeps the value that append_blank gave
        // it.
        const char* tipe = nullptr;
    };
    // New header and line tables of the given layouts holding the documents.
    void write_docs(const books::TableLayout& hs, const books::TableLayout& ls, const std::vector<Doc>& docs) {
        // A local Workspace holds the two tables only while they are written. close_all at the end
        // closes them before the report opens the same files through its own areas.
        storage::Workspace w;
        // create_table makes an empty table of the layout under data and returns the path that
        // w.use opens.
        const std::string hp = books::create_table(data, hs), lp = books::create_table(data, ls);
        storage::WorkArea& h = w.use(hp, "H", true);
        // Every index of the layout is attached before appending, so the new rows also go into the
        // .NTX files that the report reads by order.
        for (const auto& ix : hs.indexes) h.set_index(data + "/" + ix.file + ".NTX");
        storage::WorkArea& k = w.use(lp, "K", true);
        for (const auto& ix : ls.indexes) k.set_index(data + "/" + ix.file + ".NTX");
        // Each document gets one header row and one line row with the same INVOICE and FORM. This
        // is the key that ties a line to its header.
        for (const Doc& d : docs) {
            h.append_blank();
            h.put("INVOICE", d.inv);
            h.put("RELASI", d.rel);
            h.put("FORM", d.form);
            if (d.tipe) h.put("TIPE", d.tipe);
            h.put("TANGGAL", date(d.date));
            h.put("BATAL", d.batal);
            h.flush();
            k.append_blank();
            k.put("INVOICE", d.inv);
            k.put("FORM", d.form);
            k.put("KELUAR", *Decimal::parse(d.keluar));
            k.put("MASUK", *Decimal::parse(d.masuk));
            k.put("HARGA", *Decimal::parse(d.harga));
            k.flush();
        }
        w.close_all();
    }
};

// Salesman fixture: it writes a SALES table with S02 stored before S01, a ledger around February
// 2024 and the tax tables, then opens the ledger and the salesman area into t.
class OszcabTest : public SalesDocsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 5}, {"NAMA", 'C', 20}},
                              {{"S02", "BUDI"}, {"S01", "ANTON"}}, {{"SALES.NTX", "SALES"}});
        // Each row gives the customer, the date, the note number, the salesman, the receipt
        // number, the line text, the debit and credit amounts and, at the end, the branch and the
        // kind. Only rows dated 1 to 29 February count toward the period.
        write_ledger({
            // before the period
            {"C001", "A1", "20240131", "N0", "S01", "", "", "999000", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240201", "N1", "S01", "", "", "1000000", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240205", "N1", "S01", "T1", "DG KURANG BRG", "0", "20000", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240206", "N1", "S01", "T1", "DC CASH", "0", "5000", "", "", "", "01", "PIUT0"},
            // no receipt number: not a discount
            {"C001", "A1", "20240207", "N1", "S01", "", "DB NORMAL", "0", "7000", "", "", "", "01", "PIUT-"},
            // a payment is no discount
            {"C001", "A1", "20240208", "N1", "S01", "T2", "TN TUNAI", "0", "300000", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240209", "N1", "S01", "T2", "DP PPN", "0", "11000", "", "", "", "01", "PIUT-"},
            // a discount text on a kind other than PIUT-/PIUT0 counts nowhere
            {"C002", "A1", "20240210", "M1", "S02", "T3", "DB", "0", "4000", "", "", "", "01", "PIUTP"},
            {"C002", "A1", "20240229", "M1", "S09", "", "", "2500", "0", "", "", "", "01", "PIUT+"},
            // after the period
            {"C002", "A1", "20240301", "M2", "S02", "", "", "8000", "0", "", "", "", "01", "PIUT+"},
        });
        // The tax tables are created here and are filled in only by the PPN tests. Without
        // entries, the tax option gives no PPN, as the tax = true pass of the first test shows.
        books::create_tax_tables(data);
        // The ledger is opened in PIUTANG6 order. If the ASSERT fails, only SetUp is left and the
        // test body still runs against an empty t.ledger.
        ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG6));
        // open_areas takes, for each area, the field of t to fill, the alias and the index names.
        ASSERT_TRUE(reports::open_areas({{&t.salesmen, "Sales", {"Sales"}}}));
    }
    // The tables handed to the gatherers. SetUp fills ledger and salesmen, and single tests add
    // customers or open other areas.
    reports::sales::TurnoverTables t;
};

// The same ledger is gathered with the tax option off and on. The rows are rebuilt on each pass,
// so nothing carries over between the two.
TEST_F(OszcabTest, LedgerTurnoverAndDiscountsPerSalesman) {
    for (bool tax : {false, true}) {
        // One empty row is seeded for each salesman of the Sales area, keyed by salesman code.
        reports::sales::SalesmanRows rows = reports::sales::salesman_rows(data::ws().area("Sales"));
        // Only 1–29 February is passed, so the 999,000 of 31 January and the 8,000 of 1 March stay
        // out of every sum.
        reports::sales::add_ledger_turnover(data::ws().area("PIUTANG"), ymd(2024, 2, 1), ymd(2024, 2, 29), tax, rows);
        // Decimal(150000, 2) is 1,500.00 as a return for S02, which lowers S02's net by that
        // amount.
        reports::sales::add_return(rows, "S02", Decimal(150000, 2));
        // There are three rows: S01 and S02 from the salesman table, and S09, which only the
        // ledger row of 29 February brings in.
        ASSERT_EQ(rows.size(), 3u);
        const reports::sales::TurnoverRow& a = rows.at("S01");
        // The name keeps the 20-character width of NAMA, padding included.
        EXPECT_EQ(a.name, "ANTON               ");
        EXPECT_EQ(a.bruto, Decimal(1000000, 0));
        EXPECT_EQ(a.disc[reports::sales::KURANG_BRG], Decimal(20000, 0));
        EXPECT_EQ(a.disc[reports::sales::CASH], Decimal(5000, 0));
        EXPECT_EQ(a.disc[reports::sales::NORMAL], Decimal(0, 0));
        // Off: the DP 11,000 is PPN, so the discounts come to 20,000 + 5,000 + 11,000 = 36,000 and
        // the net to 964,000. On: the DP row is dropped, giving 25,000 and 975,000. The DB row
        // without a receipt and the TN payment count in neither case.
        EXPECT_EQ(a.ppn, Decimal(tax ? 0 : 11000, 0));
        EXPECT_EQ(a.potongan, Decimal(tax ? 25000 : 36000, 0));
        EXPECT_EQ(a.netto, Decimal(tax ? 975000 : 964000, 0));
        const reports::sales::TurnoverRow& b = rows.at("S02");
        // C002's DB 4,000 is of kind PIUTP, so S02 has neither gross nor discount, and its net is
        // just the return taken off: -1,500.
        EXPECT_EQ(b.bruto, Decimal(0, 0));
        EXPECT_EQ(b.retur, Decimal(1500, 0));
        EXPECT_EQ(b.netto, Decimal(-1500, 0));
        EXPECT_EQ(b.potongan, Decimal(0, 0));
        // A salesman missing from the table still gets a row, named "New Sales" and padded like
        // NAMA.
        const reports::sales::TurnoverRow& n = rows.at("S09");
        EXPECT_EQ(n.name, "New Sales           ");
        EXPECT_EQ(n.bruto, Decimal(2500, 0));
        // 2,500 is 2.5 thousand, which rounds half away from zero to 3.
        EXPECT_EQ(reports::sales::thousands(n.netto).units(), 3);
    }
}

// lines = 1 puts one salesman on each page. Each page has ten lines: title, period, a rule, three
// header lines, a rule, the salesman, a rule, and the running total.
TEST_F(OszcabTest, TextPagesListTheSalesmenWithANetTurnover) {
    reports::sales::OszcabParams p;
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 2, 29);
    p.tax_option = false;
    p.lines = 1;
    // The salesman and ledger areas come from SetUp, so the gatherer has every table it needs and
    // returns a value.
    reports::sales::SalesmanRows rows = *reports::sales::oszcab_rows(t, p);
    // The row for S05 has only zero amounts. The writer leaves it out, just as it leaves out S02,
    // whose net is also zero.
    rows.emplace("S05", reports::sales::TurnoverRow{"S05", "NOL", {}, {}, {}, {}, {}, {}});  // zero net: not listed
    reports::RecordingSink out;
    reports::sales::oszcab_text(p, rows, out);
    // Only S01 and S09 are printed, so two pages.
    ASSERT_EQ(out.pages(), 2);
    const auto& p1 = out.page(1);
    ASSERT_EQ(p1.size(), 10u);
    EXPECT_EQ(p1[0], "OMZET NETTO PER SALES ( dalam ribuan )");
    EXPECT_EQ(p1[1], "TANGGAL : 01-02-2024 s/d 29-02-2024");
    EXPECT_EQ(p1[2], std::string(240, '='));
    EXPECT_EQ(p1[6], std::string(240, '='));
    // amt gives the expected text of one amount column for v, using reportsfx::ra with the width
    // of 12 that the offsets below also use.
    auto amt = [](long v) { return reportsfx::ra(v == 0 ? "0" : std::to_string(v), 12); };
    // S01: gross 1,000 thousand; KURANG BRG 20, CASH 5, PPN 11, total 36, net 964
    std::string want = "  1 S01  ANTON               " + amt(0) + "       1,000" + amt(0);
    // After the number, the code, the name, a zero column, the gross "1,000" (the only amount
    // shown with a separator) and the return column come the discount columns in index order. Only
    // KURANG BRG (20) and CASH (5) hold amounts.
    for (int i = 0; i < reports::sales::kDiscountColumns; ++i)
        want += amt(i == reports::sales::KURANG_BRG ? 20 : i == reports::sales::CASH ? 5 : 0);
    // Then PPN 11, the discount total 36, the net 964, and the percentage.
    want += amt(11) + amt(36) + amt(964) + "   0.00";
    EXPECT_EQ(p1[7], want);
    EXPECT_EQ(p1[8], std::string(240, '='));
    // The total line has "** JUMLAH **" in the first 29 characters. The net and the percentage sit
    // after 16 amount columns of 12 characters each.
    EXPECT_EQ(p1[9].substr(0, 29), "                ** JUMLAH ** ");
    EXPECT_EQ(p1[9].substr(29 + 12 * 16), amt(964) + "   0.00");
    const auto& p2 = out.page(2);
    ASSERT_EQ(p2.size(), 10u);
    // S02 and S05 have no net turnover and are left out
    EXPECT_EQ(p2[7].substr(0, 29), "  2 S09  New Sales           ");
    // S09's gross is in the second amount column: 2,500 rounded to 3 thousand.
    EXPECT_EQ(p2[7].substr(29 + 12, 12), amt(3));
    EXPECT_EQ(p2[7].size(), 240u);
    // the running total sums the rupiah: 964,000 + 2,500 is 967 thousand
    EXPECT_EQ(p2[9].substr(29 + 12 * 16), amt(967) + "   0.00");
}

// With the tax option on, S01 has discounts of 25 and a net of 975 thousand. The totals are summed
// in rupiah and then rounded: gross 1,002,500 gives 1003, and net 975,000 + 2,500 = 977,500 gives
// 978.
TEST_F(OszcabTest, WorksheetRowsAndTotalInThousands) {
    reports::sales::OszcabParams p;
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 2, 29);
    p.tax_option = true;
    reports::sales::SalesmanRows rows = *reports::sales::oszcab_rows(t, p);
    sheet::Workbook wb(dir.path(), "oszcab");
    reports::sales::oszcab_sheet(p, rows, wb);
    ASSERT_TRUE(wb.save());
    // Besides the values, the number formats of the listed cells are reported, which gives the FMT
    // line checked below.
    const std::string cells = reportsfx::sheet_cells(dir.path(), wb.path(), {"E6", "T8"});
    // Each expected entry is row|column|type|value. Sheet rows 6 and 7 hold S01 and S09, and row 8
    // the total.
    for (const char* want : {"1|1|str|OMZET NETTO PER SALES ( dalam ribuan )",
                             "2|1|str|TANGGAL : 01-02-2024 s/d 29-02-2024", "4|6|str|RETUR    ",
                             "4|7|str|POTONGAN PIUTANG", "5|10|str|KURANG BRG", "5|16|str|CASH", "5|17|str|TRD TERM",
                             "4|21|str|% NETTO to TGT", "6|2|str|S01", "6|3|str|ANTON", "6|5|int|1000",
                             "6|10|int|20", "6|16|int|5", "6|18|int|0", "6|19|int|25", "6|20|int|975",
                             "7|1|int|2", "7|2|str|S09", "7|3|str|New Sales", "7|20|int|3",
                             "8|3|str|       ** JUMLAH ** ", "8|5|int|1003", "8|20|int|978",
                             "FMT|T8|#,##0_);[Red](#,##0)"})
        EXPECT_NE(cells.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << cells;
    // No row 9 means S02, whose net is zero, gets no sheet row either.
    EXPECT_EQ(cells.find("\n9|"), std::string::npos) << cells;  // S02 (no net turnover) is left out
}

// Returns come from JUAL- documents of the branch sets named in letters, and from other offices'
// return documents, within the period.
TEST_F(OszcabTest, ReturnsOfTheBranchSetsInThePeriod) {
    {
        storage::Workspace w;
        const auto hs = books::header_layout(""), ls = books::line_layout("");
        const std::string hp = books::create_table(data, hs), lp = books::create_table(data, ls);
        storage::WorkArea& h = w.use(hp, "H", true);
        for (const auto& ix : hs.indexes) h.set_index(data + "/" + ix.file + ".NTX");
        storage::WorkArea& k = w.use(lp, "K", true);
        for (const auto& ix : ls.indexes) k.set_index(data + "/" + ix.file + ".NTX");
        // d1 is the header's DISCOUNT percentage. Every line below also has a 10 % line discount.
        struct Doc {
            const char *inv, *form, *date, *sales, *d1;
        } docs[] = {
            {"R1", "JUAL-", "20240205", "S01", "10"},  // 2 x 50,000 less 10 % less 10 %: 81,000
            {"R2", "JUAL-", "20240206", "S07", "0"},   // no lines: nothing, not even a row
            {"R3", "JUAL+", "20240207", "S01", "0"},   // a sale is no return
            {"R4", "JUAL-", "20240301", "S01", "0"},   // after the period
        };
        for (const Doc& d : docs) {
            h.append_blank();
            h.put("INVOICE", d.inv);
            h.put("FORM", d.form);
            h.put("TANGGAL", date(d.date));
            h.put("SALES", d.sales);
            h.put("DISCOUNT", *Decimal::parse(d.d1));
            h.flush();
        }
        // R2 gets no line, so its salesman S07 has no amount at all.
        for (const char* inv : {"R1", "R3", "R4"}) {
            k.append_blank();
            k.put("INVOICE", inv);
            // R3 is a sale whose line has 5 out and 2 in. Being JUAL+, it must not add to the
            // returns.
            k.put("FORM", std::string(inv) == "R3" ? "JUAL+" : "JUAL-");
            k.put("MASUK", Decimal(2, 0));
            k.put("KELUAR", Decimal(std::string(inv) == "R3" ? 5 : 0, 0));
            k.put("HARGA", Decimal(50000, 0));
            k.put("DISCOUNT", Decimal(10, 0));
            k.flush();
        }
        w.close_all();
    }
    {
        // another office's return of S02: 1 x 3,000
        storage::Workspace w;
        // The cross-office header and line tables are written separately. S02's return there is 1
        // x 3,000.
        const std::string hp = books::create_table(data, books::cr_doc1_layout());
        const std::string lp = books::create_table(data, books::cr_doc2_layout());
        storage::WorkArea& h = w.use(hp, "H", true);
        for (const auto& ix : books::cr_doc1_layout().indexes) h.set_index(data + "/" + ix.file + ".NTX");
        storage::WorkArea& k = w.use(lp, "K", true);
        for (const auto& ix : books::cr_doc2_layout().indexes) k.set_index(data + "/" + ix.file + ".NTX");
        h.append_blank();
        h.put("INVOICE", "XR1");
        h.put("FORM", "JUAL-");
        h.put("TANGGAL", date("20240215"));
        h.put("SALES", "S02");
        h.flush();
        k.append_blank();
        k.put("INVOICE", "XR1");
        k.put("MASUK", Decimal(1, 0));
        k.put("HARGA", Decimal(3000, 0));
        k.flush();
        w.close_all();
    }
    reports::sales::OszcabParams p;
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 2, 29);
    // letters names the branch sets whose document tables are read. "" is the set whose tables
    // were created with header_layout("") above.
    p.letters = {""};
    reports::sales::SalesmanRows rows = *reports::sales::oszcab_rows(t, p);
    // R1 has 2 x 50,000 = 100,000, less 10 % on the line is 90,000, less 10 % on the header is
    // 81,000.
    EXPECT_EQ(rows.at("S01").retur, Decimal(81000, 0));
    // The 25,000 is the DG and DC discount total without the DP row, as in the tax-on case above.
    EXPECT_EQ(rows.at("S01").netto, Decimal(1000000 - 25000 - 81000, 0));
    EXPECT_EQ(rows.at("S02").retur, Decimal(3000, 0));
    // S07's return R2 has no lines, so no row is made for it at all.
    EXPECT_EQ(rows.count("S07"), 0u);
    // a branch set that is not there stops the report
    p.letters = {"", "x"};
    // The "x" set's tables were never created, so the gatherer returns no value instead of a
    // partial result.
    EXPECT_FALSE(reports::sales::oszcab_rows(t, p).has_value());
    // branch_letters expands a code to its list of sets. Only the count is checked for "G", and ""
    // stays a single empty set.
    EXPECT_EQ(reports::sales::branch_letters("G").size(), 15u);
    EXPECT_EQ(reports::sales::branch_letters(""), std::vector<std::string>{""});
}

// With the tax option on, PPN comes from the tax invoice lines dated in the period. Each line is
// charged to the salesman of its invoice in the ledger.
TEST_F(OszcabTest, PpnOfTheTaxInvoicesInThePeriod) {
    {
        storage::Workspace w;
        // open reopens a table made by create_tax_tables by its .DBF name and attaches the
        // layout's indexes before rows are added.
        auto open = [&](const books::TableLayout& desc, const char* alias) -> storage::WorkArea& {
            storage::WorkArea& a = w.use(data + "/" + desc.name + ".DBF", alias, true);
            for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
            return a;
        };
        storage::WorkArea& h = open(books::coretax0_layout(), "H");
        // F1 is dated inside February and F2 in March, so only F1's lines can count.
        for (const auto& [nomor, tgl] : {std::pair{"F1", "20240210"}, std::pair{"F2", "20240305"}}) {
            h.append_blank();
            h.put("KDCB", "01");
            h.put("NOMOR", nomor);
            h.put("TANGGAL", date(tgl));
            h.flush();
        }
        storage::WorkArea& t = open(books::coretax1_layout(), "T");
        struct Line {
            const char *nomor, *inv, *ppn;
        } lines[] = {
            {"F1", "N1", "110000"},  // S01
            {"F1", "M1", "440"},     // the salesman of the invoice's first row (NOTA+FORM: its "PIUT+")
            {"F1", "NX", "999"},     // not in the ledger
            {"F1", "N0", "7000"},    // left out
            {"F2", "N1", "5555"},    // tax invoice after the period
        };
        for (const Line& l : lines) {
            t.append_blank();
            t.put("KDCB", "01");
            t.put("NOMOR", l.nomor);
            t.put("INVOICE", l.inv);
            t.put("NILAIPPN", *Decimal::parse(l.ppn));
            t.flush();
        }
        // An invoice listed in this table has its PPN left out. Here that is N0.
        storage::WorkArea& x = open(books::coretax5_layout(), "X");
        x.append_blank();
        x.put("INVOICE", "N0");
        x.flush();
        w.close_all();
    }
    reports::sales::OszcabParams p;
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 2, 29);
    p.tax_option = true;
    // The tax option takes PPN only from the tax tables. The ledger's DP 11,000 for S01 is no
    // longer counted.
    reports::sales::SalesmanRows rows = *reports::sales::oszcab_rows(t, p);
    const reports::sales::TurnoverRow& a = rows.at("S01");
    // With the option on, PPN is part of the discounts: 25,000 + 110,000 = 135,000, leaving a net
    // of 865,000.
    EXPECT_EQ(a.ppn, Decimal(110000, 0));  // the "DP" row is not counted with the option on
    EXPECT_EQ(a.potongan, Decimal(25000 + 110000, 0));
    EXPECT_EQ(a.netto, Decimal(1000000 - 135000, 0));
    EXPECT_EQ(rows.at("S02").ppn, Decimal(0, 0));
    // M1's first PIUT+ row belongs to S09, so the 440 goes there, giving a net of 2,500 - 440 =
    // 2,060. S02's PIUTP row for M1 takes none.
    EXPECT_EQ(rows.at("S09").ppn, Decimal(440, 0));
    EXPECT_EQ(rows.at("S09").netto, Decimal(2500 - 440, 0));
}

// document_ppn works out one document's PPN from its sales lines, using the rates of the tax
// invoice that lists it.
TEST_F(OszcabTest, DocumentPpnFromTheTaxTables) {
    // The sales tables are created so that open_sales below can open the line table, which is read
    // as "Kartu".
    books::create_sales_tables(data, "");
    {
        storage::Workspace w;
        auto open = [&](const books::TableLayout& desc, const char* alias) -> storage::WorkArea& {
            storage::WorkArea& a = w.use(data + "/" + desc.name + ".DBF", alias, true);
            for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
            return a;
        };
        storage::WorkArea& h = open(books::coretax0_layout(), "H");
        // Each tax invoice has a base rate (TARIFDPP) and a PPN rate (TARIFPPN). F2 is dated after
        // the period, and F3 has a PPN rate of zero.
        struct Head {
            const char *nomor, *tgl, *dpp, *ppn;
        } heads[] = {{"F1", "20240210", "11", "12"}, {"F2", "20240305", "11", "12"}, {"F3", "20240211", "11", "0"}};
        for (const Head& x : heads) {
            h.append_blank();
            h.put("KDCB", "01");
            h.put("NOMOR", x.nomor);
            h.put("TANGGAL", date(x.tgl));
            h.put("TARIFDPP", *Decimal::parse(x.dpp));
            h.put("TARIFPPN", *Decimal::parse(x.ppn));
            h.flush();
        }
        storage::WorkArea& t = open(books::coretax1_layout(), "T");
        // This maps each invoice to its tax invoice. N has no entry, so it has no tax invoice.
        for (const auto& [inv, nomor] : {std::pair{"A", "F1"}, std::pair{"B", "F2"}, std::pair{"Z", "F3"},
                                         std::pair{"L", "F1"}, std::pair{"C", "F1"}}) {
            t.append_blank();
            t.put("KDCB", "01");
            t.put("NOMOR", nomor);
            t.put("INVOICE", inv);
            t.flush();
        }
        // A2 is a member of A, so A2's lines are added to A's PPN.
        storage::WorkArea& m = open(books::coretax2_layout(), "M");
        m.append_blank();
        m.put("INVOICE", "A");
        m.put("MEMBER", "A2");
        m.flush();
        // L is on the exclusion table, so its PPN is 0 even though F1 lists it.
        storage::WorkArea& x = open(books::coretax5_layout(), "X");
        x.append_blank();
        x.put("INVOICE", "L");
        x.flush();
        const auto ls = books::line_layout("");
        storage::WorkArea& k = open(ls, "K");
        // Each sales line has the price, the quantity out and a second discount percentage.
        struct Card {
            const char *inv, *harga, *keluar, *d2;
        } cards[] = {{"A", "111000", "2", "0"}, {"A2", "222000", "1", "100"}, {"A2", "111000", "1", "50"},
                     {"B", "111000", "1", "0"}, {"Z", "111000", "1", "0"},    {"L", "111000", "1", "0"},
                     {"C", "100", "3", "0"}};
        for (const Card& c : cards) {
            k.append_blank();
            k.put("FORM", "JUAL+");
            k.put("INVOICE", c.inv);
            k.put("HARGA", *Decimal::parse(c.harga));
            k.put("KELUAR", *Decimal::parse(c.keluar));
            k.put("DISCOUNT2", *Decimal::parse(c.d2));
            k.flush();
        }
        w.close_all();
    }
    // The four tax tables are opened under the aliases that TaxAreas takes, in the orders given.
    ASSERT_TRUE(books::open_table(books::coretax0_layout(), books::CORETAX01, "H"));
    ASSERT_TRUE(books::open_table(books::coretax1_layout(), books::CORETAX12, "T"));
    ASSERT_TRUE(books::open_table(books::coretax2_layout(), 1, "M"));
    ASSERT_TRUE(books::open_table(books::coretax5_layout(), 1, "X"));
    ASSERT_TRUE(books::open_sales(""));
    auto& ws = data::ws();
    // TaxAreas is filled in the order header, tax invoice lines, members, exclusions.
    const reports::sales::TaxAreas tax{ws.area("H"), ws.area("T"), ws.area("M"), ws.area("X")};
    // h1 is passed as the document's first discount percentage: 10 % for A and 0 for the rest.
    struct Case {
        const char* inv;
        int h1;
        const char* want;
    } cases[] = {
        // A: 100,000 a unit x 2 less 10 %: 180,000 -> base 165,000, PPN 19,800; its member A2:
        // a line at 100 % discount gives nothing, 100,000 x 50 % less 10 % gives 45,000 -> 4,950
        {"A", 10, "24750.00"},
        {"B", 0, "0"},  // tax invoice after the period
        {"Z", 0, "0"},  // PPN rate zero
        {"L", 0, "0"},  // left out
        {"N", 0, "0"},  // no tax invoice
        {"C", 0, "29.7297"},  // unit 90.09 (rounded) x 3 = 270.27 -> base 247.7475 -> 29.7297, unrounded
    };
    // The expected values fit these steps: the unit price divided by 1.11 and rounded to two
    // places (111,000 gives 100,000 and 100 gives 90.09), the amount taken at the base rate of
    // 11/12, and the PPN rate of 12 % applied to that base.
    for (const Case& c : cases)
        EXPECT_EQ(reports::sales::document_ppn(tax, ws.area("Kartu"), "JUAL+", c.inv, Decimal(c.h1, 0), Decimal(0, 0), ymd(2024, 2, 1),
                                        ymd(2024, 2, 29)),
                  *Decimal::parse(c.want))
            << c.inv;
}

// Per-customer report: the sales and returns of the documents make up the gross, and the ledger
// gives the discounts of the customers whose code starts with the prefix.
TEST_F(OszcabTest, NetTurnoverPerCustomerFromDocumentsAndDiscounts) {
    // D1 sells 2 x 50,000 and D2 takes back 1 x 10,000. D3 is cancelled, D4 is in March and D5 is
    // not a sale, so none of those three count.
    write_docs(books::header_layout(""), books::line_layout(""),
               {{"D1", "C001", "JUAL+", "20240203", false, "2", "0", "50000"},
                {"D2", "C001", "JUAL-", "20240204", false, "0", "1", "10000"},
                {"D3", "C001", "JUAL+", "20240205", true, "9", "0", "50000"},    // cancelled
                {"D4", "C003", "JUAL+", "20240301", false, "9", "0", "50000"},   // after the period
                {"D5", "C001", "KRCB", "20240206", false, "9", "0", "50000"}});  // no sale
    ASSERT_TRUE(reports::open_areas({{&t.customers, "Relasi", {"Relasi"}}}));
    // The ledger area opened in SetUp in PIUTANG6 order is switched to PIUTANG2 order before the
    // customer gatherer reads it.
    data::ws().area("PIUTANG").set_order(books::PIUTANG2);
    reports::sales::OmzcabParams p;
    // The padded prefix still matches C001 and C002, and the title below shows it without the
    // padding.
    p.customer = "C0       ";
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 2, 29);
    p.letters = {""};
    const std::vector<reports::sales::TurnoverRow> rows = *reports::sales::omzcab_rows(t, p);
    // The rows are in code order. C002 is listed even though its net is negative, because the net
    // is not zero.
    ASSERT_EQ(rows.size(), 2u);
    // C001: 100,000 sold less 10,000 returned; "DG" 20,000 and "DP" 11,000 with receipts
    // ("DC" has no column here, "DB" without a receipt does not count)
    EXPECT_EQ(rows[0].code, "C001");
    // The gross already has the return taken off: 100,000 - 10,000 = 90,000. This is why the sheet
    // has no RETUR column.
    EXPECT_EQ(rows[0].bruto, Decimal(90000, 0));
    EXPECT_EQ(rows[0].disc[reports::sales::KURANG_BRG], Decimal(20000, 0));
    EXPECT_EQ(rows[0].disc[reports::sales::CASH], Decimal(0, 0));
    // The tax option is not set here, so the DP row counts as PPN. The net is 90,000 - 20,000 -
    // 11,000 = 59,000.
    EXPECT_EQ(rows[0].ppn, Decimal(11000, 0));
    EXPECT_EQ(rows[0].netto, Decimal(59000, 0));
    // C002: only a "DB" row (of any kind) with a receipt: a negative net, listed last
    EXPECT_EQ(rows[1].code, "C002");
    EXPECT_EQ(rows[1].disc[reports::sales::NORMAL], Decimal(4000, 0));
    EXPECT_EQ(rows[1].netto, Decimal(-4000, 0));

    // With one customer on each page, the two rows fill two pages.
    p.lines = 1;
    reports::RecordingSink out;
    reports::sales::omzcab_text(p, rows, out);
    ASSERT_EQ(out.pages(), 2);
    const auto& p1 = out.page(1);
    EXPECT_EQ(p1[0], "OMZET NETTO -=RELASI C0=- ( dalam ribuan )");
    EXPECT_EQ(p1[2], std::string(231, '='));
    auto amt = [](long v) { return reportsfx::ra(std::to_string(v), 12); };
    std::string want = "  1 C001      TOKO ABADI                    " + amt(0) + amt(90);
    for (int i = 0; i < reports::sales::kDiscountColumns; ++i)
        if (i != reports::sales::CASH) want += amt(i == reports::sales::KURANG_BRG ? 20 : 0);
    want += amt(11) + amt(31) + amt(59) + "   0.00";
    EXPECT_EQ(p1[7], want);
    EXPECT_EQ(p1[7].size(), 231u);
    const auto& p2 = out.page(2);
    EXPECT_EQ(p2[7].substr(0, 14), "  2 C002      ");
    EXPECT_EQ(p2[9].substr(0, 44), std::string(14, ' ') + "                 ** JUMLAH ** ");
    // The total's net sits after 14 amount columns following the 44-character label part.
    EXPECT_EQ(p2[9].substr(44 + 12 * 14), amt(55));  // running total of the net: 59 - 4

    sheet::Workbook wb(dir.path(), "omzcab");
    reports::sales::omzcab_sheet(p, rows, wb);
    ASSERT_TRUE(wb.save());
    const std::string cells = reportsfx::sheet_cells(dir.path(), wb.path());
    // The sheet columns sit one to the left of the salesman sheet (KURANG BRG in column 9, not
    // 10), since there is no return column.
    for (const char* want : {"4|3|str|RELASI", "4|6|str|POTONGAN PIUTANG", "5|9|str|KURANG BRG", "5|15|str|TRD TERM",
                             "4|16|str|PPN", "4|19|str|% NETTO to TGT", "6|2|str|C001", "6|3|str|TOKO ABADI",
                             "6|5|int|90", "6|9|int|20", "6|16|int|11", "6|17|int|31", "6|18|int|59", "7|6|int|4",
                             "7|18|int|-4", "8|3|str|                 ** JUMLAH ** ", "8|18|int|55"})
        EXPECT_NE(cells.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << cells;
}

// Which customers are listed: a row whose amounts sum to zero is left out even though
// some of them are not zero; other offices' documents count only when asked for, a
// customer found only there gets a row of its own with its discounts.
TEST_F(OszcabTest, CustomersListedAndOtherOfficesDocuments) {
    // PIUTANG is closed before write_ledger rewrites the ledger. The ledger written here replaces
    // the one from SetUp, so C001's and C002's earlier discounts are gone.
    data::ws().close("PIUTANG");
    write_ledger({
        // C003: a 10,000 return and a 20,000 discount: -10 + 20 + 20 - 30 = 0
        {"C003", "A1", "20240210", "R1", "S01", "T9", "DB NORMAL", "0", "20000", "", "", "", "01", "PIUT-"},
        // C007 is known only from another office's document
        {"C007", "A1", "20240211", "X7", "S01", "T8", "DB NORMAL", "0", "1000", "", "", "", "01", "PIUT-"},
    });
    // The new ledger is opened in PIUTANG2 order, as the customer gatherer was given in the
    // previous test.
    ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG2));
    write_docs(books::header_layout(""), books::line_layout(""),
               {{"D1", "C003", "JUAL-", "20240204", false, "0", "1", "10000"},
                {"D2", "C004", "JUAL+", "20240205", false, "1", "0", "5000"}});
    // These are other offices' documents. X4 is cancelled, X5 has another prefix, and X6 is in
    // March, so each of them is left out.
    write_docs(books::cr_doc1_layout(), books::cr_doc2_layout(),
               {{"X1", "C005", "JUAL+", "20240206", false, "3", "0", "1000"},
                {"X2", "C001", "JUAL+", "20240207", false, "1", "0", "7000"},
                {"X3", "C007", "JUAL+", "20240208", false, "2", "0", "1000"},
                {"X4", "C004", "JUAL+", "20240209", true, "9", "0", "1000"},    // cancelled
                {"X5", "D001", "JUAL+", "20240209", false, "9", "0", "1000"},   // another prefix
                {"X6", "C004", "JUAL+", "20240301", false, "9", "0", "1000"}}); // after the period
    ASSERT_TRUE(reports::open_areas({{&t.customers, "Relasi", {"Relasi"}}}));
    reports::sales::OmzcabParams p;
    // The prefix is given here without padding.
    p.customer = "C0";
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 2, 29);
    p.letters = {""};
    struct Want {
        const char* code;
        long bruto, normal, netto;
    };
    struct Case {
        bool cross;
        std::vector<Want> rows;
    };
    // Without cross_doc, C003 (amounts summing to zero) and C007 (known only from another office)
    // are left out, so only C004 remains. With cross_doc, C001 and C005 are added, and C007 gets 2
    // x 1,000 less its 1,000 DB discount.
    const Case cases[] = {
        {false, {{"C004", 5000, 0, 5000}}},
        {true,
         {{"C001", 7000, 0, 7000}, {"C004", 5000, 0, 5000}, {"C005", 3000, 0, 3000}, {"C007", 2000, 1000, 1000}}},
    };
    // The same tables are gathered twice, with only cross_doc changed between the runs.
    for (const Case& c : cases) {
        p.cross_doc = c.cross;
        const auto rows = reports::sales::omzcab_rows(t, p);
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), c.rows.size()) << c.cross;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const reports::sales::TurnoverRow& r = (*rows)[i];
            EXPECT_EQ(r.code, c.rows[i].code) << c.cross;
            EXPECT_EQ(r.bruto, Decimal(c.rows[i].bruto, 0)) << r.code;
            EXPECT_EQ(r.disc[reports::sales::NORMAL], Decimal(c.rows[i].normal, 0)) << r.code;
            EXPECT_EQ(r.netto, Decimal(c.rows[i].netto, 0)) << r.code;
        }
    }
    // After the gatherer returns, no area is left open under the alias OmzCrHead.
    EXPECT_EQ(data::ws().find("OmzCrHead"), nullptr);
}

// Net turnover per customer group worked out by hand: a customer in two groups, a group
// without rows, a group of another kind, a return, a non-BB type, discounts with and
// without a receipt number; groups listed per branch code, highest percentage first.
class OmzdisTest : public SalesDocsTest {
protected:
    // Group fixture: four groups with their branch, kind and TARGET; members (C001 belongs to G1,
    // G2 and G4); a ledger and documents that are typed A1 or NB.
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        // G2's target is zero and G4 is of kind G. The other three groups are of kind D.
        make_table(data, "OTL_GRP",
                   {{"KODE", 'C', 9}, {"NAMA", 'C', 30}, {"KOTA", 'C', 20}, {"KDCB", 'C', 6}, {"JENIS", 'C', 1},
                    {"TARGET", 'N', 12, 0}},
                   {{"G1", "GROUP SATU", "", "B02", "D", "100"},
                    {"G2", "GROUP DUA", "", "B01", "D", "0"},
                    {"G3", "GROUP TIGA", "", "B01", "D", "50"},
                    {"G4", "GROUP GROSIR", "", "B01", "G", "10"}},
                   {{"OTL_GRP.NTX", "KODE"}});
        // Two indexes, by group code and by member, so members can be looked up from either side.
        make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}},
                   {{"G1", "C001", ""}, {"G1", "C002", ""}, {"G2", "C001", ""}, {"G2", "C003", ""}, {"G4", "C001", ""}},
                   {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}}, {{"OMZETNONNB", ""}},
                   {{"SETUP.NTX", "SETUP"}});
        // C001's DB 5,000 has a receipt and its 7,000 has none. C003's second voucher is dated in
        // March.
        write_ledger({
            {"C001", "A1", "20240210", "N1", "S01", "T1", "DB NORMAL", "0", "5000", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240211", "N1", "S01", "", "DB NORMAL", "0", "7000", "", "", "", "01", "PIUT-"},
            {"C002", "A1", "20240212", "N2", "S01", "T2", "DT TERM", "0", "2000", "", "", "", "01", "PIUT-"},
            {"C003", "A1", "20240213", "N3", "S01", "T3", "DV VOUCHER", "0", "1000", "", "", "", "01", "PIUT0"},
            {"C003", "A1", "20240301", "N3", "S01", "T4", "DV VOUCHER", "0", "9000", "", "", "", "01", "PIUT0"},
        });
        // C001 has 60,000 sold and 10,000 returned. C002's 40,000 is of type NB, so it counts as
        // non-BB turnover. C003's two documents do not count.
        write_docs(books::header_layout(""), books::line_layout(""),
                   {{"D1", "C001", "JUAL+", "20240205", false, "2", "0", "30000", "A1"},
                    {"D2", "C001", "JUAL-", "20240206", false, "0", "1", "10000", "A1"},
                    {"D3", "C002", "JUAL+", "20240207", false, "1", "0", "40000", "NB"},
                    {"D4", "C003", "JUAL+", "20240301", false, "1", "0", "90000", "A1"},    // after the period
                    {"D5", "C003", "JUAL+", "20240208", true, "1", "0", "90000", "A1"}});  // cancelled
        books::create_tax_tables(data);
    }
    // This gives the default query: kind D, February 2024, and the "" branch set.
    reports::sales::OmzdisParams params() {
        reports::sales::OmzdisParams p;
        p.kind = "D";
        p.period.from = ymd(2024, 2, 1);
        p.period.to = ymd(2024, 2, 29);
        p.letters = {""};
        return p;
    }
    reports::sales::OmzdisResult rows(const reports::sales::OmzdisParams& p) {
        // Every call starts with no areas open, so rows() can be called more than once in a test,
        // as GroupsOfTheKindHighestPercentageFirst does.
        data::close_all();
        reports::sales::TurnoverTables t;
        EXPECT_TRUE(reports::open_areas(
            {{&t.groups, "OTL_GRP", {"OTL_GRP"}}, {&t.members, "OTL_MBR", {"OTL_MBR"}}, {&t.settings, "Setup", {"Setup"}}}));
        EXPECT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG2));
        auto r = reports::sales::omzdis_rows(t, p);
        EXPECT_TRUE(r.has_value());
        // If the gatherer returns nothing, the failure is already recorded, and an empty result is
        // returned so that the caller's checks fail instead of dereferencing.
        return r ? *r : reports::sales::OmzdisResult{};
    }
};

TEST_F(OmzdisTest, GroupsOfTheKindHighestPercentageFirst) {
    const reports::sales::OmzdisResult r = rows(params());
    // Only groups of kind D are gathered, and G3 is among them even though it has no turnover.
    ASSERT_EQ(r.groups.size(), 3u);  // G4 is of another kind
    // Each distinct branch code of the gathered groups appears once, B01 before B02.
    EXPECT_EQ(r.branches, (std::vector<std::string>{"B01", "B02"}));
    const reports::sales::GroupTurnover& g1 = r.groups[0];
    // G1 has 60,000 - 10,000 + 40,000 = 90,000 gross, less 5,000 DB and 2,000 DT, for a net of
    // 83,000. That is 83 % of a target of 100 thousand. The base BB is 83,000 - 40,000 non-BB =
    // 43,000.
    EXPECT_EQ(g1.t.code, "G1");  // 83 % of its target
    EXPECT_EQ(g1.t.bruto, Decimal(90000, 0));
    EXPECT_EQ(g1.nonbb, Decimal(40000, 0));
    EXPECT_EQ(g1.t.disc[reports::sales::NORMAL], Decimal(5000, 0));
    EXPECT_EQ(g1.t.disc[reports::sales::TRD_TERM], Decimal(2000, 0));
    EXPECT_EQ(g1.t.netto, Decimal(83000, 0));
    EXPECT_EQ(g1.dasar_bb, Decimal(43000, 0));
    EXPECT_EQ(g1.percent, Decimal(83, 0));
    // C001 counts in G2 as well; a zero target sorts as 0 %
    EXPECT_EQ(r.groups[1].t.code, "G2");
    // G2 holds C001 and C003: a gross of 50,000, with discounts of 5,000 + the February voucher of
    // 1,000 = 6,000.
    EXPECT_EQ(r.groups[1].t.bruto, Decimal(50000, 0));
    EXPECT_EQ(r.groups[1].t.potongan, Decimal(6000, 0));
    EXPECT_TRUE(r.groups[1].percent.is_zero());
    EXPECT_EQ(r.groups[2].t.code, "G3");
    EXPECT_TRUE(r.groups[2].t.bruto.is_zero());
    // one group by its code
    auto p = params();
    p.group = "G3";
    // Setting group keeps only the group with that code.
    EXPECT_EQ(rows(p).groups.size(), 1u);
}

// The text lists groups by branch, with an empty line after each group. G3 is not printed, which
// leaves 13 lines in all.
TEST_F(OmzdisTest, TextPageAndWorksheet) {
    const auto p = params();
    const reports::sales::OmzdisResult r = rows(p);
    reports::RecordingSink out;
    reports::sales::omzdis_text(p, r, out);
    const auto l = out.all_lines();
    // The lines are: title, period, a rule of 237 characters, three header lines, a rule of 238,
    // two groups each followed by an empty line, a rule, and the total.
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], "OMZET NETTO -= DISTRIBUTOR =- ( dalam ribuan )");
    EXPECT_EQ(l[1], "TANGGAL : 01-02-2024 s/d 29-02-2024");
    EXPECT_EQ(l[2], std::string(237, '='));
    EXPECT_EQ(l[5].size(), 238u);
    EXPECT_EQ(l[6], std::string(238, '='));
    auto amt = [](long v) { return reportsfx::ra(std::to_string(v), 12); };
    auto amounts = [&](std::vector<long> v) {
        std::string s;
        for (long x : v) s += amt(x);
        return s;
    };
    // branch B01: G2 only (G3 has no turnover); then B02: G1
    EXPECT_EQ(l[7], "  1 " + reportsfx::la("GROUP DUA", 30) +
                        amounts({0, 50, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 6, 44, 0, 44}));
    EXPECT_EQ(l[8], "");
    // G1 has target 100, gross 90, DB 5, DT 2, discount total 7, net 83, non-BB 40 and base BB 43.
    EXPECT_EQ(l[9], "  2 " + reportsfx::la("GROUP SATU", 30) +
                        amounts({100, 90, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 7, 83, 40, 43}));
    EXPECT_EQ(l[9].size(), 238u);
    EXPECT_EQ(l[10], "");
    EXPECT_EQ(l[11], std::string(238, '='));
    // The totals add G1 and G2: target 150, gross 140, discounts 13, net 127, non-BB 40 and base
    // BB 87.
    EXPECT_EQ(l[12], "    " + std::string("                 ** JUMLAH ** ") +
                         amounts({150, 140, 10, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 13, 127, 40, 87}));

    sheet::Workbook wb(dir.path(), "omzdis");
    reports::sales::omzdis_sheet(p, r, wb);
    ASSERT_TRUE(wb.save());
    // Only C6 also has its number format reported. Sheet row 6 is G2, row 8 is G1 and row 10 is
    // the total.
    const std::string cells = reportsfx::sheet_cells(dir.path(), wb.path(), {"C6"});
    for (const char* want :
         {"1|1|str|OMZET NETTO -= DISTRIBUTOR =- ( dalam ribuan )", "4|2|str|RELASI", "4|5|str|POTONGAN PIUTANG",
          "5|14|str|TD TERM", "4|18|str|OMZET NON BB", "4|19|str|DASAR BB", "6|1|int|1", "6|2|str|GROUP DUA",
          "6|4|int|50", "6|17|int|44", "8|2|str|GROUP SATU", "8|3|int|100", "8|18|int|40", "8|19|int|43",
          "10|3|int|150", "10|17|int|127", "10|19|int|87", "FMT|C6|#,##0_);[Red](#,##0)"})
        EXPECT_NE(cells.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << cells;
    EXPECT_EQ(cells.find("\n7|"), std::string::npos) << cells;  // the empty row after B01
}

}  // namespace
