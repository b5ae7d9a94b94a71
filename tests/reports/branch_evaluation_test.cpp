// Branch receivable evaluation on a small ledger worked out by hand: opening balances of
// the cut-off (35 % for return types), the movements since, collections by credit and
// cash, costs, the branch list with the branches found besides it, and per salesman.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/period_closing.h"
#include "books/ledger.h"
#include "reports/kernel/open.h"
#include "reports/run_fixture.h"
#include "reports/sales/branch_evaluation.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;
using V = std::vector<long>;

// SetUp gives the setup, salesman and opening-balance tables and a ledger whose figures the tests
// work out by hand.
class RkpttnewTest : public LoginRunTest {
protected:
    void SetUp() override {
        LoginRunTest::SetUp();
        using shellcore::make_table;
        // POS-SALDO holds the opening date, 31-01-2024, which matches saldo_date in params() and
        // the date shown on the screen.
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                   {{"\xFD" "DB", "5BIAYA"}, {"\xFD" "DX", "4DISKON"}, {"POS-SALDO", "31-01-2024"}},
                   {{"SETUP.NTX", "SETUP"}});
        make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 30}}, {{"S01", "ANTON"}, {"S02", "BUDI"}},
                   {{"SALES.NTX", "SALES"}});
        // Opening balances: JK001 500,000 type A1; I0001 1,000,000 type R1, counted at 35 % as
        // 350,000; C001 80,000.
        make_table(data, "SO_PIUT", exchange::so_piut_fields(),
                   {{"JK001", "", "S01", "A1", "500000"}, {"I0001", "", "S02", "R1", "1000000"},
                    {"C001", "", "S01", "A1", "80000"}},
                   {{"SO_PIUT1.NTX", "relasi+kdcb+sales+tipe"}});
        write_ledger({
            {"JK001", "A1", "20240210", "J1", "S01", "", "", "1000000", "0", "20240310", "", "", "01", "PIUT+"},
            {"JK001", "A1", "20240305", "J1", "S01", "T1", "BG GIRO", "0", "300000", "", "", "", "01", "PIUT-"},
            {"JK001", "A1", "20240306", "J1", "S01", "T1", "DB BIAYA", "0", "20000", "", "", "", "01", "PIUT-"},
            {"JK001", "A1", "20240307", "J1", "S01", "T1", "DX DISKON", "0", "5000", "", "", "", "01", "PIUT-"},
            {"JK001", "A1", "20240308", "J1", "S01", "T1", "BC BANK", "0", "7000", "", "", "", "01", "PIUT-"},
            {"JK001", "A1", "20240301", "J2", "S02", "", "", "400000", "0", "20240331", "", "", "01", "PIUT+"},
            {"JK001", "A1", "20240310", "J2", "S02", "T2", "CS TUNAI", "0", "400000", "", "", "", "01", "PIUT-"},
            {"JK001", "A1", "20240401", "J3", "S01", "T9", "CS TUNAI", "0", "999", "", "", "", "01", "PIUT-"},
            {"I0001", "A1", "20240215", "I1", "S01", "", "", "600000", "0", "20240415", "", "", "01", "PIUT+"},
            {"I0001", "A1", "20240220", "I1", "S01", "T3", "CS TUNAI", "0", "100000", "", "", "", "01", "PIUT-"},
            {"I0001", "A1", "20240320", "I1", "S01", "T4", "CS TUNAI", "0", "200000", "", "", "", "01", "PIUT-"},
            {"I0001", "A1", "20240321", "I1", "S01", "T4", "FS FEE", "0", "10000", "", "", "", "01", "PIUT-"},
            {"C001", "KS", "20240305", "K1", "S01", "", "", "50000", "0", "20240330", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240130", "K2", "S01", "", "", "80000", "0", "20240228", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240305", "K2", "S01", "T5", "CS TUNAI", "0", "80000", "", "", "", "01", "PIUT-"},
        });
    }
    reports::sales::EvalTables te;
    // The setup table is opened without keeping a handle. The balances and salesmen go into `te`,
    // the invoices come from PIUTANG3 under the "induk" index, and the ledger rows from PIUTANG6.
    void open() {
        ASSERT_TRUE(reports::open_areas(
            {{nullptr, "setup", {"setup"}}, {&te.balances, "so_piut", {"so_piut1"}}, {&te.salesmen, "sales", {"sales"}}}));
        ASSERT_TRUE(te.invoices = reports::open_ledger(books::PIUTANG3, "induk"));
        ASSERT_TRUE(te.ledger = reports::open_ledger(books::PIUTANG6));
    }
    reports::sales::EvalParams params(bool per_sales) {
        reports::sales::EvalParams p;
        p.saldo_date = ymd(2024, 1, 31);
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        // KS is among the excluded types, so the consignment invoice K1 never counts.
        p.except_tipe = "BD CO KS KC KY KP K5 K2 K1 QQ";
        p.per_sales = per_sales;
        return p;
    }
    // Keeps the integer part of each of the six figures: target, credit, cash, cost, the fifth
    // figure and the total.
    static V values(const reports::sales::EvalEntry& e) {
        V v;
        for (const auto& x : e.v) v.push_back(static_cast<long>(x.int_part()));
        return v;
    }
};

TEST_F(RkpttnewTest, PerBranch) {
    open();
    // A second call must give the same figures, so eval_rows keeps nothing between calls.
    for (int run = 0; run < 2; ++run) {  // a second run gives the same figures
        const auto rows = reports::sales::eval_rows(te, params(false));
        // One entry for each branch in eval_branches, plus one for the prefix found outside the
        // list.
        ASSERT_EQ(rows.size(), reports::sales::eval_branches().size() + 1);
        const auto& jk = rows[8];
        EXPECT_EQ(jk.key, "JK");
        // opening 500,000 and the invoice of February due in March; giro as credit, its
        // cost, the cash sale of March as cash; discounts and "BC" left out
        EXPECT_EQ(values(jk), (V{1500000, 300000, 400000, 20000, 0, 720000}));
        EXPECT_EQ(rows[6].key, "I ");
        // 35 % of the return-type opening less February's payment; a fee and a payment
        // on an invoice due after the period are cash
        EXPECT_EQ(values(rows[6]), (V{250000, 0, 210000, 0, 0, 210000}));
        // a prefix outside the list: an entry of its own at the end; the consignment
        // invoice is left out by the excluded types
        EXPECT_EQ(rows.back().key, "C0");
        EXPECT_EQ(rows.back().name, "Tambahan    ");
        EXPECT_EQ(values(rows.back()), (V{80000, 80000, 0, 0, 0, 80000}));
        // A branch with no entries is still listed, with six zeros.
        EXPECT_EQ(values(rows[0]), (V{0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(RkpttnewTest, PerSalesmanAndTheWorkbooks) {
    open();
    const auto p = params(true);
    const auto rows = reports::sales::eval_rows(te, p);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "ANTON");
    // ANTON's total is 380,000 + 210,000 + 20,000 = 610,000.
    EXPECT_EQ(values(rows[0]), (V{1480000, 380000, 210000, 20000, 0, 610000}));
    // BUDI's target of 350,000 is 35 % of I0001's opening balance of 1,000,000.
    EXPECT_EQ(values(rows[1]), (V{350000, 0, 400000, 0, 0, 400000}));
    {
        sheet::Workbook wb(dir.path(), "eval");
        reports::sales::eval_sheet(p, rows, wb);
        ASSERT_TRUE(wb.save());
        // Passing "D6" also asks for that cell's number format, which is checked in the FMT line.
        const std::string cells = sheet_cells(dir.path(), wb.path(), {"D6"});
        for (const char* want : {"1|1|str|EVALUASI TARGET & REALISASI PIUTANG CABANG per sales ",
                                 "2|1|str|PERIODE : 01-03-2024 s/d 31-03-2024", "4|5|str|UANG MASUK", "5|5|str|KREDIT",
                                 "6|2|str|S01", "6|3|str|ANTON", "6|4|int|1480000", "6|9|int|610000", "7|2|str|S02",
                                 "8|3|str|JUMLAH", "8|4|int|1830000", "FMT|D6|#,##0.00_);[Red](#,##0.00)"})
            EXPECT_NE(cells.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << cells;
        // Column 10 is realisation over target: 610,000 / 1,480,000 × 100 = 41.216.
        EXPECT_NE(cells.find("6|10|float|41.216"), std::string::npos) << cells;
    }
    const auto b = params(false);
    sheet::Workbook wb(dir.path(), "evalb");
    reports::sales::eval_sheet(b, reports::sales::eval_rows(te, b), wb);
    ASSERT_TRUE(wb.save());
    const std::string cells = sheet_cells(dir.path(), wb.path());
    // Row 14 is branch JK, at 720,000 / 1,500,000 = 48 %. Both books total 1,830,000: 1,480,000 +
    // 350,000 per salesman, or 1,500,000 + 250,000 + 80,000 per branch.
    for (const char* want : {"1|1|str|EVALUASI TARGET & REALISASI PIUTANG Per CABANG", "5|4|str|KREIT", "14|1|str|JK",
                             "14|3|int|1500000", "14|9|int|48", "29|2|str|Tambahan", "30|2|str|JUMLAH",
                             "30|3|int|1830000", "SIZE|12.0|12.0|10.0"})
        EXPECT_NE(cells.find(std::string(want) + "\n"), std::string::npos) << want << "\n" << cells;
}

// An invoice without a due date is due by every date: before the period it adds to the
// target, and its collections and costs in the period are credit ones.
TEST_F(RkpttnewTest, AnInvoiceWithoutDueDateIsDueByThePeriodEnd) {
    {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "/PIUTANG.DBF", "P", true);
        // Every index of the layout is attached before the rows are appended, so the new records
        // are found through the indexes the report opens.
        for (const auto& ix : books::piutang_layout().indexes) a.set_index(data + "/" + ix.file + ".NTX");
        const std::vector<std::vector<std::pair<const char*, const char*>>> rows = {
            {{"RELASI", "JK002"}, {"TIPE", "A1"}, {"TANGGAL", "20240215"}, {"NOTA", "E1"}, {"SALES", "S02"},
             {"DEBET", "4200000"}, {"CODE_ID", "01"}, {"FORM", "PIUT+"}},
            {{"RELASI", "JK002"}, {"TIPE", "A1"}, {"TANGGAL", "20240310"}, {"NOTA", "E1"}, {"SALES", "S02"},
             {"TT", "T7"}, {"KTR", "CS TUNAI"}, {"KREDIT", "100000"}, {"CODE_ID", "01"}, {"FORM", "PIUT-"}},
            {{"RELASI", "JK002"}, {"TIPE", "A1"}, {"TANGGAL", "20240311"}, {"NOTA", "E1"}, {"SALES", "S02"},
             {"TT", "T7"}, {"KTR", "DB BIAYA"}, {"KREDIT", "8000"}, {"CODE_ID", "01"}, {"FORM", "PIUT-"}}};
        for (const auto& r : rows) {
            a.append_blank();
            for (const auto& [name, v] : r) put_text(a, name, v);
            a.flush();
        }
        // The workspace is closed before open() opens the same tables again.
        w.close_all();
    }
    open();
    const auto branches = reports::sales::eval_rows(te, params(false));
    ASSERT_EQ(branches[8].key, "JK");
    // E1 adds 4,200,000 to the target, its 100,000 cash payment to credit and its 8,000 cost to
    // cost, so the total grows by 108,000.
    EXPECT_EQ(values(branches[8]), (V{1500000 + 4200000, 300000 + 100000, 400000, 20000 + 8000, 0, 720000 + 108000}));
    const auto sales = reports::sales::eval_rows(te, params(true));
    ASSERT_EQ(sales.size(), 2u);
    // E1 is BUDI's invoice: credit 100,000 + cash 400,000 + cost 8,000 = 508,000.
    EXPECT_EQ(values(sales[1]), (V{350000 + 4200000, 100000, 400000, 8000, 0, 508000}));
}

TEST_F(RkpttnewTest, ScreenRun) {
    // The two dates fill the period from and to. The Enters pass the remaining prompts and the
    // output choice, and Esc leaves the window.
    text("01032024");
    text("31032024");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Esc});
    reports::sales::RKPTTNEW();
    EXPECT_TRUE(saw("EVALUASI PIUTANG PER CABANG (NEW)"));
    EXPECT_TRUE(saw("Saldo Awal per : 31-01-2024"));
    EXPECT_TRUE(saw("Output Laporan"));
    EXPECT_TRUE(saw("Tersimpan : "));
    // The run ends before the scripted keys run out, and the PIUTANG area is no longer open in the
    // workspace afterwards.
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
