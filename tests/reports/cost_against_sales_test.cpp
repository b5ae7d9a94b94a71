// Sales against cost deductions per customer: what counts as sales and as cost, the
// percentage, and pages whose total line carries the totals so far.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/deductions/cost_against_sales.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Fixture: SetUp builds a SETUP table of four codes and the ledger, then opens the report's tables
// into t. The expected rows work out as C001 sales of 1,000,000 less the RT return of 100,000 =
// 900,000, with the DC deduction of 45,000 as cost, so 45,000 / 900,000 = 5.00%.
class RpbpTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // Each key is a leading byte followed by a two-letter code. By the expectations, only the
        // DC row ends up as cost and RT lowers sales; the DN and BG rows, and the DX code that has
        // no row here, add nothing.
        shellcore::make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                              {{"\xFD" "BG", "1BILYET GIRO"},
                               {"\xFD" "DC", "5DISKON CASH"},
                               {"\xFD" "DN", "2DISKON NON BIAYA"},
                               {"\xFD" "RT", "3RETUR PENJUALAN"}},
                              {{"SETUP.NTX", "SETUP"}});
        // Only March 2024 counts (see run): the February sale of C001 and both April rows fall
        // outside, and T6 is marked PIUT0 rather than PIUT-. C003 sells 10,000 and returns 10,000,
        // so its sales are 0 and its 500 of cost shows as 0.00 percent.
        write_ledger({
            // C001: sales less a return, one cost deduction; the rest adds nothing
            {"C001", "A1", "20240220", "N0", "S01", "", "", "500.00", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240305", "N1", "S01", "", "", "1000000.00", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240310", "N1", "S01", "T1", "RT RETUR", "0", "100000.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240312", "N1", "S01", "T2", "DC DISKON", "0", "45000.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240313", "N1", "S01", "T3", "DX TAK ADA", "0", "7000.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240314", "N1", "S01", "T4", "DN BUKAN BIAYA", "0", "3000.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240315", "N1", "S01", "T5", "BG GIRO", "0", "200000.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240316", "N1", "S01", "T6", "RT RETUR", "0", "1.00", "", "", "", "01", "PIUT0"},
            {"C001", "A1", "20240401", "N1", "S01", "T7", "DC DISKON", "0", "9.00", "", "", "", "01", "PIUT-"},
            // C002: only a return
            {"C002", "A1", "20240320", "M1", "S01", "T8", "RT RETUR", "0", "30000.00", "", "", "", "01", "PIUT-"},
            // C003: sales wholly returned, a cost left
            {"C003", "A1", "20240301", "X1", "S01", "", "", "10000.00", "0", "", "", "", "01", "PIUT+"},
            {"C003", "A1", "20240331", "X1", "S01", "T9", "RT RETUR", "0", "10000.00", "", "", "", "01", "PIUT-"},
            {"C003", "A1", "20240331", "X1", "S01", "TA", "DC DISKON", "0", "500.00", "", "", "", "01", "PIUT-"},
            // C004: nothing in the period
            {"C004", "A1", "20240201", "P1", "S01", "", "", "100.00", "0", "", "", "", "01", "PIUT+"},
        });
        // ASSERT here aborts the test before run touches t if the tables cannot be opened.
        ASSERT_TRUE(reports::deductions::rpbp_open(t));
    }
    reports::deductions::RpbpTables t;
    // Closes every table before the base fixture's own teardown, so no test leaves the ledger open
    // for the next.
    void TearDown() override {
        data::close_all();
        ReportsTest::TearDown();
    }

    // Fixes the period to 1–31 March 2024 and returns the sink holding every page; an empty prefix
    // takes all customers.
    reports::RecordingSink run(const std::string& prefix, long per_page) {
        reports::deductions::RpbpParams p;
        p.customer = prefix;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        p.per_page = per_page;
        reports::RecordingSink rec;
        reports::deductions::rpbp_lines(t, p, rec);
        return rec;
    }

    // These are the five lines every page begins with; the two rules are 84 wide, like the rows.
    static std::vector<std::string> heading() {
        return {"Rekap Penjualan vs Biaya Potongan TT", "Periode : 01-03-2024 s/d 31-03-2024", ch(84, '='),
                " No. Kode      Relasi                                    Jual           Biaya   %   ", ch(84, '=')};
    }
    // Column widths 4+1+9+1+30+16+16+7 add up to the 84 characters of each line.
    static std::string row(int n, const std::string& code, const std::string& name, const std::string& jual,
                           const std::string& biaya, const std::string& pct) {
        return ra(std::to_string(n), 4) + " " + la(code, 9) + " " + la(name, 30) + ra(jual, 16) + ra(biaya, 16) +
               ra(pct, 7);
    }
    // The 45 spaces stand under number, code and name (4+1+9+1+30), so the totals line up under
    // the Jual, Biaya and % columns.
    static std::string total(const std::string& jual, const std::string& biaya, const std::string& pct) {
        return sp(45) + ra(jual, 16) + ra(biaya, 16) + ra(pct, 7);
    }
};

TEST_F(RpbpTest, OnePageOfCustomers) {
    const auto rec = run("", 50);
    ASSERT_EQ(rec.pages(), 1);
    std::vector<std::string> want = heading();
    want.push_back(row(1, "C001", "TOKO ABADI", "900,000", "45,000", "5.00"));
    want.push_back(row(2, "C002", "CV BARU", "-30,000", "0", "0.00"));
    want.push_back(row(3, "C003", "UD CERIA", "0", "500", "0.00"));
    want.push_back(ch(84, '='));
    want.push_back(total("870,000", "45,500", "5.23"));
    EXPECT_EQ(rec.page(1), want);
    // From the third line on, every line is exactly 84 wide; the first two heading lines are not
    // padded.
    for (std::size_t i = 2; i < rec.page(1).size(); ++i) EXPECT_EQ(rec.page(1)[i].size(), 84u) << rec.page(1)[i];
    for (const auto& d : rec.recorded()[0].detek) EXPECT_EQ(d, "C");
}

// Two customers a page: page 1 ends with 870,000 and 45,000 so far, and 45,000 / 870,000 = 5.17%.
// Page 2 adds C003 and carries 45,500 / 870,000 = 5.23%, the same as the single-page total.
TEST_F(RpbpTest, EachPageClosesWithTheTotalsSoFar) {
    const auto rec = run("", 2);
    ASSERT_EQ(rec.pages(), 2);
    std::vector<std::string> p1 = heading();
    p1.push_back(row(1, "C001", "TOKO ABADI", "900,000", "45,000", "5.00"));
    p1.push_back(row(2, "C002", "CV BARU", "-30,000", "0", "0.00"));
    p1.push_back(ch(84, '='));
    p1.push_back(total("870,000", "45,000", "5.17"));
    EXPECT_EQ(rec.page(1), p1);
    std::vector<std::string> p2 = heading();
    p2.push_back(row(3, "C003", "UD CERIA", "0", "500", "0.00"));
    p2.push_back(ch(84, '='));
    p2.push_back(total("870,000", "45,500", "5.23"));
    EXPECT_EQ(rec.page(2), p2);
}

TEST_F(RpbpTest, PrefixAndEmptySelections) {
    struct Case {
        std::string prefix;
        long per_page;
        std::vector<std::string> rows;
    };
    // C002 alone has sales of -30,000 and no cost, so its percentage is 0.00; the prefix Z matches
    // no customer.
    const std::vector<Case> cases = {
        {"C002", 50, {row(1, "C002", "CV BARU", "-30,000", "0", "0.00"), ch(84, '='), total("-30,000", "0", "0.00")}},
        // a full last page leaves no empty page behind; zero lines a page still prints
        {"C003", 1, {row(1, "C003", "UD CERIA", "0", "500", "0.00"), ch(84, '='), total("0", "500", "0.00")}},
        {"C003", 0, {row(1, "C003", "UD CERIA", "0", "500", "0.00"), ch(84, '='), total("0", "500", "0.00")}},
        // nothing in the period: one page with the heading and zero totals
        {"C004", 50, {ch(84, '='), total("0", "0", "0.00")}},
        {"Z", 50, {ch(84, '='), total("0", "0", "0.00")}},
    };
    for (const Case& c : cases) {
        const auto rec = run(c.prefix, c.per_page);
        ASSERT_EQ(rec.pages(), 1) << c.prefix;
        std::vector<std::string> want = heading();
        want.insert(want.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(rec.page(1), want) << c.prefix << " " << c.per_page;
    }
}

}  // namespace
