#pragma once
// Spreadsheet export: a workbook built in memory and saved as an .xlsx file.
//
// Rows and columns count from 1, as the spreadsheet program shows them. Text is
// CP437 like all internal text. A failure (a cell outside the sheet, a bad
// sheet name, a file that cannot be written) is kept: ok() turns false,
// message() says why, and save() refuses to report success.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"

namespace sheet {

inline constexpr long long kMaxRows = 1048576;
inline constexpr int kMaxCols = 16384;
// The first rows whose widths a sheet filled in row order keeps apart (for autofit()).
inline constexpr int kHeadRows = 8;

// Border weights as the spreadsheet program numbers them: hairline 1, thin 2,
// medium -4138 (3 is taken as medium too), thick 4. Written as the matching
// .xlsx border styles hair, thin, medium and thick.
inline constexpr int kHairline = 1;
inline constexpr int kThin = 2;
inline constexpr int kMedium = -4138;
inline constexpr int kThick = 4;

// The legacy 56-colour palette: index 1..56 to 0xRRGGBB; nullopt otherwise.
std::optional<std::uint32_t> palette_rgb(int index);

class Workbook {
public:
    // A new workbook that save() writes as `dir`/`name` (".xlsx" is appended when
    // the name has no extension). It starts with one sheet, "Sheet1", selected.
    Workbook(const std::string& dir, const std::string& name);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const std::string& path() const { return path_; }
    bool ok() const { return message_.empty(); }
    const std::string& message() const { return message_; }

    // Called once, when the book first fails (a filler can stop at once).
    void on_fail(std::function<void()> f) { on_fail_ = std::move(f); }

    // Font of every cell of every sheet, e.g. ("Arial", 10).
    void set_font(const std::string& name, double size);

    // The number of rows the selected sheet is going to need; refused, before
    // anything is written, when it is more than a sheet holds.
    bool declare_rows(long long rows);

    // From now on every sheet is filled in row order: once a cell two rows further down
    // a sheet is written, that sheet's rows before are final and written out (the memory
    // stays that of a few rows per sheet however long the sheets grow). Cells, styles and
    // merged ranges over a row written out are refused, and so is renaming a sheet once
    // its rows are being written out (the sheets before it are written out with it, in
    // their order). autofit() counts every row written out from its first row on, the
    // rows past kHeadRows together. False (with message()) once the book has failed.
    bool stream_rows();

    // Sheets, counted from 1.
    int sheet_count() const { return static_cast<int>(sheets_.size()); }
    int add_sheet();  // appended as "SheetN"; returns its number; the selection stays
    bool name_sheet(int index, const std::string& name);
    std::string sheet_name(int index) const;
    bool select_sheet(int index);
    bool select_sheet(const std::string& name);  // names compare case-insensitively
    int selected_sheet() const { return current_ + 1; }

    // Cells of the selected sheet. A text starting with an apostrophe is stored
    // without it (and stays text, leading zeros and all). An empty date and an
    // empty text leave the cell empty.
    void text(int row, int col, std::string_view text);
    void number(int row, int col, double value);
    void number(int row, int col, const storage::Decimal& value);
    void date(int row, int col, storage::Date value);  // shown "dd-mm-yyyy" unless formatted
    void empty(int row, int col);

    // Styles over the range (r1, c1) to (r2, c2), inclusive, of the selected sheet.
    void merge(int r1, int c1, int r2, int c2);
    void center(int r1, int c1, int r2, int c2);  // horizontally and vertically
    void bold(int r1, int c1, int r2, int c2, bool on = true);
    void font_size(int r1, int c1, int r2, int c2, int points);  // 0: the workbook's size again
    void borders(int r1, int c1, int r2, int c2, int weight = kThin);  // every edge of every cell
    // Borders over columns c1..c2 of every row of the selected sheet from r1 on, until
    // borders_to() names the last row: the same as borders(r1, c1, r2, c2, weight) then,
    // but a sheet filled in row order borders its rows as it writes them out.
    void borders_from(int r1, int c1, int c2, int weight = kThin);
    void borders_to(int r2);
    void fill(int r1, int c1, int r2, int c2, int color_index);        // palette index 1..56
    void number_format(int r1, int c1, int r2, int c2, std::string_view format);

    // Whole columns: the number format of cells without one, and the width (in
    // characters of the standard font).
    void column_format(int c1, int c2, std::string_view format);
    void column_width(int c1, int c2, double width);
    // Widths from the longest value now in rows first_row..last_row of each
    // column (cells merged across columns do not count); a column without any
    // value keeps its width.
    void autofit(int c1, int c2, int first_row = 1, long long last_row = kMaxRows);

    // Drops everything filled so far (the sheets, their styles and formats, rows already
    // written out): the book is as new, to be filled again. A failure stays.
    void start_over();

    // Writes the file; false (with message()) when anything failed, now or before.
    // The selected sheet is the one the workbook opens on.
    bool save();

    struct Style {
        bool bold = false;
        bool center = false;
        int border = 0;   // weight; 0 none
        int fill = 0;     // palette index; 0 none
        int numfmt = -1;  // into formats_; -1 none
        int size = 0;     // font size in points; 0 the workbook's
        auto operator<=>(const Style&) const = default;
    };
    struct Cell {
        enum class Kind : std::uint8_t { Blank, Text, Number, Date } kind = Kind::Blank;
        double number = 0;  // Number, or the date's serial number
        std::string text;   // UTF-8
        Style style;
    };
    struct Column {
        double width = -1;  // -1: standard
        int numfmt = -1;
    };
    struct Sheet {
        std::string name;
        std::map<std::pair<int, int>, Cell> cells;  // (row, col) from 0
        std::vector<std::array<int, 4>> merges;     // r1, c1, r2, c2 from 0
        std::vector<Column> columns;
        long long declared_rows = 0;
        // Filled in row order: the rows before this one (from 0) are written out, and the
        // widest value written out per column, in each of the first kHeadRows rows and in
        // the rest.
        int flushed = 0;
        std::vector<std::array<double, kHeadRows + 1>> widest;
        std::optional<std::array<int, 4>> band;  // borders_from(): first row, columns, weight (from 0)
    };

    struct Writer;

private:
    bool fail(std::string msg);
    bool flush_before(std::size_t si, int row);  // streaming: writes out the rows before `row` (from 0)
    double cell_width(const Sheet& sh, int col, const Cell& cell) const;  // -1 when blank
    bool check_cell(int row, int col);
    bool check_range(int& r1, int& c1, int& r2, int& c2);
    Cell* put(int row, int col);
    template <class F> void each(int r1, int c1, int r2, int c2, F f);
    int format_id(std::string_view format);
    Sheet& sheet() { return sheets_[static_cast<std::size_t>(current_)]; }
    bool valid_name(const std::string& name, int except) const;

    std::string dir_;
    std::string path_;
    std::string message_;
    std::string font_name_;
    double font_size_ = 0;
    std::vector<Sheet> sheets_;
    int current_ = 0;
    std::vector<std::string> formats_;
    bool saved_ = false;
    std::function<void()> on_fail_;
    bool streaming_ = false;
    std::unique_ptr<Writer> writer_;
};

// Opens a saved workbook with the desktop's opener (xdg-open) when there is one
// and a display to show it on. False otherwise: the caller then shows the path.
bool open_with_desktop(const std::string& path);

}  // namespace sheet
