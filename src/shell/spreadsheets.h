#pragma once
// Spreadsheet output of the reports and sheet reading of the imports.
//
// Export: a workbook in the report directory laid out the same way by every report:
// the title in rows 1.. (bold), the column headings in rows 3 and 4 (a heading without
// a group spans both rows; the columns of one group share a merged group heading in
// row 3 with their own headings in row 4), centred and bold with thin borders; data
// from row 5 with the formats of the column kinds; a "Jumlah" row filled with colour
// index 45 in bold; group rows in a fill colour of their own. From the first data row on
// the rows are written out as they are left (a cell above the last two rows is refused
// then). finish() borders the data block, fits the columns, saves the file and opens it
// with the desktop's opener (or shows where it is).
//
//   XlsReport x("KARTU PIUTANG");
//   x.sheet("Piutang", {"KARTU PIUTANG", "PERIODE 01-03-2024 s/d 31-03-2024"},
//           {{"TANGGAL", XlsKind::Date}, {"NOTA", XlsKind::Code}, {"DEBET", XlsKind::Amount}});
//   x.row({tanggal, nota, debet});
//   x.total();        // "Jumlah" and the sums of the amount columns
//   x.finish();
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sheet/reader.h"
#include "sheet/workbook.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace shell {

// Number formats of the exports.
inline constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";
inline constexpr std::string_view kWholeFormat = "#,##0_);[Red](#,##0)";
inline constexpr std::string_view kDateFormat = "dd-mmm-yyyy";
inline constexpr int kTotalFill = 45;

enum class XlsKind {
    Text,    // as it is
    Code,    // text that keeps its leading zeros
    Amount,  // summed by total(); "#,##0.00_);[Red](#,##0.00)"
    Whole,   // summed by total(); "#,##0_);[Red](#,##0)"
    Number,  // a plain number, not summed
    Date,    // "dd-mmm-yyyy"; an empty date leaves the cell empty
};

struct XlsColumn {
    std::string heading;
    XlsKind kind = XlsKind::Text;
    std::string group;  // a heading over this and the next columns of the same group
    double width = 0;   // a fixed width; 0: fitted to the values

    XlsColumn(std::string heading_, XlsKind kind_ = XlsKind::Text, std::string group_ = {}, double width_ = 0)
        : heading(std::move(heading_)), kind(kind_), group(std::move(group_)), width(width_) {}
};

// A cell: nothing, text, an exact amount or rate, a count or a date.
using XlsValue = std::variant<std::monostate, std::string, storage::Decimal, long long, storage::Date>;

class XlsReport {
public:
    // A workbook "<name>.xlsx" in the report directory (the first free name: a number is
    // added when one exists), all cells in Arial of the size.
    explicit XlsReport(std::string_view name, double font_size = 10);
    ~XlsReport();
    XlsReport(const XlsReport&) = delete;
    XlsReport& operator=(const XlsReport&) = delete;

    bool ok() const;
    const std::string& path() const;

    // Starts a sheet: the workbook's first sheet on the first call, a new one after;
    // named when a name is given; the title lines and the headings are written. With
    // one_heading_row the headings take row 4 alone. Data follows from row 5.
    bool sheet(std::string_view name, const std::vector<std::string>& title, const std::vector<XlsColumn>& columns,
               bool one_heading_row = false);
    // Goes back to a sheet started before (by name, in any case).
    bool select(std::string_view name);

    // The number of rows still to come on this sheet; refused with a message, before
    // anything is saved, when the sheet cannot hold them. Nothing is saved after that.
    bool expect_rows(long long rows);

    // A data row (values by column from column 1); returns its row number. Text in an
    // amount column is written as text (a label); amounts add to the sums.
    int row(const std::vector<XlsValue>& values);
    // A row filled across all columns with a palette colour (19, 34, 35, 36, 37, 42, ...),
    // optionally bold; not summed.
    int group(const std::vector<XlsValue>& values, int fill, bool bold = false);
    // The total row: the label in column 1 and the sums of the amount and whole
    // columns of the data rows since the sheet began or the last reset_sums(); filled
    // with colour 45, bold.
    int total(std::string_view label = "Jumlah");
    // A total row with the caller's values.
    int total(const std::vector<XlsValue>& values);
    void reset_sums();
    storage::Decimal sum(int col) const;  // the running sum of a column

    void skip(int rows = 1);
    int next_row() const;
    // The workbook itself, for the odd cell a layout does not cover.
    sheet::Workbook& book();

    // Borders the heading and data block of every sheet, fits the columns without a
    // fixed width, saves and opens the file (or shows its path). A failure is shown;
    // false when nothing usable was saved.
    bool finish();

    struct Sheet;

private:
    Sheet* cur();
    void put(int row, int col, const XlsValue& v);
    int write_row(const std::vector<XlsValue>& values);

    std::unique_ptr<sheet::Workbook> book_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    int current_ = -1;
    bool refused_ = false;
    bool finished_ = false;
    bool streaming_ = false;  // the book is written out row by row
};

// ---- Reading a sheet (the imports) ----------------------------------------------

// Rows of the active sheet of a workbook (.xlsx or .xls) from row 2 down to the first
// row whose key column is empty (no value, or only blanks), with cells 1..cols of each
// (an empty cell stays Empty). A missing file gives path + " tidak ketemu"; a file that
// cannot be read its own message; both shown on row 24, false.
// The sheet is read as a stream; the rows kept may take at most kMaxImportBytes, else
// the file is refused as too big.
inline constexpr std::size_t kMaxImportBytes = 128u << 20;
bool read_sheet_rows(std::string_view path, int key_col, int cols, std::vector<std::vector<sheet::Cell>>& rows);

// A cell's value as the imports take it: text as it is (a number as its exact digits,
// a date "dd-mm-yyyy"); a number (text is read as a number, else 0); a date (a number as
// a serial, a text "dd-mm-yyyy"; else empty).
std::string cell_text(const sheet::Cell& c);
storage::Decimal cell_number(const sheet::Cell& c, int scale = 2);
storage::Date cell_date(const sheet::Cell& c);
// The same, strict: nullopt for a cell whose value cannot be read: a formula without its
// result; a number a spreadsheet cannot hold exactly as text (exact_digits); a cell that
// holds no number (a text that does not read as one, an error, a boolean) or no real day
// ("31-02-2026", "kemarin", a serial below 1, the serial 60). An empty cell or a text of
// blanks is zero, or the empty date. cell_date_checked also refuses a year a user cannot
// mean (outside kFirstYear..kLastYear); cell_day takes any real day.
std::optional<std::string> cell_text_checked(const sheet::Cell& c);
std::optional<storage::Decimal> cell_number_checked(const sheet::Cell& c, int scale = 2);
std::optional<storage::Date> cell_day(const sheet::Cell& c);
std::optional<storage::Date> cell_date_checked(const sheet::Cell& c);
inline constexpr int kFirstYear = 1980;
inline constexpr int kLastYear = 2099;
bool year_meant(storage::Date d);  // empty, or within kFirstYear..kLastYear

// The digits of a number as a spreadsheet shows it in full ("123456", "12.5"), without an
// exponent; nullopt past the 15 significant digits a spreadsheet keeps (1e25 was never
// typed as the 26 digits it stands for).
std::optional<std::string> exact_digits(double v);
// A cell as a message shows it: its text, a number without exact digits whole in the
// fewest digits that give it back ("1E+25", "12345678901234.56"), a
// date-styled serial that is no day as its number, a formula without its result as "=?".
std::string cell_shown(const sheet::Cell& c);

}  // namespace shell
