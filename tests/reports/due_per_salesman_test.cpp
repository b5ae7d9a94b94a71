// Due receivables of one salesman on the shared small ledger: which invoices are
// listed, the customer subtotals, the page sums and the buckets by due month.
#include <gtest/gtest.h>

#include "books/ledger.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/run_fixture.h"
#include "reports/due/due_per_salesman.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Each test calls open() before running the report; params() gives the base selection, which a
// test then narrows one field at a time.
class Hp30Test : public LoginRunTest {
protected:
    reports::LedgerTables t;
    void open() {
        // Opens the customer and settings areas under the given aliases. A failed ASSERT here
        // returns only from open(), so the calling test goes on.
        ASSERT_TRUE(reports::open_areas({{&t.customers, "Relasi", {"Relasi"}}, {&t.settings, "Setup", {"Setup"}}}));
        // The assignment sits inside the check, so a failed ledger open stops open() before
        // anything reads t.ledger.
        ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG5));
    }
    reports::due::Hp30Params params() {
        reports::due::Hp30Params p;
        p.sales = "S01";
        p.period.from = ymd(2024, 1, 1);
        p.period.to = ymd(2024, 12, 31);
        // Two listed lines a page. S01 has three invoices still due in 2024: M1 and M2 of C002 and
        // P1 of C004. So P1 falls onto a second page.
        p.lines = 2;
        return p;
    }
};

TEST_F(Hp30Test, PagesWithSubtotalsAndBuckets) {
    open();
    reports::RecordingSink out;
    // The report is written into the recording sink. At two lines a page it must yield exactly two
    // pages.
    ASSERT_TRUE(reports::due::hp30_text(t, params(), out));
    ASSERT_EQ(out.pages(), 2);
    const auto& p1 = out.page(1);
    ASSERT_EQ(p1.size(), 12u);
    EXPECT_EQ(p1[0], "PIUTANG JATUH TEMPO : , Salesman : S01,  Tanggal : 01-01-2024 s/d 31-12-2024");
    // The heading rule is 107 + 4 = 111 characters, as wide as the closing rule at p1[6].
    EXPECT_EQ(p1[1], ch(107, '=') + "====");
    // C001's invoices are paid or due outside the range; the consignment of C002 first
    EXPECT_EQ(p1[4], "01-02-2024 M1                KS C002      " + la("CV BARU", 30) + " " + la("BANDUNG", 12) +
                         "     300,000.00 02-03-2024");
    EXPECT_EQ(p1[5].substr(0, 14), "12-03-2024 M2 ");
    // C002's last invoice ends with its customer sum after "==>": 300,000.00 + 50,000.00 =
    // 350,000.00.
    EXPECT_EQ(p1[5].substr(p1[5].size() - 32), "11-04-2024 ==> " + ra("350,000.00", 17));
    EXPECT_EQ(p1[6], ch(111, '='));
    // The subtotal line starts with the report name padded to 62 columns. The grand total below
    // has blanks there instead.
    EXPECT_EQ(p1[7], la("hp30", 62) + "** Sub Total **      " + "       350,000.00");
    EXPECT_EQ(p1[8], sp(62) + "** T O T A L **      " + "       350,000.00");
    // Each bucket amount is right-aligned in 14 columns and followed by one space.
    auto b = [](const char* v) { return ra(v, 14) + " "; };
    // The KS invoice M1 fills the consignment bucket with 300,000.00. N3 of C001, due in 2023,
    // lies before the range, so the 2023 bucket stays 0.00.
    EXPECT_EQ(p1[9], "Total Kns : " + b("300,000.00") + "    Total Th. 2023 : " + b("0.00"));
    // A month line is a 12-character label, then 21 characters a month (" 07 : " plus 15). The
    // first 75 characters therefore hold months 07 to 09.
    EXPECT_EQ(p1[11].substr(0, 12 + 21 * 3), "Total Bln :  07 : " + b("0.00") + " 08 : " + b("0.00") + " 09 : " + b("0.00"));
    const auto& p2 = out.page(2);
    // Page 2 lists only P1 of C004, due 31-03-2024. Its 100.00 is the customer sum on its last
    // line.
    EXPECT_EQ(p2[4].substr(p2[4].size() - 32), "31-03-2024 ==> " + ra("100.00", 17));
    EXPECT_EQ(p2[6], la("hp30", 62) + "** Sub Total **      " + "           100.00");
    // The grand total runs across pages: 350,000.00 from page 1 plus 100.00 = 350,100.00.
    EXPECT_EQ(p2[7], sp(62) + "** T O T A L **      " + "       350,100.00");
    // The month buckets run across pages too. Skipping two months (42 characters), month 03 holds
    // P1's 100.00 and month 04 still holds M2's 50,000.00 from page 1. M1, though due in March,
    // counts only in the consignment bucket.
    EXPECT_EQ(p2[9].substr(12 + 42, 42), " 03 : " + b("100.00") + " 04 : " + b("50,000.00"));
}

TEST_F(Hp30Test, Selections) {
    open();
    struct Case {
        const char* company;
        const char* customer;
        storage::Date last;
        std::size_t lines;
        const char* earlier;  // the earlier-years bucket on the last page
    };
    // Company 02 leaves C002's M1 and M2, and customer C004 leaves P1. A range ending in 2025
    // moves M2 (50,000.00) and P1 (100.00) into the earlier-years bucket: 50,100.00, without M1's
    // 300,000.00.
    const Case cases[] = {
        {"", "", ymd(2024, 12, 31), 3, "           0.00 "},
        {"02  ", "", ymd(2024, 12, 31), 2, "           0.00 "},
        {"", "C004", ymd(2024, 12, 31), 1, "           0.00 "},
        // dues of 2024 are earlier years for a range ending in 2025
        {"", "", ymd(2025, 6, 30), 3, "      50,100.00 "},
    };
    for (const Case& c : cases) {
        auto p = params();
        p.company = c.company;
        p.customer = c.customer;
        p.period.to = c.last;
        // At 45 lines a page each case fits on one page, so all_lines() is the whole report.
        p.lines = 45;
        reports::RecordingSink out;
        ASSERT_TRUE(reports::due::hp30_text(t, p, out));
        const auto l = out.all_lines();
        EXPECT_EQ(l.size(), 4u + c.lines + 6u) << c.company << c.customer;
        // The third line from the end carries the earlier-years bucket in its last 16 characters.
        EXPECT_EQ(l[l.size() - 3].substr(l[l.size() - 3].size() - 16), c.earlier) << c.company << c.customer;
    }
    auto p = params();
    // No customer code in the fixture is C9, and hp30_text then returns false.
    p.customer = "C9";
    reports::RecordingSink out;
    EXPECT_FALSE(reports::due::hp30_text(t, p, out));
}

// The keys and text are queued before HP30 runs, and its input window reads them in order: three
// Enters, salesman S01, then the 2024 dates.
TEST_F(Hp30Test, ScreenRun) {
    keys({k::Enter, k::Enter, k::Enter});
    text("S01");
    keys({k::Enter});
    text("01012024");
    text("31122024");
    keys({k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::due::HP30();
    EXPECT_TRUE(saw(" PIUTANG JATUH TEMPO/SALES "));
    EXPECT_TRUE(saw("PIUTANG JATUH TEMPO : , Salesman : S01"));
    // HP30 returns before the queued input runs out.
    EXPECT_FALSE(vs.term->exhausted());
    // No report file is written, and no area named PIUTANG is left open once HP30 returns.
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
