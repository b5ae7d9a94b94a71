// Receivable aging reports on the fixture ledger; figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>

#include "reports/due/aging.h"
#include "reports/fixture.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "os/paths.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// The nine aging amounts as the pictures show them.
std::string nine(std::vector<std::string> v) {
    // Right-aligns the first amount in 14 columns, the next seven in 15 and the total in 16, which
    // makes 135 columns. After the 86-column text part of a detail line that gives 221, and after
    // the 61-column part of a recap line it gives 196.
    std::string s = ra(v[0], 14);
    for (int i = 1; i < 8; ++i) s += ra(v[static_cast<std::size_t>(i)], 15);
    return s + ra(v[8], 16);
}

// The three heading lines sit between two rules. The middle line names the columns: bad debt,
// compensation, consignment, the five age brackets and the total, in the order the nine amounts
// use. The first and third lines carry the span label and the bracket limits.
const std::string kUmurHead1 =
    "                                                                                      |             |              |"
    "              |                            UMUR PIUTANG                                  |               ";
const std::string kUmurHead2 =
    "No.  Relasi    Nama                      Nota            Sls  Tp Tanggal    Tg. Tempo |    Bad Debet|    Kompensasi|"
    "    Konsinyasi|--------------------------------------------------------------------------|         Jumlah";
const std::string kUmurHead3 =
    "                                                                                      |             |              |"
    "              |    00-30 hari     31-60 hari     61-90 hari    91-120 hari      >120 hari|               ";

// Builds the seven lines that open every detail page: the title with the 31-03-2024 cut-off, a
// blank line, a 221-wide '=' rule, the three column headings and a closing rule. Later pages are
// checked against this same list.
std::vector<std::string> umur_heading() {
    return {"UMUR PIUTANG, per TANGGAL 31-03-2024", "", ch(221, '='), kUmurHead1, kUmurHead2, kUmurHead3, ch(221, '=')};
}

// Widths: 4+1+9+1+25+1+15+1+4+1+2+1+10+1+10 come to 86, so the nota column starts at 41 and the
// amounts at 86. The dates are passed already formatted in 10 columns, for example "  -  -    "
// when there is no due date.
std::string invoice(const char* no, const char* rel, const char* name, const char* nota, const char* sls,
                    const char* tp, const char* tgl, const char* tempo, std::vector<std::string> amounts) {
    return ra(no, 4) + " " + la(rel, 9) + " " + la(name, 25) + " " + la(nota, 15) + " " + la(sls, 4) + " " +
           la(tp, 2) + " " + tgl + " " + tempo + nine(std::move(amounts));
}

// Pads the label to 86 columns so the total's amounts line up under the invoice amounts.
std::string umur_total(std::vector<std::string> amounts) {
    return la(sp(15) + "          ** TOTAL **    ", 86) + nine(std::move(amounts));
}

// Each test fills `t` through umur_open before it asks for a report. params() sets the cut-off to
// 31 March 2024 and the page length to 50 lines, which is enough for the whole fixture to fit on
// one page.
class UmurTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    reports::due::UmurParams params() {
        reports::due::UmurParams p;
        p.cutoff = ymd(2024, 3, 31);
        p.lines = 50;
        return p;
    }
};

TEST_F(UmurTest, DetailPageWithSubTotalsAndTotal) {
    ASSERT_TRUE(reports::due::umur_open(t));
    reports::RecordingSink rec;
    ASSERT_TRUE(reports::due::umur_text(t, params(), rec));
    ASSERT_EQ(rec.pages(), 1);
    std::vector<std::string> want = umur_heading();
    // Starts from nine zeros and overwrites the chosen indexes. Index 0 is bad debt, 1
    // compensation, 2 consignment, 3 to 7 are the brackets 00-30 up to >120 days, and 8 is the
    // total. For example, N1 at 76 days falls in index 5 (61-90), and P1, dated 01-03 with a 31-03
    // cut-off, is 30 days old and so still in index 3.
    const std::vector<std::string> z(9, "0");
    auto with = [&](std::initializer_list<std::pair<int, const char*>> cells) {
        std::vector<std::string> v = z;
        for (auto [i, s] : cells) v[static_cast<std::size_t>(i)] = s;
        return v;
    };
    // N1: 1,000,000.00 less 400,000.00 and 100,000.00 (the 500,000.00 of April comes after
    // the cut-off); 76 days old.
    want.push_back(invoice("1", "C001", "TOKO ABADI", "N1", "S01", "A1", "15-01-2024", "14-02-2024",
                           with({{5, "500,000"}, {8, "500,000"}})));
    // N2: type "K " is aged normally; 250,000.50 shows rounded.
    want.push_back(invoice("2", "C001", "TOKO ABADI", "N2", "S02", "K", "05-03-2024", "04-04-2024",
                           with({{3, "250,001"}, {8, "250,001"}})));
    // N3: type "B " is bad debt whatever its age.
    want.push_back(invoice("3", "C001", "TOKO ABADI", "N3", "S01", "B", "01-10-2023", "31-10-2023",
                           with({{0, "75,000"}, {8, "75,000"}})));
    // C001 has three listed invoices, so a '-' rule and a sub-total line follow its last invoice.
    want.push_back(ch(221, '-'));
    // The sub-total label is 51 spaces, the name in 25 columns and " Jumlah ->", which again makes
    // 86. Its total is 75,000 + 250,001 + 500,000 = 825,001.
    want.push_back(sp(51) + la("TOKO ABADI", 25) + " Jumlah ->" +
                   nine(with({{0, "75,000"}, {3, "250,001"}, {5, "500,000"}, {8, "825,001"}})));
    // A blank line separates one customer's sub-total from the next customer.
    want.push_back("");
    // C002: M1 consignment; M2 is "PIUTP" (never counts); M3 stands at 0.60 (not shown).
    // A single listed invoice: no sub-total.
    want.push_back(invoice("4", "C002", "CV BARU", "M1", "S01", "KS", "01-02-2024", "02-03-2024",
                           with({{2, "300,000"}, {8, "300,000"}})));
    // X1, dated 15-03, is 16 days old and so falls in the 00-30 bracket.
    want.push_back(invoice("5", "C003", "UD CERIA", "X1", "S03", "A1", "15-03-2024", "14-04-2024",
                           with({{3, "10,000"}, {8, "10,000"}})));
    // C004: +100 and -100, both listed, no sub-total (total zero).
    want.push_back(invoice("6", "C004", "PT DUA", "P1", "S01", "A1", "01-03-2024", "31-03-2024",
                           with({{3, "100"}, {8, "100"}})));
    // P2 has no due date, so its tempo column shows as "  -  -    ".
    want.push_back(invoice("7", "C004", "PT DUA", "P2", "S01", "A1", "02-03-2024", "  -  -    ",
                           with({{3, "-100"}, {8, "-100"}})));
    want.push_back(ch(221, '='));
    // Index 3 totals 250,001 + 10,000 + 100 - 100 = 260,001. The grand total is 75,000 + 300,000 +
    // 260,001 + 500,000 = 1,135,001.
    want.push_back(umur_total(with({{0, "75,000"}, {2, "300,000"}, {3, "260,001"}, {5, "500,000"}, {8, "1,135,001"}})));
    EXPECT_EQ(rec.page(1), want);
    for (const auto& l : rec.page(1)) EXPECT_LE(l.size(), 221u) << l;
    EXPECT_EQ(rec.page(1)[7].size(), 221u);
}

TEST_F(UmurTest, PageTotalsRunOverAllPagesSoFar) {
    ASSERT_TRUE(reports::due::umur_open(t));
    reports::RecordingSink rec;
    auto p = params();
    p.lines = 2;
    ASSERT_TRUE(reports::due::umur_text(t, p, rec));
    // Two invoice lines fit before the count exceeds 2; the sub-total adds 3.
    ASSERT_EQ(rec.pages(), 4);
    const std::vector<std::string> z(9, "0");
    auto with = [&](std::initializer_list<std::pair<int, const char*>> cells) {
        std::vector<std::string> v = z;
        for (auto [i, s] : cells) v[static_cast<std::size_t>(i)] = s;
        return v;
    };
    const auto& p1 = rec.page(1);
    // Seven heading lines, then invoices 1 and 2, then two closing lines; the last of these is the
    // running total.
    ASSERT_EQ(p1.size(), 7u + 2 + 2);
    // The page total is cumulative: 500,000 + 250,001 = 750,001 after page 1.
    EXPECT_EQ(p1.back(), umur_total(with({{3, "250,001"}, {5, "500,000"}, {8, "750,001"}})));
    const auto& p2 = rec.page(2);
    EXPECT_EQ(std::vector<std::string>(p2.begin(), p2.begin() + 7), umur_heading());
    EXPECT_EQ(p2[7].substr(0, 5), "   3 ");
    EXPECT_EQ(p2[8], ch(221, '-'));  // C001's sub-total on the page of its last invoice
    // Page 2 adds N3's 75,000 to page 1's figures: 750,001 + 75,000 = 825,001.
    EXPECT_EQ(p2.back(), umur_total(with({{0, "75,000"}, {3, "250,001"}, {5, "500,000"}, {8, "825,001"}})));
    EXPECT_EQ(rec.page(3)[7].substr(0, 14), "   4 C002     ");
    EXPECT_EQ(rec.page(3)[8].substr(0, 14), "   5 C003     ");
    // The last page's running total equals the grand total of the single-page run.
    EXPECT_EQ(rec.page(4).back(), umur_total(with({{0, "75,000"}, {2, "300,000"}, {3, "260,001"}, {5, "500,000"},
                                                   {8, "1,135,001"}})));
}

TEST_F(UmurTest, FiltersAndCutOff) {
    ASSERT_TRUE(reports::due::umur_open(t));
    struct Case {
        const char* customer;
        const char* tipe;
        const char* sales;
        int day;  // of March 2024
        std::vector<std::string> notas;
    };
    // Customer and salesman act as prefixes: "C00" and "S0" match every fixture invoice. On 4
    // March, N2 (05-03) and X1 (15-03) lie after the cut-off, while P1 and P2 (01-03 and 02-03)
    // and M1 (01-02) are included.
    const std::vector<Case> cases = {
        {"", "K", "", 31, {"N2", "M1"}},             // a one-letter type takes "K " and "KS"
        {"", "KS", "", 31, {"M1"}},
        {"", "", "S02", 31, {"N2"}},                 // M3 (S02) stands at 0.60
        {"", "", "S02", 4, {}},                      // N2 is dated after the cut-off
        {"C00", "", "S0", 4, {"N1", "N3", "M1", "P1", "P2"}},
        {"C001", "", "", 4, {"N1", "N3"}},
        {"C004", "", "", 1, {"P1"}},                 // P2 comes a day later
    };
    for (const Case& c : cases) {
        reports::due::UmurParams p = params();
        p.customer = c.customer;
        p.tipe = c.tipe;
        p.sales = c.sales;
        p.cutoff = ymd(2024, 3, c.day);
        reports::RecordingSink rec;
        ASSERT_TRUE(reports::due::umur_text(t, p, rec));
        std::vector<std::string> notas;
        // A detail line is 221 wide and has its right-aligned number ending at column 3 with a
        // space at column 4. Sub-total and total lines start with spaces there, so they are
        // skipped. The nota is read from columns 41 to 55 and cut at its first space.
        for (const auto& l : rec.all_lines())
            if (l.size() == 221 && std::isdigit(static_cast<unsigned char>(l[3])) && l[4] == ' ') {
                std::string n = l.substr(41, 15);
                notas.push_back(n.substr(0, n.find(' ')));
            }
        EXPECT_EQ(notas, c.notas) << c.customer << "/" << c.tipe << "/" << c.sales << "/" << c.day;
    }
    reports::due::UmurParams p = params();
    p.cutoff = ymd(2024, 3, 9);
    p.customer = "C001";
    reports::RecordingSink rec;
    ASSERT_TRUE(reports::due::umur_text(t, p, rec));
    // Before the payment of 10 March N1 stands at 600,000.00, 54 days old.
    EXPECT_EQ(rec.page(1)[7].substr(86), nine({"0", "0", "0", "0", "600,000", "0", "0", "0", "600,000"}));
}

TEST_F(UmurTest, UnknownCustomerWritesNothing) {
    ASSERT_TRUE(reports::due::umur_open(t));
    reports::RecordingSink rec;
    auto p = params();
    p.customer = "ZZ";
    // With no matching customer, both reports return false and no page is recorded.
    EXPECT_FALSE(reports::due::umur_text(t, p, rec));
    EXPECT_FALSE(reports::due::umrr_text(t, p, rec));
    EXPECT_EQ(rec.pages(), 0);
}

TEST_F(UmurTest, RecapOneLinePerCustomer) {
    ASSERT_TRUE(reports::due::umur_open(t));
    reports::RecordingSink rec;
    ASSERT_TRUE(reports::due::umrr_text(t, params(), rec));
    ASSERT_EQ(rec.pages(), 1);
    // The recap text part is 15 + 30 + 1 + 15 = 61 columns, so with the nine amounts each line is
    // 196 wide.
    const std::vector<std::string> want = {
        "REKAP UMUR PIUTANG, per TANGGAL 31-03-2024",
        "TIPE : , Sales : ",
        ch(196, '='),
        "                                                             |             |              |              |"
        "                            UMUR PIUTANG                                  |               ",
        "No.  Relasi    Nama                           Kota           |    Bad Debet|    Kompensasi|    Konsinyasi|"
        "--------------------------------------------------------------------------|         Jumlah",
        "                                                             |             |              |              |"
        "    00-30 hari     31-60 hari     61-90 hari    91-120 hari      >120 hari|               ",
        ch(196, '='),
        "   1 C001      " + la("TOKO ABADI", 30) + " " + la("JAKARTA", 15) +
            nine({"75,000", "0", "0", "250,001", "0", "500,000", "0", "0", "825,001"}),
        "   2 C002      " + la("CV BARU", 30) + " " + la("BANDUNG", 15) +
            nine({"0", "0", "300,000", "0", "0", "0", "0", "0", "300,000"}),
        "   3 C003      " + la("UD CERIA", 30) + " " + la("SURABAYA", 15) +
            nine({"0", "0", "0", "10,000", "0", "0", "0", "0", "10,000"}),
        // C004 totals zero: no line.
        ch(196, '='),
        sp(46) + "** T O T A L **" + nine({"75,000", "0", "300,000", "260,001", "0", "500,000", "0", "0", "1,135,001"}),
    };
    EXPECT_EQ(rec.page(1), want);
    EXPECT_EQ(rec.page(1)[7].size(), 196u);
}

TEST_F(UmurTest, RecapGrandTotalEqualsTheDetailTotals) {
    ASSERT_TRUE(reports::due::umur_open(t));
    // Page lengths of 1, 2 and 50 are tried, so the grand total can be compared however the pages
    // break.
    for (int lines : {1, 2, 50}) {
        reports::due::UmurParams p = params();
        p.lines = lines;
        reports::RecordingSink detail, recap;
        ASSERT_TRUE(reports::due::umur_text(t, p, detail));
        ASSERT_TRUE(reports::due::umrr_text(t, p, recap));
        // The detail total's amounts start at column 86 and the recap's at column 61, so the two
        // tails compare amount for amount.
        EXPECT_EQ(detail.recorded().back().lines.back().substr(86), recap.recorded().back().lines.back().substr(61));
        // A page of the recap holds at most `lines` customer lines.
        EXPECT_EQ(recap.pages(), (3 + lines - 1) / lines);
    }
}

// Invoices held past their budget are written in sorted runs and merged: the rows of an
// invoice fall in several runs (the ledger shuffled), its parts are added together and
// its head is the earliest row's wherever that lies. Both reports come out as they do
// from one gathering in memory, and no run file is left in the work directory.
TEST_F(UmurTest, InvoicesPastTheBudgetGiveTheSamePages) {
    // A deque keeps earlier strings in place when new ones are added at the end. The c_str
    // pointers handed to the rows therefore stay valid.
    std::deque<std::string> texts;
    auto keep = [&](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
    std::vector<LedgerRow> rows = fixture_rows();
    // The fixed seed makes the amounts, dates and shuffle the same on every run.
    std::mt19937 rnd(7);
    const char* types[] = {"A1", "B ", "C ", "K ", "KS", "T "};
    for (int i = 0; i < 500; ++i) {
        const char* rel = keep("C00" + std::to_string(1 + i % 5));
        char nota[16];
        // 37 and 500 share no factor, so (i*37)%500 gives each number Q0000 to Q0499 exactly once
        // over the 500 turns.
        std::snprintf(nota, sizeof nota, "Q%04d", (i * 37) % 500);
        const char* no = keep(nota);
        // Invoice dates fall from 0 to 399 days after 1 March 2023, so they spread over every age
        // bracket at the 31-03-2024 cut-off.
        const int day = static_cast<int>(rnd() % 400);
        auto on = [&](int d) {
            const storage::Date t = ymd(2023, 3, 1).add_days(d);
            return keep(t.dtos());
        };
        const char* tipe = types[rnd() % 6];
        // Debit row: 1,000 to 900,999 plus .25, due 30 days after its date.
        rows.push_back({rel, tipe, on(day), no, "S01", "", "", keep(std::to_string(1000 + rnd() % 900000) + ".25"), "0",
                        on(day + 30), "", "", "01", "PIUT+"});
        // A row of the same day with another head: the lower record number heads the
        // invoice.
        if (i % 7 == 0)
            rows.push_back({rel, "K ", on(day), no, "S09", "", "", "10.00", "0", on(day + 60), "", "", "02", "PIUT+"});
        // Zero to three credit rows fall within 90 days of the invoice date; about one in five is
        // a "PIUT0" row.
        for (int k = static_cast<int>(rnd() % 4); k > 0; --k)
            rows.push_back({rel, tipe, on(day + static_cast<int>(rnd() % 90)), no, "S01", "T1", "TN TUNAI", "0",
                            keep(std::to_string(rnd() % 300000) + ".50"), "", "", "", "01",
                            rnd() % 5 == 0 ? "PIUT0" : "PIUT-"});
    }
    // After the shuffle, the rows of one invoice are scattered, so a spilled gathering splits them
    // over several runs.
    std::shuffle(rows.begin(), rows.end(), rnd);
    write_ledger(rows);

    ASSERT_TRUE(reports::due::umur_open(t));
    auto p = params();
    reports::RecordingSink detail, recap;
    ASSERT_TRUE(reports::due::umur_text(t, p, detail));
    ASSERT_TRUE(reports::due::umrr_text(t, p, recap));
    // The reference pages must be large enough for a small budget to spill many runs.
    ASSERT_GT(detail.all_lines().size(), 300u);
    for (std::size_t budget : {std::size_t(1), std::size_t(20000)}) {
        reports::set_gathering_budget(budget);
        reports::RecordingSink d, r;
        ASSERT_TRUE(reports::due::umur_text(t, p, d));
        ASSERT_TRUE(reports::due::umrr_text(t, p, r));
        EXPECT_EQ(d.all_lines(), detail.all_lines()) << budget;
        EXPECT_EQ(d.pages(), detail.pages()) << budget;
        EXPECT_EQ(r.all_lines(), recap.all_lines()) << budget;
        // A customer prefix reads part of the ledger the same way.
        p.customer = "C003";
        reports::RecordingSink one, one_spilled;
        // Budget 0 is the setting the reference pages were gathered under, so `one` is the
        // in-memory result for C003.
        reports::set_gathering_budget(0);
        ASSERT_TRUE(reports::due::umur_text(t, p, one));
        reports::set_gathering_budget(budget);
        ASSERT_TRUE(reports::due::umur_text(t, p, one_spilled));
        EXPECT_EQ(one_spilled.all_lines(), one.all_lines()) << budget;
        // Clears the customer so the next budget again covers the whole ledger.
        p.customer = "";
    }
    // The budget is set through a global call, so it is put back to 0 before the test ends.
    reports::set_gathering_budget(0);
    const std::string dir = os::to_local(data::report_dir());
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("SORT", 0), std::string::npos) << e.path();
}

}  // namespace
