// Receipt listings on a small ledger: the rows of one receipt number, the receipts of
// a branch per class, the detailed payment list and the receipts per salesman; the
// figures were worked out by hand.
#include <gtest/gtest.h>

#include "books/giro_register.h"
#include "reports/receipts/receipt_listings.h"
#include "reports/receipts/receipt_rows.h"
#include "ledger/ledger_fixture.h"
#include "ledger/receipt_fixture.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"
#include "screen/keys.h"
#include "shell/lookups.h"
#include "shell/menu.h"
#include "support/sheet_read.h"
#include "support/tempdir.h"

using namespace ledgertest;

namespace {

// Checks four receipt listings against a hand-built ledger fixture: the rows of one receipt number
// as paged text and as a spreadsheet, a branch's receipts summed per payment class in text and
// spreadsheet form, the detailed payment list with its selections and paging, and a per-salesman
// spreadsheet. It also runs two keyboard-driven sessions of the receipt entry. SetUp writes the
// customer and salesman masters, ledger rows, receipt headers, receipt details and a giro register
// before each test. The report tests then open their tables and render into a RecordingSink or a
// Workbook. Expected text lines are rebuilt with the padding helpers here, so the helper widths
// must match the report's column layout exactly.
std::string sp(std::size_t n) { return std::string(n, ' '); }
// Right-aligns by padding on the left; a string already at or over w comes back whole and is never
// cut, e.g. ra("7", 3) gives "  7".
std::string ra(const std::string& s, std::size_t w) { return s.size() >= w ? s : sp(w - s.size()) + s; }
// Left-aligns and, unlike ra, truncates to w; this is how the detail text "BS GIRO" becomes "BS
// GIR" in the six-wide column of ctt_line.
std::string la(const std::string& s, std::size_t w) { return s.size() >= w ? s.substr(0, w) : s + sp(w - s.size()); }
// Strips trailing spaces only; ltt_line passes its expected rows through this, so the comparison
// assumes the report prints rows whose blank amount columns at the end leave no trailing spaces.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// The result of from_ymd is dereferenced without a check, so only valid calendar dates may be
// passed here.
storage::Date d(int y, int m, int dd) { return *storage::Date::from_ymd(y, m, dd); }

// Fixture shared by the report tests of this file and by the first receipt-entry test; each test
// gets a fresh copy of every table written in SetUp.
class LttTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        setup({});
        // The customer names TOKO MAJU and UD JAYA are what the detailed payment list prints in
        // its name column.
        make_table(data, "RELASI", shell::relasi_fields(), {{"C0001", "TOKO MAJU"}, {"C0002", "UD JAYA"}},
                   {{"RELASI.NTX", "RELASI"}});
        // The salesman names BUDI and ANTO reappear in the per-salesman spreadsheet.
        make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 20}}, {{"S01", "BUDI"}, {"S02", "ANTO"}},
                   {{"SALES.NTX", "SALES"}});
        // RELASI TIPE TANGGAL NOTA SALES KDCB TT KTR DEBET KREDIT TEMPO NOMOR GIRO CECKING CODE_ID OPERATOR FORM
        table(books::piutang_layout(),
              {{"C0001", "A1", "20250701", "INV1", "S01", "B203", "", "", "1000000", "0", "20250731", "", "", "", "01",
                "", "PIUT+"},
               {"C0001", "A1", "20250710", "INV1", "S01", "B203", "T000001", "BS GIRO", "0", "400000", "", "BG001",
                "20250720", "", "01", "", "PIUT-"},
               {"C0001", "A1", "20250710", "INV1", "S01", "B203", "T000001", "CS TUNAI", "0", "100000", "", "", "",
                "", "01", "", "PIUT-"},
               {"C0001", "A1", "20250710", "INV1", "S01", "B203", "T000001", "DC DISKON", "0", "5000", "", "", "", "",
                "01", "", "PIUT-"},
               {"C0001", "K ", "20250711", "INV3", "S02", "B203", "T000002", "RT RETUR", "0", "20000", "", "", "", "",
                "01", "", "PIUT-"},
               {"C0002", "A1", "20250712", "INV2", "S02", "B201", "T000001", "FS FREE", "0", "7000", "", "", "", "",
                "01", "", "PIUT-"},
               {"C0002", "A1", "20250712", "INV2", "S02", "B201", "T000003", "DK POT", "0", "3000", "", "", "", "",
                "01", "", "PIUT-"},
               {"C0002", "A1", "20250801", "INV2", "S02", "B201", "T000004", "BT TRANSFER", "0", "50000", "", "", "",
                "", "01", "", "PIUT-"},
               {"C0002", "A1", "20250713", "INV2", "S02", "B201", "T000003", "DP PPN", "0", "1000", "", "", "", "",
                "01", "", "PIUT-"},
               {"C0002", "A1", "20250713", "INV2", "S02", "B201", "T000003", "DM MATERAI", "0", "500", "", "", "", "",
                "01", "", "PIUT-"}});
        // Receipt headers: T000002 is dated in August, so it falls outside every July period
        // below; T000005 has detail lines but no ledger rows; B201 reuses T000001, so a receipt
        // number is only unique together with its branch.
        table(books::tt_hdr_layout(), {{"B203", "T000001", "20250710", "20250711"},
                                      {"B203", "T000002", "20250805", "20250805"},
                                      {"B203", "T000005", "20250715", "20250715"},
                                      {"B201", "T000001", "20250712", "20250712"}});
        // KDCB TT CODE_ID NOTA ID KTR NOMOR GIRO KREDIT
        // The class is the payment code's (ID); the line text is free.
        table(books::tt_dtl_layout(), {{"B203", "T000001", "01", "INV1", "BS", "GIRO BCA", "BG001", "", "400000"},
                                      {"B203", "T000001", "01", "INV1", "CS", "TUNAI", "", "", "100000"},
                                      {"B203", "T000001", "01", "INV1", "DC", "POTONGAN", "", "", "5000"},
                                      {"B203", "T000002", "01", "INV3", "RT", "RETUR", "", "", "20000"},
                                      {"B203", "T000005", "01", "INV3", "RT", "NOTA RETUR", "", "", "15000"},
                                      {"B203", "T000005", "01", "INV3", "FS", "BARANG", "", "", "2000"},
                                      {"B203", "T000005", "01", "INV3", "XX", "BIAYA", "", "", "1000"},
                                      {"B201", "T000001", "01", "INV2", "FS", "FREE", "", "", "7000"}});
        // The single giro row ties BG001 to customer C0001; its dates are the ones the detailed
        // list shows on the BG001 line (09-07-25 and 20-07-25).
        table(books::giro_layout(), {{"GIRO+", "BG001", "B203", "", "C0001", "", "20250720", "20250709"}});
    }
};

// Rebuilds one row of the receipt listing. The giro date is inserted unpadded and is followed
// directly by the amount right-aligned to 17, so a row without a giro must pass the blank form "
// -  -    ".
std::string ctt_line(int n, const char* date, const char* nota, const char* kdcb, const char* sales, const char* tipe,
                     const char* relasi, const char* ktr, const char* nomor, const char* giro, const char* amount) {
    return ra(std::to_string(n), 3) + " " + date + " " + la(nota, 13) + " " + la(kdcb, 6) + " " + la(sales, 4) + " " +
           la(tipe, 2) + " " + la(relasi, 9) + " " + la(ktr, 6) + " " + la(nomor, 15) + " " + giro + ra(amount, 17);
}

// Counting, headings, row layout and running totals of the listing for receipt number T000001.
TEST_F(LttTest, ReceiptRowsOfEveryBranchWithPageTotals) {
    storage::WorkArea* ledger = reports::receipts::ctt_open();
    ASSERT_TRUE(ledger);
    // T000001 has three ledger rows in B203 and one in B201, giving 4; an unknown number and a
    // blank number both count zero.
    EXPECT_EQ(reports::receipts::ctt_count(*ledger, "T000001"), 4);
    EXPECT_EQ(reports::receipts::ctt_count(*ledger, "T000009"), 0);
    EXPECT_EQ(reports::receipts::ctt_count(*ledger, ""), 0);
    reports::RecordingSink rec;
    // Fifty lines per page is enough to keep all four rows and the total on one page.
    reports::receipts::ctt_text(*ledger, "T000001", 50, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& page = rec.page(1);
    EXPECT_EQ(page[0], "CETAK NOMOT TT : T000001");
    EXPECT_EQ(rec.recorded()[0].detek[0], "SBH");
    EXPECT_EQ(rec.recorded()[0].detek[2], "S");
    const std::vector<std::string> want = {
        ctt_line(1, "10-07-2025", "INV1", "B203", "S01", "A1", "C0001", "BS GIR", "BG001", "20-07-2025", "400,000.00"),
        ctt_line(2, "10-07-2025", "INV1", "B203", "S01", "A1", "C0001", "CS TUN", "", "  -  -    ", "100,000.00"),
        ctt_line(3, "10-07-2025", "INV1", "B203", "S01", "A1", "C0001", "DC DIS", "", "  -  -    ", "5,000.00"),
        ctt_line(4, "12-07-2025", "INV2", "B201", "S02", "A1", "C0002", "FS FRE", "", "  -  -    ", "7,000.00")};
    EXPECT_EQ(std::vector<std::string>(page.begin() + 4, page.begin() + 8), want);
    EXPECT_EQ(page[2].size(), want[0].size());
    // 400,000 + 100,000 + 5,000 + 7,000 = 512,000. The label is padded to 87, which is the width
    // of a row before its amount: 3+1+10+1+13+1+6+1+4+1+2+1+9+1+6+1+15+1+10 = 87.
    EXPECT_EQ(page.back(), la("JUMLAH", 87) + ra("512,000.00", 17));

    // Fewer rows than the lines-per-page count on a page; the totals run on.
    reports::RecordingSink paged;
    // With three lines per page, page 1 holds four heading lines, two rows and a two-line total of
    // 500,000 (400,000 + 100,000). Page 2 ends with the running total 512,000, not a sum of that
    // page alone.
    reports::receipts::ctt_text(*ledger, "T000001", 3, paged);
    ASSERT_EQ(paged.pages(), 2);
    EXPECT_EQ(paged.page(1).size(), 4u + 2u + 2u);
    EXPECT_EQ(paged.page(1).back(), la("JUMLAH", 87) + ra("500,000.00", 17));
    EXPECT_EQ(paged.page(2).back(), la("JUMLAH", 87) + ra("512,000.00", 17));
}

// The same listing written to a workbook, saved and read back through a script.
TEST_F(LttTest, ReceiptSpreadsheetReadBack) {
    storage::WorkArea* ledger = reports::receipts::ctt_open();
    ASSERT_TRUE(ledger);
    sheet::Workbook wb(dir.path(), "ctt");
    reports::receipts::ctt_sheet(*ledger, "T000001", wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    int status = 0;
    // Prints sheet rows 1, 3, 4, 5 and 8, eleven cells each joined by '|', then the number format
    // of K4, the fill colour of A8 and the width of column A.
    const std::string out = testsupport::read_sheet(dir.path(), wb.path(),
        testsupport::print_rows("1,3,4,5,8", 11) +
        "print(ws['K4'].number_format, ws['A8'].fill.fgColor.rgb, ws.column_dimensions['A'].width)\n",
        &status);
    ASSERT_EQ(status, 0) << out;
    // Dates come back as datetime values and amounts as plain numbers. Row 8 is the total row,
    // which carries only the amount 512000.
    EXPECT_EQ(out,
              "NOMOR TT : T000001||||||||||\n"
              "NO|TG. TT|NOMOR NOTA|CABANG|SALES|TIPE|RELASI|KET|NOMOR BUKTI|TG. BUKTI|JUMLAH\n"
              "1|2025-07-10 00:00:00|INV1|B203|S01|A1|C0001|BS GIRO|BG001|2025-07-20 00:00:00|400000\n"
              "2|2025-07-10 00:00:00|INV1|B203|S01|A1|C0001|CS TUNAI|||100000\n"
              "||||||||||512000\n"
              "#,##0_);[Red](#,##0) FFFF9900 6.7109375\n");
}

// The branch list for B203 over July, with each receipt's details spread over class columns.
TEST_F(LttTest, BranchReceiptsWithSumsPerClass) {
    reports::receipts::ReceiptTables t;
    ASSERT_TRUE(reports::receipts::ttkpp_open(t));
    reports::receipts::TtkppParams p;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::receipts::ttkpp_text(t, p, rec);
    const auto all = rec.all_lines();
    // Three title lines, then heading lines up to index 5, the two receipt rows at 6 and 7, and
    // the total at index 9.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0], "TANDA TERIMA KHUSUS PELUNASAN PIUTANG");
    EXPECT_EQ(all[1], "CABANG  : B203");
    EXPECT_EQ(all[2], "PERIODE : 01-07-2025 s/d 31-07-2025");
    // T000002 (dated in August) is read past but never summed; the code XX is only in
    // the receipt's value; the other branch's T000001 is not this branch's.
    EXPECT_EQ(all[6], "   1 T000001 10-07-2025 11-07-2025" + ra("505,000.00", 17) + ra("500,000.00", 17) +
                          ra("0.00", 17) + ra("5,000.00", 17) + ra("0.00", 17));
    // T000005 is worth 15,000 + 2,000 + 1,000 = 18,000, with RT under RETUR and FS under FS & FB.
    // The row above is T000001: BS 400,000 + CS 100,000 = 500,000 in the second column and DC
    // 5,000 in the fourth, 505,000 in all.
    EXPECT_EQ(all[7], "   2 T000005 15-07-2025 15-07-2025" + ra("18,000.00", 17) + ra("0.00", 17) +
                          ra("15,000.00", 17) + ra("0.00", 17) + ra("2,000.00", 17));
    // 505,000 + 18,000 = 523,000. The label is padded to 34, the width of a row's number, receipt
    // and two dates: 4+1+7+1+10+1+10.
    EXPECT_EQ(all[9], la("  JUMLAH :", 34) + ra("523,000.00", 17) + ra("500,000.00", 17) + ra("15,000.00", 17) +
                          ra("5,000.00", 17) + ra("2,000.00", 17));
    EXPECT_EQ(all[4].size(), all[6].size());
}

TEST_F(LttTest, BranchReceiptsSpreadsheetReadBack) {
    reports::receipts::ReceiptTables t;
    ASSERT_TRUE(reports::receipts::ttkpp_open(t));
    reports::receipts::TtkppParams p;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    sheet::Workbook wb(dir.path(), "ttkpp");
    // Writes the same two receipts and total to the sheet; row 4 is left out of the printout
    // below.
    reports::receipts::EXCELTTKPP(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    int status = 0;
    const std::string out = testsupport::read_sheet(dir.path(), wb.path(),
        testsupport::print_rows("1,2,3,5,6,7,8", 9),
        &status);
    ASSERT_EQ(status, 0) << out;
    // In the total row, column A is empty and the word JUMLAH sits in column B.
    EXPECT_EQ(out,
              "TANDA TERIMA KHUSUS PELUNASAN PIUTANG||||||||\n"
              "CABANG  : B203||||||||\n"
              "PERIODE : 01-07-2025 s/d 31-07-2025||||||||\n"
              "NO.|NOMOR|TANGGAL|TG. INPUT|NILAI TT|BG/TR & CASH|RETUR|DISC. & BIAYA|FS & FB\n"
              "1|T000001|2025-07-10 00:00:00|2025-07-11 00:00:00|505000|500000|0|5000|0\n"
              "2|T000005|2025-07-15 00:00:00|2025-07-15 00:00:00|18000|0|15000|0|2000\n"
              "|JUMLAH|||523000|500000|15000|5000|2000\n");
}

// Seven amount columns: the first three are 15 wide and the last four 14 wide. An empty entry
// prints as blanks rather than 0.00, which is how the detailed list leaves a class column empty.
std::string amounts(const std::vector<std::string>& v) {
    const std::size_t w[7] = {15, 15, 15, 14, 14, 14, 14};
    std::string s;
    for (std::size_t i = 0; i < 7; ++i) s += v[i].empty() ? sp(w[i]) : ra(v[i], w[i]);
    return s;
}

// Rebuilds one row of the detailed payment list. The dates sj, jt, terima and giro are inserted
// unpadded, so callers pass either a dd-mm-yy date or the blank form. The name is cut to 25
// characters.
std::string ltt_line(int n, const char* tt, const char* date, const char* nota, const char* relasi, const char* name,
                     const char* sj, const char* jt, const char* tipe, const char* sales, const char* nomor,
                     const char* terima, const char* giro, const std::vector<std::string>& a) {
    return rtrim(ra(std::to_string(n), 4) + " " + la(tt, 7) + " " + date + " " + la(nota, 12) + " " + la(relasi, 9) +
                 " " + la(name, 25) + " " + sj + " " + jt + " " + la(tipe, 2) + " " + la(sales, 4) + " " +
                 la(nomor, 15) + " " + terima + " " + giro + amounts(a));
}

// The detailed payment list over July: class columns, numbering, selections and paging.
TEST_F(LttTest, DetailedPaymentListWithClassColumns) {
    reports::receipts::LttTables t;
    ASSERT_TRUE(reports::receipts::ltt_open(t));
    reports::receipts::LttParams p;
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::receipts::ltt_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& page = rec.page(1);
    // Years print with two digits here, and the title ends with the empty customer selection after
    // "Relasi ".
    EXPECT_EQ(page[0], "DETAIL PELUNASAN, Tanggal : 01-07-25 s/d 31-07-25 Relasi ");
    // Blank date form used for every date the row does not have.
    const char* e = "  -  -  ";
    // Row numbers repeat within one receipt and invoice: three INV1 lines share 1 and the three
    // T000003 lines share 4. T000004 is dated in August and is left out. Column 3 is columns 1 +
    // 2. DK, DP and DM all land in column 6, giving 3,000 + 1,000 + 500 = 4,500 in the total.
    const std::vector<std::string> want = {
        ltt_line(1, "T000001", "10-07-25", "INV1", "C0001", "TOKO MAJU", "01-07-25", "31-07-25", "A1", "S01", "BG001",
                 "09-07-25", "20-07-25", {"400,000.00", "", "400,000.00", "", "", "", ""}),
        ltt_line(1, "T000001", "10-07-25", "INV1", "C0001", "TOKO MAJU", "01-07-25", "31-07-25", "A1", "S01", "", e, e,
                 {"", "100,000.00", "100,000.00", "", "", "", ""}),
        ltt_line(1, "T000001", "10-07-25", "INV1", "C0001", "TOKO MAJU", "01-07-25", "31-07-25", "A1", "S01", "", e, e,
                 {"", "", "", "", "5,000.00", "", ""}),
        ltt_line(2, "T000002", "11-07-25", "INV3", "C0001", "TOKO MAJU", "11-07-25", e, "K", "S02", "", e, e,
                 {"", "", "", "20,000.00", "", "", ""}),
        ltt_line(3, "T000001", "12-07-25", "INV2", "C0002", "UD JAYA", "12-07-25", e, "A1", "S02", "", e, e,
                 {"", "", "", "", "", "", "7,000.00"}),
        ltt_line(4, "T000003", "12-07-25", "INV2", "C0002", "UD JAYA", "12-07-25", e, "A1", "S02", "", e, e,
                 {"", "", "", "", "", "3,000.00", ""}),
        ltt_line(4, "T000003", "13-07-25", "INV2", "C0002", "UD JAYA", "12-07-25", e, "A1", "S02", "", e, e,
                 {"", "", "", "", "", "1,000.00", ""}),
        ltt_line(4, "T000003", "13-07-25", "INV2", "C0002", "UD JAYA", "12-07-25", e, "A1", "S02", "", e, e,
                 {"", "", "", "", "", "500.00", ""}),
    };
    // An invoice without its "PIUT+" row takes the date of its first row.
    EXPECT_EQ(std::vector<std::string>(page.begin() + 4, page.end() - 2), want);
    // The last page's total is the grand total.
    EXPECT_EQ(page.back(), la("JUMLAH", 130) + amounts({"400,000.00", "100,000.00", "500,000.00", "20,000.00",
                                                        "5,000.00", "4,500.00", "7,000.00"}));
    EXPECT_EQ(page[2].size(), page.back().size());

    // Salesman, type and giro-date selections; a customer prefix.
    struct Case {
        const char* relasi;
        const char* sales;
        const char* tipe;
        storage::Date giro;
        // Number of data rows expected between the four heading lines and the two total lines.
        std::size_t rows;
    };
    // S02 keeps INV3 and the four INV2 rows (5). Type K keeps INV3 only. A giro lower bound of the
    // 15th keeps just the BG001 line, whose giro falls on the 20th, and the 21st drops it. C0002
    // keeps its four rows. The prefix C9 matches no customer.
    const Case cases[] = {{"", "S02", "", {}, 5}, {"", "", "K", {}, 1}, {"", "", "", d(2025, 7, 15), 1},
                          {"", "", "", d(2025, 7, 21), 0}, {"C0002", "", "", {}, 4}, {"C9", "", "", {}, 0}};
    for (const Case& c : cases) {
        // Every case assigns all four selections, so no setting from an earlier case carries over.
        p.relasi = c.relasi;
        p.sales = c.sales;
        p.tipe = c.tipe;
        p.giro_from = c.giro;
        reports::RecordingSink r;
        reports::receipts::ltt_text(t, p, r);
        EXPECT_EQ(r.all_lines().size(), 4u + c.rows + 2u) << c.relasi << "/" << c.sales << "/" << c.tipe;
    }

    // Two rows per page: four pages, the totals running on.
    p = reports::receipts::LttParams{};
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    // Two rows per page spreads the eight rows over four pages. The last page must still end with
    // the same grand total as the one-page run.
    p.lines = 2;
    reports::RecordingSink paged;
    reports::receipts::ltt_text(t, p, paged);
    ASSERT_EQ(paged.pages(), 4);
    EXPECT_EQ(paged.page(4).back(), page.back());
}

// Receipts per salesman for B203 over July, read back from the spreadsheet.
TEST_F(LttTest, ReceiptsPerSalesmanSpreadsheet) {
    reports::LedgerTables t;
    ASSERT_TRUE(reports::receipts::rtbysls_open(t));
    reports::receipts::RtbyslsParams p;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    sheet::Workbook wb(dir.path(), "rtbysls");
    reports::receipts::EXCELLTTBYSALES(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    int status = 0;
    // Prints sheet rows 1, 2 and 4 to 8, twelve cells each, then the number format of D6 and the
    // font sizes of A1, A2 and A4.
    const std::string out = testsupport::read_sheet(dir.path(), wb.path(),
        testsupport::print_rows("1,2,4,5,6,7,8", 12) +
        "print(ws['D6'].number_format)\n"
        "print(ws['A1'].font.sz, ws['A2'].font.sz, ws['A4'].font.sz)\n",
        &status);
    // S01: CS 100,000 cash plus BS 400,000 giro makes 500,000, and DC 5,000 is its discount. S02:
    // RT 20,000, discount FS 7,000 + DK 3,000 = 10,000, DM 500, DP 1,000, which makes 31,500. The
    // August BT transfer leaves TRANSFER at 0.
    ASSERT_EQ(status, 0) << out;
    // A free-goods line (FS) counts as discount; DP as tax; DM as cost.
    EXPECT_EQ(out,
              "REKAP PENERIMAAN per SALES B203|||||||||||\n"
              "PERIODE : 01-07-2025 s/d 31-07-2025|||||||||||\n"
              "NO|KODE|NAMA|REAL PENERIMAAN||||POTONGAN||||\n"
              "|||CASH|BG|TRANSFER|JUMLAH|RETUR|DISCOUNT|BIAYA|PPN|JUMLAH\n"
              "1|S01|BUDI|100000|400000|0|500000|0|5000|0|0|5000\n"
              "2|S02|ANTO|0|0|0|0|20000|10000|500|1000|31500\n"
              "|TOTAL||100000|400000|0|500000|20000|15000|500|1000|36500\n"
              "#,##0_);[Red](#,##0)\n"
              "12.0 12.0 11.0\n");  // the title rows in 12
}

}  // namespace

namespace {

namespace k = screen::key;

// Drives the receipt-listing screen with keys queued in advance; record_screens keeps what is
// shown so saw() can check it afterwards.
TEST_F(LttTest, ReceiptEntryAsksAgainForAnUnknownNumberAndLeavesOnABlankOne) {
    record_screens();
    // A full number moves on by itself. An unknown number: the box again; then
    // T000001 to the monitor (the listing's choice, then the engine's); Esc out of the
    // report; a blank number leaves.
    text("T000009");
    keys({k::Enter});
    text("T000001");
    keys({k::Enter, 'M', 'M', k::Esc, k::Esc, k::Esc});
    // Seven spaces is the blank number that ends the entry loop.
    text("       ");
    keys({k::Enter});
    reports::receipts::CTT();
    EXPECT_TRUE(saw("CETAK TT"));
    EXPECT_TRUE(saw("Output Cetak TT"));
    EXPECT_TRUE(saw("CETAK NOMOT TT : T000001"));
    EXPECT_FALSE(saw("CETAK NOMOT TT : T000009"));
    // Once CTT returns, no work area named PIUTANG is left open.
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

// The branch's receipt list over receipts saved by the receipt entry itself: each line
// goes to the column of its payment code, whatever its text says.
class TtkppEnteredTest : public ReceiptTest {};

// The keys are queued first and are consumed in order once ledger::LN() runs.
TEST_F(TtkppEnteredTest, ReceiptsSavedByTheEntryAreSummedByTheirPaymentCodes) {
    text("SBY");
    keys({k::Enter, k::Enter, k::Enter});
    entry_line("INV001", "BS", "BG001", "300000", "LUNAS");
    entry_line("INV001", "CS", "CS001", "50000", "KAS KECIL");
    entry_line("INV001", "RB", "RB001", "100000", "NOTA 12");
    entry_line("INV001", "DB", "", "10000", "POTONGAN");
    keys({k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    ASSERT_FALSE(vs.term->exhausted());
    // TT_DTL stores each entry line's payment code in ID and its free text in KTR.
    ASSERT_EQ(rows_of("TT_DTL", {"ID", "KTR"}),
              (std::vector<std::string>{"BS|LUNAS", "CS|KAS KECIL", "RB|NOTA 12", "DB|POTONGAN"}));

    reports::receipts::ReceiptTables t;
    ASSERT_TRUE(reports::receipts::ttkpp_open(t));
    reports::receipts::TtkppParams p;
    p.cabang = "SBY";
    p.period.from = d(2024, 3, 1);
    p.period.to = d(2024, 3, 31);
    reports::RecordingSink rec;
    reports::receipts::ttkpp_text(t, p, rec);
    // The tables are closed only after rendering; the recorded lines stay in the sink.
    data::close_all();
    const auto all = rec.all_lines();
    ASSERT_GE(all.size(), 7u);
    // BS 300,000 + CS 50,000 = 350,000 in the second column, RB 100,000 under RETUR and DB 10,000
    // under the discount column, giving a receipt value of 460,000. None of these line texts name
    // their class.
    EXPECT_EQ(all[6], "   1 S000042 15-03-2024 15-03-2024" + ra("460,000.00", 17) + ra("350,000.00", 17) +
                          ra("100,000.00", 17) + ra("10,000.00", 17) + ra("0.00", 17));
}

}  // namespace
