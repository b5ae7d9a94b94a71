// Workbooks written by us, read back by openpyxl and by our own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/reader.h"
#include "sheet/workbook.h"
#include "helpers.h"

using sheettest::run_python;
using sheettest::Scratch;

namespace {

const char* kAmount = "#,##0.00_);[Red](#,##0.00)";
const char* kWhole = "#,##0_);[Red](#,##0)";
const char* kDate = "dd-mmm-yyyy";

storage::Date ymd(int y, int m, int d) { return *storage::Date::from_ymd(y, m, d); }

// The shape every report export has: title, two heading rows, records, a total.
void write_report(sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    ASSERT_EQ(wb.sheet_count(), 1);
    ASSERT_EQ(wb.add_sheet(), 2);
    ASSERT_TRUE(wb.name_sheet(1, "PIUTANG"));
    ASSERT_TRUE(wb.name_sheet(2, "REKAP"));
    ASSERT_TRUE(wb.select_sheet("piutang"));
    ASSERT_TRUE(wb.declare_rows(8));

    wb.text(1, 1, "LAPORAN PIUTANG PER 31-12-2024");
    wb.bold(1, 1, 1, 1);
    wb.text(3, 1, "KODE");
    wb.merge(3, 1, 4, 1);
    wb.text(3, 2, "TANGGAL");
    wb.merge(3, 2, 4, 2);
    wb.text(3, 3, "SALDO");
    wb.merge(3, 3, 3, 4);
    wb.text(4, 3, "DEBET");
    wb.text(4, 4, "KREDIT");
    wb.center(3, 1, 4, 4);
    wb.bold(3, 1, 4, 4);
    wb.borders(3, 1, 4, 4, sheet::kThin);

    wb.text(5, 1, "'00123");
    wb.date(5, 2, ymd(2024, 1, 15));
    wb.number(5, 3, 1234567.89);
    wb.number(5, 4, storage::Decimal(-50025, 2));
    wb.text(6, 1, "'00045");
    wb.date(6, 2, storage::Date());  // empty date: an empty cell
    wb.number(6, 3, 0.5);
    wb.number(6, 4, 12.0);
    wb.text(7, 1, "Jumlah");
    wb.number(7, 3, 1234568.39);
    wb.number(7, 4, -488.25);
    wb.fill(7, 1, 7, 4, 45);
    wb.bold(7, 1, 7, 4);
    wb.fill(6, 1, 6, 4, 19);
    wb.number_format(5, 3, 7, 4, kAmount);
    wb.column_format(2, 2, kDate);
    wb.borders(5, 1, 7, 4, 2);
    wb.autofit(1, 4, 3);

    ASSERT_TRUE(wb.select_sheet("REKAP"));
    wb.text(1, 1, "REKAP");
    wb.number(2, 1, 42);
    wb.number_format(2, 1, 2, 1, kWhole);
    wb.column_width(2, 2, 30);
    ASSERT_TRUE(wb.select_sheet(1));
}

const char* kOpenpyxlDump = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets=" + ",".join(wb.sheetnames))
print("active=" + wb.active.title)
ws = wb["PIUTANG"]
print("merged=" + ",".join(sorted(str(r) for r in ws.merged_cells.ranges)))
for ref in ["A1", "A3", "C3", "C4", "A5", "B5", "C5", "D5", "A6", "B6", "C6", "A7", "C7"]:
    c = ws[ref]
    v = c.value
    kind = type(v).__name__
    if hasattr(v, "strftime"):
        v = v.strftime("%Y-%m-%d")
    print("%s=%r|%s|bold=%s|font=%s/%s|fill=%s|fmt=%s|h=%s|v=%s|border=%s" % (
        ref, v, kind, c.font.b, c.font.name, c.font.sz,
        c.fill.fgColor.rgb if c.fill.fill_type == "solid" else "none",
        c.number_format, c.alignment.horizontal, c.alignment.vertical, c.border.left.style))
for col in "AB":
    print("width%s=%s" % (col, ws.column_dimensions[col].width))
r = wb["REKAP"]
print("rekap=%r|%s" % (r["A2"].value, r["A2"].number_format))
print("rekapB=%s" % r.column_dimensions["B"].width)
)py";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string line_with(const std::vector<std::string>& all, const std::string& prefix) {
    for (const auto& l : all)
        if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return "<none>";
}

}  // namespace

TEST(SheetWriter, ReportWorkbookAsOpenpyxlSeesIt) {
    Scratch dir;
    sheet::Workbook wb(dir.path(), "PIUT0001");
    write_report(wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    EXPECT_EQ(wb.path(), dir.file("PIUT0001.xlsx"));

    int status = -1;
    std::string out = run_python(dir.path(), kOpenpyxlDump, "'" + wb.path() + "'", &status);
    ASSERT_EQ(status, 0) << out;
    auto got = lines(out);
    EXPECT_EQ(line_with(got, "sheets="), "PIUTANG,REKAP");
    EXPECT_EQ(line_with(got, "active="), "PIUTANG");
    EXPECT_EQ(line_with(got, "merged="), "A3:A4,B3:B4,C3:D3");
    const std::string tail_thin = "|border=thin";
    struct Want {
        const char* ref;
        std::string text;
    };
    const std::vector<Want> want = {
        {"A1", "'LAPORAN PIUTANG PER 31-12-2024'|str|bold=True|font=Arial/10.0|fill=none|fmt=General|h=None|v=None|border=None"},
        {"A3", "'KODE'|str|bold=True|font=Arial/10.0|fill=none|fmt=General|h=center|v=center" + tail_thin},
        {"C3", "'SALDO'|str|bold=True|font=Arial/10.0|fill=none|fmt=General|h=center|v=center" + tail_thin},
        {"C4", "'DEBET'|str|bold=True|font=Arial/10.0|fill=none|fmt=General|h=center|v=center" + tail_thin},
        {"A5", "'00123'|str|bold=False|font=Arial/10.0|fill=none|fmt=General|h=None|v=None" + tail_thin},
        {"B5", "'2024-01-15'|datetime|bold=False|font=Arial/10.0|fill=none|fmt=dd-mmm-yyyy|h=None|v=None" + tail_thin},
        {"C5", "1234567.89|float|bold=False|font=Arial/10.0|fill=none|fmt=" + std::string(kAmount) + "|h=None|v=None" + tail_thin},
        {"D5", "-500.25|float|bold=False|font=Arial/10.0|fill=none|fmt=" + std::string(kAmount) + "|h=None|v=None" + tail_thin},
        {"A6", "'00045'|str|bold=False|font=Arial/10.0|fill=FFFFFFCC|fmt=General|h=None|v=None" + tail_thin},
        {"B6", "None|NoneType|bold=False|font=Arial/10.0|fill=FFFFFFCC|fmt=dd-mmm-yyyy|h=None|v=None" + tail_thin},
        {"C6", "0.5|float|bold=False|font=Arial/10.0|fill=FFFFFFCC|fmt=" + std::string(kAmount) + "|h=None|v=None" + tail_thin},
        {"A7", "'Jumlah'|str|bold=True|font=Arial/10.0|fill=FFFF9900|fmt=General|h=None|v=None" + tail_thin},
        {"C7", "1234568.39|float|bold=True|font=Arial/10.0|fill=FFFF9900|fmt=" + std::string(kAmount) + "|h=None|v=None" + tail_thin},
    };
    for (const Want& w : want) EXPECT_EQ(line_with(got, std::string(w.ref) + "="), w.text) << w.ref << "\n" << out;

    // Auto-fit from the longest value of rows 3 on: "TANGGAL" and the dates
    // ("15-Jan-2024") decide column B; column A's widest is "Jumlah" in bold,
    // the title in row 1 does not count.
    double a = std::stod(line_with(got, "widthA="));
    double b = std::stod(line_with(got, "widthB="));
    EXPECT_GE(a, 7.0);
    EXPECT_LE(a, 10.0);
    EXPECT_GE(b, 11.0);
    EXPECT_LE(b, 15.0);
    EXPECT_EQ(line_with(got, "rekap="), "42|" + std::string(kWhole)) << out;
    // The file holds the width plus the cell padding, as the spreadsheet program writes it.
    EXPECT_NEAR(std::stod(line_with(got, "rekapB=")), 30.7, 0.05);
}

TEST(SheetWriter, OurReaderReadsOurWorkbook) {
    Scratch dir;
    sheet::Workbook wb(dir.path(), "PIUT0002.xlsx");
    write_report(wb);
    ASSERT_TRUE(wb.save()) << wb.message();

    sheet::Book book;
    ASSERT_TRUE(book.open(wb.path())) << book.message();
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"PIUTANG", "REKAP"}));
    EXPECT_EQ(book.active_sheet(), 1);
    sheet::Sheet s;
    ASSERT_TRUE(book.read(s)) << book.message();
    EXPECT_EQ(s.name(), "PIUTANG");
    EXPECT_EQ(s.cell(3, 3).text, "SALDO");
    EXPECT_TRUE(s.cell(3, 4).empty());  // inside the merged heading
    EXPECT_EQ(s.cell(5, 1).type, sheet::Cell::Type::Text);
    EXPECT_EQ(s.cell(5, 1).text, "00123");
    EXPECT_EQ(s.cell(5, 2).type, sheet::Cell::Type::Date);
    EXPECT_EQ(s.cell(5, 2).date, ymd(2024, 1, 15));
    EXPECT_DOUBLE_EQ(s.cell(5, 3).number, 1234567.89);
    EXPECT_EQ(s.cell(5, 3).type, sheet::Cell::Type::Number);
    EXPECT_DOUBLE_EQ(s.cell(5, 4).number, -500.25);
    EXPECT_TRUE(s.cell(6, 2).empty());
    EXPECT_EQ(s.cell(7, 1).text, "Jumlah");
    EXPECT_TRUE(s.cell(7, 2).empty());  // styled, no value
    EXPECT_EQ(s.rows(), 7);

    ASSERT_TRUE(book.read("rekap", s));
    EXPECT_EQ(s.cell(1, 1).text, "REKAP");
    EXPECT_DOUBLE_EQ(s.cell(2, 1).number, 42);
}

TEST(SheetWriter, CodePageTextAndDatesAtTheEdges) {
    Scratch dir;
    sheet::Workbook wb(dir.path(), "EDGE");
    wb.text(1, 1, "Caf\x82 \xc9\xcd\xbb 50%");  // CP437 e-acute and box characters
    wb.text(1, 2, "'");                        // just the apostrophe: an empty text
    wb.text(1, 3, "''5");                      // only the first apostrophe goes
    wb.date(2, 1, ymd(1900, 1, 1));
    wb.date(2, 2, ymd(1900, 2, 28));
    wb.date(2, 3, ymd(1900, 3, 1));
    wb.date(2, 4, ymd(2099, 12, 31));
    wb.number(3, 1, 1e15);
    wb.number(3, 2, -0.0001);
    ASSERT_TRUE(wb.save()) << wb.message();

    int status = -1;
    std::string out = run_python(dir.path(), R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(min_row=1, max_row=3, max_col=4):
    print("|".join(repr(c.value.strftime("%Y-%m-%d") if hasattr(c.value, "strftime") else c.value) for c in row))
)py", "'" + wb.path() + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "'Café ╔═╗ 50%'|None|\"'5\"|None\n"
              "'1900-01-01'|'1900-02-28'|'1900-03-01'|'2099-12-31'\n"
              "1000000000000000|-0.0001|None|None\n");

    sheet::Book book;
    sheet::Sheet s;
    ASSERT_TRUE(book.open(wb.path()) && book.read(s)) << book.message();
    EXPECT_EQ(s.cell(1, 1).text, "Caf\x82 \xc9\xcd\xbb 50%");
    EXPECT_TRUE(s.cell(1, 2).empty());
    EXPECT_EQ(s.cell(1, 3).text, "'5");
    EXPECT_EQ(s.cell(2, 1).date, ymd(1900, 1, 1));
    EXPECT_EQ(s.cell(2, 2).date, ymd(1900, 2, 28));
    EXPECT_EQ(s.cell(2, 3).date, ymd(1900, 3, 1));
    EXPECT_EQ(s.cell(2, 4).date, ymd(2099, 12, 31));
    EXPECT_DOUBLE_EQ(s.cell(2, 3).number, 61);
}

TEST(SheetWriter, PaletteHasTheLegacyColours) {
    struct Case {
        int index;
        std::uint32_t rgb;
    };
    for (Case c : {Case{1, 0x000000}, Case{2, 0xFFFFFF}, Case{3, 0xFF0000}, Case{15, 0xC0C0C0},
                   Case{19, 0xFFFFCC}, Case{34, 0xCCFFFF}, Case{35, 0xCCFFCC}, Case{36, 0xFFFF99},
                   Case{37, 0x99CCFF}, Case{42, 0x33CCCC}, Case{45, 0xFF9900}, Case{56, 0x333333}}) {
        ASSERT_TRUE(sheet::palette_rgb(c.index)) << c.index;
        EXPECT_EQ(*sheet::palette_rgb(c.index), c.rgb) << c.index;
    }
    EXPECT_FALSE(sheet::palette_rgb(0));
    EXPECT_FALSE(sheet::palette_rgb(57));
}

TEST(SheetWriter, RowLimitIsRefusedBeforeWriting) {
    Scratch dir;
    sheet::Workbook wb(dir.path(), "BESAR");
    EXPECT_TRUE(wb.declare_rows(sheet::kMaxRows));
    EXPECT_TRUE(wb.ok());
    EXPECT_FALSE(wb.declare_rows(sheet::kMaxRows + 1));
    EXPECT_NE(wb.message().find("1048576"), std::string::npos) << wb.message();
    wb.text(1, 1, "x");
    EXPECT_FALSE(wb.save());
    EXPECT_FALSE(std::filesystem::exists(wb.path()));

    // Cells outside the sheet are refused the same way.
    for (auto [r, c] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1048577, 1}, std::pair{1, 16385}}) {
        sheet::Workbook w(dir.path(), "LUAR");
        w.number(r, c, 1);
        EXPECT_FALSE(w.ok()) << r << "," << c;
        EXPECT_FALSE(w.save());
    }
    sheet::Workbook corner(dir.path(), "POJOK");
    corner.number(1048576, 16384, 7);
    ASSERT_TRUE(corner.save()) << corner.message();
}

TEST(SheetWriter, FailuresAreReported) {
    Scratch dir;
    {
        sheet::Workbook wb(dir.file("tidak-ada"), "X");
        wb.text(1, 1, "a");
        EXPECT_FALSE(wb.save());
        EXPECT_NE(wb.message().find("tidak ada"), std::string::npos) << wb.message();
    }
    {
        // Not writable even for root.
        sheet::Workbook wb("/proc", "X");
        wb.text(1, 1, "a");
        EXPECT_FALSE(wb.save());
        EXPECT_NE(wb.message().find("/proc/X.xlsx"), std::string::npos) << wb.message();
    }
    {
        sheet::Workbook wb(dir.path(), "NAMA");
        EXPECT_EQ(wb.add_sheet(), 2);
        EXPECT_FALSE(wb.name_sheet(2, "Sheet1"));   // taken
        EXPECT_FALSE(wb.name_sheet(2, "A/B"));      // character not allowed
        EXPECT_FALSE(wb.name_sheet(2, std::string(32, 'X')));
        EXPECT_FALSE(wb.select_sheet("TIDAKADA"));
        EXPECT_FALSE(wb.save());
    }
    {
        sheet::Workbook wb(dir.path(), "GABUNG");
        wb.merge(1, 1, 2, 2);
        wb.merge(2, 2, 3, 3);  // overlaps
        EXPECT_FALSE(wb.ok());
        wb.fill(1, 1, 1, 1, 99);
    }
    {
        sheet::Workbook wb(dir.path(), "DUAKALI");
        EXPECT_TRUE(wb.save()) << wb.message();
        EXPECT_FALSE(wb.save());
    }
}

TEST(SheetWriter, DesktopOpenerNeedsADisplay) {
    Scratch dir;
    sheet::Workbook wb(dir.path(), "BUKA");
    ASSERT_TRUE(wb.save());
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(sheet::open_with_desktop(wb.path()));
}

// A font size set on some cells overrides the workbook's, and only there.
TEST(SheetWriter, FontSizePerCell) {
    Scratch dir;
    sheet::Workbook wb(dir.path(), "TITLE");
    wb.set_font("Arial", 10);
    wb.text(1, 1, "LAPORAN");
    wb.text(2, 1, "PERIODE");
    wb.text(3, 1, "KODE");
    wb.number(4, 2, 1.5);
    wb.bold(1, 1, 1, 1);
    wb.font_size(1, 1, 2, 1, 12);
    wb.font_size(4, 2, 4, 2, 14);
    wb.font_size(4, 2, 4, 2, 0);  // back to the workbook's
    ASSERT_TRUE(wb.save()) << wb.message();
    int status = -1;
    const std::string out = run_python(
        dir.path(),
        "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for ref in ['A1', 'A2', 'A3', 'B4']:\n"
        "    c = ws[ref]\n    print(ref, c.value, c.font.name, c.font.sz, c.font.b)\n",
        "'" + wb.path() + "'", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "A1 LAPORAN Arial 12.0 True\n"
              "A2 PERIODE Arial 12.0 False\n"
              "A3 KODE Arial 10.0 False\n"
              "B4 1.5 Arial 10.0 False\n");
}

namespace {

// Every sheet of a book: its name, whether it is the one the book opens on, its merged
// ranges, then every cell (value, bold, size, fill, number format, alignment, borders) and
// the column widths.
const char* kBookDump = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("sheet %s active=%s" % (ws.title, ws is wb.active))
    print("merged %s" % sorted(str(r) for r in ws.merged_cells.ranges))
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if hasattr(v, "strftime"):
                v = v.strftime("%Y-%m-%d")
            print("%s=%r|bold=%s|sz=%s|fill=%s|fmt=%s|h=%s|v=%s|border=%s%s%s%s" % (
                c.coordinate, v, c.font.b, c.font.sz,
                c.fill.fgColor.rgb if c.fill.fill_type == "solid" else "none", c.number_format,
                c.alignment.horizontal, c.alignment.vertical, c.border.left.style, c.border.right.style,
                c.border.top.style, c.border.bottom.style))
    for k in sorted(ws.column_dimensions):
        print("width%s=%s" % (k, ws.column_dimensions[k].width))
)py";

// The dumps of a book written kept whole and of the same book written out row by row.
struct Dumps {
    std::string whole, streamed;
};
Dumps whole_and_streamed(const std::function<void(sheet::Workbook&, bool)>& write) {
    Scratch dir;
    sheet::Workbook whole(dir.path(), "utuh"), streamed(dir.path(), "baris");
    write(whole, false);
    write(streamed, true);
    EXPECT_TRUE(whole.save()) << whole.message();
    EXPECT_TRUE(streamed.save()) << streamed.message();
    Dumps d;
    int status = -1;
    d.whole = run_python(dir.path(), kBookDump, "'" + whole.path() + "'", &status);
    EXPECT_EQ(status, 0) << d.whole;
    d.streamed = run_python(dir.path(), kBookDump, "'" + streamed.path() + "'", &status);
    EXPECT_EQ(status, 0) << d.streamed;
    return d;
}

// A card in the ledger card's shape: title, headings, blocks of rows with a coloured
// closing row and an empty row after each block; each row bordered as it is left when
// `per_row`, else the whole block at the end.
void write_card(sheet::Workbook& wb, bool per_row, int blocks) {
    wb.set_font("Arial", 10);
    wb.text(1, 1, "KARTU  PIUTANG");
    wb.font_size(1, 1, 1, 1, 12);
    for (int c = 1; c <= 6; ++c) wb.text(4, c, "KOLOM " + std::to_string(c));
    wb.bold(4, 1, 4, 6);
    wb.center(4, 1, 4, 6);
    wb.borders(4, 1, 4, 6, sheet::kThin);
    wb.column_width(1, 1, 12);
    wb.column_format(4, 5, kAmount);
    if (per_row) {
        ASSERT_TRUE(wb.stream_rows()) << wb.message();
    }
    int row = 5;
    auto next = [&] {
        if (per_row) wb.borders(row, 1, row, 6, sheet::kThin);
        ++row;
    };
    for (int b = 0; b < blocks; ++b) {
        wb.text(row, 1, "# RELASI : ");
        wb.text(row, 2, "C" + std::to_string(1000 + b));
        next();
        for (int i = 0; i < 3 + b % 4; ++i) {
            wb.date(row, 1, ymd(2024, 1 + i, 1 + b % 28));
            wb.text(row, 2, "NOTA-" + std::to_string(b * 10 + i) + std::string(static_cast<std::size_t>(b % 7), 'X'));
            wb.number(row, 4, storage::Decimal(123456 * (i + 1) + b, 2));
            wb.number(row, 5, -1.5 * b);
            wb.text(row, 6, "");
            next();
        }
        wb.text(row, 3, "Saldo");
        wb.number(row, 4, 99999.5 + b);
        wb.fill(row, 1, row, 6, 36);
        wb.number_format(row, 3, row, 6, kWhole);
        next();
        next();
    }
    if (!per_row) wb.borders(5, 1, row - 1, 6, sheet::kThin);
    wb.autofit(2, 6);
}

}  // namespace

// A sheet filled in row order and written out row by row gives the same workbook as the
// same sheet kept whole until the save: values, styles, borders, column widths.
TEST(SheetWriter, ASheetWrittenOutRowByRowIsTheSameAsOneKeptWhole) {
    const Dumps d = whole_and_streamed([](sheet::Workbook& wb, bool per_row) { write_card(wb, per_row, 40); });
    EXPECT_GT(lines(d.whole).size(), 1000u);
    EXPECT_EQ(d.whole, d.streamed);

    // A row written out takes nothing more: no cell, style or merged range over it, no new
    // name for its sheet, no column format after it, no end of a border band above it.
    Scratch dir;
    struct Case {
        const char* what;
        std::function<void(sheet::Workbook&)> act;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a cell of a row written out", [](sheet::Workbook& wb) { wb.text(3, 1, "x"); }, "Baris 3 sudah ditulis"},
        {"a style over it", [](sheet::Workbook& wb) { wb.bold(2, 1, 9, 1); }, "Baris 2 sudah ditulis"},
        {"a merged range over it", [](sheet::Workbook& wb) { wb.merge(6, 1, 9, 2); }, "Baris 6 sudah ditulis"},
        {"its sheet renamed", [](sheet::Workbook& wb) { wb.name_sheet(1, "LAIN"); }, "Sheet Sheet1 sudah ditulis"},
        {"a column format after it", [](sheet::Workbook& wb) { wb.column_format(2, 2, kAmount); },
         "Format kolom sheet Sheet1 sesudah barisnya ditulis"},
        {"a border band ended above rows it bordered",
         [](sheet::Workbook& wb) {
             wb.borders_from(9, 1, 2);
             wb.text(12, 1, "c");
             wb.borders_to(9);
         },
         "Baris 10 sudah ditulis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sheet::Workbook wb(dir.path(), "tolak");
        ASSERT_TRUE(wb.stream_rows());
        wb.text(1, 1, "a");
        wb.text(8, 1, "b");
        c.act(wb);
        EXPECT_EQ(wb.message(), c.message);
        EXPECT_FALSE(wb.save());
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/tolak.xlsx"));
    }
}

namespace {


// A report's sheet as the exports lay it out: a long title (not fitted), headings over two
// rows written bottom row first with merged ranges down and across, data rows with a
// label merged across now and then, an empty row now and then, a total; bordered row by
// row when `per_row`, as a band of rows when `band`, else the block at the end. Rows
// `from` to `to` (of `rows`) of the data only, so that sheets can be filled in turns.
void report_rows(sheet::Workbook& wb, bool per_row, bool band, int from, int to, int rows) {
    if (from == 0) {
        wb.text(1, 1, "LAPORAN DENGAN JUDUL YANG JAUH LEBIH PANJANG DARI KOLOMNYA");
        wb.bold(1, 1, 1, 1);
        wb.column_format(4, 4, kAmount);
        for (int c = 1; c <= 2; ++c) {
            wb.text(4, c, c == 1 ? "KODE" : "TANGGAL");
            wb.text(3, c, c == 1 ? "KODE" : "TANGGAL");
            wb.merge(3, c, 4, c);
        }
        wb.text(3, 3, "SALDO DAN JUMLAHNYA");
        wb.merge(3, 3, 3, 5);
        wb.text(4, 3, "DEBET");
        wb.text(4, 4, "KREDIT");
        wb.text(4, 5, "SISA");
        wb.center(3, 1, 4, 5);
        wb.bold(3, 1, 4, 5);
        wb.borders(3, 1, 4, 5, sheet::kThin);
        if (band) wb.borders_from(5, 1, 5, sheet::kThin);
    }
    for (int i = from; i < to; ++i) {
        const int row = 5 + i;
        if (i % 11 == 9) {
            // left empty
        } else if (i % 7 == 3) {
            wb.text(row, 1, "KELOMPOK " + std::string(static_cast<std::size_t>(20 + i % 5), 'K'));
            wb.merge(row, 1, row, 3);
            wb.fill(row, 1, row, 5, 36);
        } else {
            wb.text(row, 1, "'" + std::to_string(100 + i));
            wb.date(row, 2, ymd(2024, 1 + i % 12, 1 + i % 28));
            wb.number(row, 3, storage::Decimal(1000 * i + 5, 2));
            wb.number(row, 4, -2.25 * i);
            wb.number(row, 5, storage::Decimal(i, 0));
        }
        if (per_row) wb.borders(row, 1, row, 5, sheet::kThin);
    }
    if (to < rows) return;
    wb.text(5 + rows, 1, "Jumlah");
    wb.number(5 + rows, 4, 123456.5);
    wb.fill(5 + rows, 1, 5 + rows, 5, 45);
    wb.bold(5 + rows, 1, 5 + rows, 5);
    if (band) wb.borders_to(5 + rows);
    else if (per_row) wb.borders(5 + rows, 1, 5 + rows, 5, sheet::kThin);
    else wb.borders(3, 1, 5 + rows, 5, sheet::kThin);
    wb.autofit(1, 5, 3);
}

void write_book(sheet::Workbook& wb, bool per_row) {
    wb.set_font("Arial", 10);
    if (per_row) {
        ASSERT_TRUE(wb.stream_rows()) << wb.message();
    }
    wb.add_sheet();
    wb.add_sheet();
    ASSERT_TRUE(wb.name_sheet(1, "RELASI"));
    ASSERT_TRUE(wb.name_sheet(2, "SALES"));
    // The first two sheets filled in turns, the third untouched but for its name.
    for (int part = 0; part < 4; ++part)
        for (int s = 1; s <= 2; ++s) {
            ASSERT_TRUE(wb.select_sheet(s));
            const int rows = s == 1 ? 60 : 25;
            // The second sheet streamed is bordered as a band.
            report_rows(wb, per_row && s == 1, per_row && s == 2, rows * part / 4, rows * (part + 1) / 4, rows);
        }
    ASSERT_TRUE(wb.name_sheet(3, "KOSONG"));
    ASSERT_TRUE(wb.select_sheet(2));
}

}  // namespace

// Sheets filled in turns, with headings merged over two rows and labels merged across,
// written out row by row give the same book as the same sheets kept whole: values,
// styles, borders, merged ranges, widths, the sheet the book opens on.
TEST(SheetWriter, SheetsWithMergedRangesWrittenOutRowByRowAreTheSameAsKeptWhole) {
    const Dumps d = whole_and_streamed(write_book);
    const std::string& a = d.whole;
    EXPECT_NE(a.find("sheet SALES active=True"), std::string::npos) << a.substr(0, 400);
    EXPECT_NE(a.find("'A3:A4'"), std::string::npos);
    EXPECT_NE(a.find("'A8:C8'"), std::string::npos);
    EXPECT_GT(lines(a).size(), 400u);
    EXPECT_EQ(a, d.streamed);
}
