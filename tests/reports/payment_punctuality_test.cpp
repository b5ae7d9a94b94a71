// Reward and penalty of payments against due dates; figures worked out by hand.
#include <gtest/gtest.h>

#include <tuple>

#include "books/giro_register.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/ledger/payment_punctuality.h"
#include "storage/workarea.h"

namespace {

using namespace reportsfx;

// Writes the ledger, then creates the giro register. It puts in G1 as GIRO+ dated 25-03 and G2 as
// GIRO- dated 01-03, so only G1 has a GIRO+ row.
class PenaltyTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        write_ledger({
            // Invoice before the period: its March payment is not listed.
            {"C001", "A1", "20240215", "SJ0", "S01", "", "", "500000", "0", "20240301", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240305", "SJ0", "S01", "T1", "CS TUNAI", "0", "500000", "", "", "", "01", "PIUT-"},
            // A giro received 15 days after the due date (its own giro date says 10 days).
            {"C001", "A1", "20240301", "SJ1", "S01", "", "", "3000000", "0", "20240310", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240325", "SJ1", "S01", "T2", "BG GIRO", "0", "3000000", "", "G1", "20240320", "01",
             "PIUT-"},
            // Cash without a date, a giro on the due date without a register row, a return.
            {"C001", "A1", "20240305", "SJ2", "S01", "", "", "1000000", "0", "20240315", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240310", "SJ2", "S01", "T3", "CS TUNAI", "0", "400000", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240315", "SJ2", "S01", "T4", "BG GIRO", "0", "500000", "", "G2", "20240315", "01",
             "PIUT-"},
            {"C001", "A1", "20240320", "SJ2", "S01", "J1", "RT RETUR", "0", "100000", "", "", "", "01", "PIUT0"},
            // Types against the exclusion "KS R".
            {"C002", "R ", "20240301", "SJ3", "S01", "", "", "200000", "0", "20240331", "", "", "01", "PIUT+"},
            {"C002", "R ", "20240310", "SJ3", "S01", "T5", "CS TUNAI", "0", "200000", "", "", "", "01", "PIUT-"},
            {"C002", "RT", "20240302", "SJ4", "S01", "", "", "200000", "0", "20240401", "", "", "01", "PIUT+"},
            {"C002", "KS", "20240303", "SJ5", "S01", "", "", "300000", "0", "20240402", "", "", "01", "PIUT+"},
        });
        books::create_giro_tables(data);
        // A separate workspace writes the register and closes everything at the end, so no work
        // area of the register is left open when a test starts.
        storage::Workspace w;
        storage::WorkArea& g = w.use(data + "/GIRO.DBF", "G", true);
        for (const auto& ix : books::giro_layout().indexes) g.set_index(data + "/" + ix.file + ".NTX");
        for (auto [form, nomor, tanggal] :
             {std::tuple{"GIRO+", "G1", "20240325"}, std::tuple{"GIRO-", "G2", "20240301"}}) {
            g.append_blank();
            g.put("FORM", form);
            g.put("NOMOR", nomor);
            g.put("TANGGAL", date(tanggal));
            g.flush();
        }
        w.close_all();
    }

    // March 2024, with the types listed in "KS R" excluded.
    reports::ledger::PenaltyParams params() {
        reports::ledger::PenaltyParams p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        p.except = "KS R";
        return p;
    }
};

// Builds the left part of an invoice line. Its widths add up to 56 (10 + 1 + 15 + 1 + 2 + 1 + 14 +
// 1 + 10 + 1), which is why sp(56) stands for an empty invoice part.
std::string inv(const char* date, const char* nota, const char* tipe, const char* debet, const char* tempo) {
    return std::string(date) + " " + la(nota, 15) + " " + la(tipe, 2) + " " + ra(debet, 14) + " " + tempo + " ";
}
std::string pay(const char* nomor, const char* date, const char* kredit) {
    return la(nomor, 15) + " " + date + ra(kredit, 15);
}

// The invoice number of an invoice line.
std::string trim15(const std::string& l) {
    // The number sits after the 10-character date and one space.
    std::string n = l.substr(11, 15);
    // Drops trailing blanks. An all-blank field gives npos + 1 = 0 and so an empty string.
    return n.substr(0, n.find_last_not_of(' ') + 1);
}

const char* kColumns =
    "Tanggal    Nomor SJ        TP        PIUTANG  JT. TEMPO NO. BG          TG. BG           NILAI BG   TB       "
    "PENALTY        REWARD          SALDO";

// G1 gets 15 days = its register GIRO+ date 25-03 minus the due date 10-03. G2 has no GIRO+ row,
// so it shows its ledger date 15-03 and 0 days. The rewards are 0.5 %: 2,000 on 400,000 and 2,500
// on 500,000. SJ2's balance falls 1,000,000, 600,000, 100,000, 0. Invoiced 4,200,000 = 3,000,000 +
// 1,000,000 + 200,000; paid 3,900,000 = 3,000,000 + 400,000 + 500,000, the return not counted.
TEST_F(PenaltyTest, PenaltyForLateGirosRewardForTheRest) {
    ASSERT_TRUE(reports::ledger::penalty_open(t));
    reports::RecordingSink rec;
    reports::ledger::penalty_text(t, params(), rec);
    ASSERT_EQ(rec.pages(), 1);
    std::vector<std::string> want = {"RELASI :  Tanggal : 01-03-2024 s/d 31-03-2024", ch(145, '='), kColumns,
                                     ch(145, '=')};
    // 3,000,000 x 15 x 2 / 100 / 30 = 30,000.
    want.push_back(inv("01-03-2024", "SJ1", "A1", "3,000,000", "10-03-2024") + pay("G1", "25-03-2024", "3,000,000") +
                   ra("15", 5) + ra("30,000", 14) + sp(14) + ra("0", 15));
    want.push_back(sp(56));
    // Cash with no date and no register row: no days, 0.5 % reward.
    want.push_back(inv("05-03-2024", "SJ2", "A1", "1,000,000", "15-03-2024") + pay("", "  -  -    ", "400,000") +
                   sp(5) + sp(14) + ra("2,000", 14) + ra("600,000", 15));
    // Paid on the due date: days 0 earn the reward.
    want.push_back(sp(56) + pay("G2", "15-03-2024", "500,000") + ra("0", 5) + sp(14) + ra("2,500", 14) +
                   ra("100,000", 15));
    // A return: amount and balance only.
    want.push_back(sp(56) + pay("", "  -  -    ", "100,000") + sp(33) + ra("0", 15));
    want.push_back(sp(56));
    // "R " and "KS" are excluded, "RT" is not.
    want.push_back(inv("02-03-2024", "SJ4", "RT", "200,000", "01-04-2024"));
    want.push_back(ch(145, '='));
    want.push_back("            ** T O T A L **  " + ra("4,200,000", 15) + sp(39) + ra("3,900,000", 15) + sp(4) +
                   ra("30,000", 14) + ra("4,500", 14));
    ASSERT_EQ(rec.page(1).size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rec.page(1)[i], want[i]) << "line " << i;
    for (const auto& l : rec.page(1)) EXPECT_LE(l.size(), 145u);
}

// Customer and type match as prefixes: "C00" with type "K" reaches C002's SJ5, and type "R" keeps
// both "R " and "RT". Excluding "A1" removes every C001 invoice.
TEST_F(PenaltyTest, FiltersOnCustomerTypeAndExclusion) {
    ASSERT_TRUE(reports::ledger::penalty_open(t));
    struct Case {
        const char* customer;
        const char* tipe;
        const char* except;
        std::vector<std::string> invoices;  // NOTA of the invoice lines, in order
    } cases[] = {
        {"C002", "", "", {"SJ3", "SJ4", "SJ5"}},
        {"C002", "", "KS R", {"SJ4"}},
        {"C002", "R", "", {"SJ3", "SJ4"}},
        {"C001", "", "A1", {}},
        {"C00", "K", "", {"SJ5"}},
    };
    for (const Case& c : cases) {
        auto p = params();
        p.customer = c.customer;
        p.tipe = c.tipe;
        p.except = c.except;
        reports::RecordingSink rec;
        reports::ledger::penalty_text(t, p, rec);
        std::vector<std::string> got;
        for (const auto& l : rec.all_lines())
            if (l.size() >= 56 && l[2] == '-' && l[5] == '-') got.push_back(std::string(trim15(l)));
        EXPECT_EQ(got, c.invoices) << c.customer << "/" << c.tipe << "/" << c.except;
    }
}

// Two detail rows a page give four pages. Page 1 is the four heading lines, two more lines and a
// closing rule.
TEST_F(PenaltyTest, PagesBreakAfterTheRowThatFillsThem) {
    ASSERT_TRUE(reports::ledger::penalty_open(t));
    auto p = params();
    p.lines = 2;
    reports::RecordingSink rec;
    reports::ledger::penalty_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 4);
    EXPECT_EQ(rec.page(1).size(), 4u + 3);
    EXPECT_EQ(rec.page(1).back(), ch(145, '='));
    // The payment after a break stands under the payment columns.
    EXPECT_EQ(rec.page(3)[4].substr(0, 56 + 15), sp(56) + la("G2", 15));
    // The total follows the last detail row, on page 4.
    EXPECT_EQ(rec.page(4).back().substr(0, 29), "            ** T O T A L **  ");
}

}  // namespace
