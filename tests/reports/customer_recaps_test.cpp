// Receivable recap in thousands and the mutation recap; figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/ledger/customer_recaps.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"

namespace {

using namespace reportsfx;

// Rows of the recap: terms of 13, 14 and 15 days, a last-year invoice paid partly
// after the payment cut-off, the type families, an invoice and a debit after the sales
// cut-off, an empty due date, a customer with a deposit only and one under a thousand.
const std::vector<LedgerRow>& recap_rows() {
    // This function-local static is built once and shared by every test that writes it. In
    // thousands, C001's last-year N4 of 500,000 less the March payment of 100,000 leaves 400; the
    // April payment falls after the payment cut-off. N7's 250,500 is not yet due, and its April
    // row after the sales cut-off is left out.
    static const std::vector<LedgerRow> rows = {
        {"C001", "A1", "20240301", "N1", "S01", "", "", "1000000", "0", "20240314", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240301", "N2", "S01", "", "", "2000000", "0", "20240315", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240301", "N3", "S01", "", "", "3000000", "0", "20240316", "", "", "01", "PIUT+"},
        {"C001", "A1", "20231101", "N4", "S01", "", "", "500000", "0", "20231231", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240320", "N4", "S01", "T1", "TN", "0", "100000", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20240410", "N4", "S01", "T2", "TN", "0", "400000", "", "", "", "01", "PIUT-"},
        {"C001", "KS", "20240301", "N5", "S01", "", "", "700000", "0", "20240310", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240401", "N6", "S01", "", "", "800000", "0", "20240410", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240305", "N7", "S01", "", "", "250500", "0", "20240420", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240405", "N7", "S01", "", "", "99000", "0", "20240420", "", "", "01", "PIUT+"},
        {"C001", "T ", "20240301", "N8", "S01", "", "", "10000", "0", "20240401", "", "", "01", "PIUT+"},
        {"C001", "J1", "20240301", "N9", "S01", "", "", "20000", "0", "20240310", "", "", "01", "PIUT+"},
        {"C001", "B ", "20240301", "NA", "S01", "", "", "30000", "0", "20240310", "", "", "01", "PIUT+"},
        {"C001", "C ", "20240301", "NB", "S01", "", "", "40000", "0", "20240310", "", "", "01", "PIUT+"},
        {"C001", "R ", "20240301", "NC", "S01", "", "", "50000", "0", "20240310", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240301", "ND", "S01", "", "", "1000", "0", "", "", "", "01", "PIUT+"},
        {"C002", "A1", "20240301", "M1", "S01", "", "", "100000", "0", "20240401", "", "", "01", "PIUT+"},
        {"C002", "A1", "20240302", "M1", "S01", "T3", "TN", "0", "100000", "", "", "", "01", "PIUT-"},
        {"C003", "A1", "20231225", "X1", "S02", "", "", "1234567", "0", "20231230", "", "", "01", "PIUT+"},
        {"C003", "A1", "20240301", "X2", "S02", "", "", "9000000", "0", "20240401", "", "", "01", "PIUTP"},
        {"C004", "A1", "20240301", "P1", "S01", "", "", "400", "0", "20240401", "", "", "01", "PIUT+"},
    };
    return rows;
}

// Fixture: writes the recap rows and a TITIPAN deposit table with three indexes; each test opens
// the tables into t itself. C001's deposits give 300,000 of credit less 100,000 of debit, which is
// the 200 in its last column.
class Pl4Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        write_ledger(recap_rows());
        shellcore::make_table(data, "TITIPAN",
                              {{"RELASI", 'C', 9}, {"NOMOR", 'C', 10}, {"TANGGAL", 'D', 8}, {"DEBET", 'N', 14, 2},
                               {"KREDIT", 'N', 14, 2}},
                              {{"C001", "D1", "20240101", "0", "300000"},
                               {"C001", "D2", "20240201", "100000", "0"},
                               {"C002", "D3", "20240101", "0", "5000000"}},
                              {{"TITIPAN1.NTX", "RELASI+NOMOR"}, {"TITIPAN2.NTX", "NOMOR"},
                               {"TITIPAN3.NTX", "RELASI+DTOS(TANGGAL)"}});
    }
    // All three cut-offs default to 31 March 2024; the cases below move one at a time.
    reports::ledger::Pl4Params params() {
        reports::ledger::Pl4Params p;
        p.sales_cut = p.due_cut = p.pay_cut = ymd(2024, 3, 31);
        return p;
    }
};

using V14 = std::vector<const char*>;

// Widths 9+1+30+1+12 = 53 come before the figures, and six of 12 make 125. Then come the rules:
// 1+11+12+12 to 161, 1+11 to 173, 1+11 to 185, and three of 12 to 221, the width checked below.
std::string customer_line(const char* code, const char* name, const char* city, const V14& v) {
    std::string s = la(code, 9) + " " + la(name, 30) + " " + la(city, 12);
    for (int i = 0; i < 6; ++i) s += ra(v[i], 12);
    s += "|" + ra(v[6], 11) + ra(v[7], 12) + ra(v[8], 12) + "|" + ra(v[9], 11) + "|" + ra(v[10], 11);
    return s + ra(v[11], 12) + ra(v[12], 12) + ra(v[13], 12);
}

// Each value takes one 12-wide field with no column rules, so the label alone sets the offset.
std::string sums(const std::string& label, const V14& v) {
    std::string s = label;
    for (const char* x : v) s += ra(x, 12);
    return s;
}

// The texts are rounded thousands: 250,500 prints as 251, and the total 6,651 is 400 + 3,000 +
// 3,000 + 250.5, rounded once.
const V14 kC001 = {"0", "400", "3,000", "3,000", "251", "6,651", "10", "50", "701", "7,302", "20", "30", "40", "200"};
// C003's last-year invoice X1 of 1,234,567 rounds to 1,235; the PIUTP row X2 adds nothing to it.
const V14 kC003 = {"1,235", "0", "0", "0", "0", "1,235", "0", "0", "0", "1,235", "0", "0", "0", "0"};
// Totals add the unrounded values: 6,650.5 + 1,234.567 = 7,885.067 prints 7,885, not 6,651 + 1,235
// = 7,886. The balance gives 8,536 the same way.
const V14 kAll = {"1,235", "400", "3,000", "3,000", "251", "7,885", "10", "50", "701", "8,536", "20", "30", "40", "200"};

// The heading lines as the report prints them.
const std::string kPl4Head1 =
        "                                                       PIUT. CASH     PIUTANG  PIUT. CASH     PIUTAN"
        "G     PIUTANG       TOTAL|    PIUTANG     PIUTANG     PIUTANG|      SALDO|    PIUTANG     PIUTANG   "
        "  PIUTANG            ";
const std::string kPl4Head2 =
        "RELASI    NAMA                           KOTA            JT TEMPO    JT TEMPO    JT TEMPO    JT TEMP"
        "O       BELUM     PIUTANG|      T A B  RETURNABLE  KONSINYASI|    PIUTANG|    J A S A   RAGU-RAGU  K"
        "OMPENSASI     TITIPAN";
const std::string kPl4Head3 =
        "                                                          TH LALU     TH LALU  s/d HR INI  s/d HR IN"
        "I    JT TEMPO       PUTUS|                                   | s/d HR INI|                          "
        "                     ";
// Each '|' in this rule must stand where the customer line puts its own, as the loop in the first
// test checks.
const std::string kPl4Head4 =
        "===================================================================================================="
        "=========================|===================================|===========|=========================="
        "=====================";

// One customer a page gives two pages of twelve lines each: eight lines of heading, the customer,
// a rule, the page's subtotal and the running total.
TEST_F(Pl4Test, BucketsInThousandsWithPagesAndTotals) {
    ASSERT_TRUE(reports::ledger::pl4_open(t));
    auto p = params();
    p.from = "C001";
    p.to = "C004";
    p.lines = 1;
    reports::RecordingSink rec;
    reports::ledger::pl4_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 2);
    const auto& p1 = rec.page(1);
    ASSERT_EQ(p1.size(), 12u);
    EXPECT_EQ(p1[0], "REKAPILTULASI PIUTANG, RELASI : C001 s/d C004");
    EXPECT_EQ(p1[1], "Penjualan s/d : 31-03-2024 Jatuh Tempo s/d : 31-03-2024  TT s/d : 31-03-2024" +
                         shell::KETCABANG(""));
    // 208 spaces and the 13-character note end at column 221, the width of the rules.
    EXPECT_EQ(p1[2], sp(208) + "( dalam 000 )");
    EXPECT_EQ(p1[3], ch(221, '='));
    EXPECT_EQ(p1[4], kPl4Head1);
    EXPECT_EQ(p1[5], kPl4Head2);
    EXPECT_EQ(p1[6], kPl4Head3);
    EXPECT_EQ(p1[7], kPl4Head4);
    // C002 (paid off, a deposit only) and C004 (under a thousand) are not listed.
    EXPECT_EQ(p1[8], customer_line("C001", "TOKO ABADI", "JAKARTA", kC001));
    EXPECT_EQ(p1[9], ch(221, '='));
    EXPECT_EQ(p1[10], sums("Pl4                                ** Sub Total **   ", kC001));
    EXPECT_EQ(p1[11], sums("                                   ** T O T A L **   ", kC001));
    // The column rules of the heading stand where the customer line has them.
    for (std::size_t at = 0, n = 0; n < 3; ++n) {
        at = p1[8].find('|', at + 1);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(p1[7][at], '|') << at;
        EXPECT_EQ(p1[4][at], '|') << at;
    }
    EXPECT_EQ(p1[8].size(), 221u);
    const auto& p2 = rec.page(2);
    ASSERT_EQ(p2.size(), 12u);
    EXPECT_EQ(p2[8], customer_line("C003", "UD CERIA", "SURABAYA", kC003));
    EXPECT_EQ(p2[10], sums("Pl4                                ** Sub Total **   ", kC003));
    // Page 2's subtotal holds only C003, while the total carries both pages.
    EXPECT_EQ(p2[11], sums("                                   ** T O T A L **   ", kAll));
}

TEST_F(Pl4Test, CutOffsAndSelections) {
    ASSERT_TRUE(reports::ledger::pl4_open(t));
    // The upper bound C001 still selects C001 even though the lower bound C00 is shorter, and the
    // invoice prefix N1 alone gives 1,000 in the due-cash column.
    struct Case {
        const char* what;
        std::function<void(reports::ledger::Pl4Params&)> set;
        std::vector<std::string> codes;  // customers listed
        const char* c001_due_cash;       // its due-cash column
    } cases[] = {
        {"range upper bound over its length", [](auto& p) { p.from = "C00"; p.to = "C001"; }, {"C001"}, "3,000"},
        {"no customer begins with the lower bound", [](auto& p) { p.from = "X"; }, {}, ""},
        {"invoice prefix", [](auto& p) { p.nota = "N1"; }, {"C001"}, "1,000"},
        {"salesman prefix", [](auto& p) { p.sales = "S02"; }, {"C003"}, ""},
        {"company", [](auto& p) { p.company = "02"; }, {}, ""},
        // The last-year invoice N4 is no longer reduced by the later payment.
        {"payments up to April", [](auto& p) { p.pay_cut = ymd(2024, 4, 30); }, {"C001", "C003"}, "3,000"},
    };
    for (const auto& c : cases) {
        auto p = params();
        c.set(p);
        reports::RecordingSink rec;
        reports::ledger::pl4_text(t, p, rec);
        std::vector<std::string> codes;
        std::string c001;
        // Customer lines are the only ones starting with C00; their first four characters name the
        // customer.
        for (const auto& l : rec.all_lines())
            if (l.size() > 9 && l.substr(0, 3) == "C00") {
                codes.push_back(l.substr(0, 4));
                if (l.substr(0, 4) == "C001") c001 = l;
            }
        EXPECT_EQ(codes, c.codes) << c.what;
        // Cases that list no C001 leave c001 empty and skip the column check.
        if (!c001.empty()) {
            // Offset 53 + 24 is the third 12-wide figure, the cash receivable due up to the
            // cut-off.
            EXPECT_EQ(c001.substr(53 + 24, 12), ra(c.c001_due_cash, 12)) << c.what;
        }
    }
    auto p = params();
    p.pay_cut = ymd(2024, 4, 30);
    reports::RecordingSink rec;
    reports::ledger::pl4_text(t, p, rec);
    // With payments up to April, N4's payments of 100,000 and 400,000 clear its 500,000, so the
    // second figure drops from 400 to 0.
    EXPECT_EQ(rec.page(1)[8].substr(53 + 12, 12), ra("0", 12));  // N4 paid off
}

TEST_F(Pl4Test, SpreadsheetReadBack) {
    ASSERT_TRUE(reports::ledger::pl4_open(t));
    auto p = params();
    testsupport::TempDir out;
    sheet::Workbook wb(out.path(), "rekap");
    // The sheet holds the figures in thousands without rounding, as floats where a fraction is
    // left.
    reports::ledger::pl4_sheet(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("PL4", out.path(), wb.path());
    // Returns one line per cell as row|column|type|value, plus a FMT line for E6, which is asked
    // for here.
    const std::string cells = sheet_cells(out.path(), wb.path(), {"E6"});
    const char* want[] = {
        "1|1|str|REKAPILTULASI PIUTANG, RELASI :  s/d ",
        "2|1|str|PENJUALAN s/d : 31-03-2024 JATUH TEMPO s/d : 31-03-2024  TT s/d : 31-03-2024",
        "4|1|str|NO.", "4|5|str|JATUH TEMPO TH. LALU", "4|7|str|JATUH TEMPO s/d 31-03-2024", "4|9|str|BLM TEMPO",
        "4|10|str|TOTAL PIUTAN", "4|11|str|PIUTANG", "4|14|str|SALDO s/d 31-03-2024", "4|18|str|TITIPAN",
        "5|6|str|PIUT. KREDIT", "5|13|str|KONSINYASI", "5|17|str|KOMPENSASI",
        "6|1|int|1", "6|2|str|C001", "6|3|str|TOKO ABADI", "6|4|str|JAKARTA", "6|6|int|400", "6|7|int|3000",
        "6|9|float|250.5", "6|10|float|6650.5", "6|14|float|7301.5", "6|18|int|200",
        "7|1|int|2", "7|2|str|C003", "7|5|float|1234.567",
        "8|4|str|TOTAL", "8|5|float|1234.567", "8|14|float|8536.067",
        "FMT|E6|#,##0.00_);[Red](#,##0.00)",
    };
    // Each expected cell must appear as a whole line.
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // There is no row 9: after the two customers at rows 6 and 7, the total row 8 is the last.
    EXPECT_EQ(cells.find("\n9|"), std::string::npos) << cells;
}

// ---- mutations --------------------------------------------------------------------------

class Pl5Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    // The period is March 2024; each test sets lines, company or customer on top of it.
    reports::ledger::Pl5Params params() {
        reports::ledger::Pl5Params p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

// 53 characters of code, name and city come first, then 16 per value; five values make the 133 of
// the rule.
std::string mutation(const char* code, const char* name, const char* city, std::vector<const char*> v) {
    std::string s = la(code, 9) + " " + la(name, 30) + " " + la(city, 12);
    for (const char* x : v) s += ra(x, 16);
    return s;
}

std::string mutation_sums(const std::string& label, std::vector<const char*> v) {
    std::string s = label;
    for (const char* x : v) s += ra(x, 16);
    return s;
}

// Three lines a page puts C001 to C003 on page 1 and C004 alone on page 2. Each row closes as
// opening + sales - payments, for example C001: 600,000 + 250,001 - 100,000 = 750,001.
TEST_F(Pl5Test, OpeningSalesPaymentsClosingAndBadDebtPerCustomer) {
    ASSERT_TRUE(reports::ledger::pl5_open(t));
    auto p = params();
    p.lines = 3;
    reports::RecordingSink rec;
    reports::ledger::pl5_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 2);
    std::vector<std::string> want = {
        "REKAP MUTASI PIUTANG, RELASI :   PERIODE : 01-03-2024 s/d 31-03-2024" + shell::KETCABANG(""),
        ch(132, '='),
        "KODE      NAMA RELASI                    KOTA        |          SALDO       PENJUALAN       PELUNASAN     "
        "      SALDO|            BAD",
        "                                                     |           AWAL         (DEBET)        (KREDIT)     "
        "      AKHIR|          DEBET",
        ch(133, '='),
        // The bad-debt invoice N3 stays out of the balances; the April payment is ignored.
        mutation("C001", "TOKO ABADI", "JAKARTA", {"600,000", "250,001", "100,000", "750,001", "75,000"}),
        // The "PIUTP" row does not count for other companies.
        mutation("C002", "CV BARU", "BANDUNG", {"300,000", "120", "119", "300,001", "0"}),
        mutation("C003", "UD CERIA", "SURABAYA", {"0", "10,000", "0", "10,000", "0"}),
        ch(133, '='),
        mutation_sums(la("pl5", 31) + "** Sub Total **" + sp(7), {"900,000", "260,121", "100,119", "1,060,001", "75,000"}),
        mutation_sums(sp(31) + "** T O T A L **" + sp(7), {"900,000", "260,121", "100,119", "1,060,001", "75,000"}),
    };
    EXPECT_EQ(rec.page(1), want);
    // C004 has sales and payments of the period that cancel out: still listed.
    const auto& p2 = rec.page(2);
    // Nine lines: five of heading, the customer, a rule, the subtotal and the running total, whose
    // sales of 260,221 are page 1's 260,121 plus C004's 100.
    ASSERT_EQ(p2.size(), 9u);
    EXPECT_EQ(p2[5], mutation("C004", "PT DUA", "MEDAN", {"0", "100", "100", "0", "0"}));
    EXPECT_EQ(p2[8], mutation_sums(sp(31) + "** T O T A L **" + sp(7),
                                   {"900,000", "260,221", "100,219", "1,060,001", "75,000"}));
}

// The sums are gathered in record order: the rows in reverse give the same pages.
TEST_F(Pl5Test, RowsInAnyRecordOrderListTheSame) {
    ASSERT_TRUE(reports::ledger::pl5_open(t));
    auto p = params();
    p.lines = 3;
    reports::RecordingSink in_order;
    reports::ledger::pl5_text(t, p, in_order);
    // Closes the tables so the ledger can be written again in reverse and reopened.
    data::close_all();
    std::vector<LedgerRow> r = fixture_rows();
    std::reverse(r.begin(), r.end());
    write_ledger(r);
    ASSERT_TRUE(reports::ledger::pl5_open(t));
    reports::RecordingSink reversed;
    reports::ledger::pl5_text(t, p, reversed);
    // Every line on every page must match, not only the sums.
    EXPECT_EQ(reversed.all_lines(), in_order.all_lines());
    EXPECT_EQ(reversed.pages(), 2);
}

TEST_F(Pl5Test, CompanyKindsAndExcludeTn) {
    ASSERT_TRUE(reports::ledger::pl5_open(t));
    // Company 02 adds 50,000 to C002's sales, which exclude_tn removes; with no company, the sales
    // are the 120 of page 1.
    struct Case {
        const char* company;
        bool exclude_tn;
        const char* c002_sales;
    } cases[] = {{"02  ", false, "50,120"}, {"02  ", true, "120"}, {"", false, "120"}};
    for (const auto& c : cases) {
        auto p = params();
        p.company = c.company;
        p.exclude_tn = c.exclude_tn;
        p.customer = "C002";
        reports::RecordingSink rec;
        reports::ledger::pl5_text(t, p, rec);
        ASSERT_EQ(rec.pages(), 1);
        const auto& lines = rec.page(1);
        EXPECT_EQ(lines[0].substr(0, 36), "REKAP MUTASI PIUTANG, RELASI : C002 ");
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[5].substr(0, 4), "C002");
        // Offset 53 + 16 is the second 16-wide figure, the sales.
        EXPECT_EQ(lines[5].substr(53 + 16, 16), ra(c.c002_sales, 16)) << c.company << c.exclude_tn;
    }
}

}  // namespace
