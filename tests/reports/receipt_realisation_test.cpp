// Realisation of receipts per salesman, per invoice with the target and per receipt
// line; figures worked out by hand.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/receipts/receipt_realisation.h"
#include "shell/lookups.h"

namespace {

using namespace reportsfx;

// Period March 2024. Receipts for invoices due in March (M0), February (M1, 75 %),
// December (M3, 25 %) and November (older); an invoice of March paid in March whose
// payment row carries another salesman; a KS invoice with a target base of 1,000,000;
// a bad-debt invoice; a receipt line without its invoice row; a February receipt.
const std::vector<LedgerRow>& real_rows() {
    // Checks three realisation reports on one March ledger: the month labels of the due-date
    // columns, the per-invoice recap with targets and the per-receipt-line recap. RealTest writes
    // these ledger rows and a salesman master before each test, and params() supplies the whole of
    // March as the period. Each report test opens the tables with the report's own open function,
    // renders into a RecordingSink and compares lines rebuilt with row(), a code, a name and
    // 15-wide amounts. Hand-worked figures follow each salesman's invoices through receipts,
    // targets and the percentage given to each due month.
    static const std::vector<LedgerRow> rows = {
        {"C001", "A1", "20240201", "N1", "S01", "", "", "1000000", "0", "20240315", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240310", "N1", "S01", "T1", "BG", "0", "400000", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20240101", "N2", "S01", "", "", "200000", "0", "20240215", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240225", "N2", "S01", "T0", "BG", "0", "100000", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20240312", "N2", "S01", "T2", "CA", "0", "100000", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20231101", "N3", "S01", "", "", "100000", "0", "20231115", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240305", "N3", "S01", "T3", "BG", "0", "100000", "", "", "", "01", "PIUT-"},
        {"C002", "A1", "20240305", "M1", "S09", "", "", "300000", "0", "20240604", "", "", "01", "PIUT+"},
        {"C002", "A1", "20240320", "M1", "S01", "T4", "CA", "0", "50000", "", "", "", "01", "PIUT-"},
        {"C002", "A1", "20240321", "M1", "S01", "T4", "RT", "0", "10000", "", "", "", "01", "PIUT0"},
        {"C003", "KS", "20240201", "X1", "S02", "", "", "1000000", "0", "20240301", "", "", "01", "PIUT+"},
        {"C004", "B ", "20240201", "P1", "S02", "", "", "500000", "0", "20240301", "", "", "01", "PIUT+"},
        {"C004", "B ", "20240310", "P1", "S02", "T5", "BG", "0", "500000", "", "", "", "01", "PIUT-"},
        {"C004", "A1", "20231201", "P3", "S02", "", "", "40000", "0", "20231231", "", "", "01", "PIUT+"},
        {"C004", "A1", "20240315", "P3", "S02", "T6", "CA", "0", "40000", "", "", "", "01", "PIUT-"},
        {"C005", "A1", "20240315", "Q9", "S03", "T7", "BG", "0", "999", "", "", "", "01", "PIUT-"},
    };
    return rows;
}

class RealTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        write_ledger(real_rows());
        // The master is written out of code order, yet the reports list S01, S02, S03 and then
        // S09. S02's long name is cut to 20 characters.
        shellcore::make_table(data, "SALES", shell::sales_fields(),
                              {{"S02", "ANI SUSANTI WIJAYA KUSUMA"}, {"S01", "BUDI"}, {"S03", "CICI"}},
                              {{"SALES.NTX", "SALES"}});
    }
    // The whole of March; tests change their own copy.
    reports::receipts::RealParams params() {
        reports::receipts::RealParams p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

using V = std::vector<const char*>;

// Code in 4 characters, name cut to 20, then each value right-aligned to 15; the totals line
// reuses this and drops its first 25 characters.
std::string row(const char* code, const char* name, const V& v) {
    std::string s = la(code, 4) + " " + la(name, 20);
    for (const char* x : v) s += ra(x, 15);
    return s;
}

// Eight 15-wide labels: substr(15, 15) is the second one and substr(105) the last.
const std::string kLabels =
    "         MAR 24         PEB 24    75 % PEB 24         JAN 24    50 % JAN 24         DES 23    25 % DES 23"
    "     s/d NOP 23";

// The heading lines as the report prints them.
const std::string kPl7tHead1 =
        "                                   TOTAL ----------T O T A L----------                --------------"
        "--------------------------------------------JATUH TEMPO PEMBAYARAN----------------------------------"
        "--------------------";
const std::string kPl7iHead1 =
        "                          ----------T O T A L----------                -----------------------------"
        "-----------------------------JATUH TEMPO PEMBAYARAN-------------------------------------------------"
        "-----";

TEST_F(RealTest, MonthLabelsStepByCalendarMonths) {
    // For a period ending in March, the labels step back one calendar month at a time, and the
    // last column gathers everything up to four months back.
    EXPECT_EQ(reports::receipts::real_month_labels(ymd(2024, 3, 31)), kLabels);
    // From the first of May the previous month is April, not March.
    EXPECT_EQ(reports::receipts::real_month_labels(ymd(2024, 5, 1)).substr(15, 15), "         APR 24");
    // In January the steps cross the year: DES 23 comes second and s/d SEP 23 comes last.
    EXPECT_EQ(reports::receipts::real_month_labels(ymd(2024, 1, 15)).substr(15, 15), "         DES 23");
    EXPECT_EQ(reports::receipts::real_month_labels(ymd(2024, 1, 15)).substr(105), "     s/d SEP 23");
}

TEST_F(RealTest, PerInvoiceWithTarget) {
    ASSERT_TRUE(reports::receipts::pl7t_open(t));
    auto p = params();
    p.branch = "JKT";
    reports::RecordingSink rec;
    reports::receipts::pl7t_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& l = rec.page(1);
    // Six heading lines, four salesman rows and two closing lines.
    ASSERT_EQ(l.size(), 6u + 4u + 2u);
    EXPECT_EQ(l[0], "Rekap Real Peneriamaan per Sales, Relasi : , Cabang : JKT,  Tipe : ");
    EXPECT_EQ(l[1], "Periode : 01-03-2024 s/d 31-03-2024");
    EXPECT_EQ(l[2], ch(220, '='));
    EXPECT_EQ(l[3], kPl7tHead1);
    EXPECT_EQ(l[4], "KODE NAMA                         TARGET     PENERIMAAN       INSENTIF          TUNAI       KONS/RTN" +
                        kLabels);
    // S01 target 1,000,000 + 200,000 from N1 and N2; receipts 400,000 + 100,000 + 100,000 =
    // 600,000 (February's excluded); incentive 400,000 + 75 % of 100,000 = 475,000, N3's older
    // 100,000 adding none. S02 receipts 500,000 + 40,000; incentive 500,000 + 25 % of 40,000 =
    // 510,000; target 35 % of 1,000,000 + 40,000 = 390,000.
    EXPECT_EQ(l[5], ch(220, '='));
    //          TARGET       PENERIMAAN   INSENTIF    TUNAI     KONS/RTN M0         M1         75 %       M2   50 % M3   25 % older
    EXPECT_EQ(l[6], row("S01", "BUDI", {"1,200,000", "600,000", "475,000", "0", "0", "400,000", "100,000", "75,000", "0",
                                        "0", "0", "0", "100,000"}));
    // The KS invoice adds 35 % of its base; the bad-debt invoice no target.
    EXPECT_EQ(l[7], row("S02", "ANI SUSANTI WIJAYA K", {"390,000", "540,000", "510,000", "0", "0", "500,000", "0", "0",
                                                        "0", "0", "40,000", "10,000", "0"}));
    // Receipts for a line without its invoice row count in full as KONS/RTN.
    EXPECT_EQ(l[8], row("S03", "CICI", {"0", "999", "999", "0", "999", "0", "0", "0", "0", "0", "0", "0", "0"}));
    // The salesman of the first row; paid in its own month: TUNAI.
    EXPECT_EQ(l[9], row("S09", "", {"0", "50,000", "50,000", "50,000", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    // The closing rule is 220 wide, as are the heading rules.
    EXPECT_EQ(l[10].size(), 220u);
}

TEST_F(RealTest, PerInvoiceTotalsAndTypeSelection) {
    ASSERT_TRUE(reports::receipts::pl7t_open(t));
    auto p = params();
    reports::RecordingSink rec;
    reports::receipts::pl7t_text(t, p, rec);
    const auto lines = rec.all_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], ch(220, '='));
    // Targets 1,200,000 + 390,000 = 1,590,000; receipts 600,000 + 540,000 + 999 + 50,000 =
    // 1,190,999.
    EXPECT_EQ(lines.back(), sp(5) + "  ** J U M L A H ** " +
                                row("", "", {"1,590,000", "1,190,999", "1,035,999", "50,000", "999", "900,000",
                                             "100,000", "75,000", "0", "0", "40,000", "10,000", "100,000"})
                                    .substr(25));
    // Type KS leaves only the X1 invoice, with its 350,000 target and no receipts, so the page has
    // six heading lines, one row and two closing lines.
    p.tipe = "KS";
    reports::RecordingSink ks;
    reports::receipts::pl7t_text(t, p, ks);
    const auto& k = ks.page(1);
    ASSERT_EQ(k.size(), 9u);
    EXPECT_EQ(k[6], row("S02", "ANI SUSANTI WIJAYA K",
                        {"350,000", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(RealTest, PerReceiptLine) {
    ASSERT_TRUE(reports::receipts::pl7i_open(t));
    auto p = params();
    p.period.from = ymd(2024, 3, 20);  // still from the first of March
    reports::RecordingSink rec;
    reports::receipts::pl7i_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& l = rec.page(1);
    // Three rows here: CICI's line has no invoice row and does not appear.
    ASSERT_EQ(l.size(), 6u + 3u + 2u);
    EXPECT_EQ(l[2], ch(205, '='));
    EXPECT_EQ(l[3], kPl7iHead1);
    EXPECT_EQ(l[4], "KODE NAMA                     PENERIMAAN       INSENTIF          TUNAI       KONS/RTN" + kLabels);
    // The February receipt is out; the receipt without an invoice row is skipped.
    EXPECT_EQ(l[6], row("S01", "BUDI", {"600,000", "475,000", "0", "0", "400,000", "100,000", "75,000", "0", "0", "0",
                                        "0", "100,000"}));
    EXPECT_EQ(l[7], row("S02", "ANI SUSANTI WIJAYA K",
                        {"540,000", "510,000", "0", "0", "500,000", "0", "0", "0", "0", "40,000", "10,000", "0"}));
    EXPECT_EQ(l[8], row("S09", "", {"50,000", "50,000", "50,000", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    // 600,000 + 540,000 + 50,000 = 1,190,000; the 999 of the line without an invoice row is gone.
    EXPECT_EQ(l[10], sp(5) + "  ** J U M L A H ** " +
                         row("", "", {"1,190,000", "1,035,000", "50,000", "0", "900,000", "100,000", "75,000", "0",
                                      "0", "40,000", "10,000", "100,000"})
                             .substr(25));
    struct Case {
        const char* what;
        std::function<void(reports::receipts::RealParams&)> set;
        const char* total;
    } cases[] = {
        {"branch", [](auto& q) { q.branch = "X"; }, "0"},
        {"customer", [](auto& q) { q.customer = "C004"; }, "540,000"},
        {"invoice", [](auto& q) { q.nota = "N"; }, "600,000"},
        {"no row in the period", [](auto& q) { q.period.from = ymd(2024, 4, 1); q.period.to = ymd(2024, 4, 30); }, "0"},
        {"no row in the start month, the later ones count", [](auto& q) { q.period.from = ymd(2023, 10, 1); }, "1,290,000"},
    };
    // Each case starts from fresh params() and compares the receipts total at characters 25 to 39
    // of the last line. C004 gives 500,000 + 40,000; the prefix N keeps N1 to N3's 600,000;
    // starting in October adds N2's February 100,000 to 1,190,000.
    for (const auto& c : cases) {
        auto q = params();
        c.set(q);
        reports::RecordingSink r2;
        reports::receipts::pl7i_text(t, q, r2);
        EXPECT_EQ(r2.all_lines().back().substr(25, 15), ra(c.total, 15)) << c.what;
    }
}

}  // namespace
