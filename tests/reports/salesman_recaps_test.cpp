// Receivable recaps per salesman on the shared small ledger, worked out by hand: the
// movements split by outright, consignment and doubtful; the sales of a period with
// what was paid on them; the open balances by due class.
#include <gtest/gtest.h>

#include "books/ledger.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/run_fixture.h"
#include "reports/sales/salesman_recaps.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;
using storage::Decimal;
using V = std::vector<double>;

// Each test here reads the shared ledger through the tables that open() fills, with a SALES master
// that this fixture adds on top of the login run.
class Rhp3sTest : public LoginRunTest {
protected:
    void SetUp() override {
        LoginRunTest::SetUp();
        // The master holds only S01 and S02, so ledger rows under any other salesman code, such as
        // S03, have no master name to look up.
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 30}},
                              {{"S01", "ANTON"}, {"S02", "BUDI"}}, {{"SALES.NTX", "SALES"}});
    }
    reports::LedgerTables t;
    void open() {
        ASSERT_TRUE(reports::open_areas({{&t.customers, "Relasi", {"Relasi"}},
                                         {&t.settings, "Setup", {"Setup"}},
                                         {&t.salesmen, "Sales", {"Sales"}}}));
        // The assignment inside the assertion stores the ledger handle in t and checks it in one
        // step. The recap builders below read it from t.
        ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG1));
    }
    // Turns each Decimal of a recap line into a double, so a whole line can be compared with a
    // brace list of expected figures in one EXPECT_EQ.
    static V values(const reports::sales::SalesRecapLine& l) {
        V v;
        for (const auto& x : l.v) v.push_back(x.to_double());
        return v;
    }
};

TEST_F(Rhp3sTest, MovementsPerSalesman) {
    open();
    reports::sales::SalesRecapParams p;
    p.period.from = ymd(2024, 3, 1);
    p.period.to = ymd(2024, 3, 31);
    // Each salesman line has thirteen values: four triples of outright, consignment and their sum,
    // then one last column. The fourth triple is the first plus the second minus the third. For
    // S01: 600000 + 100 - 100000 = 500100 and 300000 + 0 - 100 = 299900.
    struct Case {
        const char* company;
        V s01, s02;
    };
    const Case cases[] = {
        // S01: a payment before the period on a consignment invoice lowers both balances;
        // the invoice of type "B" is doubtful; S03 is not in the master
        {"",
         {600000, 300000, 900000, 100, 0, 100, 100000, 100, 100100, 500100, 299900, 800000, 75000},
         {0, 0, 0, 250120.5, 0, 250120.5, 119.4, 0, 119.4, 250001.1, 0, 250001.1, 0}},
        // company "02": its rows only, of every kind beginning with PIUT
        {"02  ",
         {0, 300000, 300000, 50000, 0, 50000, 0, 0, 0, 50000, 300000, 350000, 0},
         {0, 0, 0, 120, 0, 120, 119.4, 0, 119.4, 0.6, 0, 0.6, 0}},
    };
    // The company filter is the only thing that changes between cases; the period stays March
    // 2024.
    for (const Case& c : cases) {
        p.company = c.company;
        const auto r = reports::sales::rhp3s_rows(t, p);
        // Only S01 and S02 get lines, although the first case's comment notes S03 rows. The
        // due-class recap below does give S03 a line of its own.
        ASSERT_EQ(r.lines.size(), 2u);
        EXPECT_EQ(values(r.lines[0]), c.s01) << c.company;
        EXPECT_EQ(values(r.lines[1]), c.s02) << c.company;
    }
    // The printout is checked for the unfiltered case, whose figures are cases[0].
    p.company = "";
    const auto r = reports::sales::rhp3s_rows(t, p);
    reports::RecordingSink out;
    reports::sales::rhp3s_text(p, r, out);
    const auto l = out.all_lines();
    ASSERT_EQ(l.size(), 11u);
    // A rule of 212 plus 4 characters is as wide as the 216-character detail line in l[6].
    EXPECT_EQ(l[2], ch(212, '=') + "====");
    EXPECT_EQ(l[6], ch(216, '='));
    // Formats each amount with two decimals and no thousands separator, right-aligned in 15
    // characters. The sales-and-payments recap below uses separators instead.
    auto amounts = [](V v) {
        std::string s;
        for (double x : v) {
            char b[32];
            std::snprintf(b, sizeof b, "%.2f", x);
            s += ra(b, 15);
        }
        return s;
    };
    EXPECT_EQ(l[7], "S01   ANTON          " + amounts(cases[0].s01));
    // The 21-character code-and-name prefix plus 13 amounts of 15 characters gives 21 + 195 = 216.
    EXPECT_EQ(l[7].size(), 216u);
    EXPECT_EQ(l[10].substr(0, 21), "     ** T O T A L ** ");
    // S02's first column is 0, so the total's first column equals S01's 600000.
    EXPECT_EQ(l[10].substr(21, 15), ra("600000.00", 15));
}

TEST_F(Rhp3sTest, SalesAndWhatWasPaidOnThem) {
    open();
    reports::sales::SalesRecapParams p;
    p.period.from = ymd(2024, 3, 1);
    p.period.to = ymd(2024, 3, 31);
    struct Case {
        storage::Date receipts;
        const char* tipe;
        V s01, s02;
    };
    // The last of the six values is the first minus the fifth. For S02 in the first case, 250120.5
    // - 119.4 = 250001.1.
    const Case cases[] = {
        {ymd(2024, 4, 30), "", {50100, 0, 0, 100, 100, 50000}, {250120.5, 0, 0, 119.4, 119.4, 250001.1}},
        // a return after the receipt date does not count; type "A" leaves out the "K" invoice
        {ymd(2024, 3, 24), "A", {50100, 0, 0, 100, 100, 50000}, {120, 0, 0, 0, 0, 120}},
    };
    for (const Case& c : cases) {
        p.receipts = c.receipts;
        p.tipe = c.tipe;
        const auto r = reports::sales::rhp3bs_rows(t, p);
        // No line count is asserted here, only the first two lines.
        EXPECT_EQ(values(r.lines[0]), c.s01) << c.tipe;
        EXPECT_EQ(values(r.lines[1]), c.s02) << c.tipe;
    }
    // The printout uses the first case's receipt date and an empty type.
    p.receipts = ymd(2024, 4, 30);
    p.tipe = "";
    reports::RecordingSink out;
    reports::sales::rhp3bs_text(p, reports::sales::rhp3bs_rows(t, p), out);
    const auto l = out.all_lines();
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[3], ch(126, '=') + "====");
    // Amounts are printed with thousands separators: five columns of 18 and a last one of 19. With
    // the 21-character prefix that makes 130, the width of the 126 + 4 rule.
    EXPECT_EQ(l[6], "S01   ANTON          " + ra("50,100.00", 18) + ra("0.00", 18) + ra("0.00", 18) + ra("100.00", 18) +
                        ra("100.00", 18) + ra("50,000.00", 19));
    // The footer rule carries the report name after three '=': 3 + 6 + 121 = 130.
    EXPECT_EQ(l[8], "===rhp3bs" + ch(121, '='));
    EXPECT_EQ(l[9].substr(0, 21), "     ** T O T A L ** ");
}

TEST_F(Rhp3sTest, OpenBalancesByDueClass) {
    open();
    reports::sales::SalesRecapParams p;
    p.period.to = ymd(2024, 3, 31);
    p.receipts = ymd(2024, 3, 31);
    // The period has only an end date here; the from date stays at its default.
    p.company = "    ";
    struct Case {
        storage::Date due;
        std::size_t lines;
        V s01, s02, total;
    };
    // The fourth column is the sum of the first three: 500100 + 0 + 299900 = 800000. The total is
    // the column sum of the lines. In April it grows by S03's 10000, which gives 510100 and
    // 1060000.5.
    const Case cases[] = {
        // S03's invoice falls due after the date: in no column
        {ymd(2024, 3, 31), 2u, {500100, 0, 299900, 800000, 75000}, {0, 0, 250000.5, 250000.5, 0},
         {500100, 0, 549900.5, 1050000.5, 75000}},
        // due in April: S03, missing from the master, gets a line of its own
        {ymd(2024, 4, 30), 3u, {500100, 0, 299900, 800000, 75000}, {0, 0, 250000.5, 250000.5, 0},
         {510100, 0, 549900.5, 1060000.5, 75000}},
    };
    for (const Case& c : cases) {
        p.due = c.due;
        const auto r = reports::sales::rhp302_rows(t, p);
        ASSERT_EQ(r.lines.size(), c.lines);
        EXPECT_EQ(values(r.lines[0]), c.s01);
        EXPECT_EQ(values(r.lines[1]), c.s02);
        EXPECT_EQ(values(r.total), c.total);
        // S03 has no master row, so its name is the one the recap builder supplies, padded to 15
        // characters.
        if (c.lines == 3u) {
            EXPECT_EQ(r.lines[2].code, "S03");
            EXPECT_EQ(r.lines[2].name, "Sales Baru     ");
        }
    }
    // The loop left p.due at 30 April, so this printout includes the S03 line checked at l[11].
    reports::RecordingSink out;
    reports::sales::rhp302_text(p, reports::sales::rhp302_rows(t, p), out);
    const auto l = out.all_lines();
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[6], ch(107, '=') + "====");
    // This recap prints whole amounts with separators and no decimals.
    EXPECT_EQ(l[9], "S01   ANTON          " + ra("500,100", 18) + ra("0", 18) + ra("299,900", 18) + ra("800,000", 18) +
                        ra("75,000", 18));
    EXPECT_EQ(l[11].substr(0, 14), "S03   Sales Ba");
    // This total label starts with six spaces, where the other two recaps use five.
    EXPECT_EQ(l[13].substr(0, 21), "      ** T O T A L **");
}

// Each recap from its form to the report on the monitor and back.
TEST_F(Rhp3sTest, ScreenRuns) {
    // The value of which picks the recap: 0 for RHP3S, 1 for RHP3BS, 2 for RHP302. All keys are
    // queued before the recap runs.
    for (int which = 0; which < 3; ++which) {
        clear();
        keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
        // The RHP3BS form takes one more Enter than the other two.
        if (which == 1) keys({k::Enter});
        keys({'M', k::Esc, k::Esc, k::Esc});
        if (which == 0) reports::sales::RHP3S();
        else if (which == 1) reports::sales::RHP3BS();
        else reports::sales::RHP302();
        EXPECT_TRUE(saw(which == 0   ? "-= REKAP MUTASI PIUTANG per SALES =-"
                        : which == 1 ? "Rekap Piutang & Pembayaran per Sales"
                                     : "Rekap Piutang Jatuh Tempo per Sales"));
        EXPECT_TRUE(saw(which == 0   ? "REKAP MUTASI PIUTANG Per Sales"
                        : which == 1 ? "REKAP PIUTANG & PEMBAYARAN-nya"
                                     : "REKAP PIUTANG JATUH TEMPO Per SALES"))
            << which;
        EXPECT_FALSE(vs.term->exhausted()) << which;
        // A run shown on the monitor writes no report file and leaves no PIUTANG area open
        // afterwards.
        EXPECT_EQ(report_files(), 0);
        EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
    }
}

}  // namespace
