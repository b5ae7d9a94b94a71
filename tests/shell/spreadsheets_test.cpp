// Spreadsheet export through the report helper, read back with openpyxl; the refusal
// of a sheet that would be too long; a failed save; sheet reading for the imports.
#include <cstdio>
#include <filesystem>

#include "report_fixture.h"
#include "reports/sheet_cells.h"
#include "shell/report_output.h"
#include "shell/spreadsheets.h"
#include "support/tempdir.h"

using namespace shell;
using namespace data;
using namespace reporttest;
namespace fs = std::filesystem;

namespace {

// Dereferences the optional without a check, so callers pass only real calendar dates, as every
// use here does.
storage::Date ymd(int y, int m, int d) { return *storage::Date::from_ymd(y, m, d); }
storage::Decimal dec(const char* s) { return *storage::Decimal::parse(s); }

// Prints the sheet names and the active sheet, then each sheet's sorted merged ranges and one line
// per cell. A line holds the cell's coordinate, value, number format, bold flag, fill ARGB, font
// name and size, left border and alignment. A cell with no value and no fill prints nothing, so an
// empty bordered cell never appears.
const char* kDump = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets", wb.sheetnames, "active", wb.active.title)
for ws in wb.worksheets:
    print("sheet", ws.title)
    print("merges", sorted(str(r) for r in ws.merged_cells.ranges))
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.fill.fill_type:
                continue
            v = c.value
            if hasattr(v, "strftime"):
                v = v.strftime("%Y-%m-%d")
            fill = c.fill.fgColor.rgb if c.fill.fill_type else "-"
            print(c.coordinate, repr(v), c.number_format, "B" if c.font.b else "-", fill,
                  c.font.name, int(c.font.sz), c.border.left.style or "-",
                  c.alignment.horizontal or "-")
)py";

// Clears the display variables so the export runs as it would without a graphical session.
class ExcelTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    std::string dump(const std::string& path) {
        int status = 0;
        // The workbook path goes in single quotes as one argument; a nonzero exit status fails the
        // test and prints the script's output.
        std::string out = testsupport::run_python(dir.path(), kDump, "'" + path + "'", &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // Matches a whole printed line, either after a newline or at the very start of the output;
    // every printed line ends in a newline.
    bool has_line(const std::string& out, const std::string& line) {
        return out.find("\n" + line + "\n") != std::string::npos || out.rfind(line + "\n", 0) == 0;
    }
};

TEST_F(ExcelTest, ReportWorkbookReadBack) {
    XlsReport x("Kartu Piutang");
    // Titles fill rows 1–2 and headings rows 3–4. DEBET and KREDIT share the group heading MUTASI,
    // so D3:E3 is merged and they sit in row 4, while every other heading is merged over rows 3:4.
    // KET has a fixed width of 30.
    ASSERT_TRUE(x.sheet("Piutang", {"KARTU PIUTANG", "PERIODE 01-03-2024 s/d 31-03-2024"},
                        {{"TANGGAL", XlsKind::Date},
                         {"NOTA", XlsKind::Code},
                         {"NAMA", XlsKind::Text},
                         {"DEBET", XlsKind::Amount, "MUTASI"},
                         {"KREDIT", XlsKind::Amount, "MUTASI"},
                         {"HARI", XlsKind::Whole},
                         {"KET", XlsKind::Text, "", 30}}));
    ASSERT_TRUE(x.expect_rows(6));
    // The first data row is 5, after two title rows and two heading rows. The leading apostrophe
    // keeps "00123" as text, and byte \x82 reads back as é (see C5).
    EXPECT_EQ(x.row({ymd(2024, 3, 1), std::string("'00123"), std::string("TOKO \x82" "LOK"), dec("1500000.50"),
                     dec("0"), 12LL, std::string("")}),
              5);
    // An empty date leaves A6 empty, and six values for seven columns leave G6 empty; "007"
    // without an apostrophe still stays text as a Code column.
    x.row({storage::Date{}, std::string("007"), std::string("CV MAJU"), dec("0.25"), dec("-200.75"), 3LL});
    // The group row lands at 7, bold, with a fill taken from palette entry 36.
    EXPECT_EQ(x.group({std::string("GROUP A")}, 36, true), 7);
    x.row({ymd(2024, 3, 31), std::string("'0099"), std::string("PT JAYA"), dec("10"), dec("1"), 1LL});
    // Column 4 is DEBET: 1500000.50 + 0.25 + 10 = 1500010.75.
    EXPECT_EQ(x.sum(4), dec("1500010.75"));
    // The total row is 9. E9 = 0 − 200.75 + 1 = −199.75 and F9 = 12 + 3 + 1 = 16, all filled with
    // palette entry 45; G9 gets the fill without a value.
    EXPECT_EQ(x.total(), 9);
    // A second sheet, headings in row 4 only; the first sheet is chosen again by name.
    ASSERT_TRUE(x.sheet("Rekap", {"REKAP"}, {{"SALES", XlsKind::Code}, {"JUMLAH", XlsKind::Whole}}, true));
    x.row({std::string("S01"), dec("5")});
    x.total(std::vector<XlsValue>{std::string("Jumlah"), dec("5")});
    // The sheet is named "Piutang", so selection by name ignores case.
    ASSERT_TRUE(x.select("PIUTANG"));
    // Leaves row 10 blank, so the note lands in A11.
    x.skip();
    x.row({std::string("catatan")});
    // Answers the message that confirms the save ("Tersimpan : ").
    keys({key::Enter});
    ASSERT_TRUE(x.finish());
    EXPECT_TRUE(saw24("Tersimpan : "));
    const std::string path = x.path();
    // Kept in the report directory, not in the program's own work directory under it.
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(shell::workbook_dir()));
    EXPECT_NE(fs::path(path).parent_path(), fs::path(workdir));
    EXPECT_EQ(fs::path(path).filename(), "Kartu_Piutang.xlsx");

    // The whole book, style for style.
    reportsfx::expect_book("XLSREPORT", dir.path(), path);
    const std::string out = dump(path);
    // The fill is written as "FF" plus six hex digits, 8 characters, which the 16-byte buffer
    // holds with its terminator.
    char fill45[16];
    std::snprintf(fill45, sizeof fill45, "FF%06X", sheet::palette_rgb(45).value());
    char fill36[16];
    std::snprintf(fill36, sizeof fill36, "FF%06X", sheet::palette_rgb(36).value());
    // Negative amounts show in red inside parentheses; the whole-number format differs only in
    // having no decimals.
    const std::string amount = "#,##0.00_);[Red](#,##0.00)";
    const std::string whole = "#,##0_);[Red](#,##0)";
    EXPECT_TRUE(has_line(out, "sheets ['Piutang', 'Rekap'] active Piutang")) << out;
    EXPECT_TRUE(has_line(out, "merges ['A3:A4', 'B3:B4', 'C3:C4', 'D3:E3', 'F3:F4', 'G3:G4']")) << out;
    EXPECT_TRUE(has_line(out, "A1 'KARTU PIUTANG' General B - Arial 10 - -")) << out;
    EXPECT_TRUE(has_line(out, "A3 'TANGGAL' General B - Arial 10 thin center")) << out;
    EXPECT_TRUE(has_line(out, "D3 'MUTASI' General B - Arial 10 thin center")) << out;
    EXPECT_TRUE(has_line(out, "D4 'DEBET' General B - Arial 10 thin center")) << out;
    EXPECT_TRUE(has_line(out, "A5 '2024-03-01' dd-mmm-yyyy - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "B5 '00123' General - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "C5 'TOKO \u00e9LOK' General - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "D5 1500000.5 " + amount + " - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "F5 12 " + whole + " - - Arial 10 thin -")) << out;
    // The first "\nA6 " in the output must come from the Rekap sheet (or be absent), so Piutang
    // printed no line for A6.
    EXPECT_GT(out.find("\nA6 "), out.find("sheet Rekap")) << "an empty date leaves the cell empty";
    EXPECT_TRUE(has_line(out, "B6 '007' General - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "E6 -200.75 " + amount + " - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, std::string("A7 'GROUP A' General B ") + fill36 + " Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, std::string("A9 'Jumlah' General B ") + fill45 + " Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, std::string("D9 1500010.75 ") + amount + " B " + fill45 + " Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, std::string("E9 -199.75 ") + amount + " B " + fill45 + " Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, std::string("F9 16 ") + whole + " B " + fill45 + " Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, std::string("G9 None General B ") + fill45 + " Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "A11 'catatan' General - - Arial 10 thin -")) << out;
    EXPECT_TRUE(has_line(out, "sheet Rekap")) << out;
    EXPECT_TRUE(has_line(out, "A4 'SALES' General B - Arial 10 thin center")) << out;
    EXPECT_TRUE(has_line(out, std::string("B6 5 ") + whole + " B " + fill45 + " Arial 10 thin -")) << out;

    // Widths: fitted columns, and the fixed one.
    int status = 0;
    // Column C is fitted to its text, so it is wider than 8; G keeps its fixed 30 within
    // openpyxl's rounding, [30, 32).
    std::string widths = testsupport::run_python(
        dir.path(),
        "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['Piutang']\n"
        "print(ws.column_dimensions['C'].width > 8, 30 <= ws.column_dimensions['G'].width < 32)\n",
        "'" + path + "'", &status);
    EXPECT_EQ(widths.substr(0, 9), "True True") << widths;

    // The next workbook of the same name gets a name of its own.
    XlsReport again("Kartu Piutang");
    // Kartu_Piutang.xlsx already exists on disk, so the next workbook of that name takes the
    // suffix _2.
    EXPECT_EQ(fs::path(again.path()).filename(), "Kartu_Piutang_2.xlsx");
}

TEST_F(ExcelTest, TooManyRowsAndFailedSavesAreReported) {
    {
        XlsReport x("BESAR");
        x.sheet("", {"BESAR"}, {{"A", XlsKind::Text}});
        // Answers the too-many-rows message that expect_rows shows.
        keys({key::Enter});
        // Four rows go to titles and headings: 1048576 − 4 + 1 data rows make 1048577 rows, one
        // over the limit.
        EXPECT_FALSE(x.expect_rows(sheet::kMaxRows - 4 + 1));
        EXPECT_TRUE(saw24("Data terlalu banyak: 1048577 baris, batas satu sheet 1048576 baris"));
        // Once refused, rows are not added (0), finish fails and no file is written.
        EXPECT_EQ(x.row({std::string("x")}), 0);
        EXPECT_FALSE(x.finish());
        EXPECT_FALSE(fs::exists(x.path()));
    }
    {
        XlsReport x("PAS");
        x.sheet("", {"PAS"}, {{"A", XlsKind::Text}});
        // Exactly 1048572 data rows plus 4 fill the sheet to its limit and are accepted.
        EXPECT_TRUE(x.expect_rows(sheet::kMaxRows - 4));
    }
    {
        // The report directory gone before the save: the failure is shown, never silent.
        XlsReport x("HILANG");
        x.sheet("Data", {"HILANG"}, {{"A", XlsKind::Text}});
        x.row({std::string("x")});
        fs::remove_all(shell::workbook_dir());
        keys({key::Enter});
        // Dropped so that saw24 checks only what finish showed.
        shown24.clear();
        EXPECT_FALSE(x.finish());
        EXPECT_TRUE(saw24("tidak ada")) << (shown24.empty() ? "" : shown24.back());
        EXPECT_FALSE(fs::exists(x.path()));
    }
}

TEST_F(ExcelTest, ImportRowsStopAtTheFirstEmptyKey) {
    const std::string path = dir.path() + "/terima.xlsx";
    int status = 0;
    std::string out = testsupport::run_python(dir.path(), R"py(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["NOTA", "TANGGAL", "JUMLAH", "KET"])
ws.append(["N001", datetime.datetime(2024, 3, 5), 1500000.5, "lunas"])
ws.append([1002, None, 0, ""])
ws.append(["N003", "05-03-2024", "1,250.75", None])
ws.append([None, None, 99, "stop"])
ws.append(["N005", None, 1, "after the gap"])
wb.save(sys.argv[1])
)py",
                                              "'" + path + "'", &status);
    // The five rows after the header: the reading stops at the row whose key is empty, so N005
    // after the gap is never read.
    ASSERT_EQ(status, 0) << out;
    // A fresh vector; the failed reads below must leave it empty.
    std::vector<std::vector<sheet::Cell>> rows;
    ASSERT_TRUE(read_sheet_rows(path, 1, 4, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cell_text(rows[0][0]), "N001");
    EXPECT_EQ(cell_date(rows[0][1]), ymd(2024, 3, 5));
    EXPECT_EQ(cell_number(rows[0][2]), dec("1500000.50"));
    EXPECT_EQ(cell_text(rows[0][3]), "lunas");
    EXPECT_EQ(cell_text(rows[1][0]), "1002");  // a number in the key column reads as its digits
    EXPECT_TRUE(rows[1][1].empty());          // no value
    EXPECT_FALSE(rows[1][2].empty());         // zero is a value
    EXPECT_EQ(cell_number(rows[1][2]), dec("0"));
    EXPECT_TRUE(cell_date(rows[1][1]).empty());
    // A date typed as text "DD-MM-YYYY" reads as the same day as a real date cell.
    EXPECT_EQ(cell_date(rows[2][1]), ymd(2024, 3, 5));
    // A text amount with a thousands comma reads as the number 1250.75.
    EXPECT_EQ(cell_number(rows[2][2]), dec("1250.75"));
    EXPECT_TRUE(rows[2][3].empty());

    // A missing file, and a file that is not a workbook.
    keys({key::Enter, key::Enter});
    EXPECT_FALSE(read_sheet_rows("C:\\DATA\\tidakada.xlsx", 1, 4, rows));
    EXPECT_TRUE(saw24("C:\\DATA\\tidakada.xlsx tidak ketemu"));
    testsupport::write_file(dir.path() + "/rusak.xlsx", "bukan workbook");
    EXPECT_FALSE(read_sheet_rows(dir.path() + "/rusak.xlsx", 1, 4, rows));
    // A failed read leaves no rows behind from the earlier successful read.
    EXPECT_TRUE(rows.empty());
}

// The strict readings of a cell: numbers as the digits a spreadsheet really holds, dates of
// its calendar in the years a user means, and a formula without its result never taken as
// an empty cell.
TEST(ImportCells, StrictReadingsOfACell) {
    using T = sheet::Cell::Type;
    auto number = [](double v) {
        sheet::Cell c;
        c.type = T::Number;
        c.number = v;
        return c;
    };
    auto text = [](const char* t) {
        sheet::Cell c;
        c.type = T::Text;
        c.text = t;
        return c;
    };
    // A formula cell with no stored result.
    sheet::Cell formula;
    formula.formula = true;

    // In these cases digits are exact only up to 15 significant digits: 1e15 and 12345678901234.56
    // have 16 and are refused. "shown" is the shortest text that gives the double back, with E
    // notation for large or tiny values.
    const struct {
        double v;
        const char* digits;  // nullptr: no exact digits
        const char* shown;
    } numbers[] = {
        {123456, "123456", "123456"},
        {123456789012345, "123456789012345", "123456789012345"},
        {-42, "-42", "-42"},
        {12.5, "12.5", "12.5"},
        {1e25, nullptr, "1E+25"},
        {1e15, nullptr, "1E+15"},
        {1234567890123456789.0, nullptr, "1.2345678901234568E+18"},
        {12345678901234.56, nullptr, "12345678901234.56"},
        {0.1 + 0.2, nullptr, "0.30000000000000004"},
        {1e-20, nullptr, "1E-20"},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.shown);
        const auto t = cell_text_checked(number(n.v));
        if (n.digits)
            EXPECT_EQ(t, std::optional<std::string>(n.digits));
        else
            EXPECT_FALSE(t) << *t;
        EXPECT_EQ(cell_shown(number(n.v)), n.shown);
    }
    EXPECT_EQ(cell_text_checked(text("1e25")), std::optional<std::string>("1e25"));  // a text stays as typed
    EXPECT_EQ(cell_text_checked(sheet::Cell{}), std::optional<std::string>(""));
    // A formula without its result gives no text, number or day, so it is never read as an empty
    // cell.
    EXPECT_FALSE(cell_text_checked(formula));
    EXPECT_FALSE(cell_number_checked(formula));
    EXPECT_FALSE(cell_day(formula));
    EXPECT_EQ(cell_shown(formula), "=?");
    // An empty cell reads as zero, not as a failure.
    ASSERT_TRUE(cell_number_checked(sheet::Cell{}));
    EXPECT_TRUE(cell_number_checked(sheet::Cell{})->is_zero());

    // Serial 1 is 1900-01-01 and serial 60 has no day (1900 was not a leap year), so 61 is
    // 1900-03-01. "meant" holds only from 1980-01-01 to 2099-12-31, and for an empty cell, which
    // gives the empty date both ways.
    const struct {
        sheet::Cell cell;
        std::optional<storage::Date> day;  // cell_day
        bool meant;                        // also cell_date_checked
    } dates[] = {
        {number(1), ymd(1900, 1, 1), false},
        {number(59), ymd(1900, 2, 28), false},
        {number(60), std::nullopt, false},
        {number(61), ymd(1900, 3, 1), false},
        {number(29220), ymd(1979, 12, 31), false},
        {number(29221), ymd(1980, 1, 1), true},
        {number(73050), ymd(2099, 12, 31), true},
        {number(73051), ymd(2100, 1, 1), false},
        {text("01-01-1979"), ymd(1979, 1, 1), false},
        {text("31-12-2099"), ymd(2099, 12, 31), true},
        {text("29-02-2100"), std::nullopt, false},
        {sheet::Cell{}, storage::Date{}, true},
    };
    // The text "29-02-2100" has no day either, because 2100 is not a leap year.
    for (const auto& d : dates) {
        SCOPED_TRACE(cell_shown(d.cell));
        EXPECT_EQ(cell_day(d.cell), d.day);
        EXPECT_EQ(cell_date_checked(d.cell), d.meant ? d.day : std::nullopt);
    }
}

}  // namespace
