// Workbook export: cells and styles kept per sheet, written with libxlsxwriter on save.
#include "sheet/workbook.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include "os/cp437.h"

namespace sheet {
namespace {

// Colours by palette index: palette_rgb() maps index 1 to the first entry and 56 to the last, and
// refuses any other index.
constexpr std::array<std::uint32_t, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 1-8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 9-16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 17-24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 25-32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 33-40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 41-48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 49-56
};

// Number format for a Date cell that has no format of its own and none from its column.
constexpr const char* kDefaultDateFormat = "dd-mm-yyyy";

// Converts byte by byte, so only single-byte letters change case. Sheet names are compared through
// it.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives the character
// count of valid UTF-8. For example, "é" is two bytes but one character.
std::size_t utf8_length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Days from 0001-01-01 to the spreadsheet's day 0 (30-12-1899).
std::int32_t serial_base() {
    // Computed once, on the first call. Dereferencing the optional relies on from_ymd accepting
    // this fixed date.
    static const std::int32_t base = storage::Date::from_ymd(1899, 12, 30)->days();
    return base;
}

// Rough width in characters of a number shown in `format`.
std::size_t number_width(double v, const std::string& format) {
    // Only the first section counts, the one for positive numbers. Decimals are the '0's right
    // after the first '.'. For example, "#,##0.00;(#,##0.00)" gives 2 decimals and grouping.
    std::string section = format.substr(0, format.find(';'));
    int decimals = 0;
    if (auto dot = section.find('.'); dot != std::string::npos)
        while (dot + 1 + decimals < section.size() && section[dot + 1 + decimals] == '0') ++decimals;
    bool grouping = section.find(',') != std::string::npos;
    char buf[64];
    // A general (empty) format prints two decimals and then strips trailing zeros. For example,
    // 2.50 becomes "2.5", 100.00 becomes "100" and 0.00 becomes "0".
    std::snprintf(buf, sizeof buf, "%.*f", format.empty() ? 2 : decimals, std::fabs(v));
    std::string s = buf;
    if (format.empty()) {  // general: no trailing zeros
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    std::size_t digits = s.find('.') == std::string::npos ? s.size() : s.find('.');
    // Adds one separator for every three integer digits after the first. For example, with
    // "#,##0.00" and -1234.5, the text "1234.50" (7) gets 1 separator and 1 for the minus sign,
    // giving 9.
    std::size_t n = s.size() + (grouping && digits > 3 ? (digits - 1) / 3 : 0);
    if (v < 0) n += format.find('(') != std::string::npos ? 2 : 1;
    if (format.find("_)") != std::string::npos) n += 1;
    return n;
}

// Adds the length of each run of one letter (case-insensitive), except that mmm and ddd count 3
// and mmmm+ and dddd+ count 9 (room for a month or day name). For example, "dd-mm-yyyy" gives
// 2+1+2+1+4 = 10, the same as the empty format.
std::size_t date_width(const std::string& format) {
    if (format.empty()) return 10;
    std::size_t n = 0;
    for (std::size_t i = 0; i < format.size();) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        std::size_t run = 1;
        while (i + run < format.size() &&
               std::tolower(static_cast<unsigned char>(format[i + run])) == c)
            ++run;
        if (c == 'm' && run == 3) n += 3;
        else if (c == 'm' && run >= 4) n += 9;
        else if (c == 'd' && run >= 4) n += 9;
        else if (c == 'd' && run == 3) n += 3;
        else n += run;
        i += run;
    }
    return n;
}

// Callers pass only indexes palette_rgb accepts: fill() checks the index, and format() calls this
// only for a non-zero fill. A palette value of 0 is passed as the library's named black rather
// than as a plain 0.
lxw_color_t lxw_color(int index) {
    std::uint32_t rgb = *palette_rgb(index);
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : static_cast<lxw_color_t>(rgb);
}

// Any weight not listed maps to no border. borders() and borders_from() use that to refuse an
// unknown non-zero weight.
uint8_t lxw_border(int weight) {
    switch (weight) {
    case kHairline: return LXW_BORDER_HAIR;
    case kThin: return LXW_BORDER_THIN;
    case kMedium:
    case 3: return LXW_BORDER_MEDIUM;
    case kThick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_NONE;
    }
}

}  // namespace

// Indexes count from 1, the same as the fill indexes given to fill().
std::optional<std::uint32_t> palette_rgb(int index) {
    if (index < 1 || index > 56) return std::nullopt;
    return kPalette[static_cast<std::size_t>(index - 1)];
}

// A name without an extension gets ".xlsx" ("laporan" becomes "laporan.xlsx"), and a name that has
// one keeps it. An empty name is recorded as a failure, but the book still gets its "Sheet1".
Workbook::Workbook(const std::string& dir, const std::string& name) : dir_(dir) {
    std::string file = name;
    if (std::filesystem::path(file).extension().empty()) file += ".xlsx";
    path_ = dir.empty() ? file : (std::filesystem::path(dir) / file).string();
    sheets_.emplace_back().name = "Sheet1";
    if (name.empty()) fail("Nama file belum diisi");
}

// The library's book, opened at the save or, for a sheet filled in row order, when the
// first rows are written out; formats made once per style.
struct Workbook::Writer {
    const Workbook& book;
    lxw_workbook* wb = nullptr;
    std::vector<lxw_worksheet*> sheets;
    // One library format per distinct style and date flag, shared by every cell that uses them.
    std::map<std::pair<Style, bool>, lxw_format*> formats;  // (style, is a date)
    // Filled in row order: the formats of the merged ranges being written, by sheet and first cell.
    std::map<std::tuple<std::size_t, int, int>, lxw_format*> merge_formats;
    // The first library error only; check() never overwrites it, and the callers test it after
    // each row or sheet.
    lxw_error err = LXW_NO_ERROR;

    explicit Writer(const Workbook& b) : book(b) {}
    ~Writer() {
        if (wb) lxw_workbook_free(wb);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void check(lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR) err = e;
    }
    // With a book font set, every written cell needs a format so the font applies, even an
    // unstyled one.
    bool styled_font() const { return !book.font_name_.empty() || book.font_size_ > 0; }

    // Cells go out in row order, so without merged ranges (which need the whole sheet)
    // the library writes each row as it comes and keeps none of them.
    bool open(bool constant_memory) {
        // constant_memory makes the library write each row to a temporary file as soon as a later
        // row starts. Rows can then only go out in ascending order.
        lxw_workbook_options options{};
        options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
        wb = workbook_new_opt(book.path_.c_str(), &options);
        // Slots for the sheets as they stand now; add_sheet() grows this when sheets are added
        // later.
        sheets.assign(book.sheets_.size(), nullptr);
        return wb != nullptr;
    }

    // The format is cached, so it is built only once per key. The cell's own font size overrides
    // the book's size. A numfmt of -1 means none, otherwise it indexes the book's formats_.
    lxw_format* format(const Style& st, bool is_date) {
        auto key = std::make_pair(st, is_date);
        if (auto it = formats.find(key); it != formats.end()) return it->second;
        lxw_format* f = workbook_add_format(wb);
        if (!book.font_name_.empty()) format_set_font_name(f, book.font_name_.c_str());
        if (st.size > 0) format_set_font_size(f, st.size);
        else if (book.font_size_ > 0) format_set_font_size(f, book.font_size_);
        if (st.bold) format_set_bold(f);
        if (st.center) {
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (st.border) format_set_border(f, lxw_border(st.border));
        if (st.fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxw_color(st.fill));
        }
        if (st.numfmt >= 0)
            format_set_num_format(f, book.formats_[static_cast<std::size_t>(st.numfmt)].c_str());
        else if (is_date)
            format_set_num_format(f, kDefaultDateFormat);
        formats.emplace(key, f);
        return f;
    }

    // The library's sheet and those before it (the book's sheets keep their order).
    bool add_sheet(std::size_t si) {
        if (sheets.size() < book.sheets_.size()) sheets.resize(book.sheets_.size(), nullptr);
        for (std::size_t i = 0; i <= si; ++i) {
            if (sheets[i]) continue;
            sheets[i] = workbook_add_worksheet(wb, os::cp437_to_utf8(book.sheets_[i].name, false).c_str());
            if (!sheets[i]) return false;
        }
        return true;
    }

    // The style a cell is written with: its own, the column's number format under it.
    static Style effective(const Sheet& sh, const Cell& cell, int c) {
        // A cell's own number format wins; the column's applies only where the cell has none (-1).
        Style st = cell.style;
        if (st.numfmt < 0 && static_cast<std::size_t>(c) < sh.columns.size())
            st.numfmt = sh.columns[static_cast<std::size_t>(c)].numfmt;
        return st;
    }

    void write(std::size_t si, int r, int c, const Cell& cell, lxw_format* f) {
        lxw_worksheet* ws = sheets[si];
        auto row = static_cast<lxw_row_t>(r);
        auto col = static_cast<lxw_col_t>(c);
        switch (cell.kind) {
        case Cell::Kind::Text: check(worksheet_write_string(ws, row, col, cell.text.c_str(), f)); break;
        case Cell::Kind::Number:
        case Cell::Kind::Date: check(worksheet_write_number(ws, row, col, cell.number, f)); break;
        case Cell::Kind::Blank:
            // A Blank cell without a format is not written at all; the library has nothing to
            // store for it.
            if (f) check(worksheet_write_blank(ws, row, col, f));
            break;
        }
    }

    void write(std::size_t si, int r, int c, const Cell& cell) {
        const Sheet& sh = book.sheets_[si];
        Style st = effective(sh, cell, c);
        bool is_date = cell.kind == Cell::Kind::Date;
        // With no font, a default style and no date, the cell is written with a null format, which
        // is the library's default.
        lxw_format* f = (styled_font() || st != Style{} || is_date) ? format(st, is_date) : nullptr;
        write(si, r, c, cell, f);
    }

    // The format of a merged range: its first cell's.
    lxw_format* merge_format(const Sheet& sh, const Cell& first, int c) {
        return format(effective(sh, first, c), first.kind == Cell::Kind::Date);
    }

    // A merged range's cells in row `r` of a sheet filled in row order, as the library
    // writes a range: the first cell with its value, the others blank, all in the first
    // cell's format. The range itself is recorded with its last row (the library wants it
    // while that row is its current one; its own writes to the rows before are refused
    // and leave them as they are), a range of one row before its cells.
    void merged_row(std::size_t si, int r, const std::array<int, 4>& m, const Cell* first, lxw_format*& f) {
        lxw_worksheet* ws = sheets[si];
        if (r == m[0]) f = merge_format(book.sheets_[si], first ? *first : Cell{}, m[1]);
        auto range = [&] {
            check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m[0]), static_cast<lxw_col_t>(m[1]),
                                        static_cast<lxw_row_t>(m[2]), static_cast<lxw_col_t>(m[3]), "", f));
        };
        // A one-row range is recorded before its cells, while that row is still the library's
        // current one.
        if (m[0] == m[2]) range();
        for (int c = m[1]; c <= m[3]; ++c) {
            if (r == m[0] && c == m[1] && first && first->kind != Cell::Kind::Blank)
                write(si, r, c, *first, f);
            else
                check(worksheet_write_blank(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), f));
        }
        // A range of several rows is recorded only once its last row has been written.
        if (m[0] < m[2] && r == m[2]) range();
    }

    // Columns: each described one alone, then the rest of the sheet in one go; then the
    // merged ranges with their first cell.
    void finish_sheet(std::size_t si) {
        const Sheet& sh = book.sheets_[si];
        lxw_worksheet* ws = sheets[si];
        int col_count = static_cast<int>(sh.columns.size());
        // A column is described only when it has a width or needs a format. Otherwise it keeps the
        // library's default.
        for (int c = 0; c < col_count; ++c) {
            const Column& col = sh.columns[static_cast<std::size_t>(c)];
            Style st;
            st.numfmt = col.numfmt;
            lxw_format* f = (styled_font() || col.numfmt >= 0) ? format(st, false) : nullptr;
            if (col.width >= 0 || f)
                check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                           col.width >= 0 ? col.width : LXW_DEF_COL_WIDTH, f));
        }
        // Gives the columns after the described ones the book font, so empty cells there show it
        // too.
        if (styled_font() && col_count < kMaxCols)
            check(worksheet_set_column(ws, static_cast<lxw_col_t>(col_count), kMaxCols - 1, LXW_DEF_COL_WIDTH,
                                       format(Style{}, false)));
        for (const auto& m : sh.merges) {
            // A book filled in row order has already written its ranges with their rows in
            // flush_before().
            if (book.streaming_) break;  // written with their rows
            auto it = sh.cells.find({m[0], m[1]});
            Cell first = it != sh.cells.end() ? it->second : Cell{};
            Style st = effective(sh, first, m[1]);
            bool is_date = first.kind == Cell::Kind::Date;
            lxw_format* f = format(st, is_date);
            check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m[0]), static_cast<lxw_col_t>(m[1]),
                                        static_cast<lxw_row_t>(m[2]), static_cast<lxw_col_t>(m[3]), "", f));
            // The range's value goes into its first cell in the range's format. A Blank first cell
            // is left to the range.
            if (first.kind != Cell::Kind::Blank) write(si, m[0], m[1], first, f);
        }
    }
};

// Declared here, where Writer is a complete type, so the unique_ptr can destroy it.
Workbook::~Workbook() = default;

void Workbook::start_over() {
    writer_.reset();  // the library's book, with the rows written out, is freed unsaved
    sheets_.clear();
    sheets_.emplace_back().name = "Sheet1";
    current_ = 0;
    formats_.clear();
    font_name_.clear();
    font_size_ = 0;
    saved_ = false;
    streaming_ = false;
}

// Only the first failure is kept. Later ones return false without replacing the message or calling
// on_fail_ again.
bool Workbook::fail(std::string msg) {
    if (!message_.empty()) return false;
    message_ = std::move(msg);
    if (on_fail_) on_fail_();
    return false;
}

void Workbook::set_font(const std::string& name, double size) {
    font_name_ = name;
    font_size_ = size;
}

// Only records the count; cells past kMaxRows are refused later by check_cell().
bool Workbook::declare_rows(long long rows) {
    if (rows > kMaxRows)
        return fail("Data terlalu banyak: " + std::to_string(rows) + " baris, batas satu sheet " +
                    std::to_string(kMaxRows) + " baris");
    sheet().declared_rows = rows;
    return true;
}

// Once set, rows can only be added in ascending order; see put() and flush_before().
bool Workbook::stream_rows() {
    if (!ok()) return false;
    streaming_ = true;
    return true;
}

// Writes out each row of sheet si below the 0-based row `row`, lowest first, and drops those cells
// from memory. The writer is created on the first call. Afterwards flushed counts the rows that
// can no longer change.
bool Workbook::flush_before(std::size_t si, int row) {
    Sheet& sh = sheets_[si];
    // The next row to write out: the first held cell's, or a merged range's not yet written.
    auto next_row = [&sh]() {
        // cells is ordered by (row, column), so begin() is the lowest held row. kMaxRows stands
        // for "nothing to write".
        int r = sh.cells.empty() ? kMaxRows : sh.cells.begin()->first.first;
        // Rows of an open border band up to the cells held are written out even when empty.
        if (sh.band && r < kMaxRows) r = std::min(r, std::max((*sh.band)[0], sh.flushed));
        for (const auto& m : sh.merges)
            if (m[2] >= sh.flushed) r = std::min(r, std::max(m[0], sh.flushed));
        return r;
    };
    std::vector<std::size_t> here;  // merged ranges over the row
    // Rows with no held cell, no band and no range are skipped, because next_row() jumps straight
    // to the next row that has any of these.
    for (int r; (r = next_row()) < row;) {
        if (!writer_) {
            writer_ = std::make_unique<Writer>(*this);
            if (!writer_->open(true)) {
                writer_.reset();
                return fail("Workbook " + path_ + " tidak bisa dibuat");
            }
        }
        if (!writer_->add_sheet(si)) return fail("Sheet " + sh.name + " tidak bisa dibuat");
        // Border-band rows get the band's weight here. operator[] creates Blank cells where the
        // row has none, so the borders still show.
        if (sh.band && r >= (*sh.band)[0])
            for (int c = (*sh.band)[1]; c <= (*sh.band)[2]; ++c) sh.cells[{r, c}].style.border = (*sh.band)[3];
        here.clear();
        for (std::size_t i = 0; i < sh.merges.size(); ++i)
            if (sh.merges[i][0] <= r && r <= sh.merges[i][2]) here.push_back(i);
        auto in_range = [&](int c) -> const std::array<int, 4>* {
            for (std::size_t i : here)
                if (c >= sh.merges[i][1] && c <= sh.merges[i][3]) return &sh.merges[i];
            return nullptr;
        };
        // The first cells of ranges starting in this row, kept for their range.
        std::vector<std::pair<std::size_t, Cell>> firsts;
        auto it = sh.cells.begin();
        for (; it != sh.cells.end() && it->first.first == r; ++it) {
            const int c = it->first.second;
            const auto* m = in_range(c);
            if (!m || (*m)[1] == (*m)[3]) {
                // Widths as autofit() takes them: cells merged across columns do not count.
                if (static_cast<int>(sh.widest.size()) <= c) {
                    std::array<double, kHeadRows + 1> none;
                    none.fill(-1);
                    sh.widest.resize(static_cast<std::size_t>(c) + 1, none);
                }
                // Rows up to kHeadRows each keep their own widest value, and all later rows share
                // the slot at kHeadRows. This lets autofit() still choose its first row later on.
                double& w = sh.widest[static_cast<std::size_t>(c)][static_cast<std::size_t>(std::min(r, kHeadRows))];
                w = std::max(w, cell_width(sh, c, it->second));
            }
            // Cells inside a range are dropped except the range's first cell, which merged_row()
            // writes with the range.
            if (!m)
                writer_->write(si, r, c, it->second);
            else if ((*m)[0] == r && (*m)[1] == c)
                firsts.emplace_back(static_cast<std::size_t>(m - sh.merges.data()), it->second);
        }
        sh.cells.erase(sh.cells.begin(), it);
        for (std::size_t i : here) {
            const Cell* first = nullptr;
            for (const auto& [at, cell] : firsts)
                if (at == i) first = &cell;
            const auto& m = sh.merges[i];
            const auto key = std::make_tuple(si, m[0], m[1]);
            writer_->merged_row(si, r, m, first, writer_->merge_formats[key]);
            // The range ends on this row, so its format slot is no longer needed.
            if (m[2] == r) writer_->merge_formats.erase(key);
        }
        // Ranges written out are the library's now.
        std::erase_if(sh.merges, [r](const std::array<int, 4>& m) { return m[2] <= r; });
        // Row r is written now; put(), each() and merge() refuse any row below flushed.
        sh.flushed = r + 1;
        if (writer_->err != LXW_NO_ERROR)
            return fail(std::string("Gagal menulis ") + path_ + ": " + lxw_strerror(writer_->err));
    }
    // Rows below `row` count as written even when none of them held cells.
    sh.flushed = std::max(sh.flushed, row);
    return true;
}

// ------------------------------------------------------------------ sheets

int Workbook::add_sheet() {
    // Returns the new sheet's 1-based index. Its name is the first free "Sheet<k>" from k = n
    // upward. For example, with two sheets, the second named "Sheet3", the new sheet gets
    // "Sheet4".
    int n = static_cast<int>(sheets_.size()) + 1;
    std::string name;
    for (int k = n;; ++k) {
        name = "Sheet" + std::to_string(k);
        if (valid_name(name, -1)) break;
    }
    sheets_.emplace_back().name = name;
    return n;
}

bool Workbook::valid_name(const std::string& name, int except) const {
    // The 31-character limit counts characters after conversion to UTF-8, not CP437 bytes.
    if (name.empty() || utf8_length(os::cp437_to_utf8(name, false)) > 31) return false;
    if (name.find_first_of("[]:*?/\\") != std::string::npos) return false;
    if (name.front() == '\'' || name.back() == '\'') return false;
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (static_cast<int>(i) != except && lower(sheets_[i].name) == lower(name)) return false;
    return true;
}

bool Workbook::name_sheet(int index, const std::string& name) {
    if (index < 1 || index > sheet_count()) return fail("Sheet " + std::to_string(index) + " tidak ada");
    if (!valid_name(name, index - 1)) return fail("Nama sheet tidak sah: " + name);
    // Once the library has created the sheet, its name is fixed there, so renaming is refused.
    if (writer_ && static_cast<std::size_t>(index - 1) < writer_->sheets.size() &&
        writer_->sheets[static_cast<std::size_t>(index - 1)])
        return fail("Sheet " + sheets_[static_cast<std::size_t>(index - 1)].name + " sudah ditulis");
    sheets_[static_cast<std::size_t>(index - 1)].name = name;
    return true;
}

std::string Workbook::sheet_name(int index) const {
    if (index < 1 || index > sheet_count()) return {};
    return sheets_[static_cast<std::size_t>(index - 1)].name;
}

bool Workbook::select_sheet(int index) {
    if (index < 1 || index > sheet_count()) return fail("Sheet " + std::to_string(index) + " tidak ada");
    current_ = index - 1;
    return true;
}

bool Workbook::select_sheet(const std::string& name) {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (lower(sheets_[i].name) == lower(name)) {
            current_ = static_cast<int>(i);
            return true;
        }
    return fail("Sheet " + name + " tidak ada");
}

// ------------------------------------------------------------------ cells

bool Workbook::check_cell(int row, int col) {
    // A row past the limit in a valid column is reported as too much data, not as an out-of-range
    // cell.
    if (row > kMaxRows && col >= 1 && col <= kMaxCols)
        return fail("Data terlalu banyak: lebih dari " + std::to_string(kMaxRows) + " baris, batas satu sheet");
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
        return fail("Sel (" + std::to_string(row) + "," + std::to_string(col) + ") di luar batas sheet");
    return true;
}

bool Workbook::check_range(int& r1, int& c1, int& r2, int& c2) {
    // The bounds are taken by reference, so the caller sees them ordered as well as checked.
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    return check_cell(r1, c1) && check_cell(r2, c2);
}

Workbook::Cell* Workbook::put(int row, int col) {
    if (!check_cell(row, col)) return nullptr;
    if (streaming_) {
        // Rows count from 1 here and from 0 in flushed: row 1 is 0-based row 0.
        if (row - 1 < sheet().flushed) {
            fail("Baris " + std::to_string(row) + " sudah ditulis");
            return nullptr;
        }
        // The row before stays open too (headings written bottom row first).
        if (!flush_before(static_cast<std::size_t>(current_), row - 2)) return nullptr;
    }
    // Cells are held 0-based. operator[] creates a Blank cell when the position is new.
    return &sheet().cells[{row - 1, col - 1}];
}

template <class F>
void Workbook::each(int r1, int c1, int r2, int c2, F f) {
    if (!check_range(r1, c1, r2, c2)) return;
    if (streaming_ && r1 - 1 < sheet().flushed) {
        fail("Baris " + std::to_string(r1) + " sudah ditulis");
        return;
    }
    for (int r = r1 - 1; r < r2; ++r)
        for (int c = c1 - 1; c < c2; ++c) f(sheet().cells[{r, c}]);
}

void Workbook::text(int row, int col, std::string_view text) {
    // A leading apostrophe marks text and is not stored. For example, "'0123" is stored as "0123".
    if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    // The length limit counts CP437 bytes, before conversion.
    if (text.size() > 32767) {
        fail("Teks terlalu panjang untuk satu sel (" + std::to_string(row) + "," + std::to_string(col) + ")");
        return;
    }
    if (Cell* c = put(row, col)) {
        // Empty text becomes a Blank cell, which keeps its style but holds no value.
        c->kind = text.empty() ? Cell::Kind::Blank : Cell::Kind::Text;
        c->text = os::cp437_to_utf8(text, false);
        c->number = 0;
    }
}

void Workbook::number(int row, int col, double value) {
    if (!std::isfinite(value)) {
        fail("Angka tidak sah di sel (" + std::to_string(row) + "," + std::to_string(col) + ")");
        return;
    }
    if (Cell* c = put(row, col)) {
        c->kind = Cell::Kind::Number;
        c->number = value;
        c->text.clear();
    }
}

void Workbook::number(int row, int col, const storage::Decimal& value) {
    // Goes through the decimal's text, so the value is whatever the nearest double to that text
    // is.
    number(row, col, std::strtod(value.to_string().c_str(), nullptr));
}

void Workbook::date(int row, int col, storage::Date value) {
    if (value.empty()) {
        empty(row, col);
        return;
    }
    if (Cell* c = put(row, col)) {
        // Traced: 01-01-1900 is day 2 and becomes serial 1; 28-02-1900 is day 60 and becomes 59;
        // 01-03-1900 is day 61 and stays 61.
        double serial = value.days() - serial_base();
        if (serial < 61) serial -= 1;  // the spreadsheet counts a 29-02-1900 that never was
        // Dates before 01-01-1900 (serial below 1) have no serial, so they are written as text in
        // the dmy() form.
        c->kind = serial >= 1 ? Cell::Kind::Date : Cell::Kind::Text;
        c->number = serial;
        c->text = serial >= 1 ? std::string() : value.dmy();
    }
}

void Workbook::empty(int row, int col) {
    if (Cell* c = put(row, col)) {
        c->kind = Cell::Kind::Blank;
        c->text.clear();
        c->number = 0;
    }
}

// ------------------------------------------------------------------ styles

void Workbook::merge(int r1, int c1, int r2, int c2) {
    if (!check_range(r1, c1, r2, c2)) return;
    if (streaming_ && r1 - 1 < sheet().flushed) {
        fail("Baris " + std::to_string(r1) + " sudah ditulis");
        return;
    }
    // A one-cell range changes nothing and is not recorded.
    if (r1 == r2 && c1 == c2) return;
    std::array<int, 4> m = {r1 - 1, c1 - 1, r2 - 1, c2 - 1};
    for (const auto& o : sheet().merges)
        if (m[0] <= o[2] && o[0] <= m[2] && m[1] <= o[3] && o[1] <= m[3]) {
            fail("Range gabungan bertumpuk");
            return;
        }
    sheet().merges.push_back(m);
    sheet().cells[{m[0], m[1]}];  // the range's value and style live in its first cell
}

void Workbook::center(int r1, int c1, int r2, int c2) {
    each(r1, c1, r2, c2, [](Cell& c) { c.style.center = true; });
}

void Workbook::font_size(int r1, int c1, int r2, int c2, int points) {
    // 0 means no size of its own, so the book's font size applies.
    points = std::clamp(points, 0, 409);
    each(r1, c1, r2, c2, [points](Cell& c) { c.style.size = points; });
}

void Workbook::bold(int r1, int c1, int r2, int c2, bool on) {
    each(r1, c1, r2, c2, [on](Cell& c) { c.style.bold = on; });
}

void Workbook::borders(int r1, int c1, int r2, int c2, int weight) {
    // A weight of 0 removes the border; any other weight must be one that lxw_border knows.
    if (weight != 0 && lxw_border(weight) == LXW_BORDER_NONE) {
        fail("Tebal garis tidak dikenal: " + std::to_string(weight));
        return;
    }
    each(r1, c1, r2, c2, [weight](Cell& c) { c.style.border = weight; });
}

void Workbook::borders_from(int r1, int c1, int c2, int weight) {
    int r2 = r1;
    if (!check_range(r1, c1, r2, c2)) return;
    if (weight != 0 && lxw_border(weight) == LXW_BORDER_NONE) {
        fail("Tebal garis tidak dikenal: " + std::to_string(weight));
        return;
    }
    if (streaming_ && r1 - 1 < sheet().flushed) {
        fail("Baris " + std::to_string(r1) + " sudah ditulis");
        return;
    }
    // Stored 0-based as {first row, first column, last column, weight}. flush_before() gives each
    // written row from the first row on these borders until borders_to() closes the band.
    sheet().band = std::array<int, 4>{r1 - 1, c1 - 1, c2 - 1, weight};
}

void Workbook::borders_to(int r2) {
    if (!sheet().band) return;
    const std::array<int, 4> b = *sheet().band;
    sheet().band.reset();
    // Rows written out took the borders already: the band cannot end before them.
    if (r2 < sheet().flushed) {
        fail("Baris " + std::to_string(sheet().flushed) + " sudah ditulis");
        return;
    }
    // Only rows not yet written are given borders here. For example, with a band from row 5 and 20
    // rows written, borders_to(30) applies rows 21..30.
    const int r1 = std::max(b[0], sheet().flushed) + 1;
    if (r1 <= r2) borders(r1, b[1] + 1, r2, b[2] + 1, b[3]);
}

void Workbook::fill(int r1, int c1, int r2, int c2, int color_index) {
    // Index 0 clears the fill; any other index must exist in the palette.
    if (color_index != 0 && !palette_rgb(color_index)) {
        fail("Warna tidak dikenal: " + std::to_string(color_index));
        return;
    }
    each(r1, c1, r2, c2, [color_index](Cell& c) { c.style.fill = color_index; });
}

int Workbook::format_id(std::string_view format) {
    // -1 means no format of its own. Identical strings share one index, and indexes never change
    // once given.
    if (format.empty()) return -1;
    auto it = std::find(formats_.begin(), formats_.end(), format);
    if (it != formats_.end()) return static_cast<int>(it - formats_.begin());
    formats_.emplace_back(format);
    return static_cast<int>(formats_.size()) - 1;
}

void Workbook::number_format(int r1, int c1, int r2, int c2, std::string_view format) {
    int id = format_id(format);
    each(r1, c1, r2, c2, [id](Cell& c) { c.style.numfmt = id; });
}

void Workbook::column_format(int c1, int c2, std::string_view format) {
    int r = 1, r2 = 1;
    if (!check_range(r, c1, r2, c2)) return;
    // Cells written out took the columns' formats as they were.
    if (streaming_ && sheet().flushed > 0) {
        fail("Format kolom sheet " + sheet().name + " sesudah barisnya ditulis");
        return;
    }
    int id = format_id(format);
    auto& cols = sheet().columns;
    if (static_cast<int>(cols.size()) < c2) cols.resize(static_cast<std::size_t>(c2));
    for (int c = c1; c <= c2; ++c) cols[static_cast<std::size_t>(c - 1)].numfmt = id;
}

void Workbook::column_width(int c1, int c2, double width) {
    int r = 1, r2 = 1;
    if (!check_range(r, c1, r2, c2)) return;
    auto& cols = sheet().columns;
    if (static_cast<int>(cols.size()) < c2) cols.resize(static_cast<std::size_t>(c2));
    // A width of 0 hides the column. Widths are kept within 0..255.
    for (int c = c1; c <= c2; ++c) cols[static_cast<std::size_t>(c - 1)].width = std::clamp(width, 0.0, 255.0);
}

double Workbook::cell_width(const Sheet& sh, int c, const Cell& cell) const {
    // -1 is the "no width" value that autofit() ignores.
    if (cell.kind == Cell::Kind::Blank) return -1;
    // Widths scale with the font size relative to 10 points, and default to 1.1 without a book
    // font. For example, "Total" in bold with no sizes gives 5 × 1.1 × 1.1 = 6.05.
    const double scale = font_size_ > 0 ? font_size_ / 10.0 : 1.1;
    int fid = cell.style.numfmt >= 0 ? cell.style.numfmt
              : static_cast<std::size_t>(c) < sh.columns.size() ? sh.columns[static_cast<std::size_t>(c)].numfmt
                                                                 : -1;
    std::string format = fid >= 0 ? formats_[static_cast<std::size_t>(fid)] : std::string();
    std::size_t len = cell.kind == Cell::Kind::Text     ? utf8_length(cell.text)
                      : cell.kind == Cell::Kind::Number ? number_width(cell.number, format)
                                                        : date_width(format);
    const double size_scale = cell.style.size > 0 ? cell.style.size / 10.0 : scale;
    return static_cast<double>(len) * size_scale * (cell.style.bold ? 1.1 : 1.0);
}

// Rows count from 1. last_row can be past the sheet, and is capped at kMaxRows.
void Workbook::autofit(int c1, int c2, int first_row, long long last_row) {
    int r1 = std::max(first_row, 1);
    int r2 = static_cast<int>(std::min(last_row, kMaxRows));
    if (!check_range(r1, c1, r2, c2)) return;
    Sheet& sh = sheet();
    // Cells of ranges merged across columns take no part.
    auto merged_across = [&sh](int r, int c) {
        for (const auto& m : sh.merges)
            if (m[1] != m[3] && r >= m[0] && r <= m[2] && c >= m[1] && c <= m[3]) return true;
        return false;
    };
    std::vector<double> widest(static_cast<std::size_t>(c2 - c1 + 1), -1);
    // Rows already written out count as they were (a sheet filled in row order).
    for (int c = c1 - 1; c < c2 && c < static_cast<int>(sh.widest.size()); ++c) {
        const auto& rows = sh.widest[static_cast<std::size_t>(c)];
        double& slot = widest[static_cast<std::size_t>(c - (c1 - 1))];
        // A first row past the heading rows reads only the shared slot. An earlier first row also
        // reads the heading rows from there on.
        for (int r = std::min(r1 - 1, kHeadRows); r <= kHeadRows; ++r)
            slot = std::max(slot, rows[static_cast<std::size_t>(r)]);
    }
    for (auto it = sh.cells.lower_bound({r1 - 1, 0}); it != sh.cells.end() && it->first.first < r2; ++it) {
        int c = it->first.second;
        if (c < c1 - 1 || c >= c2) continue;
        if (it->second.kind == Cell::Kind::Blank || merged_across(it->first.first, c)) continue;
        auto& slot = widest[static_cast<std::size_t>(c - (c1 - 1))];
        slot = std::max(slot, cell_width(sh, c, it->second));
    }
    if (static_cast<int>(sh.columns.size()) < c2) sh.columns.resize(static_cast<std::size_t>(c2));
    for (int c = c1; c <= c2; ++c) {
        double w = widest[static_cast<std::size_t>(c - c1)];
        // Adds 1.5 for padding and rounds up: 6.05 gives 8. Columns whose only cells are blank
        // keep their width.
        if (w >= 0) sh.columns[static_cast<std::size_t>(c - 1)].width = std::min(255.0, std::ceil(w + 1.5));
    }
}

// ------------------------------------------------------------------ save

bool Workbook::save() {
    if (saved_) return fail("Workbook sudah disimpan");
    if (!ok()) return false;
    // Set before the checks, so a failed save cannot be run again.
    saved_ = true;
    std::error_code ec;
    const std::string dir = dir_.empty() ? "." : dir_;
    if (!std::filesystem::is_directory(dir, ec)) return fail("Direktori " + dir + " tidak ada");

    // The file must be creatable: found out here, with the system's reason,
    // rather than from the library (which also prints to stderr).
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail("Gagal menyimpan " + path_ + ": " + std::strerror(errno));
    ::close(fd);

    // A sheet filled in row order writes out its last rows.
    for (std::size_t si = 0; streaming_ && si < sheets_.size(); ++si) {
        if (flush_before(si, static_cast<int>(kMaxRows))) continue;
        writer_.reset();
        // The partial file is removed so that a failed save leaves no file behind.
        std::filesystem::remove(path_, ec);
        return false;
    }
    if (!writer_) {
        bool merged = false;
        for (const Sheet& sh : sheets_) merged = merged || !sh.merges.empty();
        writer_ = std::make_unique<Writer>(*this);
        // Constant memory is used only when no sheet has merged ranges, since ranges need the
        // whole sheet.
        if (!writer_->open(!merged)) {
            writer_.reset();
            return fail("Workbook " + path_ + " tidak bisa dibuat");
        }
    }
    Writer& w = *writer_;
    for (std::size_t si = 0; si < sheets_.size() && w.err == LXW_NO_ERROR; ++si) {
        const Sheet& sh = sheets_[si];
        if (!w.add_sheet(si)) {
            writer_.reset();
            std::filesystem::remove(path_, ec);
            return fail("Sheet " + sh.name + " tidak bisa dibuat");
        }
        auto in_merge = [&sh](int r, int c) {
            for (const auto& m : sh.merges)
                if (r >= m[0] && r <= m[2] && c >= m[1] && c <= m[3]) return true;
            return false;
        };
        for (const auto& [rc, cell] : sh.cells) {
            // Cells inside a range are skipped; finish_sheet() writes the range with its first
            // cell.
            if (!sh.merges.empty() && in_merge(rc.first, rc.second)) continue;
            w.write(si, rc.first, rc.second, cell);
        }
        w.finish_sheet(si);
    }
    // Every sheet was created above, so current_ has a library sheet.
    if (w.err == LXW_NO_ERROR) worksheet_activate(w.sheets[static_cast<std::size_t>(current_)]);
    if (w.err != LXW_NO_ERROR) {
        const lxw_error err = w.err;
        writer_.reset();
        std::filesystem::remove(path_, ec);
        return fail("Gagal menulis " + path_ + ": " + lxw_strerror(err));
    }
    const lxw_error err = workbook_close(w.wb);
    // workbook_close() also frees the book, so wb is cleared before the Writer's destructor runs.
    w.wb = nullptr;
    writer_.reset();
    if (err != LXW_NO_ERROR) {
        std::filesystem::remove(path_, ec);
        return fail("Gagal menyimpan " + path_ + ": " + lxw_strerror(err));
    }
    // The file is checked once more so that a save reported as done has really left a file.
    if (!std::filesystem::is_regular_file(path_, ec)) return fail("Gagal menyimpan " + path_);
    return true;
}

// ------------------------------------------------------------------ desktop

bool open_with_desktop(const std::string& path) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Without an X or Wayland display there is no desktop to open the file, so it returns false.
    if ((!display || !*display) && (!wayland || !*wayland)) return false;
    std::string opener;
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        std::string p = std::string(dir) + "/xdg-open";
        if (::access(p.c_str(), X_OK) == 0) {
            opener = p;
            break;
        }
    }
    // Only a readable file is handed on, and only when xdg-open is found in one of these fixed
    // directories.
    if (opener.empty() || ::access(path.c_str(), R_OK) != 0) return false;
    // Detached: the spreadsheet outlives this program and is not its child.
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::setsid();
        // The first child exits at once, so the grandchild, which runs xdg-open, belongs to the
        // new session and not to this program.
        if (::fork() != 0) ::_exit(0);
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl(opener.c_str(), "xdg-open", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The status is the first child's, which exits 0 as soon as it has forked. The result of
    // xdg-open itself is not seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace sheet
