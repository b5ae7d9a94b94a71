// Reading workbooks written by other programs, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet/reader.h"
#include "helpers.h"

using sheettest::run_python;
using sheettest::Scratch;
using sheettest::write_file;
using Type = sheet::Cell::Type;

namespace {

// Dereferences the result of from_ymd, so the callers pass only real dates.
storage::Date ymd(int y, int m, int d) { return *storage::Date::from_ymd(y, m, d); }

// An import sheet as users prepare it: a heading row, then key, date, amount.
const char* kOpenpyxlWrite = R"py(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["NO. GIRO", "TGL. CAIR", "JUMLAH", "KET"])
ws.append(["BG001234", datetime.date(2024, 2, 29), 1500000, "lunas"])
ws.append(["0045", datetime.datetime(2023, 12, 31, 13, 30), 2500.75, None])
ws.append(["Kas besar", None, -12, "Café ╔═╗"])
ws["A6"] = "setelah baris kosong"
ws["E2"] = True
ws["E3"] = False
ws["C5"] = "=1+1"
ws["B4"] = datetime.date(2024, 1, 2)
ws["B4"].number_format = "dd-mmm-yyyy"
ws["C3"].number_format = "#,##0.00_);[Red](#,##0.00)"
other = wb.create_sheet("Lain")
other["B2"] = 7
wb.active = 1
wb.save(sys.argv[1])
)py";

}  // namespace

TEST(SheetReader, ReadsAnOpenpyxlWorkbook) {
    Scratch dir;
    const std::string path = dir.file("import.xlsx");
    int status = -1;
    // The path goes in single quotes as the script's argument; status receives the exit status and
    // out the output shown on failure.
    std::string out = run_python(dir.path(), kOpenpyxlWrite, "'" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;

    sheet::Book book;
    ASSERT_TRUE(book.open(path)) << book.message();
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"Data", "Lain"}));
    // The number is 1-based: the script made the second sheet active (openpyxl index 1), so the
    // reader reports 2.
    EXPECT_EQ(book.active_sheet(), 2);
    sheet::Sheet s;
    // read() without a name reads the active sheet, which is why this one is "Lain".
    ASSERT_TRUE(book.read(s)) << book.message();
    EXPECT_EQ(s.name(), "Lain");
    // cell() takes a 1-based row and column: B2 is (2, 2).
    EXPECT_DOUBLE_EQ(s.cell(2, 2).number, 7);

    // The name is found regardless of case: "DATA" finds "Data".
    ASSERT_TRUE(book.read("DATA", s)) << book.message();
    EXPECT_EQ(s.cell(1, 2).text, "TGL. CAIR");
    EXPECT_EQ(s.cell(2, 1).type, Type::Text);
    EXPECT_EQ(s.cell(2, 1).text, "BG001234");
    EXPECT_EQ(s.cell(2, 2).type, Type::Date);
    EXPECT_EQ(s.cell(2, 2).date, ymd(2024, 2, 29));
    EXPECT_EQ(s.cell(2, 3).type, Type::Number);
    EXPECT_DOUBLE_EQ(s.cell(2, 3).number, 1500000);
    // True and False come back as Boolean cells whose number is 1 or 0.
    EXPECT_EQ(s.cell(2, 5).type, Type::Boolean);
    EXPECT_EQ(s.cell(2, 5).number, 1);
    EXPECT_EQ(s.cell(3, 5).number, 0);
    // A key written as text keeps its leading zeros.
    EXPECT_EQ(s.cell(3, 1).text, "0045");
    EXPECT_EQ(s.cell(3, 2).date, ymd(2023, 12, 31));
    // A date-time keeps its time as the fraction of the serial: 13:30 is 13.5 / 24 of a day, while
    // the date part drops it.
    EXPECT_NEAR(s.cell(3, 2).number - std::floor(s.cell(3, 2).number), 13.5 / 24, 1e-9);
    EXPECT_EQ(s.cell(3, 3).type, Type::Number);  // an amount format is no date
    EXPECT_DOUBLE_EQ(s.cell(3, 3).number, 2500.75);
    EXPECT_TRUE(s.cell(3, 4).empty());
    // The "dd-mmm-yyyy" format on a plain date is enough to read it as a date.
    EXPECT_EQ(s.cell(4, 2).date, ymd(2024, 1, 2));
    EXPECT_DOUBLE_EQ(s.cell(4, 3).number, -12);
    // Each character outside ASCII becomes a single byte, so "Café ╔═╗" is eight bytes here.
    EXPECT_EQ(s.cell(4, 4).text, "Caf\x82 \xc9\xcd\xbb");
    EXPECT_TRUE(s.cell(5, 1).empty());
    EXPECT_TRUE(s.cell(5, 3).empty());  // a formula nobody calculated
    EXPECT_EQ(s.cell(6, 1).text, "setelah baris kosong");
    EXPECT_TRUE(s.cell(7, 1).empty());
    EXPECT_TRUE(s.cell(1, 99).empty());
    // Rows run to the last filled row, 6 (A6), and columns to E (5), where the Booleans sit.
    EXPECT_EQ(s.rows(), 6);
    EXPECT_EQ(s.cols(), 5);

    // The way the imports walk a sheet: from row 2 until the key column is empty.
    std::vector<std::string> keys;
    // The walk stops at the first empty key: A5 is empty, so "setelah baris kosong" in A6 is never
    // reached.
    for (int r = 2; !s.cell(r, 1).empty(); ++r) keys.push_back(s.cell(r, 1).text);
    EXPECT_EQ(keys, (std::vector<std::string>{"BG001234", "0045", "Kas besar"}));
}

TEST(SheetReader, TellsEmptyCellsFromEmptyTexts) {
    // A hand-made package: shared and inline strings (some empty), a formula's
    // string, a styled cell without value, cells without references, an error,
    // an ISO date cell and the 1904 date system.
    Scratch dir;
    const std::string path = dir.file("hand.xlsx");
    int status = -1;
    // The package uses a prefixed namespace, an absolute target for the workbook and a "../"
    // target for the strings, so the reader has to follow the relationships instead of fixed part
    // names.
    std::string out = run_python(dir.path(), R"py(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/book/wb.xml"/></Relationships>')
z.writestr("book/wb.xml", '<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:workbookPr date1904="1"/><x:sheets><x:sheet name="S1" sheetId="1" r:id="rA"/><x:sheet name="Rusak" sheetId="2" r:id="rB"/></x:sheets></x:workbook>')
z.writestr("book/_rels/wb.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/one.xml"/><Relationship Id="rB" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/missing.xml"/><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="../book/strings.xml"/><Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>')
z.writestr("book/strings.xml", '<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>pertama</t></si><si><t/></si><si><r><t>ka</t></r><r><t>ya</t></r><rPh><t>x</t></rPh></si><si><t>a_x000D_b</t></si></sst>')
z.writestr("book/styles.xml", '<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts><numFmt numFmtId="164" formatCode="[$-421]dd/mm/yyyy;@"/><numFmt numFmtId="165" formatCode="&quot;Rp&quot; #,##0"/></numFmts><cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="14"/><xf numFmtId="20"/></cellXfs></styleSheet>')
z.writestr("book/sheets/one.xml", '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
  '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t></t></is></c><c r="D1" s="2"/><c r="E1" t="str"><v></v></c></row>'
  '<row r="2"><c t="s"><v>2</v></c><c><v>3.5</v></c><c t="e"><v>#N/A</v></c><c r="F2" t="s"><v>3</v></c></row>'
  '<row><c r="A3" s="1"><v>0</v></c><c r="B3" s="3"><v>45000</v></c><c r="C3" s="2"><v>1500</v></c><c r="D3" t="d"><v>2024-03-05T00:00:00</v></c><c r="E3" s="4"><v>0.25</v></c></row>'
  '</sheetData></worksheet>')
z.close()
)py", "'" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;

    sheet::Book book;
    ASSERT_TRUE(book.open(path)) << book.message();
    // The workbook has no active view, so the first sheet counts as active.
    EXPECT_EQ(book.active_sheet(), 1);
    sheet::Sheet s;
    ASSERT_TRUE(book.read(s)) << book.message();
    EXPECT_EQ(s.cell(1, 1).text, "pertama");
    // An empty shared string, an empty inline string and an empty formula string are all Text
    // cells holding "", not empty cells.
    for (int c : {2, 3, 5}) {
        EXPECT_EQ(s.cell(1, c).type, Type::Text) << c;
        EXPECT_EQ(s.cell(1, c).text, "") << c;
    }
    EXPECT_TRUE(s.cell(1, 4).empty());  // a style but no value
    // Rich-text runs are joined ("ka" + "ya") and the phonetic run "x" is left out.
    EXPECT_EQ(s.cell(2, 1).text, "kaya");
    // Cells without an r attribute take the column after the one before, so row 2 runs A, B, C,
    // then F2 by its reference.
    EXPECT_DOUBLE_EQ(s.cell(2, 2).number, 3.5);
    EXPECT_EQ(s.cell(2, 3).type, Type::Error);
    EXPECT_EQ(s.cell(2, 3).text, "#N/A");
    // The "_x000D_" escape in the shared string comes back as a carriage return.
    EXPECT_EQ(s.cell(2, 6).text, "a\rb");
    // The 1904 system: day 0 is 01-01-1904.
    EXPECT_EQ(s.cell(3, 1).type, Type::Date);
    // Style 1 points at format 164, a date format despite its "[$-421]" prefix and ";@" section;
    // in the 1904 system serial 0 is 01-01-1904.
    EXPECT_EQ(s.cell(3, 1).date, ymd(1904, 1, 1));
    EXPECT_EQ(s.cell(3, 2).date, ymd(2027, 3, 16));  // 45000 + 1462 days
    EXPECT_EQ(s.cell(3, 3).type, Type::Number);  // "Rp" is quoted text, not a date
    // A t="d" cell carries an ISO date text and is read as a Date.
    EXPECT_EQ(s.cell(3, 4).date, ymd(2024, 3, 5));
    EXPECT_EQ(s.cell(3, 5).type, Type::Number);  // a time of day alone
    // The third row has no r attribute and follows row 2.
    EXPECT_EQ(s.rows(), 3);

    // The sheet "Rusak" is listed, but its relationship points at a part that is not in the
    // package, so read fails with the message naming it.
    EXPECT_FALSE(book.read("Rusak", s));
    EXPECT_EQ(book.message(), "Sheet Rusak tidak bisa dibaca");
    // An unknown sheet name gets its own message, distinct from a sheet that cannot be read.
    EXPECT_FALSE(book.read("Tidak", s));
    EXPECT_EQ(book.message(), "Sheet Tidak tidak ada");
    // Sheets are numbered from 1, so index 3 is past the two sheets.
    EXPECT_FALSE(book.read(3, s));
}

TEST(SheetReader, ReadsAnXlsWorkbook) {
    Scratch dir;
    const std::string path = dir.file("lama.xls");
    int status = -1;
    std::string out = run_python(dir.path(), R"py(
import sys, datetime
try:
    import xlwt
except ImportError:
    print("NO-XLWT")
    sys.exit(3)
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Giro")
ws.write(0, 0, "NO. GIRO")
ws.write(0, 1, "TGL")
ws.write(1, 0, "BG0001")
ws.write(1, 1, datetime.date(2024, 5, 17), xlwt.easyxf(num_format_str="dd-mm-yyyy"))
ws.write(1, 2, 1250000.5)
ws.write(1, 3, 42)
ws.write(2, 0, "0045")
ws.write(2, 2, -3)
ws.write(3, 0, "Café ╔═╗")
other = wb.add_sheet("Kedua")
other.write(4, 1, "di B5")
wb.save(sys.argv[1])
)py", "'" + path + "'", &status);
    // The script prints NO-XLWT and exits with 3 when the module is missing; the test is then
    // skipped, not failed.
    if (out.find("NO-XLWT") != std::string::npos)
        GTEST_SKIP() << "python3-xlwt is not installed (scripts/deps installs it)";
    ASSERT_EQ(status, 0) << out;

    sheet::Book book;
    ASSERT_TRUE(book.open(path)) << book.message();
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"Giro", "Kedua"}));
    // The xls workbook reports its first sheet as active.
    EXPECT_EQ(book.active_sheet(), 1);
    sheet::Sheet s;
    ASSERT_TRUE(book.read(s)) << book.message();
    EXPECT_EQ(s.name(), "Giro");
    EXPECT_EQ(s.cell(2, 1).text, "BG0001");
    EXPECT_EQ(s.cell(2, 2).type, Type::Date);
    EXPECT_EQ(s.cell(2, 2).date, ymd(2024, 5, 17));
    EXPECT_DOUBLE_EQ(s.cell(2, 3).number, 1250000.5);
    EXPECT_DOUBLE_EQ(s.cell(2, 4).number, 42);
    EXPECT_EQ(s.cell(3, 1).text, "0045");
    // A cell never written (B3) is empty.
    EXPECT_TRUE(s.cell(3, 2).empty());
    EXPECT_DOUBLE_EQ(s.cell(3, 3).number, -3);
    EXPECT_EQ(s.cell(4, 1).text, "Caf\x82 \xc9\xcd\xbb");
    EXPECT_TRUE(s.cell(5, 1).empty());

    // As with xlsx, the name matches regardless of case.
    ASSERT_TRUE(book.read("kedua", s));
    EXPECT_EQ(s.cell(5, 2).text, "di B5");
    // xlwt row 4 is 0-based, so "di B5" sits in 1-based row 5, which is the last row.
    EXPECT_EQ(s.rows(), 5);
}

TEST(SheetReader, Refusals) {
    Scratch dir;
    sheet::Book book;
    const std::string missing = dir.file("GIRO.XLS");
    // A missing file is refused with the path followed by "tidak ketemu".
    EXPECT_FALSE(book.open(missing));
    EXPECT_EQ(book.message(), missing + " tidak ketemu");
    // A directory gets the same message as a missing file.
    EXPECT_FALSE(book.open(dir.path()));  // a directory is no file
    EXPECT_EQ(book.message(), dir.path() + " tidak ketemu");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Whatever the bytes (plain text, nothing at all, or a short header followed by filler), each
    // is refused as not an Excel file.
    const std::vector<Case> not_books = {
        {"teks.xlsx", "NO;GIRO\n1;2\n"},
        {"kosong.xlsx", ""},
        {"zip-rusak.xlsx", std::string("PK\x03\x04", 4) + "bukan zip"},
        {"ole-rusak.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')},
    };
    for (const Case& c : not_books) {
        write_file(dir.file(c.name), c.bytes);
        EXPECT_FALSE(book.open(dir.file(c.name))) << c.name;
        EXPECT_EQ(book.message(), dir.file(c.name) + " bukan file Excel") << c.name;
        sheet::Sheet s;
        // With no book open, read() fails as well.
        EXPECT_FALSE(book.read(s)) << c.name;
    }

    // A zip that is no workbook.
    int status = -1;
    std::string out = run_python(dir.path(), R"py(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("readme.txt", "halo")
z.close()
)py", "'" + dir.file("lain.zip") + "'", &status);
    ASSERT_EQ(status, 0) << out;
    // A sound zip without workbook parts is refused the same way as a broken file.
    EXPECT_FALSE(book.open(dir.file("lain.zip")));
    EXPECT_EQ(book.message(), dir.file("lain.zip") + " bukan file Excel");
}

namespace {

// A package around one sheet part whose body Python writes to the stream `f`.
std::string sheet_package(Scratch& dir, const std::string& name, const std::string& body) {
    // The body is pasted into the Python "with" block, so its lines must be indented by four
    // spaces, as all callers' bodies are.
    const std::string path = dir.file(name);
    int status = -1;
    const std::string out = run_python(dir.path(), R"py(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Data" sheetId="1" r:id="rA"/></sheets></workbook>')
z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
)py" + body + "\nz.close()\n", "'" + path + "'", &status);
    // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_EQ(status, 0) << out;
    return path;
}

}  // namespace

// A small file whose sheet inflates past the bound is refused with its message, read as
// a stream (the rows before the bound were given one by one); a sheet just under it
// reads. The XML is checked as it streams: tags that do not close, rows out of order.
TEST(SheetReader, ASheetThatInflatesPastItsBoundIsRefused) {
    Scratch dir;
    // One row, then 300 blocks of 1 MiB of blanks, so the part inflates to over 300 MiB.
    const std::string bomb = sheet_package(dir, "bom.xlsx", R"py(
    f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
    f.write(b'<row r="2"><c r="A2" t="inlineStr"><is><t>awal</t></is></c></row>')
    blank = b" " * (1 << 20)
    for i in range(300):
        f.write(blank)
    f.write(b'</sheetData></worksheet>')
)py");
    // The file on disk stays under 2 MiB: the deflated blanks are what makes it a bomb.
    EXPECT_LT(std::filesystem::file_size(bomb), 2u << 20);
    sheet::Book book;
    ASSERT_TRUE(book.open(bomb)) << book.message();
    std::vector<int> rows;
    // The callback receives each row number with its cells; returning true asks for the next row.
    EXPECT_FALSE(book.read_rows(1, 18, [&](int r, const sheet::RowCells&) {
        rows.push_back(r);
        return true;
    }));
    EXPECT_EQ(book.message(), "Sheet Data terlalu besar: isinya lebih dari 256 MB, tidak dibaca");
    // Row 2 was handed over before the bound was reached: the sheet is read as a stream, not
    // inflated whole first.
    EXPECT_EQ(rows, (std::vector<int>{2}));

    struct Case {
        const char* what;
        const char* body;
        bool ok;
    };
    // The 255 MiB case stays under the 256 MB bound the message names, while the bomb's 300 MiB
    // passes it; the bad cases break nesting, row order or entities.
    const std::vector<Case> cases = {
        {"just under the bound", R"py(
    f.write(b'<worksheet><sheetData><row r="2"><c r="B2"><v>7</v></c></row>')
    blank = b" " * (1 << 20)
    for i in range(255):
        f.write(blank)
    f.write(b'</sheetData></worksheet>')
)py", true},
        {"a tag never closed", R"py(
    f.write(b'<worksheet><sheetData><row r="2"><c r="B2"><v>7</v></c></sheetData></worksheet>')
)py", false},
        {"rows out of order", R"py(
    f.write(b'<worksheet><sheetData><row r="3"><c r="B3"><v>7</v></c></row><row r="2"><c r="B2"><v>7</v></c></row></sheetData></worksheet>')
)py", false},
        {"a document type", R"py(
    f.write(b'<!DOCTYPE x [<!ENTITY a "aaaa">]><worksheet><sheetData/></worksheet>')
)py", false},
        {"an unknown entity", R"py(
    f.write(b'<worksheet><sheetData><row r="2"><c r="A2" t="inlineStr"><is><t>&a;</t></is></c></row></sheetData></worksheet>')
)py", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = sheet_package(dir, "kasus.xlsx", c.body);
        // The same Book is opened again for each case, and each open replaces the one before.
        ASSERT_TRUE(book.open(path)) << book.message();
        sheet::Sheet s;
        EXPECT_EQ(book.read(s), c.ok) << book.message();
        if (c.ok) EXPECT_DOUBLE_EQ(s.cell(2, 2).number, 7);
        else EXPECT_EQ(book.message(), "Sheet Data tidak bisa dibaca");
    }
}

// The serials of the spreadsheet calendar: before its false 29-02-1900 they run one day
// behind the real calendar, that day itself is no date, and the 1904 system starts at 0.
TEST(SheetReader, SerialsOfTheSpreadsheetCalendar) {
    const struct {
        double serial;
        bool date1904;
        int y, m, d;  // 0: no date
    } cases[] = {
        {1, false, 1900, 1, 1},      {1.75, false, 1900, 1, 1},   {31, false, 1900, 1, 31},
        {59, false, 1900, 2, 28},    {60, false, 0, 0, 0},        {60.5, false, 0, 0, 0},
        {61, false, 1900, 3, 1},     {29221, false, 1980, 1, 1},  {45000, false, 2023, 3, 15},
        {2958465, false, 9999, 12, 31}, {2958466, false, 0, 0, 0}, {0, false, 0, 0, 0},
        {-1, false, 0, 0, 0},        {0, true, 1904, 1, 1},       {60, true, 1904, 3, 1},
        {-1, true, 0, 0, 0},         {NAN, false, 0, 0, 0},
    };
    // 1 is 01-01-1900 and 59 is 28-02-1900; 60 is the false 29-02-1900 and no date; 61 is
    // 01-03-1900. A fraction such as 1.75 keeps only the day.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.serial) + (c.date1904 ? " (1904)" : ""));
        const storage::Date d = sheet::date_from_serial(c.serial, c.date1904);
        // An empty Date stands for no date; dmy() is printed only if the check fails.
        if (c.y == 0)
            EXPECT_TRUE(d.empty()) << d.dmy();
        else
            EXPECT_EQ(d, ymd(c.y, c.m, c.d));
    }
}

// What a cell holds that cannot be taken as it stands is marked, not passed on as an
// empty cell or a "?": a formula without its stored result, a character that CP437 has
// none for, and a date style over the serial 60.
TEST(SheetReader, MarksFormulasWithoutResultAndForeignCharacters) {
    Scratch dir;
    const std::string path = dir.file("marks.xlsx");
    int status = -1;
    std::string out = run_python(dir.path(), R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["S\uff1900120", "=1+1", "Caf\u00e9", 60, 5])
ws["D1"].number_format = "dd-mm-yyyy"
ws.append([None, "=A1"])
wb.save(sys.argv[1])
)py", "'" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;
    sheet::Book book;
    ASSERT_TRUE(book.open(path)) << book.message();
    sheet::Sheet s;
    ASSERT_TRUE(book.read(s)) << book.message();
    // A character without a single-byte form becomes "?" in the text, and the first such code
    // point is kept in foreign.
    EXPECT_EQ(s.cell(1, 1).text, "S?00120");
    EXPECT_EQ(s.cell(1, 1).foreign, U'\uff19');
    // "é" has a single-byte form, so nothing is marked.
    EXPECT_EQ(s.cell(1, 3).foreign, 0u);
    // openpyxl stores formulas without a computed result: the cell is marked as an unread formula
    // and is also empty.
    EXPECT_TRUE(s.cell(1, 2).unread_formula());
    EXPECT_TRUE(s.cell(1, 2).empty());
    // A plain number is never marked as a formula.
    EXPECT_FALSE(s.cell(1, 5).unread_formula());
    EXPECT_EQ(s.cell(1, 4).type, Type::Date);
    // Serial 60 under a date style stays a Date cell, but with an empty date, so it can be told
    // apart from a blank cell.
    EXPECT_TRUE(s.cell(1, 4).date.empty());
    // A row holding nothing but such a formula is still given.
    std::vector<int> rows;
    ASSERT_TRUE(book.read_rows(1, 5, [&](int r, const sheet::RowCells& cells) {
        rows.push_back(r);
        if (r == 2) {
            EXPECT_EQ(cells.size(), 1u);
            // RowCells holds pairs whose second member is the cell; row 2 has only the formula
            // from B2.
            EXPECT_TRUE(cells[0].second.unread_formula());
        }
        return true;
    }));
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
}
