// The receivable and payment recap: invoice lines with the customer balance, the
// per-customer recap, page ends and the kind filters.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/sales/hp3b.h"
#include "shell/tables.h"

namespace {

using namespace reportsfx;

// Fixture with a SETUP table and a ledger of three customers. X2 is the only invoice given a
// tax-invoice number, which the pajak filter selects on.
class Hp3bTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // The second key is padded to the 10-character SETUP field. Through this entry the PIUTX
        // row X1 is absent from every expected output.
        shellcore::make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                              {{"\xFD" "BG", "1BILYET GIRO"}, {"PIUTX     ", "KIND LEFT OUT"}},
                              {{"SETUP.NTX", "SETUP"}});
        // The expected N1 row prints a balance of 500, which is 1000 - 400 - 50 - 30 - 20. The 20
        // TN row lowers the balance but appears in no printed column. N3 (sold before the period)
        // and N4 (no due date) are never listed.
        write_ledger({
            {"C001", "A1", "20240115", "N1", "S01", "", "", "1000.00", "0", "20240214", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240210", "N1", "S01", "T1", "BG GIRO", "0", "400.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240220", "N1", "S01", "T2", "DS DISKON", "0", "50.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240225", "N1", "S01", "T3", "RT RETUR", "0", "30.00", "", "", "", "01", "PIUT0"},
            {"C001", "A1", "20240226", "N1", "S01", "T4", "TN TUNAI", "0", "20.00", "", "", "", "01", "PIUT-"},
            // After the payment cut-off: ignored.
            {"C001", "A1", "20240410", "N1", "S01", "T5", "BG GIRO", "0", "100.00", "", "", "", "01", "PIUT-"},
            {"C001", "K ", "20240305", "N2", "S02", "", "", "250.50", "0", "20240404", "", "", "01", "PIUT+"},
            // Sold before the period; no due date.
            {"C001", "A1", "20231001", "N3", "S01", "", "", "75.00", "0", "20231031", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240301", "N4", "S01", "", "", "60.00", "0", "", "", "", "01", "PIUT+"},
            {"C002", "A1", "20240201", "M1", "S01", "", "", "300.00", "0", "20240302", "", "", "02", "PIUTP"},
            {"C002", "A1", "20240215", "M1", "S01", "T6", "CS CASH", "0", "300.00", "", "", "", "02", "PIUT-"},
            // A kind an administrator left out through SETUP.
            {"C003", "A1", "20240315", "X1", "S03", "", "", "10.00", "0", "20240414", "", "", "03", "PIUTX"},
            {"C003", "A1", "20240316", "X2", "S03", "", "", "20.00", "0", "20240415", "", "", "03", "PIUT+"},
        });
        // X2 alone carries a tax-invoice number.
        storage::Workspace w;
        // The ledger file is reopened directly so one field can be set after write_ledger has
        // built it.
        storage::WorkArea& a = w.use(data + "/PIUTANG.DBF", "P", true);
        for (a.go_top(); !a.eof(); a.skip(1)) {
            // NOTA is a padded field, so only its first two characters are compared.
            if (a.raw(a.field("NOTA")).substr(0, 2) == "X2") {
                a.put("PAJAK", "0000001");
                // Each change is flushed on the record it belongs to, before the cursor moves on.
                a.flush();
            }
        }
        // Closed before any test calls hp3b_open on the same files.
        w.close_all();
    }

    // "C00" matches C001 to C003 as a prefix. Forty-five lines per page keeps the whole detail
    // report on one page.
    reports::Hp3bParams params() const {
        reports::Hp3bParams p;
        p.customer = "C00";
        p.start = ymd(2024, 1, 1);
        p.end = ymd(2024, 3, 31);
        p.cutoff = ymd(2024, 3, 31);
        p.lines = 45;
        return p;
    }

    // hp3b_open has to succeed before the text is produced. Closing everything afterwards lets the
    // Filters loop reopen the tables for each case.
    std::vector<std::string> detail(const reports::Hp3bParams& p, reports::RecordingSink& out) {
        EXPECT_TRUE(reports::hp3b_open());
        reports::hp3b_text(p, out);
        shell::close_all();
        return out.all_lines();
    }
    std::vector<std::string> rekap(const reports::Hp3bParams& p, reports::RecordingSink& out) {
        EXPECT_TRUE(reports::hp3b_open());
        reports::hp3b_rekap_text(p, out);
        shell::close_all();
        return out.all_lines();
    }

    // Five amount columns of 18 characters each, right-aligned.
    static std::string amounts(std::initializer_list<const char*> v) {
        std::string s;
        for (const char* a : v) s += ra(a, 18);
        return s;
    }
    // Customer block of 9+1+30+1+12 = 53 characters. The detail amounts therefore start at column
    // 22+18+4+53 = 97, and the detail rule is 97+90 = 187 wide.
    static std::string who(const char* code, const char* name, const char* city) {
        return la(code, 9) + " " + la(name, 30) + " " + la(city, 12);
    }
};

// The " ==> " arrow carries the customer's running balance after that customer's last open
// invoice: C001 gives 500 + 250.50 = 750.50. C002, at zero, gets no arrow.
TEST_F(Hp3bTest, DetailLinesBalancesAndPageEnd) {
    reports::RecordingSink out;
    auto lines = detail(params(), out);
    ASSERT_EQ(out.pages(), 1);
    const std::vector<std::string> want = {
        "PIUTANG PEMBAYARANNYA-nya terjadi pada Periode yg sama: ",
        "Relasi : C00, Sales : Semua, No. Sj : Semua, Tipe : Semua",
        "Penjualan : 01-01-2024 s/d 31-03-2024, Pelunasan s/d : 31-03-2024",
        ch(187, '='),
        "TANGGAL    TEMPO      NOMOR NOTA         TP KODE      NAMA PELANGGAN                 KOTA                   "
        "PIUTANG        PEMBAYARAN          POTONGAN             RETUR             SALDO",
        ch(187, '='),
        "15-01-2024 14-02-2024 " + la("N1", 18) + " A1 " + who("C001", "TOKO ABADI", "JAKARTA") +
            amounts({"1,000.00", "400.00", "50.00", "30.00", "500.00"}),
        "05-03-2024 04-04-2024 " + la("N2", 18) + " K  " + who("C001", "TOKO ABADI", "JAKARTA") +
            amounts({"250.50", "0.00", "0.00", "0.00", "250.50"}) + " ==> " + ra("750.50", 17),
        // Paid in full: listed, and no balance arrow.
        "01-02-2024 02-03-2024 " + la("M1", 18) + " A1 " + who("C002", "CV BARU", "BANDUNG") +
            amounts({"300.00", "300.00", "0.00", "0.00", "0.00"}),
        "16-03-2024 15-04-2024 " + la("X2", 18) + " A1 " + who("C003", "UD CERIA", "SURABAYA") +
            amounts({"20.00", "0.00", "0.00", "0.00", "20.00"}) + " ==> " + ra("20.00", 17),
        ch(187, '='),
        la("hp3B", 72) + "** Sub Total **" + sp(10) + amounts({"1,570.50", "700.00", "50.00", "30.00", "770.50"}),
        sp(72) + "** T O T A L **" + sp(10) + amounts({"1,570.50", "700.00", "50.00", "30.00", "770.50"}),
    };
    EXPECT_EQ(lines, want);
}

TEST_F(Hp3bTest, PagesCarrySubTotalsAndRunningTotals) {
    auto p = params();
    // Two detail lines per page splits the four listed invoices over two pages.
    p.lines = 2;
    reports::RecordingSink out;
    detail(p, out);
    ASSERT_EQ(out.pages(), 2);
    const auto& p1 = out.page(1);
    const auto& p2 = out.page(2);
    // Eleven lines per page: six header lines, two detail lines, a rule, the sub total and one
    // more line.
    ASSERT_EQ(p1.size(), 11u);
    ASSERT_EQ(p2.size(), 11u);
    // Page 1 sums N1 and N2: 1000 + 250.50 = 1,250.50, and balance 500 + 250.50 = 750.50.
    EXPECT_EQ(p1[9], la("hp3B", 72) + "** Sub Total **" + sp(10) +
                         amounts({"1,250.50", "400.00", "50.00", "30.00", "750.50"}));
    // The heading repeats on every page.
    EXPECT_EQ(p2[0], p1[0]);
    // Page 2 sums M1 and X2 only: 300 + 20 = 320 invoiced, 0 + 20 = 20 balance.
    EXPECT_EQ(p2[9], la("hp3B", 72) + "** Sub Total **" + sp(10) + amounts({"320.00", "300.00", "0.00", "0.00", "20.00"}));
    // The total on the last page covers both pages.
    EXPECT_EQ(p2[10], sp(72) + "** T O T A L **" + sp(10) +
                          amounts({"1,570.50", "700.00", "50.00", "30.00", "770.50"}));
}

TEST_F(Hp3bTest, Filters) {
    struct Case {
        const char* what;
        void (*set)(reports::Hp3bParams&);
        std::vector<std::string> notas;
    };
    // Each case changes one parameter from params() and lists the invoices still printed, in
    // order. Moving the start to March keeps N2 (5 March) and X2 (16 March).
    const Case cases[] = {
        {"tax invoices only", [](reports::Hp3bParams& p) { p.pajak = true; }, {"X2"}},
        {"company", [](reports::Hp3bParams& p) { p.company = "02"; }, {"M1"}},
        {"salesman", [](reports::Hp3bParams& p) { p.sales = "S02"; }, {"N2"}},
        {"invoice prefix", [](reports::Hp3bParams& p) { p.nota = "N"; }, {"N1", "N2"}},
        {"type", [](reports::Hp3bParams& p) { p.tipe = "K"; }, {"N2"}},
        {"customer", [](reports::Hp3bParams& p) { p.customer = "C002"; }, {"M1"}},
        {"sales period", [](reports::Hp3bParams& p) { p.start = ymd(2024, 3, 1); }, {"N2", "X2"}},
    };
    for (const Case& c : cases) {
        auto p = params();
        c.set(p);
        reports::RecordingSink out;
        auto lines = detail(p, out);
        std::vector<std::string> got;
        // Detail lines start after the six header lines, and the last three lines are the rule,
        // the sub total and the total. Columns 22-23 hold the first two characters of the invoice
        // number, after two dates of 10 characters plus a space each.
        for (std::size_t i = 6; i + 3 < lines.size(); ++i) got.push_back(std::string(lines[i].substr(22, 2)));
        EXPECT_EQ(got, c.notas) << c.what;
    }
}

TEST_F(Hp3bTest, PaymentsAfterTheCutOffAreLeftOut) {
    auto p = params();
    // Moving the cut-off to 30 April takes in the 100 giro payment of 10 April. Payments become
    // 500 and the N1 balance becomes 1000 - 500 - 50 - 30 - 20 = 400.
    p.cutoff = ymd(2024, 4, 30);
    reports::RecordingSink out;
    auto lines = detail(p, out);
    ASSERT_GE(lines.size(), 7u);
    // Column 97 is where the amounts begin, as worked out for who().
    EXPECT_EQ(lines[6].substr(97), amounts({"1,000.00", "500.00", "50.00", "30.00", "400.00"}));
}

// The recap has one line per customer, summing that customer's listed invoices. Its rule is 53 +
// 5×18 = 143 wide.
TEST_F(Hp3bTest, RecapPerCustomer) {
    reports::RecordingSink out;
    auto lines = rekap(params(), out);
    const std::vector<std::string> want = {
        "PIUTANG PEMBAYARANNYA-nya terjadi pada Periode yg sama: ",
        "Relasi : C00, Sales : Semua, No. Sj : Semua, Tipe : Semua",
        "Penjualan : 01-01-2024 s/d 31-03-2024, Pelunasan s/d : 31-03-2024",
        ch(143, '='),
        "KODE      NAMA PELANGGAN                 KOTA                   PIUTANG        PEMBAYARAN          POTONGAN  "
        "           RETUR             SALDO",
        ch(143, '='),
        who("C001", "TOKO ABADI", "JAKARTA") + amounts({"1,250.50", "400.00", "50.00", "30.00", "750.50"}),
        who("C002", "CV BARU", "BANDUNG") + amounts({"300.00", "300.00", "0.00", "0.00", "0.00"}),
        who("C003", "UD CERIA", "SURABAYA") + amounts({"20.00", "0.00", "0.00", "0.00", "20.00"}),
        ch(143, '='),
        la("hp3B", 35) + "** Sub Total **   " + amounts({"1,570.50", "700.00", "50.00", "30.00", "770.50"}),
        sp(35) + "** T O T A L **   " + amounts({"1,570.50", "700.00", "50.00", "30.00", "770.50"}),
    };
    EXPECT_EQ(lines, want);
}

}  // namespace
