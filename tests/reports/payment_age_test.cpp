// Payment-age KPI list and recap workbook on a small ledger; figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>

#include "reports/due/payment_age.h"
#include "reports/fixture.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Fixture with a small ledger of deliveries and payments plus the salesman, cost centre and setup
// tables the KPI reports read.
class KpiTest : public ReportsTest {
protected:
    reports::due::KpiTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        // S01 carries X01 in its third field, which the recap shows as its salesman code.
        make_table(data, "SALES", shell::sales_fields(), {{"S01", "BUDI", "X01"}, {"S02", "ANI", ""}},
                   {{"SALES.NTX", "SALES"}});
        // One cost centre, B203, named CABANG 203.
        make_table(data, "MASTCOS", {{"KODE", 'C', 6}, {"NAMA", 'C', 30}}, {{"B203", "CABANG 203"}},
                   {{"MASTCOS.NTX", "KODE"}});
        // A single setup key, SLS02, with an empty KET.
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}}, {{"SLS02", ""}}, {{"SETUP.NTX", "SETUP"}});
        // I1 is delivered on 01-01 and I2 on 11-01; X9 has a payment but no delivery row. The
        // return and deduction on 10-02 are not payments, and the 1.00 of 05-03 falls after the
        // period.
        write_ledger({
            {"C001", "A1", "20240101", "I1", "S01", "", "", "1000.00", "0", "20240131", "", "", "01", "PIUT+"},
            {"C002", "A1", "20240111", "I2", "S02", "", "", "500.00", "0", "20240210", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240201", "I1", "S01", "T1", "CS TUNAI", "0", "300.00", "", "", "", "01", "PIUT-"},
            {"C002", "A1", "20240210", "I2", "S02", "T2", "BG GIRO", "0", "200.00", "", "", "", "01", "PIUT0"},
            {"C001", "A1", "20240210", "I1", "S01", "T3", "RT RETUR", "0", "100.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240210", "I1", "S01", "T4", "DS POTONGAN", "0", "50.00", "", "", "", "01", "PIUT-"},
            {"C003", "A1", "20240215", "X9", "S01", "T5", "CS TUNAI", "0", "70.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240220", "I1", "S01", "T6", "BT TRANSFER", "0", "600.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240305", "I1", "S01", "T7", "CS TUNAI", "0", "1.00", "", "", "", "01", "PIUT-"},
        });
    }
    reports::due::KpiParams params() {
        reports::due::KpiParams p;
        // Each payment's age is its payment date less its invoice's delivery date.
        p.period.from = ymd(2024, 1, 20);  // no rows that day
        p.period.to = ymd(2024, 2, 29);
        return p;
    }
    // One list line; type A1 is written in, and the delivery and payment dates are passed in
    // printed form.
    static std::string line(const char* no, const char* rel, const char* name, const char* nota, const char* sls,
                            const char* sj, const char* paid, const char* amount, const char* age, const char* w) {
        return ra(no, 4) + " " + la(rel, 9) + " " + la(name, 30) + " " + la(nota, 20) + " " + la(sls, 4) + " " +
               "A1 " + sj + " " + paid + ra(amount, 18) + ra(age, 5) + ra(w, 19);
    }
};

const std::string kHeading =
    " NO. RELASI    NAMA                           NOTA                 SLS  TP TGL. SJ    TGL. BAYAR       NILAI BAYAR "
    "UMUR              TOTAL RATA2";

TEST_F(KpiTest, ListWithWeightedAverageOverPages) {
    // Returns and deductions are not payments; the payment of an invoice without a
    // delivery row is listed without an age and stays out of the average.
    ASSERT_TRUE(reports::due::kpi_open(t, false));
    reports::RecordingSink rec;
    // Two list lines to a page; the TOTAL line comes only after the last list line.
    reports::due::kpiumur_lines(t, params(), rec, 2);
    ASSERT_EQ(rec.pages(), 2);
    const std::vector<std::string> head = {"KPI UMUR PIUTANG", "PERIODE : 20-01-2024 s/d 29-02-2024",
                                           "RELASI  : ,  SALES : , TIPE : , Kecuali Sales :", ch(144, '='), kHeading,
                                           ch(144, '=')};
    std::vector<std::string> page1 = head;
    // 01-01 to 01-02 is 31 days; 300.00 × 31 = 9,300.00.
    page1.push_back(line("1", "C001", "TOKO ABADI", "I1", "S01", "01-01-2024", "01-02-2024", "300.00", "31", "9,300.00"));
    page1.push_back(line("2", "C002", "CV BARU", "I2", "S02", "11-01-2024", "10-02-2024", "200.00", "30", "6,000.00"));
    page1.push_back(ch(144, '='));
    EXPECT_EQ(rec.page(1), page1);
    std::vector<std::string> page2 = head;
    page2.push_back(line("3", "C003", "UD CERIA", "X9", "S01", "  -  -    ", "15-02-2024", "70.00", "0", "0.00"));
    // 01-01 to 20-02 is 50 days; 600.00 × 50 = 30,000.00.
    page2.push_back(line("4", "C001", "TOKO ABADI", "I1", "S01", "01-01-2024", "20-02-2024", "600.00", "50", "30,000.00"));
    page2.push_back(ch(144, '='));
    // Paid 300 + 200 + 70 + 600 = 1,100.00; weighted 9,300 + 6,000 + 30,000 = 45,300.00; average
    // 45,300 / 1,100 ≈ 41.18, printed as 41.
    page2.push_back(sp(88) + "TOTAL : " + ra("1,100.00", 18) + sp(6) + ra("45,300.00", 18) + ra("41", 5));
    EXPECT_EQ(rec.page(2), page2);
}

TEST_F(KpiTest, PaymentsOfADayInInvoiceOrderAgedFromTheFirstDelivery) {
    // Payments of one day come by invoice number, whatever order they were entered in;
    // an invoice with two delivery rows is aged from the first one entered.
    write_ledger({
        {"C001", "A1", "20240105", "Z1", "S01", "", "", "100.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240101", "A1", "S01", "", "", "100.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240103", "A1", "S01", "", "", "5.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240201", "Z1", "S01", "T1", "CS TUNAI", "0", "10.00", "", "", "", "01", "PIUT-"},
        {"C002", "A1", "20240201", "A1", "S02", "T2", "BG GIRO", "0", "20.00", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20240201", "A1", "S01", "T3", "CS TUNAI", "0", "30.00", "", "", "", "01", "PIUT-"},
    });
    ASSERT_TRUE(reports::due::kpi_open(t, false));
    reports::RecordingSink rec;
    reports::due::kpiumur_lines(t, params(), rec);
    const auto& page = rec.page(1);
    ASSERT_GE(page.size(), 10u);
    // C002's payment on A1 takes the delivery date of the A1 row entered under C001, so deliveries
    // are matched by invoice number alone; the 5.00 row of 03-01 does not move it. 20.00 × 31 =
    // 620.00.
    EXPECT_EQ(page[6], line("1", "C002", "CV BARU", "A1", "S02", "01-01-2024", "01-02-2024", "20.00", "31", "620.00"));
    // Within one invoice the payments keep their entry order: T2 of C002 before T3 of C001.
    EXPECT_EQ(page[7], line("2", "C001", "TOKO ABADI", "A1", "S01", "01-01-2024", "01-02-2024", "30.00", "31", "930.00"));
    // 05-01 to 01-02 is 27 days; 10.00 × 27 = 270.00.
    EXPECT_EQ(page[8], line("3", "C001", "TOKO ABADI", "Z1", "S01", "05-01-2024", "01-02-2024", "10.00", "27", "270.00"));
}

TEST_F(KpiTest, Filters) {
    struct Case {
        const char* what;
        std::function<void(reports::due::KpiParams&)> set;
        std::vector<std::string> customers;
    };
    // Each case sets one filter and names the customer of each listed payment, in order. Every
    // customer starts with C0, so leaving out the prefixes "XX,C0" lists nothing, and no row falls
    // on 11-02.
    const std::vector<Case> cases = {
        {"customer", [](auto& p) { p.customer = "C002"; }, {"C002"}},
        {"group by the member record", [](auto& p) { p.group = "G1"; }, {"C001", "C001"}},
        {"group the customer's first record does not name", [](auto& p) { p.group = "G2"; }, {}},
        {"customer prefixes left out", [](auto& p) { p.except_rel = "XX,C0"; }, {}},
        {"salesman", [](auto& p) { p.sales = "S02"; }, {"C002"}},
        {"salesman left out", [](auto& p) { p.except_sales = "S01"; }, {"C002"}},
        {"type", [](auto& p) { p.tipe = "B"; }, {}},
        {"period without rows", [](auto& p) { p.period.from = p.period.to = ymd(2024, 2, 11); }, {}},
    };
    ASSERT_TRUE(reports::due::kpi_open(t, false));
    for (const Case& c : cases) {
        auto p = params();
        c.set(p);
        reports::RecordingSink rec;
        reports::due::kpiumur_lines(t, p, rec);
        const auto lines = rec.all_lines();
        std::vector<std::string> got;
        // Lines after the six heading lines and before the closing rule and TOTAL line are
        // payments; the customer code sits at offsets 5 to 8.
        for (std::size_t i = 6; i + 2 < lines.size(); ++i) got.push_back(lines[i].substr(5, 4));
        EXPECT_EQ(got, c.customers) << c.what;
        if (c.customers.empty()) {
            // An empty list still ends with a TOTAL line of zeros.
            EXPECT_EQ(lines.back(), sp(88) + "TOTAL : " + ra("0.00", 18) + sp(6) + ra("0.00", 18) + ra("0", 5))
                << c.what;
        }
    }
}

TEST_F(KpiTest, Spreadsheet) {
    ASSERT_TRUE(reports::due::kpi_open(t, false));
    testsupport::TempDir dir;
    sheet::Workbook wb(dir.path(), "kpi");
    reports::due::kpiumur_sheet(t, params(), wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // Payments start on row 6; row 10 holds the TOTAL with the 41.18 average in column 12.
    const std::string cells = sheet_cells(dir.path(), wb.path(), {"I6", "L10"});
    const char* want[] = {
        "1|1|str|KPI UMUR PIUTANG", "2|1|str|PERIODE : 20-01-2024 s/d 29-02-2024",
        "5|1|str|NO.", "5|12|str|RATA2",
        "6|1|int|1", "6|2|str|C001", "6|3|str|TOKO ABADI", "6|4|str|I1", "6|7|datetime|01-01-2024",
        "6|8|datetime|01-02-2024", "6|9|int|300", "6|10|int|31", "6|11|int|9300",
        "8|2|str|C003", "8|9|int|70", "8|11|int|0",
        "10|8|str|TOTAL", "10|9|int|1100", "10|11|int|45300", "10|12|float|41.18",
        "FMT|I6|#,##0.00_);[Red](#,##0.00)", "FMT|L10|#,##0_);[Red](#,##0)",
    };
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // X9 has no delivery, so row 8 gets neither a delivery-date cell nor an age cell.
    EXPECT_EQ(cells.find("8|7|"), std::string::npos) << cells;
    EXPECT_EQ(cells.find("8|10|"), std::string::npos) << cells;
    expect_book("KPIUMUR", dir.path(), wb.path());
}

TEST_F(KpiTest, RecapBookOfFourSheets) {
    // The recap needs kpi_open with true.
    ASSERT_TRUE(reports::due::kpi_open(t, true));
    testsupport::TempDir dir;
    sheet::Workbook wb(dir.path(), "rkpi");
    reports::due::rkpiumur_book(t, params(), wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // The script prints every non-empty cell as sheet|row|column|value, one per line.
    const std::string script =
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1])\n"
        "for ws in wb.worksheets:\n"
        "  for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "      if c.value is not None: print('%s|%d|%d|%s' % (ws.title,c.row,c.column,c.value))\n";
    const std::string cells = testsupport::run_python(dir.path(), script, wb.path());
    // C001's payments total 300 + 600 = 900 with a weighted sum of 9,300 + 30,000 = 39,300, an
    // average of 39,300 / 900 ≈ 43.67; C002's 200 at 30 days shows an average of 30.
    const char* want[] = {
        "RELASI|1|1|REKAP KPI UMUR PIUTANG (RELASI)", "RELASI|2|1|PERIODE : 20-01-2024 s/d 29-02-2024",
        "RELASI|4|1|NO.", "RELASI|4|6|UMUR",
        // The salesman S02 has a "SL" row: his payments belong to the cost centre B203.
        "RELASI|5|1|1", "RELASI|5|2|C001", "RELASI|5|3|TOKO ABADI", "RELASI|5|4|900", "RELASI|5|5|39300",
        "RELASI|5|6|43.67", "RELASI|6|3|Jumlah ", "RELASI|6|4|900",
        "RELASI|7|2|C002", "RELASI|7|6|30", "RELASI|8|3|Jumlah CABANG 203",
        "RELASI|9|3|TOTAL", "RELASI|9|4|1100", "RELASI|9|5|45300", "RELASI|9|6|41.18",
        // S01 under its old code.
        "SALES|5|2|X01", "SALES|5|3|BUDI", "SALES|7|2|S02", "SALES|7|3|ANI",
        "GROUP|5|2|G1", "GROUP|5|3|GROUP SATU", "GROUP|5|4|900", "GROUP|7|3|TOTAL", "GROUP|7|4|900",
        "CABANG|5|4|900", "CABANG|7|2|B203", "CABANG|7|3|CABANG 203", "CABANG|9|4|1100",
    };
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // The GROUP sheet ends with its TOTAL on row 7.
    EXPECT_EQ(cells.find("GROUP|8|"), std::string::npos) << cells;
    expect_book("RKPIUMUR", dir.path(), wb.path());
}

// Past the budget for the invoices in memory the payments are joined with their
// deliveries by sorting (in runs on file when those pass their share too): the same
// lines in the same order, an invoice aged from its first delivery row, a payment
// without one left unaged.
TEST_F(KpiTest, InvoicesPastTheBudgetAreJoinedBySorting) {
    std::deque<std::string> texts;
    auto keep = [&](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
    std::vector<LedgerRow> rows;
    std::mt19937 rnd(11);
    for (int i = 0; i < 300; ++i) {
        char nota[16];
        // 53 and 300 share no factor, so the 300 invoice numbers are all distinct.
        std::snprintf(nota, sizeof nota, "K%04d", (i * 53) % 300);
        const char* no = keep(nota);
        const char* rel = keep("C00" + std::to_string(1 + i % 4));
        // Deliveries fall in the 60 days from 01-12-2023; payments up to 69 days after, so some
        // lie inside the period and some outside.
        auto on = [&](int d) { return keep(ymd(2023, 12, 1).add_days(d).dtos()); };
        const int day = static_cast<int>(rnd() % 60);
        // Every tenth invoice has no delivery row, every seventh a second one.
        if (i % 10 != 0)
            rows.push_back({rel, "A1", on(day), no, "S01", "", "", "100.00", "0", "", "", "", "01", "PIUT+"});
        if (i % 7 == 0)
            rows.push_back({rel, "A1", on(day + 1), no, "S01", "", "", "5.00", "0", "", "", "", "01", "PIUT+"});
        // One to three payments per invoice, of 1.00 to 900.00; odd invoices are paid under S01
        // and even under S02, and about a quarter are PIUT0 rows.
        for (int k = 1 + static_cast<int>(rnd() % 3); k > 0; --k)
            rows.push_back({rel, "A1", on(day + static_cast<int>(rnd() % 70)), no, i % 2 ? "S01" : "S02", "T1",
                            rnd() % 2 ? "CS TUNAI" : "BG GIRO", "0", keep(std::to_string(1 + rnd() % 900) + ".00"),
                            "", "", "", "01", rnd() % 4 == 0 ? "PIUT0" : "PIUT-"});
    }
    std::shuffle(rows.begin(), rows.end(), rnd);
    write_ledger(rows);
    ASSERT_TRUE(reports::due::kpi_open(t, false));
    reports::RecordingSink whole;
    reports::due::kpiumur_lines(t, params(), whole);
    ASSERT_GT(whole.all_lines().size(), 200u);
    // Both budgets must give the very lines of the run with the default budget.
    for (std::size_t budget : {std::size_t(2000), std::size_t(600)}) {
        reports::set_gathering_budget(budget);
        reports::RecordingSink joined;
        reports::due::kpiumur_lines(t, params(), joined);
        EXPECT_EQ(joined.all_lines(), whole.all_lines()) << budget;
    }
    // Budget 0 is restored so later tests run with it.
    reports::set_gathering_budget(0);
}

}  // namespace
