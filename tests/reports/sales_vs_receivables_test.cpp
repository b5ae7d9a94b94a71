// Sales against receivables on a small branch worked out by hand: which invoices are
// listed, the page layout with its running totals, and the ledger rows added for
// invoices missing from the ledger.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include "books/sales_tables.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
#include "reports/sales/sales_vs_receivables.h"
#include "screen/keys.h"
#include "data/table_access.h"
#include "storage/file.h"

namespace {

using Row = std::map<std::string, std::string>;
namespace k = screen::key;

// Creates the table from the layout, then appends the given rows through a private workspace with
// every index of the layout attached, so each appended row is also entered in those indexes; each
// row is flushed before the next, and all files are closed at the end so the code under test opens
// them afresh.
void fill(const std::string& dir, const books::TableLayout& desc, const std::vector<Row>& rows) {
    std::string path = books::create_table(dir, desc);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& ix : desc.indexes) a.set_index(dir + "/" + ix.file + ".NTX");
    for (const Row& r : rows) {
        a.append_blank();
        for (const auto& [name, v] : r) reportsfx::put_text(a, name, v);
        a.flush();
    }
    w.close_all();
}

// Callers pass real calendar dates only, because the result of from_ymd is dereferenced without a
// check.
storage::Date ymd(int y, int m, int d) { return *storage::Date::from_ymd(y, m, d); }

// Every header shares TEMPO 30-04-2024, OP " 5", AUDIT 02-04-2024, KTR1 "KET" and KDCB "K1"; the
// added ledger row is checked against these: its due date is 30-04 plus 5 days, 05-05-2024, and
// CECKING is 02-04-2024.
Row hdr(const char* inv, const char* form, const char* rel, const char* tgl, const char* disc = "0",
        const char* nomor_id = "") {
    return {{"INVOICE", inv}, {"FORM", form},  {"RELASI", rel},        {"TANGGAL", tgl}, {"TEMPO", "20240430"},
            {"TIPE", "A1"},   {"SALES", "S1"}, {"DISCOUNT", disc},     {"NOMOR_ID", nomor_id},
            {"KDCB", "K1"},   {"KTR1", "KET"}, {"OP", " 5"},           {"AUDIT", "20240402"},
            {"CODE_ID", "01"}, {"OPERATOR", "OPR"}};
}
// An item line of article "B1": KELUAR is the quantity sold and MASUK the quantity returned; C_QTY
// and C_HARGA give a carton quantity and price, and DISCOUNT is a percentage, so A2's 10 × 1000
// less 10 % gives 9,000.
Row line(const char* inv, const char* form, const char* keluar, const char* masuk, const char* harga,
         const char* c_qty = "0", const char* c_harga = "0", const char* disc = "0") {
    return {{"INVOICE", inv}, {"FORM", form},     {"KODE", "B1"},     {"KELUAR", keluar}, {"MASUK", masuk},
            {"HARGA", harga}, {"C_QTY", c_qty},   {"C_HARGA", c_harga}, {"DISCOUNT", disc}};
}
// Every ledger row has the due date 15-04-2024, which the comparison shows as the ledger's own due
// date beside the invoice's 30-04-2024.
Row piut(const char* nota, const char* rel, const char* tgl, const char* debet, const char* form = "PIUT+") {
    return {{"NOTA", nota}, {"RELASI", rel}, {"TANGGAL", tgl}, {"TEMPO", "20240415"}, {"DEBET", debet}, {"FORM", form}};
}

// Builds a branch whose invoices cover each case the comparison must decide, with the expected
// outcome beside each header row.
class PpjTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        using shellcore::make_table;
        // Only C001 is a known customer; A2's ledger row is filed under D002 so the report shows
        // both customers.
        make_table(data, "RELASI", {{"RELASI", 'C', 9}, {"NAMA", 'C', 40}}, {{"C001", "TOKO A"}},
                   {{"RELASI.NTX", "RELASI"}});
        // SETUP is created with no rows.
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}}, {}, {{"SETUP.NTX", "SETUP"}});
        books::create_sales_tables(data, "");
        fill(data, books::header_layout(""),
             {hdr("A0", "JUAL+", "C001", "20240301"),           // before the start: never seen
              hdr("A1", "JUAL+", "C001", "20240315"),           // matches its ledger
              hdr("A2", "JUAL+", "C001", "20240316", "10"),     // ledger short by 1 rupiah
              hdr("A3", "JUAL+", "C001", "20240317"),           // fractions differ only
              hdr("R1", "JUAL-", "C001", "20240318"),           // return with its note
              hdr("R2", "JUAL-", "C001", "20240319"),           // return without a note
              hdr("A4", "JUAL+", "C001", "20240320", "0", "X1"),  // NOMOR_ID: skipped
              hdr("A5", "JUAL+", "C001", "20240321"),           // no ledger row at all
              hdr("A6", "JUAL+", "C001", "20240322"),           // carton price, ledger on it
              hdr("A9", "JUAL+", "C001", "20240323"),           // 1,000.99989 against 1,001.00
              hdr("R3", "JUAL-", "C001", "20240324"),           // a half cent, no note
              hdr("A7", "JUAL+", "C001", "20240410"),           // after the end
              hdr("A8", "JUAL+", "C001", "20240502")});         // carton price, no ledger row
        // Lines add up per invoice: A1's 10 × 1000 plus 2 × 500 less 10 % is 10,900, which equals
        // its two ledger rows 10,000 + 900, so A1 is not listed.
        fill(data, books::line_layout(""),
             {line("A0", "JUAL+", "1", "0", "100"), line("A1", "JUAL+", "10", "0", "1000"),
              line("A1", "JUAL+", "2", "0", "500", "0", "0", "10"),  // 900
              line("A2", "JUAL+", "10", "0", "1000"),                // 10000 less 10 % = 9000
              line("A3", "JUAL+", "3", "0", "333.33"),               // 999.99
              line("R1", "JUAL-", "0", "5", "100000"), line("R2", "JUAL-", "0", "5", "100000"),
              line("A4", "JUAL+", "1", "0", "7"), line("A5", "JUAL+", "4", "0", "250"),
              line("A6", "JUAL+", "24", "0", "100", "2", "1300"),    // 2 × 1300
              line("A7", "JUAL+", "1", "0", "9"),
              line("A9", "JUAL+", "1", "0", "1001.10", "0", "0", "0.01"),   // 1,000.99989
              line("R3", "JUAL-", "0", "1", "1000.26", "0", "0", "25"),     // 750.195
              line("A8", "JUAL+", "24", "0", "100", "2", "1300"),    // 2400 in units, 2600 in cartons
              line("A8", "JUAL+", "1", "0", "50")});
        // A3 is 999.99 on sale against 999.50 in the ledger, and both have the integer part 999,
        // so A3 is not listed; A5 and A8 have no ledger row.
        fill(data, books::piutang_layout(),
             {piut("A0", "C001", "20240301", "1"), piut("A1", "C001", "20240315", "10000"),
              piut("A1", "C001", "20240320", "900", "PIUT0"), piut("A2", "D002", "20240316", "8999"),
              piut("A3", "C001", "20240317", "999.50"), piut("A4", "C001", "20240320", "1"),
              piut("A6", "C001", "20240322", "2600"), piut("A9", "C001", "20240323", "1001")});
        // R1 has a RETR+ note under its number and is not listed; R2's entry is of form GIRO+, so
        // R2 counts as a return without a note.
        fill(data, books::giro_layout(),
             {{{"FORM", "RETR+"}, {"NOMOR", "R1"}, {"RELASI", "C001"}, {"DEBET", "500000"}},
              {{"FORM", "GIRO+"}, {"NOMOR", "R2"}, {"RELASI", "C001"}, {"DEBET", "500000"}}});
    }
    // Closes the tables the tests opened before the base fixture's teardown runs.
    void TearDown() override {
        data::close_all();
        ShellCoreTest::TearDown();
    }
};

// Five rows come back, in the order A2, R2, A5, A9, R3; A1, A3, R1 and A4 are left out, and A0 and
// A7 fall outside the period.
TEST_F(PpjTest, ListsOnlyTheInvoicesWhoseRupiahsDiffer) {
    const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
    ASSERT_TRUE(t);
    auto rows = reports::sales::ppj_rows(*t, ymd(2024, 3, 15), ymd(2024, 3, 31));
    // A2's sale of 9,000.00 is set against the 8,999.00 in the ledger, together with the ledger
    // row's own customer, date and due date.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].invoice, "A2");
    EXPECT_EQ(rows[0].sales, storage::Decimal(900000, 2));
    EXPECT_EQ(rows[0].piutang, storage::Decimal(899900, 2));
    EXPECT_EQ(rows[0].p_relasi, "D002");
    EXPECT_EQ(rows[0].p_tanggal, ymd(2024, 3, 16));
    EXPECT_EQ(rows[0].p_tempo, ymd(2024, 4, 15));
    EXPECT_EQ(rows[1].invoice, "R2");  // return without a note: negative against zero
    EXPECT_TRUE(rows[1].retur);
    // R2's five returned units at 100,000 each give -500,000.00 on the sales side, with no note to
    // set against it.
    EXPECT_EQ(rows[1].sales, storage::Decimal(-50000000, 2));
    EXPECT_EQ(rows[1].piutang, storage::Decimal(0, 2));
    EXPECT_EQ(rows[1].p_relasi, "");
    EXPECT_EQ(rows[2].invoice, "A5");
    EXPECT_EQ(rows[2].sales, storage::Decimal(100000, 2));
    EXPECT_TRUE(rows[2].p_tanggal.empty());
    // The integer parts of the exact values differ (1,000 against 1,001), though the sales
    // value in cents is 1,001.00.
    EXPECT_EQ(rows[3].invoice, "A9");
    // 1001.10 less 0.01 % is 1,000.99989; that rounds to 1,001.00 in cents, which equals the
    // ledger, yet the row is listed because the integer parts 1,000 and 1,001 differ.
    EXPECT_EQ(rows[3].sales, storage::Decimal(100100, 2));
    EXPECT_EQ(rows[3].piutang, storage::Decimal(100100, 2));
    // 750.195 is a half cent: away from zero.
    EXPECT_EQ(rows[4].invoice, "R3");
    // 1000.26 less 25 % is 750.195, shown as -750.20 on a return.
    EXPECT_EQ(rows[4].sales, storage::Decimal(-75020, 2));
}

TEST_F(PpjTest, PagesCarryTheRunningTotals) {
    const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
    ASSERT_TRUE(t);
    const auto start = ymd(2024, 3, 15), end = ymd(2024, 3, 31);
    auto rows = reports::sales::ppj_rows(*t, start, end);
    reports::RecordingSink out;
    reports::sales::ppj_text(start, end, rows, out);
    auto l = out.all_lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[0], "PERBANDINGAN PANJUALAN vs PIUTANG 15-03-2024 s/d 31-03-2024");
    EXPECT_EQ(l[1], std::string(125, '='));
    EXPECT_EQ(l[2].size(), 125u);
    // The columns are the row number, invoice, invoice customer, ledger customer, invoice date,
    // ledger date, invoice due date, ledger due date, sales and receivable.
    EXPECT_EQ(l[4],
              "   1 A2                   C001      D002      16-03-2024 16-03-2024 30-04-2024 15-04-2024"
              "          9,000.00          8,999.00");
    EXPECT_EQ(l[5].substr(0, 27), "   2 R2                   C");
    EXPECT_EQ(l[5].substr(90), "      -500,000.00              0.00");
    EXPECT_EQ(l[8].substr(90), "          -750.20              0.00");
    // The receivable total is 8,999 from A2 plus 1,001 from A9, which is 10,000.00.
    EXPECT_EQ(l[9], std::string(125, '='));
    // The sum of the printed values: -500,000.00 + 9,000.00 + 1,000.00 + 1,001.00 - 750.20.
    EXPECT_EQ(l[10], std::string(90, ' ') + "      -489,749.20         10,000.00");
}

// Fifty-one rows of 1.00 fill one page and start a second, and the last line carries the total
// 51.00 over both pages.
TEST_F(PpjTest, PageBreaksAfterFiftyLines) {
    std::vector<reports::sales::PpjRow> rows(51);
    for (auto& r : rows) r.sales = storage::Decimal(100, 2);
    reports::RecordingSink out;
    reports::sales::ppj_text(ymd(2024, 3, 1), ymd(2024, 3, 31), rows, out);
    EXPECT_EQ(out.pages(), 2);
    auto l = out.all_lines();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), std::string(90, ' ') + "            51.00              0.00");
}

// Within 15-03 to 31-03 only A5 lacks a ledger row; its value is 4 × 250 = 1,000.00.
TEST_F(PpjTest, AddsTheMissingLedgerRow) {
    const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
    ASSERT_TRUE(t);
    auto c = reports::sales::genpiut_candidates(*t, ymd(2024, 3, 15), ymd(2024, 3, 31));
    ASSERT_EQ(c.size(), 1u);  // A5 only: A4 has a ledger row, the returns are no sales
    EXPECT_EQ(c[0].invoice, "A5");
    EXPECT_EQ(c[0].value, storage::Decimal(100000, 2));
    ASSERT_TRUE(reports::sales::genpiut_add(*t, c[0]));
    storage::WorkArea& p = *t->ledger;
    ASSERT_TRUE(p.seek("A5"));
    EXPECT_EQ(p.str("FORM"), "PIUT+");
    EXPECT_EQ(p.num("DEBET"), storage::Decimal(100000, 2));
    // The due date is the header's 30-04-2024 plus its OP of 5 days.
    EXPECT_EQ(p.date("TEMPO"), ymd(2024, 5, 5));  // due date + 5 days of OP
    EXPECT_EQ(p.date("CECKING"), ymd(2024, 4, 2));
    EXPECT_EQ(std::string(reports::rtrim(p.raw("KTR"))), "KET");
    EXPECT_EQ(std::string(reports::rtrim(p.raw("KDCB"))), "K1");
    // Once the row is added, A5 is neither offered again nor listed as a difference.
    EXPECT_TRUE(reports::sales::genpiut_candidates(*t, ymd(2024, 3, 15), ymd(2024, 3, 31)).empty());
    // the comparison now finds it in the ledger
    for (const auto& r : reports::sales::ppj_rows(*t, ymd(2024, 3, 15), ymd(2024, 3, 31))) EXPECT_NE(r.invoice, "A5");
}

// The ledger row added for an invoice sold at a carton price carries the unit value,
// so the comparison then lists that invoice with the carton value against it.
TEST_F(PpjTest, AddedRowForACartonPriceIsValuedOnUnitsAndStaysListed) {
    // In May only A8 qualifies; the row added for it is valued on units, 24 × 100 + 1 × 50 =
    // 2,450, while the comparison values the sale at the carton price, 2 × 1300 + 1 × 50 = 2,650,
    // so A8 stays listed.
    const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
    ASSERT_TRUE(t);
    const auto start = ymd(2024, 5, 1), end = ymd(2024, 5, 31);
    auto c = reports::sales::genpiut_candidates(*t, start, end);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].invoice, "A8");
    EXPECT_EQ(c[0].value, storage::Decimal(245000, 2));  // 24 × 100 + 1 × 50
    ASSERT_TRUE(reports::sales::genpiut_add(*t, c[0]));
    storage::WorkArea& p = *t->ledger;
    ASSERT_TRUE(p.seek("A8"));
    EXPECT_EQ(p.num("DEBET"), storage::Decimal(245000, 2));
    EXPECT_TRUE(reports::sales::genpiut_candidates(*t, start, end).empty());
    auto rows = reports::sales::ppj_rows(*t, start, end);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].invoice, "A8");
    EXPECT_EQ(rows[0].sales, storage::Decimal(265000, 2));  // 2 × 1300 + 1 × 50
    EXPECT_EQ(rows[0].piutang, storage::Decimal(245000, 2));
}

// Two workstations offered the same missing invoice at the same instant: one row only.
TEST_F(PpjTest, TwoWorkstationsAddingTheSameInvoiceAddOneRow) {
    // The children write to "ready" once they have found their candidate; the parent writes two
    // bytes to "go" only after reading both, so each child sees A5 missing before either adds it.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    // In the child, exit codes 9 to 6 mark a failed setup step, 0 an added row and 1 a refused
    // one; _exit leaves without running the inherited test framework's exit handlers.
    auto child = [&]() -> pid_t {
        pid_t pid = fork();
        if (pid != 0) return pid;
        const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
        if (!t) _exit(9);
        auto c = reports::sales::genpiut_candidates(*t, ymd(2024, 3, 15), ymd(2024, 3, 31));
        if (c.size() != 1) _exit(8);
        char x = 'r';
        if (write(ready[1], &x, 1) != 1) _exit(7);
        if (read(go[0], &x, 1) != 1) _exit(6);
        const bool added = reports::sales::genpiut_add(*t, c[0]);
        data::close_all();
        _exit(added ? 0 : 1);
    };
    const pid_t a = child(), b = child();
    char x;
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
    ASSERT_TRUE(WIFEXITED(sa) && WIFEXITED(sb));
    // Setup failures exit with 6 or more, so a sum of 1 can only be one child with 0 and the other
    // with 1.
    EXPECT_EQ(WEXITSTATUS(sa) + WEXITSTATUS(sb), 1);  // one added, one found it there
    const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
    ASSERT_TRUE(t);
    storage::WorkArea& p = *t->ledger;
    int rows = 0;
    // Walks the NOTA index from A5 while the key stays A5, counting its rows.
    for (bool ok = p.seek("A5"); ok && !p.eof() && reports::rtrim(p.raw("NOTA")) == "A5"; p.skip()) ++rows;
    EXPECT_EQ(rows, 1);
}

// A write of the ledger failing at any step of the addition: the clerk is told, the
// run goes on, and the ledger holds the invoice's row whole or not at all.
TEST_F(PpjTest, FailedWriteAtEveryStepOfTheAddition) {
    // Keeps a copy of every file whose name starts with PIUTANG, so each pass starts from the
    // ledger without A5.
    const std::filesystem::path keep = dir.path() + "/keep";
    std::filesystem::create_directories(keep);
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().filename().string().rfind("PIUTANG", 0) == 0) std::filesystem::copy_file(e.path(), keep / e.path().filename());
    // Pass n fails the n-th write to a PIUTANG file by reporting 0 bytes written; n grows until a
    // pass makes fewer than n such writes, which ends the loop, and n below 100 bounds it.
    for (int n = 1;; ++n) {
        for (const auto& e : std::filesystem::directory_iterator(keep))
            std::filesystem::copy_file(e.path(), std::filesystem::path(data) / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        const std::optional<reports::sales::PpjTables> t = reports::sales::ppj_open("");
        ASSERT_TRUE(t);
        auto c = reports::sales::genpiut_candidates(*t, ymd(2024, 3, 15), ymd(2024, 3, 31));
        ASSERT_EQ(c.size(), 1u);
        int writes = 0;
        bool hit = false;
        storage::set_write_fault_hook([&](const std::string& path, std::size_t bytes) -> std::size_t {
            if (path.find("PIUTANG") == std::string::npos || ++writes != n) return bytes;
            hit = true;
            return 0;
        });
        // Queues an Enter for the message the clerk is shown when the addition fails.
        keys({k::Enter});
        bool added = false;
        EXPECT_NO_THROW(added = reports::sales::genpiut_add(*t, c[0])) << n;
        // The hook is cleared before the tables are closed, so no write after the addition is
        // failed.
        storage::set_write_fault_hook({});
        data::close_all();
        // Only a pass in which a write was failed may report the addition as not done.
        EXPECT_EQ(added, !hit) << n;
        const std::optional<reports::sales::PpjTables> again = reports::sales::ppj_open("");
        ASSERT_TRUE(again);
        // Records in file order: one at most, and whole.
        storage::WorkArea& p = *again->ledger;
        // Order 0 reads in file order, so a record present in the table but missing from the NOTA
        // index is still counted.
        p.set_order(0);
        int rows = 0;
        for (p.go_top(); !p.eof(); p.skip()) {
            if (reports::rtrim(p.raw("NOTA")) != "A5") continue;
            ++rows;
            EXPECT_EQ(p.num("DEBET"), storage::Decimal(100000, 2)) << n;
            EXPECT_EQ(p.str("FORM"), "PIUT+") << n;
        }
        EXPECT_LE(rows, 1) << n;
        // A pass without a failed write must leave exactly one row, and ends the loop.
        if (!hit) {
            EXPECT_EQ(rows, 1);
            break;
        }
        data::close_all();
        ASSERT_LT(n, 100);
    }
}

}  // namespace
