// Payment punctuality per customer and per customer group, and the walk of one
// customer's invoices; figures worked out by hand.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
#include "reports/ledger/payment_delay_evaluation.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Each case walks one customer's invoices. The first callback starts an invoice and zeroes the
// count. The second sees each of its rows and checks the row's NOTA against the head's. The third
// appends the finished invoice. "C00" finds nothing although C001 and C002 begin with it, so here
// the customer code must match in full; C009 has no ledger rows at all.
TEST_F(ReportsTest, CustomerInvoicesMatchTheWholeCode) {
    reports::LedgerTables t;
    ASSERT_TRUE(reports::ledger::evaluation_open(t, false));
    struct Case {
        const char* customer;
        std::string want;  // NOTA:rows per invoice
    } cases[] = {
        {"C001", "N1:4 N2:1 N3:1 "},
        {"C002", "M1:1 M2:1 M3:2 "},
        {"C00", ""},
        {"C009", ""},
    };
    for (const Case& c : cases) {
        // A fresh row cursor on the PIUTANG area for each case, so one walk never starts where the
        // previous one stopped.
        books::LedgerRow l(data::ws().area("PIUTANG"));
        std::string got;
        int rows = 0;
        // For C001, "N1:4 N2:1 N3:1 " means invoice N1 had four rows, each reported between its
        // start callback and its end callback.
        reports::walk_customer_invoices(
            l, c.customer, [&](const reports::InvoiceHead&) { rows = 0; },
            [&](books::LedgerRow& r, const reports::InvoiceHead& h) {
                EXPECT_EQ(r.nota(), h.nota);
                ++rows;
            },
            [&](const reports::InvoiceHead& h) {
                got += std::string(reports::rtrim(h.nota)) + ":" + std::to_string(rows) + " ";
            });
        EXPECT_EQ(got, c.want) << c.customer;
    }
}

// Writes a small ledger before each test. As their comments say, its rows cover returns, giros,
// discounts, left-out types and dates outside the period.
class EvaluationTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        write_ledger({
            // A return, a giro dated after it and a discount in the period.
            {"C001", "A1", "20240301", "E1", "S01", "", "", "1000000", "0", "20240310", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240305", "E1", "S01", "R1", "RT RETUR", "0", "50000", "", "", "", "01", "PIUT0"},
            {"C001", "A1", "20240306", "E1", "S01", "R2", "BG GIRO", "0", "600000", "", "G1", "20240320", "01",
             "PIUT-"},
            {"C001", "A1", "20240307", "E1", "S01", "R3", "DC DISKON", "0", "10000", "", "", "", "01", "PIUT-"},
            // After the period: not counted.
            {"C001", "A1", "20240402", "E1", "S01", "R4", "CS TUNAI", "0", "1000", "", "", "", "01", "PIUT-"},
            // A credit without a receipt number is not a payment.
            {"C001", "A1", "20240308", "E1", "S01", "", "XX", "0", "7000", "", "", "", "01", "PIUT-"},
            // Rows of types beginning with "C" or "B" are left out.
            {"C001", "CS", "20240301", "E2", "S01", "", "", "200000", "0", "20240310", "", "", "01", "PIUT+"},
            // Paid in full before the period.
            {"C001", "A1", "20240201", "E3", "S01", "", "", "500000", "0", "20240220", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240215", "E3", "S01", "R0", "CS TUNAI", "0", "500000", "", "", "", "01", "PIUT-"},
            // Dated after the period.
            {"C001", "A1", "20240401", "E4", "S01", "", "", "300000", "0", "20240410", "", "", "01", "PIUT+"},
            // Unpaid: days to today.
            {"C004", "K ", "20240302", "E5", "S01", "", "", "80000", "0", "20240316", "", "", "01", "PIUT+"},
        });
    }

    // Every test starts from March 2024; the other fields keep their defaults.
    reports::ledger::EvaluationParams params() {
        reports::ledger::EvaluationParams p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

// Expected line of invoice E1, with the type column added in group mode. Its 1,000,000 is due
// 10-03 and the giro is dated 20-03, so it is 10 days late. It is settled by 660,000 = giro
// 600,000 + discount 10,000 + return 50,000, which leaves 340,000. The 1,000 paid after March and
// the 7,000 credit without a receipt number add nothing.
std::string e1(bool groups) {
    return "01-03-2024 " + la("E1", 15) + " " + la("C001", 9) + " " + la("TOKO ABADI", 30) + (groups ? " A1" : "") +
           ra("1,000,000", 15) + " 10-03-2024 20-03-2024" + ra("10", 6) + ra("660,000", 15) + ra("600,000", 15) +
           ra("10,000", 15) + ra("50,000", 15) + ra("340,000", 15);
}

// One page: six heading lines, E1, the unpaid E5, a rule and the total. E2 (type CS), E3 (paid off
// in February) and E4 (dated April) give no line.
TEST_F(EvaluationTest, PerCustomerSplitsThePeriodsPayments) {
    ASSERT_TRUE(reports::ledger::evaluation_open(t, false));
    reports::RecordingSink rec;
    reports::ledger::evaluation_text(t, params(), rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& page = rec.page(1);
    // An unpaid invoice counts days from its due date to today, so this figure comes from the
    // clock at run time.
    const int late = storage::Date::today() - ymd(2024, 3, 16);
    const std::vector<std::string> want = {
        "RELASI :  Tanggal : 01-03-2024 s/d 31-03-2024",
        ch(185, '='),
        "       Surat Jalan        |                 Relasi                 |              | Tanggal  |   "
        "Tanggal|Trlbt|              |              |              |             |               ",
        "--------------------------|----------------------------------------|       Piutang| Jatuh    |     "
        "Bayar|Bayar|     Pelunasan|    Penerimaan|      Potongan|       Return|          Saldo",
        "Tanggal    Nomor          |Relasi    Nama                          |              | Tempo    |          | "
        "(hr)|              |              |              |             |               ",
        ch(185, '='),
        e1(false),
        "02-03-2024 " + la("E5", 15) + " " + la("C004", 9) + " " + la("PT DUA", 30) + ra("80,000", 15) +
            " 16-03-2024   -  -    " + ra(std::to_string(late), 6) + ra("0", 15) + ra("0", 15) + ra("0", 15) +
            ra("0", 15) + ra("80,000", 15),
        ch(185, '='),
        sp(27) + la("** T O T A L **", 40) + ra("1,080,000", 15) + sp(28) + ra("660,000", 15) + ra("600,000", 15) +
            ra("10,000", 15) + ra("50,000", 15) + ra("420,000", 15),
    };
    // The totals are 1,080,000 = 1,000,000 + 80,000 and 420,000 = 340,000 + 80,000. The size is
    // asserted first so that the loop never indexes past the end of the page.
    ASSERT_EQ(page.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(page[i], want[i]) << "line " << i;
    EXPECT_EQ(reports::ledger::evaluation_width(false), 185);
}

// Each case sets the code and type filters and the number of invoice lines expected. A page holds
// six heading lines, the details, a rule and the total. An empty code with type "K" keeps only
// C004's E5. C004 with type "A" keeps none, and "C1" matches no customer.
TEST_F(EvaluationTest, TypeAndCustomerPrefixes) {
    ASSERT_TRUE(reports::ledger::evaluation_open(t, false));
    struct Case {
        const char* code;
        const char* tipe;
        std::size_t details;
    } cases[] = {{"", "K", 1}, {"C001", "", 1}, {"C004", "A", 0}, {"C1", "", 0}};
    for (const Case& c : cases) {
        auto p = params();
        p.code = c.code;
        p.tipe = c.tipe;
        reports::RecordingSink rec;
        reports::ledger::evaluation_text(t, p, rec);
        EXPECT_EQ(rec.page(1).size(), 6 + c.details + 2) << c.code << "/" << c.tipe;
    }
}

TEST_F(EvaluationTest, PerGroupListsEachMemberOfEachGroup) {
    ASSERT_TRUE(reports::ledger::evaluation_open(t, true));
    auto p = params();
    p.groups = true;
    p.tipe = "A";
    p.lines = 1;
    reports::RecordingSink rec;
    reports::ledger::evaluation_text(t, p, rec);
    // G1: C004 (type K: not listed) and C001; G2: C001 and C009 (no rows). One line a page.
    ASSERT_EQ(rec.pages(), 2);
    EXPECT_EQ(rec.page(1)[0], "GROUP RELASI :  Tanggal : 01-03-2024 s/d 31-03-2024");
    EXPECT_EQ(rec.page(1)[1], ch(188, '='));
    // Index 6 is the first line after the six heading lines; in group mode E1's line carries its
    // type A1.
    EXPECT_EQ(rec.page(1)[6], e1(true));
    EXPECT_EQ(rec.page(2)[6], e1(true));
    // Columns 70 to 84 of the last line hold the value total, 2,000,000, because E1's 1,000,000 is
    // counted under each of the two groups C001 belongs to.
    EXPECT_EQ(rec.page(2).back().substr(70, 15), ra("2,000,000", 15));
    EXPECT_EQ(reports::ledger::evaluation_width(true), 189);
}

}  // namespace
