// Receivables due per month per salesman (PL10A) on a small ledger; figures worked out
// by hand in thousands.
#include <gtest/gtest.h>

#include "reports/sheet_cells.h"
#include "reports/due/due_by_month.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"
#include "data/table_access.h"
#include "support/sheet_read.h"

namespace {

using namespace reportsfx;

// Sale row with the salesman as the third argument; PL10A groups its lines by that code.
LedgerRow inv(const char* rel, const char* nota, const char* sales, const char* tipe, const char* tgl,
              const char* tempo, const char* debet) {
    return {rel, tipe, tgl, nota, sales, "", "", debet, "0", tempo, "", "", "01", "PIUT+"};
}
LedgerRow pay(const char* rel, const char* nota, const char* tgl, const char* kredit) {
    return {rel, "A1", tgl, nota, "S01", "T1", "TN TUNAI", "0", kredit, "", "", "", "01", "PIUT-"};
}

// A salesman line: code, name, then doubtful, last year, the twelve months, consignment,
// returnable, total and shops.
std::string sline(const std::string& code, const std::string& name, std::vector<std::string> v) {
    // Code with width 4, a space and the name with width 15. The widths then run 8, 12, twelve of
    // 10, 10, 10, 12 and 5: 20 + 8 + 12 + 120 + 10 + 10 + 12 + 5 = 197, the width checked on the
    // data lines. Only as many columns are added as values given.
    std::string s = la(code, 4) + " " + la(name, 15);
    const std::size_t w[] = {8, 12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 12, 5};
    for (std::size_t i = 0; i < v.size(); ++i) s += ra(v[i], w[i]);
    return s;
}
std::vector<std::string> amounts(const char* ragu, const char* last, int month, const char* in_month,
                                 const char* kons, const char* ret, const char* total, const char* shops) {
    // Only the month given is filled; every other month is "0".
    std::vector<std::string> v = {ragu, last};
    for (int m = 1; m <= 12; ++m) v.push_back(m == month ? in_month : "0");
    v.insert(v.end(), {kons, ret, total, shops});
    return v;
}

class Pl10aTest : public ReportsTest {
protected:
    // Kept as a member, so a test can reopen the same tables after run has closed them.
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        // The rows are stored out of code order, with an index on SALES. S01's name is longer than
        // 15 characters, so it shows cut as "ANDI SUSANTO PR". S09, used by M2, is not listed.
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 30}},
                              {{"S02", "BUDI"}, {"S01", "ANDI SUSANTO PRATAMA"}}, {{"SALES.NTX", "SALES"}});
        // At 31-03, S01 gets doubtful 75 (N3), last year 250 (N2), March 1,500 − 200 = 1,300 (N1),
        // consignment 300 (M1, no due date) and M4's 400, which shows as 0 in February. S09 gets
        // M2's returnable 40. S02's only invoice, M3 of type "C ", is not counted, so S02 has no
        // line.
        write_ledger({
            inv("C001", "N1", "S01", "A1", "20240115", "20240314", "1500000.00"),
            pay("C001", "N1", "20240320", "200000.00"),
            pay("C001", "N1", "20240405", "100000.00"),  // after the receipts date
            inv("C001", "N2", "S01", "A1", "20231101", "20231215", "250000.00"),
            inv("C001", "N3", "S01", "B ", "20230901", "20231031", "75000.00"),
            inv("C002", "M1", "S01", "KS", "20240201", "", "300000.00"),
            inv("C002", "M2", "S09", "R1", "20240210", "20240301", "40000.00"),
            inv("C002", "M3", "S02", "C ", "20240210", "20240301", "99000.00"),
            inv("C002", "M4", "S01", "A1", "20240105", "20240201", "400.00"),       // below a thousand
            inv("C003", "X1", "S01", "A1", "20240316", "20240415", "10000.00"),     // due after D2
        });
    }
    std::vector<std::string> run(const reports::due::Pl10aParams& p) {
        data::close_all();
        EXPECT_TRUE(reports::due::pl10a_open(t));
        reports::RecordingSink rec;
        EXPECT_TRUE(reports::due::pl10a_text(t, p, rec));
        data::close_all();
        // Every case through run must fit one page. The lines are returned flat.
        EXPECT_EQ(rec.pages(), 1);
        return rec.all_lines();
    }
    static reports::due::Pl10aParams params() {
        reports::due::Pl10aParams p;
        p.d1 = p.d2 = p.d3 = ymd(2024, 3, 31);
        return p;
    }
};

TEST_F(Pl10aTest, ColumnsPerSalesmanWithUnlistedSalesmanAndTotal) {
    auto lines = run(params());
    // Seven heading lines (0 to 6), then S01, S09, a rule, a blank and the total.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "REKAP PIUTANG JATUH TEMPO / SALES, TIPE ");
    EXPECT_EQ(lines[1],
              "Penjualan s/d : 31-03-2024 Jatuh Tempo s/d : 31-03-2024, TT s/d : 31-03-2024           ( dalam 000 )");
    // The top rule is 198 wide, while the rules around the rows are 197, the data line width.
    EXPECT_EQ(lines[2], ch(198, '='));
    EXPECT_EQ(lines[3].substr(0, 112),
              "                    |PIUTANG|    PIUTANG|                                            T A H U N   "
              "S E K A R A N G");
    EXPECT_NE(lines[3].find("/ TH. 2024" + sp(35) + " |"), std::string::npos);
    EXPECT_EQ(lines[6], ch(197, '='));
    // The total is 250 + 1,300 + 300 = 1,850, without the doubtful 75. Shops are 2, C001 and C002,
    // since C003 has nothing due.
    EXPECT_EQ(lines[7], sline("S01", "ANDI SUSANTO PR", amounts("75", "250", 3, "1,300", "300", "0", "1,850", "2")));
    // A salesman code missing from SALES is printed as "BELUM TERDAFTAR".
    EXPECT_EQ(lines[8], sline("S09", "BELUM TERDAFTAR", amounts("0", "0", 3, "0", "0", "40", "40", "1")));
    EXPECT_EQ(lines[9], ch(197, '='));
    EXPECT_EQ(lines[10], "");
    // The code column reads PL10. Shops are 2 + 1 = 3, with C002 counted under both salesmen.
    EXPECT_EQ(lines[11],
              sline("PL10", "* J U M L A H *", amounts("75", "250", 3, "1,300", "300", "40", "1,890", "3")));
    EXPECT_EQ(lines[7].size(), 197u);
    EXPECT_EQ(lines[5].size(), 197u);
}

TEST_F(Pl10aTest, ExceptedTypesAndMissingCustomers) {
    auto p = params();
    // Two types are given, separated by a comma. S01 loses M1's 300, so its total is 250 + 1,300 =
    // 1,550 and its shop count 1. S09's only invoice is excepted, so its line goes and 11 lines
    // remain.
    p.except = "R1,KS";
    auto lines = run(p);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], sline("S01", "ANDI SUSANTO PR", amounts("75", "250", 3, "1,300", "0", "0", "1,550", "1")));
    EXPECT_EQ(lines[10], sline("PL10", "* J U M L A H *", amounts("75", "250", 3, "1,300", "0", "0", "1,550", "1")));

    data::close_all();
    // run closed the tables, so they are reopened before the text is asked for directly.
    ASSERT_TRUE(reports::due::pl10a_open(t));
    reports::RecordingSink rec;
    p.customer = "C9";
    // An unknown customer gives false and no page.
    EXPECT_FALSE(reports::due::pl10a_text(t, p, rec));
    EXPECT_EQ(rec.pages(), 0);
}

TEST_F(Pl10aTest, SheetRowsAndTotalEntry) {
    data::close_all();
    ASSERT_TRUE(reports::due::pl10a_open(t));
    sheet::Workbook wb(dir.path(), "PL10A");
    ASSERT_TRUE(reports::due::pl10a_sheet(t, params(), wb));
    data::close_all();
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("PL10A", dir.path(), wb.path());
    // Amounts stay in thousands without separators. The total row's A8 is bold, the data row's A6
    // is not, and E4 is merged.
    const std::string out = testsupport::read_sheet(
        dir.path(), wb.path(),
        testsupport::print_rows("1,3,4,5,6,7,8", 20) + "print(ws['A8'].font.b, ws['A6'].font.b, ws['E4'].coordinate in ws.merged_cells)\n");
    EXPECT_EQ(out,
              "REKAP PIUTANG JATUH TEMPO / SALES, TIPE |||||||||||||||||||\n"
              " ( dalam 000 )|||||||||||||||||||\n"
              "KODE|NAMA SALES|PIUTANG RAGU-RAGU|PIUTANG JT. TEMPO THLALU|TAHUN SEKARANG / TH. 2024||||||||||||"
              "PIUTANG KONSINYASI|PIUTANG RETURNABLE|TOTAL PIUTANG|JUM TOKO\n"
              "||||JANUARI|PEBRUARI|MARET|APRIL|MEI|JUNI|JULI|AGUSTUS|SEPTEMBER|OKTOBER|NOPEMBER|DESEMBER||||\n"
              "S01|ANDI SUSANTO PR|75|250|0|0|1300|0|0|0|0|0|0|0|0|0|300|0|1850|2\n"
              "S09|BELUM TERDAFTAR|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|40|40|1\n"
              "PL10|* J U M L A H *|75|250|0|0|1300|0|0|0|0|0|0|0|0|0|300|40|1890|3\n"
              "True False True\n");
}

class MnzTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        // No SALES table is set up for MNZ. N3, though due in January, still counts as doubtful.
        // C002's invoices belong to salesman S02.
        write_ledger({
            inv("C001", "N1", "S01", "A1", "20240115", "20240314", "1500000.00"),
            pay("C001", "N1", "20240320", "200000.00"),
            inv("C001", "N2", "S01", "A1", "20231101", "20231215", "250000.00"),  // due last year
            inv("C001", "N3", "S01", "B ", "20230901", "20240131", "75000.00"),   // doubtful
            inv("C001", "N4", "S01", "C ", "20240101", "20240131", "5000.00"),    // never counted
            inv("C002", "M1", "S02", "KS", "20240201", "20240302", "300000.00"),
            inv("C002", "M2", "S02", "R1", "20240210", "20240301", "40000.00"),
            inv("C003", "X1", "S01", "A1", "20240316", "20240415", "10000.00"),   // due after D2
        });
    }
    reports::RecordingSink run(const reports::due::MnzParams& p) {
        data::close_all();
        EXPECT_TRUE(reports::due::mnz_open(t));
        reports::RecordingSink rec;
        EXPECT_TRUE(reports::due::mnz_text(t, p, rec));
        data::close_all();
        return rec;
    }
    // 50 lines keep every case on one page unless a smaller number is passed.
    static reports::due::MnzParams params(int lines = 50) {
        reports::due::MnzParams p;
        p.d1 = p.d2 = p.d3 = ymd(2024, 3, 31);
        p.lines = lines;
        return p;
    }
    // Sixteen columns and the total, each after the separator.
    static std::string cols(std::vector<std::string> v, char sep) {
        std::string s;
        // A separator comes before each value, with width 10 and 12 for the last. 16 × 11 + 13 =
        // 189, and the 35-character prefix makes 224, the rule width.
        for (std::size_t i = 0; i < v.size(); ++i) s += sep + ra(v[i], i + 1 == v.size() ? 12 : 10);
        return s;
    }
    static std::vector<std::string> row(const char* ragu, const char* last, const char* mar, const char* kons,
                                        const char* ret, const char* total) {
        // Only March is filled; the other months are "0".
        std::vector<std::string> v = {ragu, last};
        for (int m = 1; m <= 12; ++m) v.push_back(m == 3 ? mar : "0");
        v.insert(v.end(), {kons, ret, total});
        return v;
    }
};

TEST_F(MnzTest, CustomerLinesAndSumsIncludingHiddenCustomers) {
    auto p = params();
    p.sales = "S01";
    auto rec = run(p);
    ASSERT_EQ(rec.pages(), 1);
    const auto& page = rec.page(1);
    ASSERT_EQ(page.size(), 11u);
    EXPECT_EQ(page[0], "REKAP PIUTANG JATUH TEMPO :  TIPE ");
    EXPECT_EQ(page[1], "Penjualan s/d : 31-03-2024 Jatuh Tempo s/d : 31-03-2024, TT s/d : 31-03-2024");
    EXPECT_EQ(page[2], ch(224, '='));
    EXPECT_NE(page[3].find("/ TH. 2024"), std::string::npos);
    EXPECT_EQ(page[3].size(), 212u);
    EXPECT_EQ(page[6].size(), 224u);
    // C002 (salesman S02) is hidden, C003 has nothing due.
    EXPECT_EQ(page[7], la("C001", 10) + la("TOKO ABADI", 25) + cols(row("75000", "250000", "1300000", "0", "0", "1550000"), '|'));
    EXPECT_EQ(page[8], ch(224, '='));
    // The sums take in C002's consignment 300,000 and returnable 40,000 though its line is hidden:
    // 250,000 + 1,300,000 + 300,000 + 40,000 = 1,890,000.
    const std::string sums = cols(row("75000", "250000", "1300000", "300000", "40000", "1890000"), ' ');
    // The page sum (labelled pl10) and the running total that follows agree on a single page.
    EXPECT_EQ(page[9], la("pl10", 35) + sums);
    EXPECT_EQ(page[10], sp(35) + sums);
}

TEST_F(MnzTest, PageSumsFollowTheirCustomers) {
    // With one line per page each customer gets its own page, and each page sum holds only that
    // page's customer.
    auto rec = run(params(1));
    ASSERT_EQ(rec.pages(), 2);
    EXPECT_EQ(rec.page(1)[7].substr(0, 4), "C001");
    EXPECT_EQ(rec.page(1)[9], la("pl10", 35) + cols(row("75000", "250000", "1300000", "0", "0", "1550000"), ' '));
    // 300,000 + 40,000 = 340,000; C002 is shown here because no salesman is chosen.
    EXPECT_EQ(rec.page(2)[7], la("C002", 10) + la("CV BARU", 25) + cols(row("0", "0", "0", "300000", "40000", "340000"), '|'));
    EXPECT_EQ(rec.page(2)[9], la("pl10", 35) + cols(row("0", "0", "0", "300000", "40000", "340000"), ' '));
    // The running total on the last page equals the full 1,890,000.
    EXPECT_EQ(rec.page(2)[10], sp(35) + cols(row("75000", "250000", "1300000", "300000", "40000", "1890000"), ' '));
}

TEST_F(MnzTest, SheetWithMergedHeadingsAndSumRow) {
    data::close_all();
    ASSERT_TRUE(reports::due::mnz_open(t));
    sheet::Workbook wb(dir.path(), "MNZ");
    auto p = params();
    p.sales = "S01";
    // Amounts are in full rupiah. Each single heading is merged over rows 4 and 5, and the year
    // heading over the twelve month columns, E4:P4.
    ASSERT_TRUE(reports::due::mnz_sheet(t, p, wb));
    data::close_all();
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("MNZ", dir.path(), wb.path());
    const std::string out = testsupport::read_sheet(
        dir.path(), wb.path(),
        testsupport::print_rows("1,2,4,5,6,7", 19) +
            "print(sorted(str(m) for m in ws.merged_cells.ranges))\n"
            "print(ws['C6'].number_format, ws['B7'].font.b, ws.column_dimensions['A'].width)\n");
    EXPECT_EQ(out,
              "REKAP PIUTANG JATUH TEMPO :  TIPE : ||||||||||||||||||\n"
              "Penjualan s/d : 31-03-2024 Jatuh Tempo s/d : 31-03-2024, TT s/d : 31-03-2024||||||||||||||||||\n"
              "RELASI|NAMA|PIUTANG RAGU-RAGU|PIUTANG JT. TEMPO THLALU|PIUTANG JATUH TEMPO TAHUN INI|||||||||||"
              "|PIUTANG KONSINYASI|PIUTANG RETURNABLE|TOTAL PIUTANG\n"
              "||||JANUARI|PEBRUARI|MARET|APRIL|MEI|JUNI|JULI|AGUSTUS|SEPTEMBER|OKTOBER|NOPEMBER|DESEMBER|||\n"
              "C001|TOKO ABADI|75000|250000|0|0|1300000|0|0|0|0|0|0|0|0|0|0|0|1550000\n"
              "pl10|JUMLAH|75000|250000|0|0|1300000|0|0|0|0|0|0|0|0|0|300000|40000|1890000\n"
              "['A4:A5', 'B4:B5', 'C4:C5', 'D4:D5', 'E4:P4', 'Q4:Q5', 'R4:R5', 'S4:S5']\n"
              "#,##0_);[Red](#,##0) True 10.7109375\n");
}

}  // namespace
