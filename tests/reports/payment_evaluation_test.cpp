// Payment evaluations per group and per customer over a small ledger worked out by hand.

#include "reports/deductions/payment_evaluation.h"
#include "reports/kernel/open.h"
#include "deductions/deductions_fixture.h"
#include "reports/kernel/sink.h"

using namespace ded2test;

namespace {

// Gives n spaces; it spells out the padding between right-aligned columns.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Builds three groups and their members: G1 holds C01 and C02, G3 holds C02, and G2 has none. The
// ledger rows are added through row. Then the tables are opened and wired into t, and the period
// is set to March 2024.
class EvaTest : public Ded2Test {
protected:
    void SetUp() override {
        Ded2Test::SetUp();
        masters();
        shellcore::make_table(data, "OTL_GRP", shell::otl_grp_fields(),
                              {{"G1", "GRUP SATU", "BANDUNG", "P", "D"},
                               {"G2", "GRUP DUA", "BOGOR", "P", "S"},
                               {"G3", "GRUP TIGA", "JAKARTA", "P", "D"}},
                              {{"OTL_GRP.NTX", "KODE"}});
        shellcore::make_table(data, "OTL_MBR", shell::otl_mbr_fields(), {{"G1", "C01"}, {"G1", "C02"}, {"G3", "C02"}},
                              {{"OTL_MBR.NTX", "KODE"}});
        // INV-A paid late (giro after its due date), with a return and a deduction;
        // INV-B paid in cash in time; INV-C unpaid; INV-D outside the range.
        row("C01", "INV-A", "20240301", "20240310", "1000", "", "", "", "PIUT+");
        row("C01", "INV-A", "20240315", "", "", "600", "A01", "BG", "PIUT-");
        row("C01", "INV-A", "20240320", "", "", "100", "A02", "RT", "PIUT-");
        row("C01", "INV-A", "20240321", "", "", "50", "A03", "DB 2.00", "PIUT-");
        row("C01", "INV-B", "20240305", "20240320", "500", "", "", "", "PIUT+");
        row("C01", "INV-B", "20240318", "", "", "500", "A04", "CS", "PIUT-");
        row("C02", "INV-C", "20240306", "20240316", "300", "", "", "", "PIUT+");
        row("C02", "INV-D", "20240201", "20240210", "999", "", "", "", "PIUT+");
        row("C02", "INV-D", "20240305", "", "", "999", "A05", "BG", "PIUT-");
        // Every table must open with its index before a report runs, so a failure shows up here
        // rather than as an empty report.
        EXPECT_TRUE(data::BUKAFILE("RELASI") && data::SETINDEX("RELASI") &&
                    data::BUKAFILE("OTL_GRP") && data::SETINDEX("OTL_GRP") && data::BUKAFILE("OTL_MBR") &&
                    data::SETINDEX("OTL_MBR") && books::open_piutang(books::PIUTANG1));
        // Points t at the ledger, customer, group and member work areas that the reports read.
        t = {.ledger = &data::ws().area("PIUTANG"),
             .customers = &data::ws().area("RELASI"),
             .groups = &data::ws().area("OTL_GRP"),
             .members = &data::ws().area("OTL_MBR")};
        p.period.from = *storage::Date::from_dtos("20240301");
        p.period.to = *storage::Date::from_dtos("20240331");
    }
    // Appends one PIUTANG row of type T1. Empty strings stand for fields a row does not use.
    void row(const std::string& rel, const std::string& nota, const std::string& date, const std::string& due,
             const std::string& debet, const std::string& kredit, const std::string& tt, const std::string& ktr,
             const std::string& form) {
        add_piutang({{"RELASI", rel}, {"NOTA", nota}, {"TANGGAL", date}, {"TEMPO", due}, {"TIPE", "T1"},
                     {"DEBET", debet}, {"KREDIT", kredit}, {"TT", tt}, {"KTR", ktr}, {"FORM", form}});
    }
    reports::deductions::EvaParams p;
    reports::LedgerTables t;
};

// Group report. G1 counts C01 and C02. Its value is 1,800 = INV-A 1,000 + INV-B 500 + INV-C 300.
// It was paid 1,100 = 500 in time + 600 late. It has one late invoice of 14 days, so the average
// is 14.00 = 14 / 1. G3 holds only C02 with its INV-C, so its line shows 300 and zeros. G2 does
// not appear.
TEST_F(EvaTest, GroupsOfAKindWithLateCountsDaysAndPaymentSplit) {
    p.select = "D";
    reports::RecordingSink out;
    reports::deductions::eva1_text(t, p, out);
    const std::vector<std::string> lines = out.all_lines();
    // Nine lines: five heading lines, G1, G3, a rule and the total.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], std::string(164, '='));
    EXPECT_EQ(lines[4], std::string(148, '=') + std::string(16, '-'));
    // G1: INV-A late by 14 days; value 1,800; in time 500, late 600; return 100; deduction 50.
    EXPECT_EQ(lines[5], "GRUP SATU" + sp(21) + sp(6) + "1" + sp(6) + "14" + sp(2) + "14.00" + sp(11) + "1,000" + sp(11) +
                            "1,800" + sp(13) + "500" + sp(13) + "600" + sp(11) + "1,100" + sp(13) + "100" + sp(14) + "50");
    // G3: no late invoice: zeros, average 0.00.
    EXPECT_EQ(lines[6], "GRUP TIGA" + sp(21) + sp(6) + "0" + sp(7) + "0" + sp(3) + "0.00" + sp(15) + "0" + sp(13) +
                            "300" + sp(15) + "0" + sp(15) + "0" + sp(15) + "0" + sp(15) + "0" + sp(15) + "0");
    EXPECT_EQ(lines[7], std::string(148, '='));
    // The total value is 2,100 = 1,800 + 300, so C02's INV-C counts once under each of its two
    // groups.
    EXPECT_EQ(lines[8], "               T O T A L      " + sp(6) + "1" + sp(6) + "14" + sp(2) + "14.00" + sp(11) + "1,000" +
                            sp(11) + "2,100" + sp(13) + "500" + sp(13) + "600" + sp(11) + "1,100" + sp(13) + "100" +
                            sp(14) + "50");
}

// Customer report: only customers with a late invoice get a line. The total sums them: 2 late
// invoices, 47 = 14 + 33 days, an average of 23.50 = 47 / 2, and late payments of 1,599 = 600 +
// 999.
TEST_F(EvaTest, CustomersShowOnlyLateInvoices) {
    p.select = "C";
    reports::RecordingSink out;
    reports::deductions::eva2_text(t, p, out);
    const std::vector<std::string> lines = out.all_lines();
    // Four heading lines, C01, C02, a rule and the total.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "C01       TOKO SATU" + sp(21) + sp(6) + "1" + sp(6) + "14" + sp(2) + "14.00" + sp(11) + "1,000" +
                            sp(13) + "600" + sp(13) + "100" + sp(14) + "50");
    // INV-D is dated before the range, but its payment inside it is late: only the
    // payment counts, the invoice's value row does not.
    EXPECT_EQ(lines[5], "C02       TOKO DUA" + sp(22) + sp(6) + "1" + sp(6) + "33" + sp(2) + "33.00" + sp(15) + "0" +
                            sp(13) + "999" + sp(15) + "0" + sp(15) + "0");
    EXPECT_EQ(lines[6], std::string(126, '='));
    EXPECT_EQ(lines[7], "                         T O T A L      " + sp(6) + "2" + sp(6) + "47" + sp(2) + "23.50" + sp(11) +
                            "1,000" + sp(11) + "1,599" + sp(13) + "100" + sp(14) + "50");
}

// One customer a page: the heading opens every page and the total follows the last
// row on its page.
TEST_F(EvaTest, EveryPageOpensWithTheHeading) {
    p.select = "C";
    p.lines = 1;
    reports::RecordingSink out;
    reports::deductions::eva2_text(t, p, out);
    // With one customer a page, page 1 is the four heading lines and C01. Page 2 is the heading,
    // C02, the rule and the total, which makes 5 and 7 lines.
    ASSERT_EQ(out.pages(), 2);
    ASSERT_EQ(out.page(1).size(), 5u);
    ASSERT_EQ(out.page(2).size(), 7u);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(out.page(n)[0], std::string(126, '=')) << n;
        EXPECT_EQ(out.page(n)[3], std::string(126, '=')) << n;
    }
    EXPECT_EQ(out.page(1)[4].substr(0, 3), "C01");
    EXPECT_EQ(out.page(2)[4].substr(0, 3), "C02");
    EXPECT_EQ(out.page(2)[5], std::string(126, '='));
    EXPECT_EQ(out.page(2)[6].substr(0, 40), "                         T O T A L      ");
}

}  // namespace

namespace {

// Runs the group evaluation through its window on scripted keys, with every table closed first.
// The keys choose selection D and the March range and send the output to the printer. The printed
// text must hold G1's line and no G2 line.
TEST_F(EvaTest, GroupEvaluationFromItsScreenToThePrinter) {
    data::close_all();
    text("D");
    text("01032024");
    text("31032024");
    keys({key::Enter});
    text("50");
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // to the printer
    keys({key::Esc, key::Esc});
    reports::deductions::EVA1D();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string got = printed();
    EXPECT_NE(got.find("GRUP SATU" + sp(21) + sp(6) + "1" + sp(6) + "14" + sp(2) + "14.00"), std::string::npos) << got;
    EXPECT_EQ(got.find("GRUP DUA"), std::string::npos);
}

}  // namespace
