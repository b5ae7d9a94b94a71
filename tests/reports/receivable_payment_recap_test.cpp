// The receivable and payment recap: invoice lines with the customer balance, the
// per-customer recap, page ends and the kind filters.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/sales/receivable_payment_recap.h"
#include "reports/sales/quarterly_recap.h"
#include "reports/sales/movement_recap.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "support/tempdir.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Each helper opens the tables itself and closes them with data::close_all, so one test can run
// several reports in a row.
class Hp3bTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        // The PIUTX row of SETUP is what leaves the PIUTX kind, and with it X1, out of the reports
        // below.
        shellcore::make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                              {{"\xFD" "BG", "1BILYET GIRO"}, {"PIUTX     ", "KIND LEFT OUT"}},
                              {{"SETUP.NTX", "SETUP"}});
        // C001 holds N1 with four February settlements and one in April, N2 of type "K ", N3 sold
        // in 2023 and N4 without a due date. C002 holds M1, of kind PIUTP and paid in full. C003
        // holds X1 and X2.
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
        storage::WorkArea& a = w.use(data + "/PIUTANG.DBF", "P", true);
        // Every record is scanned, and only those whose raw NOTA starts with "X2" get a PAJAK
        // number.
        for (a.go_top(); !a.eof(); a.skip(1)) {
            if (a.raw(a.field("NOTA")).substr(0, 2) == "X2") {
                a.put("PAJAK", "0000001");
                a.flush();
            }
        }
        w.close_all();
    }

    // "C00" matches all three customers. Sales count over the first quarter and payments up to
    // 31-03.
    reports::sales::Hp3bParams params() const {
        reports::sales::Hp3bParams p;
        p.customer = "C00";
        p.period.from = ymd(2024, 1, 1);
        p.period.to = ymd(2024, 3, 31);
        p.cutoff = ymd(2024, 3, 31);
        p.lines = 45;
        return p;
    }

    // The lines of all pages come back in order, while pages() on the sink still gives the page
    // count.
    std::vector<std::string> detail(const reports::sales::Hp3bParams& p, reports::RecordingSink& out) {
        EXPECT_TRUE(reports::sales::hp3b_open(t));
        reports::sales::hp3b_text(t, p, out);
        data::close_all();
        return out.all_lines();
    }
    std::vector<std::string> rekap(const reports::sales::Hp3bParams& p, reports::RecordingSink& out) {
        EXPECT_TRUE(reports::sales::hp3b_open(t));
        reports::sales::hp3b_rekap_text(t, p, out);
        data::close_all();
        return out.all_lines();
    }

    std::vector<std::string> mnb(const reports::sales::Hp3bParams& p, bool rekap_only = false) {
        EXPECT_TRUE(reports::sales::hp3b_open(t));
        reports::RecordingSink out;
        if (rekap_only) reports::sales::hp3b_rekap_text(t, p, out, reports::sales::RecapKind::Mnb);
        else reports::sales::hp3b_text(t, p, out, reports::sales::RecapKind::Mnb);
        data::close_all();
        return out.all_lines();
    }
    std::string sheet(const reports::sales::Hp3bParams& p, bool rekap_only) {
        EXPECT_TRUE(reports::sales::hp3b_open(t));
        sheet::Workbook wb(book.path(), "mnb");
        if (rekap_only) reports::sales::mnb_rekap_sheet(t, p, wb);
        else reports::sales::mnb_sheet(t, p, wb);
        data::close_all();
        EXPECT_TRUE(wb.save()) << wb.message();
        return sheet_cells(book.path(), wb.path());
    }
    // The invoice numbers of the detail lines.
    static std::vector<std::string> notas(const std::vector<std::string>& lines) {
        std::vector<std::string> got;
        // The loop skips six header lines and the three closing lines, and reads two characters at
        // offset 22, just past the two dates. It fits single-page output only.
        for (std::size_t i = 6; i + 3 < lines.size(); ++i) got.push_back(std::string(lines[i].substr(22, 2)));
        return got;
    }
    testsupport::TempDir book;

    static std::string amounts(std::initializer_list<const char*> v) {
        std::string s;
        // Each amount is right-aligned in 18 characters.
        for (const char* a : v) s += ra(a, 18);
        return s;
    }
    static std::string who(const char* code, const char* name, const char* city) {
        // The result is 9 + 1 + 30 + 1 + 12 = 53 characters.
        return la(code, 9) + " " + la(name, 30) + " " + la(city, 12);
    }
};

// For N1, 1,000 − 400 − 50 − 30 leaves 520, and TN TUNAI's 20, which is in no column, brings SALDO
// to 500. The April giro falls after the cut-off. N3 was sold before the period, N4 has no due
// date and X1's kind is left out, so none of them is listed.
TEST_F(Hp3bTest, DetailLinesBalancesAndPageEnd) {
    reports::RecordingSink out;
    auto lines = detail(params(), out);
    ASSERT_EQ(out.pages(), 1);
    // An arrow after a customer's last line gives the customer's balance: 500 + 250.50 = 750.50
    // for C001. Totals are 1,000 + 250.50 + 300 + 20 = 1,570.50 sold and 500 + 250.50 + 20 =
    // 770.50 left.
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
    // With two lines per page, N1 and N2 fill page 1 and M1 and X2 fill page 2.
    p.lines = 2;
    reports::RecordingSink out;
    detail(p, out);
    ASSERT_EQ(out.pages(), 2);
    const auto& p1 = out.page(1);
    const auto& p2 = out.page(2);
    // Each page has six header lines, two details, the rule, the page's Sub Total and the running
    // T O T A L.
    ASSERT_EQ(p1.size(), 11u);
    ASSERT_EQ(p2.size(), 11u);
    EXPECT_EQ(p1[9], la("hp3B", 72) + "** Sub Total **" + sp(10) +
                         amounts({"1,250.50", "400.00", "50.00", "30.00", "750.50"}));
    // Page 2 repeats the page 1 header.
    EXPECT_EQ(p2[0], p1[0]);
    // Page 2's sub total counts only its own lines: 300 + 20 = 320 sold and 20 left.
    EXPECT_EQ(p2[9], la("hp3B", 72) + "** Sub Total **" + sp(10) + amounts({"320.00", "300.00", "0.00", "0.00", "20.00"}));
    // The running total on the last page equals the whole report's totals.
    EXPECT_EQ(p2[10], sp(72) + "** T O T A L **" + sp(10) +
                          amounts({"1,570.50", "700.00", "50.00", "30.00", "770.50"}));
}

TEST_F(Hp3bTest, Filters) {
    struct Case {
        const char* what;
        void (*set)(reports::sales::Hp3bParams&);
        std::vector<std::string> notas;
    };
    // N3 and N4 stay out for the reasons given in the first test. So prefix "N" leaves N1 and N2,
    // and a sales start of 01-03 leaves N2 and X2. Tipe "K" matches N2's "K ".
    const Case cases[] = {
        {"tax invoices only", [](reports::sales::Hp3bParams& p) { p.pajak = true; }, {"X2"}},
        {"company", [](reports::sales::Hp3bParams& p) { p.company = "02"; }, {"M1"}},
        {"salesman", [](reports::sales::Hp3bParams& p) { p.sales = "S02"; }, {"N2"}},
        {"invoice prefix", [](reports::sales::Hp3bParams& p) { p.nota = "N"; }, {"N1", "N2"}},
        {"type", [](reports::sales::Hp3bParams& p) { p.tipe = "K"; }, {"N2"}},
        {"customer", [](reports::sales::Hp3bParams& p) { p.customer = "C002"; }, {"M1"}},
        {"sales period", [](reports::sales::Hp3bParams& p) { p.period.from = ymd(2024, 3, 1); }, {"N2", "X2"}},
    };
    for (const Case& c : cases) {
        auto p = params();
        c.set(p);
        reports::RecordingSink out;
        EXPECT_EQ(notas(detail(p, out)), c.notas) << c.what;
    }
}

TEST_F(Hp3bTest, PaymentsAfterTheCutOffAreLeftOut) {
    auto p = params();
    // With the cut-off at 30-04, the April giro of 100 counts as a payment.
    p.cutoff = ymd(2024, 4, 30);
    reports::RecordingSink out;
    auto lines = detail(p, out);
    ASSERT_GE(lines.size(), 7u);
    // substr(97) skips dates, invoice number, type and customer part, 22 + 18 + 4 + 53 characters.
    // Payments are 400 + 100 = 500, and SALDO is 1,000 − 500 − 50 − 30 − 20 = 400.
    EXPECT_EQ(lines[6].substr(97), amounts({"1,000.00", "500.00", "50.00", "30.00", "400.00"}));
}

TEST_F(Hp3bTest, RecapPerCustomer) {
    reports::RecordingSink out;
    auto lines = rekap(params(), out);
    // Each customer line sums its listed invoices: for C001, 1,000 + 250.50 = 1,250.50 sold and
    // 750.50 left. The width of 143 is 53 plus five 18-wide amounts.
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

// MNB: no due date needed, the invoice's own salesman, the sales period only.
TEST_F(Hp3bTest, MnbSelection) {
    // N4 now appears and sorts after N2 within C001; its missing due date does not bar it.
    EXPECT_EQ(notas(mnb(params())), (std::vector<std::string>{"N1", "N2", "N4", "M1", "X2"}));
    auto p = params();
    p.sales = "S02";
    EXPECT_EQ(notas(mnb(p)), (std::vector<std::string>{"N2"}));
    // A salesman code must be the invoice's whole: no prefix match.
    p.sales = "S0";
    EXPECT_TRUE(notas(mnb(p)).empty());
    // A payment after the sales end is left out even before the payment cut-off.
    p = params();
    p.cutoff = ymd(2024, 4, 30);
    auto lines = mnb(p);
    ASSERT_GE(lines.size(), 7u);
    // Payment stays 400 and SALDO 500, as with the 31-03 cut-off, because the April giro falls
    // after the sales end.
    EXPECT_EQ(lines[6].substr(97), amounts({"1,000.00", "400.00", "50.00", "30.00", "500.00"}));
    auto recap = mnb(params(), true);
    // The recap has six header lines, three customers, a rule, Sub Total and T O T A L.
    ASSERT_EQ(recap.size(), 12u);
    // N4's 60 raises C001 to 1,310.50 sold and 810.50 left, and the sub total to 1,630.50 and
    // 830.50.
    EXPECT_EQ(recap[6], who("C001", "TOKO ABADI", "JAKARTA") + amounts({"1,310.50", "400.00", "50.00", "30.00", "810.50"}));
    EXPECT_EQ(recap[10], la("mnb", 35) + "** Sub Total **   " + amounts({"1,630.50", "700.00", "50.00", "30.00", "830.50"}));
}

// With the period ending 01-04, N1 (due 14-02) and N4 (no due date) count as due: 500 + 60 = 560
// under JATUH TEMPO. N2 (due 04-04) and X2 (due 15-04) count as not yet due: 250.50 + 20 = 270.50.
TEST_F(Hp3bTest, MnbWorkbookDetail) {
    auto p = params();
    p.period.to = ymd(2024, 4, 1);  // N2 (due 04-04) not yet due
    const std::string c = sheet(p, false);
    // Whole amounts are expected as int cells and fractional ones as float.
    const char* want[] = {
        "1|1|str|PIUTANG PEMBAYARANNYA-nya terjadi pada Periode yg sama:",
        "4|1|str|TANGGAL", "4|13|str|JATUH TEMPO", "4|14|str|BELUM TEMPO", "4|15|str|CABANG",
        "5|1|datetime|15-01-2024", "5|3|str|N1", "5|8|int|1000", "5|9|int|400", "5|10|int|50",
        "5|11|int|30", "5|12|int|500", "5|13|int|500",
        "6|3|str|N2", "6|12|float|250.5", "6|14|float|250.5",
        "7|3|str|N4", "7|13|int|60", "7|16|float|810.5",
        "8|3|str|M1", "8|6|str|CV BARU", "8|12|int|0",
        "9|3|str|X2", "9|16|int|20",
        "10|1|str|hp3B", "10|7|str|TOTAL", "10|8|float|1630.5", "10|12|float|830.5", "10|13|int|560",
        "10|14|float|270.5", "9|14|int|20",
    };
    // Column 16 holds the customer balance on the customer's last row only: 810.5 on N4's row for
    // C001 and 20 on X2's.
    for (const char* w : want) EXPECT_NE(c.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << c;
    // No balance on a customer paid in full, nor before a customer's last row.
    EXPECT_EQ(c.find("8|16|"), std::string::npos);
    EXPECT_EQ(c.find("5|16|"), std::string::npos);
}

TEST_F(Hp3bTest, MnbWorkbookRecap) {
    auto p = params();
    p.period.to = ymd(2024, 4, 1);
    // The recap sheet repeats the due and not-yet-due split per customer: 560 and 250.5 for C001,
    // and C003's 20 not yet due.
    const std::string c = sheet(p, true);
    const char* want[] = {
        "4|1|str|KODE", "4|9|str|JATUH TEMPO", "4|10|str|BELUM TEMPO",
        "5|1|str|C001", "5|2|str|TOKO ABADI", "5|4|float|1310.5", "5|8|float|810.5", "5|9|int|560",
        "5|10|float|250.5",
        "6|1|str|C002", "6|8|int|0",
        "7|1|str|C003", "7|10|int|20",
        // The SALDO total is the column's sum: the 20.00 of a "TN" code moves SALDO but no class.
        "8|3|str|TOTAL", "8|4|float|1630.5", "8|5|int|700", "8|8|float|830.5", "8|9|int|560", "8|10|float|270.5",
    };
    for (const char* w : want) EXPECT_NE(c.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << c;
}

TEST_F(Hp3bTest, QuarterEnds) {
    struct Case {
        storage::Date in, e0, e1, e2, e3;
    };
    const Case cases[] = {
        {ymd(2024, 3, 15), ymd(2023, 12, 31), ymd(2024, 1, 31), ymd(2024, 2, 29), ymd(2024, 3, 31)},
        {ymd(2024, 2, 1), ymd(2023, 11, 30), ymd(2023, 12, 31), ymd(2024, 1, 31), ymd(2024, 2, 29)},
        {ymd(2023, 5, 31), ymd(2023, 2, 28), ymd(2023, 3, 31), ymd(2023, 4, 30), ymd(2023, 5, 31)},
    };
    for (const Case& c : cases) {
        // e3 is the last day of the input's month, and e2, e1 and e0 are the last days of the
        // three months before it, leap February included. For example, 15-03-2024 gives
        // 31-12-2023, 31-01, 29-02 and 31-03.
        const auto e = reports::sales::quarter_ends(c.in);
        EXPECT_EQ(e.e0, c.e0) << c.in.dmy();
        EXPECT_EQ(e.e1, c.e1) << c.in.dmy();
        EXPECT_EQ(e.e2, c.e2) << c.in.dmy();
        EXPECT_EQ(e.e3, c.e3) << c.in.dmy();
    }
}

// Each line holds the balance before 01-01-2024, then sold, settled and percent for each of the
// three months, then the quarter's sold, settled and percent, and finally the balance.
TEST_F(Hp3bTest, QuarterlyRecapPerCustomer) {
    reports::sales::Hp3cParams p;
    p.customer = "C00";
    p.tipe = "A1";
    p.date = ymd(2024, 3, 15);
    ASSERT_TRUE(reports::sales::hp3b_open(t));
    reports::RecordingSink out;
    reports::sales::hp3c_text(t, p, out);
    data::close_all();
    const auto lines = out.all_lines();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "REKAPITULASI PIUTANG TRI WULANAN periode 01-01-2024 s/d 31-03-2024");
    EXPECT_EQ(lines[1], "RELASI : C00 TIPE PENJUALAN : A1");
    EXPECT_EQ(lines[2], ch(221, '='));
    EXPECT_EQ(lines[3], sp(67) + la("01 s/d 31-01-2024", 35) + la("01 s/d 29-02-2024", 35) +
                            la("01 s/d 31-03-2024", 35) + "01-01-2024 s/d 31-03-2024");
    EXPECT_EQ(lines[5].substr(0, 67), sp(57) + "01-01-2024");
    EXPECT_EQ(lines[5].size(), 221u);
    // For C001, the opening 75 is N3. January sells N1's 1,000, February settles 400 + 50 + 30 +
    // 20 = 500, and March sells N4's 60, since N2 is type K. The quarter's 500 / 1,060 is 47.17
    // percent, and the balance is 75 + 1,060 − 500 = 635.
    auto a = [](const char* v) { return ra(v, 14); };
    auto pc = [](const char* v) { return ra(v, 7); };
    // The month without sales (February for C001) shows 0.00 settled.
    EXPECT_EQ(lines[7], who("C001", "TOKO ABADI", "JAKARTA") + a("75") + a("1,000") + a("0") + pc("0.00") + a("0") +
                            a("500") + pc("0.00") + a("60") + a("0") + pc("0.00") + a("1,060") + a("500") +
                            pc("47.17") + a("635"));
    // M1 is sold and settled in February, 300 of 300, which gives 100.00 percent.
    EXPECT_EQ(lines[8], who("C002", "CV BARU", "BANDUNG") + a("0") + a("0") + a("0") + pc("0.00") + a("300") +
                            a("300") + pc("100.00") + a("0") + a("0") + pc("0.00") + a("300") + a("300") +
                            pc("100.00") + a("0"));
    // X1's kind is left out through SETUP.
    EXPECT_EQ(lines[9], who("C003", "UD CERIA", "SURABAYA") + a("0") + a("0") + a("0") + pc("0.00") + a("0") +
                            a("0") + pc("0.00") + a("20") + a("0") + pc("0.00") + a("20") + a("0") + pc("0.00") +
                            a("20"));
    EXPECT_EQ(lines[10], ch(221, '='));
    // In February, 800 settled on 300 sold gives 266.67 percent. The quarter's 800 / 1,380 gives
    // 57.97 percent, and 75 + 1,380 − 800 = 655.
    EXPECT_EQ(lines[12], la("Sub Total", 53) + a("75") + a("1,000") + a("0") + pc("0.00") + a("300") + a("800") +
                             pc("266.67") + a("80") + a("0") + pc("0.00") + a("1,380") + a("800") + pc("57.97") +
                             a("655"));
}

// Only invoices sold by 31-01 and due after 01-02 are taken. M1 was sold on 01-02 and N3 fell due
// in 2023, which leaves N1. Its settlements give 400, 50 and 30 in the columns, and 500 is left
// after TN's 20.
TEST_F(Hp3bTest, CashReceiptEvaluation) {
    reports::sales::EptParams p;
    p.customer = "C00";
    p.sold_by = ymd(2024, 1, 31);
    p.period.from = ymd(2024, 2, 1);
    p.period.to = ymd(2024, 3, 31);
    p.due_after = ymd(2024, 2, 1);
    auto run = [&](const reports::sales::EptParams& q, reports::RecordingSink& out) {
        ASSERT_TRUE(reports::sales::hp3b_open(t));
        reports::sales::ept_lines(t, q, out);
        data::close_all();
    };
    reports::RecordingSink out;
    run(p, out);
    ASSERT_EQ(out.pages(), 1);
    const std::vector<std::string> want = {
        "EVALUASI PENERIMAAN TUNAI",
        "Penjualan s/d : 31-01-2024, TT : 01-02-2024 s/d 31-03-2024, Jatuh Tempo > 01-02-2024",
        ch(176, '='),
        "NOMOR NOTA      TANGGAL    TEMPO      TP RELASI     NAMA PELANGGAN                 SLS            PIUTANG"
        "        PEMBAYARAN          POTONGAN             RETUR             SALDO",
        ch(176, '='),
        // M1 (sold after the cut-off) and N3 (due before the date) are not listed.
        la("N1", 15) + " 15-01-2024 14-02-2024 A1 " + la("C001", 9) + " " + la("TOKO ABADI", 30) + " S01 " +
            amounts({"1,000.00", "400.00", "50.00", "30.00", "500.00"}),
        ch(176, '='),
        sp(74) + "** JUMLAH **" + amounts({"1,000.00", "400.00", "50.00", "30.00", "500.00"}),
    };
    EXPECT_EQ(out.page(1), want);
    // Every entry of the first recorded page's detek list is "C".
    for (const auto& d : out.recorded()[0].detek) EXPECT_EQ(d, "C");
    // The giro of 10-02 falls before the receipt period: without a receipt the invoice
    // is not listed.
    p.period.from = ymd(2024, 2, 15);
    reports::RecordingSink none;
    run(p, none);
    ASSERT_EQ(none.pages(), 1);
    // Only the five header lines, the rule and the zero JUMLAH line remain.
    EXPECT_EQ(none.page(1).size(), 7u);
    EXPECT_EQ(none.page(1)[6], sp(74) + "** JUMLAH **" + amounts({"0.00", "0.00", "0.00", "0.00", "0.00"}));
}

}  // namespace

