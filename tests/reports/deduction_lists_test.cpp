// Voucher and request lists as text: the date walk, the branch and customer prefixes,
// running totals over pages, sub-totals of requests of several lines.
#include "reports/deductions/deduction_lists.h"
#include "os/paths.h"
#include "shell/report_output.h"
#include "data/table_access.h"
#include "deductions/deductions_fixture.h"
#include "support/tempdir.h"

using namespace ded2test;

namespace {

// Returns n blanks, used to build the expected padding.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class ListsTest : public VoucherTest {
protected:
    void SetUp() override {
        VoucherTest::SetUp();
        // Besides the fixture's own vouchers, these add BPP0000010 and BPP0000011 in branch P in
        // March, BPP0000012 in branch J, and BPP0000013 dated April. Only the first two should
        // reach the March lists for branch P.
        dated("BPP0000010", "P", "20240305", "INV-2", "DZ", "0", "5000", "KUNJUNGAN");
        dated("BPP0000011", "P", "20240320", "INV-2", "DB", "4", "10000", "");
        dated("BPP0000012", "J", "20240311", "INV-9", "DB", "0", "900", "");
        dated("BPP0000013", "P", "20240401", "INV-1", "DZ", "0", "700", "");
    }
    void dated(const std::string& nomor, const std::string& kdcb, const std::string& date, const std::string& nota,
               const std::string& code, const std::string& rate, const std::string& amount, const std::string& notes) {
        add("POTT_BPT",
            {{"NOMOR", nomor}, {"KDCB", kdcb}, {"TANGGAL", date}, {"NOTA", nota}, {"KDTT", code}, {"TARIF", rate},
             {"NILAI", amount}, {"NOTES", notes}},
            {"POTT_BPT1", "POTT_BPT2", "POTT_BPT3"});
    }
    // The box: branch, (customer), the range, lines per page; then Text and the printer.
    void box(const std::string& branch, bool relasi, const std::string& lines) {
        // The keys are queued before the report runs, and the report consumes them in order.
        text(branch);
        keys({key::Enter});
        // Leaves the customer field empty.
        if (relasi) keys({key::Enter});
        text("01032024");
        text("31032024");
        text(lines);
        // The lines field is 3 wide with the customer field and 2 without. A value that fills the
        // field moves on by itself, so Enter is needed only for a shorter value.
        if (lines.size() < (relasi ? 3u : 2u)) keys({key::Enter});  // a full field ends the box itself
        keys({key::Right, key::Enter});                                                   // Text
        keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // Printer
        keys({key::Esc, key::Esc});  // out of the output choice and of the box
    }
    // A page's headings as printed: the title, then the column names between two rules.
    static std::string headings(const std::string& title, const std::string& rule, const std::string& columns) {
        return title + "\n" + rule + "\n" + columns + "\n" + rule + "\n";
    }
};

// With two lines a page, the JUMLAH line carries the running total rather than the page's own sum:
// page 1 shows 5,000 + 20,000 = 25,000, and page 2 adds BPP0000011's 10,000 for 35,000.
TEST_F(ListsTest, VoucherListCarriesItsRunningTotalOverPages) {
    box("P", true, "2");
    reports::deductions::BPT3();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(162, '=');
    // Vouchers are listed by date, so the fixture's BPP0000007 of 10 March comes after BPP0000010
    // of 5 March.
    const std::string page1 =
        "DAFTAR BPT 01-03-2024 s/d 31-03-2024, Cabang : P\n" + rule + "\n" +
        " NO. NOMOR      TANGGAL    NOTA            RELASI    NAMA                            TARIF             NILAI KD"
        " KETERANGAN\n" + rule + "\n" +
        "   1 BPP0000010 05-03-2024 INV-2" + sp(10) + " C02" + sp(6) + " TOKO DUA" + sp(22) + "   0.00" + sp(10) +
        "5,000.00 DZ KUNJUNGAN\n" +
        "   2 BPP0000007 10-03-2024 INV-1" + sp(10) + " C01" + sp(6) + " TOKO SATU" + sp(21) + "   2.00" + sp(9) +
        "20,000.00 DB LISTING FEE\n" + rule + "\n" + sp(83) + "JUMLAH" + sp(10) + "25,000.00\n";
    const std::string page2_end = "   3 BPP0000011 20-03-2024 INV-2" + sp(10) + " C02" + sp(6) + " TOKO DUA" + sp(22) +
                                  "   4.00" + sp(9) + "10,000.00 DB\n" + rule + "\n" + sp(83) + "JUMLAH" + sp(10) +
                                  "35,000.00\n";
    const std::string got = printed();
    EXPECT_NE(got.find(page1), std::string::npos) << got;
    EXPECT_NE(got.find(page2_end), std::string::npos) << got;
    // BPP0000012 (branch J) and BPP0000013 (April) must be absent.
    EXPECT_EQ(got.find("BPP0000012"), std::string::npos);
    EXPECT_EQ(got.find("BPP0000013"), std::string::npos);
}

TEST_F(ListsTest, RequestListWithSubTotalsAndTheGrandTotal) {
    add("POTT_HDR", {{"NOMOR", "DPP0001"}, {"KDCB", "P"}, {"TANGGAL", "20240314"}}, {"POTT_HDR1", "POTT_HDR2"});
    add("POTT_HDR", {{"NOMOR", "DPP0002"}, {"KDCB", "P"}, {"TANGGAL", "20240315"}}, {"POTT_HDR1", "POTT_HDR2"});
    add("POTT_HDR", {{"NOMOR", "DJJ0001"}, {"KDCB", "J"}, {"TANGGAL", "20240315"}}, {"POTT_HDR1", "POTT_HDR2"});
    auto dtl = [&](const std::string& nomor, const std::string& nota, const std::string& bpt, const std::string& rel,
                   const std::string& rate, const std::string& amount) {
        add("POTT_DTL", {{"NOMOR", nomor}, {"NOTA", nota}, {"KDTT", "DB"}, {"TARIF", rate}, {"POTONGAN", amount},
                         {"NO_BPT", bpt}, {"RELASI", rel}},
            {"POTT_DTL1", "POTT_DTL2"});
    };
    // DPP0001 gets two lines, DPP0002 one, and DJJ0001 belongs to branch J and is excluded.
    dtl("DPP0001", "INV-1", "BPP0000007", "C01", "2", "20000");
    dtl("DPP0001", "INV-2", "", "C02", "0", "5000");
    dtl("DPP0002", "INV-2", "", "C02", "0", "3000");
    dtl("DJJ0001", "INV-9", "", "C02", "0", "900");
    box("P", false, "50");
    reports::deductions::DFDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(119, '=');
    // A request of two lines gets a dashed rule and a JUMLAH of 20,000 + 5,000 = 25,000. A
    // single-line request gets no sub-total. The continuation line blanks the number and date, and
    // an empty NO_BPT leaves that column blank. TOTAL is 25,000 + 3,000 = 28,000.
    const std::string want =
        "DAFTAR PENGAJUAN POTONGAN 01-03-2024 s/d 31-03-2024, Cabang : P\n" + rule + "\n" +
        " NO. NOMOR   TANGGAL    NO. BPT    NOTA            RELASI    NAMA                            TARIF             "
        "NILAI KD\n" + rule + "\n" +
        "   1 DPP0001 14-03-2024 BPP0000007 INV-1" + sp(10) + " C01" + sp(6) + " TOKO SATU" + sp(21) + "   2.00" + sp(9) +
        "20,000.00 DB\n" + sp(24) + sp(10) + " INV-2" + sp(10) + " C02" + sp(6) + " TOKO DUA" + sp(22) + "   0.00" +
        sp(10) + "5,000.00 DB\n" + sp(98) + std::string(18, '-') + "\n" + sp(91) + "JUMLAH" + sp(10) + "25,000.00\n\n" +
        "   2 DPP0002 15-03-2024" + sp(11) + " INV-2" + sp(10) + " C02" + sp(6) + " TOKO DUA" + sp(22) + "   0.00" +
        sp(10) + "3,000.00 DB\n" + rule + "\n" + sp(91) + "TOTAL " + sp(10) + "28,000.00\n";
    const std::string got = printed();
    EXPECT_NE(got.find(want), std::string::npos) << got;
}

// Two lines a page: a page closes with its rule and the next opens with the headings
// again; the sub-total and the grand total run on across the breaks.
TEST_F(ListsTest, RequestListOverPagesRepeatsItsHeadings) {
    add("POTT_HDR", {{"NOMOR", "DPP0001"}, {"KDCB", "P"}, {"TANGGAL", "20240314"}}, {"POTT_HDR1", "POTT_HDR2"});
    add("POTT_HDR", {{"NOMOR", "DPP0002"}, {"KDCB", "P"}, {"TANGGAL", "20240315"}}, {"POTT_HDR1", "POTT_HDR2"});
    for (const char* nomor : {"DPP0001", "DPP0001", "DPP0002"})
        add("POTT_DTL", {{"NOMOR", nomor}, {"NOTA", "INV-2"}, {"KDTT", "DB"}, {"TARIF", "0"}, {"POTONGAN", "1000"},
                         {"RELASI", "C02"}},
            {"POTT_DTL1", "POTT_DTL2"});
    // Two lines a page: DPP0001's two lines fill page 1. Its sub-total of 2,000 then opens page 2,
    // and DPP0002 sits alone on page 3. Each footer ends the page with "<FF>" and shows "n/3".
    box("P", false, "2");
    reports::deductions::DFDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(119, '=');
    const std::string heading = headings("DAFTAR PENGAJUAN POTONGAN 01-03-2024 s/d 31-03-2024, Cabang : P", rule,
                                         " NO. NOMOR   TANGGAL    NO. BPT    NOTA            RELASI    NAMA"
                                         "                            TARIF             NILAI KD");
    // Each of the three request lines is 1,000, so the sub-total is 2,000 and the grand total
    // 3,000.
    const std::string detail = "INV-2" + sp(11) + "C02" + sp(7) + "TOKO DUA" + sp(22) + "   0.00" + sp(10) + "1,000.00 DB\n";
    auto foot = [](int page) { return "Dicetak : 15-03-2024, 12:34:56  Halaman : " + std::to_string(page) + "/3<FF>\n\n"; };
    const std::string want = heading + "   1 DPP0001 14-03-2024" + sp(12) + detail + sp(35) + detail + rule + "\n" +
                             foot(1) + heading + sp(98) + std::string(18, '-') + "\n" + sp(91) + "JUMLAH" + sp(11) +
                             "2,000.00\n" + rule + "\n" + foot(2) + heading + "\n" + "   2 DPP0002 15-03-2024" + sp(12) +
                             detail + rule + "\n" + sp(91) + "TOTAL " + sp(11) + "3,000.00\n";
    const std::string got = printed();
    EXPECT_NE(got.find(want), std::string::npos) << got;
}

// The request list as a workbook: its two title rows in size 12.
TEST_F(ListsTest, RequestListWorkbookTitleRows) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // A single header with a single detail line is enough for the workbook to be written, and only
    // its title rows and first heading cell are checked.
    add("POTT_HDR", {{"NOMOR", "DPP0001"}, {"KDCB", "P"}, {"TANGGAL", "20240314"}}, {"POTT_HDR1", "POTT_HDR2"});
    add("POTT_DTL", {{"NOMOR", "DPP0001"}, {"NOTA", "INV-1"}, {"KDTT", "DB"}, {"TARIF", "2"}, {"POTONGAN", "20000"},
                     {"NO_BPT", "BPP0000007"}, {"RELASI", "C01"}},
        {"POTT_DTL1", "POTT_DTL2"});
    text("P");
    keys({key::Enter});
    text("01032024");
    text("31032024");
    text("50");
    keys({key::Enter});
    keys({key::Enter});  // Excel
    keys({key::Enter});  // where the workbook is
    keys({key::Esc});
    reports::deductions::DFDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    // The workbook is written under workbook_dir as DRAFTPOT.xlsx, and its existence is asserted
    // before it is read.
    const std::string path = shell::workbook_dir() + "/DRAFTPOT.xlsx";
    ASSERT_TRUE(std::filesystem::exists(path));
    int status = 0;
    // The script prints the value and font size of A1, A2 and A4. A non-zero status means it could
    // not load the workbook, and the status check reports its output.
    const std::string out = testsupport::run_python(dir.path(), R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for ref in ("A1", "A2", "A4"):
    print(ref, ws[ref].value, ws[ref].font.sz)
)py", "'" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "A1 DAFTAR PENGAJUAN POTONGAN, CABANG : P 12.0\n"
              "A2 PERIODE : 01-03-2024 s/d 31-03-2024 12.0\n"
              "A4 NO. 10.0\n");
}

}  // namespace

namespace {

// The voucher list in workbook form holds the same three March vouchers of branch P in date order,
// adds a branch column, and ends with the sum 35000 under NILAI.
TEST_F(ListsTest, VoucherListAsASpreadsheet) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // Two Enters: one for the branch and one to leave the customer field empty.
    text("P");
    keys({key::Enter, key::Enter});
    text("01032024");
    text("31032024");
    // Leaves the lines field as it stands before the output choice.
    keys({key::Enter});
    keys({key::Enter});  // Excel
    keys({key::Enter});  // where the workbook is
    keys({key::Esc});
    reports::deductions::BPT3();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string path = shell::workbook_dir() + "/DAFTARBPT.xlsx";
    ASSERT_TRUE(std::filesystem::exists(path));
    int status = 0;
    // Cells are joined with "|", dates are printed as year-month-day, empty rows are skipped, and
    // trailing separators are stripped, so a row with no notes ends at KD.
    const std::string out = testsupport::run_python(dir.path(), R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(values_only=True):
    vals = ["" if v is None else (v.strftime("%Y-%m-%d") if hasattr(v, "strftime") else str(v)) for v in row]
    if any(vals):
        print("|".join(vals).rstrip("|"))
)py", "'" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "DAFTAR BPT\n"
              "PERIODE : 01-03-2024 s/d 31-03-2024\n"
              "NO.|CABANG|NOMOR|TANGGAL|NOTA|RELASI|NAMA|TARIF|NILAI|KD| KETERANGAN\n"
              "1|P|BPP0000010|2024-03-05|INV-2|C02|TOKO DUA|0|5000|DZ|KUNJUNGAN\n"
              "2|P|BPP0000007|2024-03-10|INV-1|C01|TOKO SATU|2|20000|DB|LISTING FEE\n"
              "3|P|BPP0000011|2024-03-20|INV-2|C02|TOKO DUA|4|10000|DB\n"
              "||||||||35000\n");
}

}  // namespace

namespace {

// No request headers are added, so the list holds no lines. The heading's closing rule is followed
// at once by the final rule, and the total is 0.00.
TEST_F(ListsTest, RequestListOverAnEmptyRangeShowsItsHeadingsAndAZeroTotal) {
    box("P", false, "50");
    reports::deductions::DFDRAF();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(119, '=');
    const std::string want = rule + "\n" + rule + "\n" + sp(91) + "TOTAL " + sp(15) + "0.00\n";
    EXPECT_NE(printed().find(want), std::string::npos) << printed();
}

}  // namespace
