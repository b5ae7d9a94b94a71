// Spreadsheet output of the reports and sheet reading of the imports.
#include "shell/spreadsheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/files.h"
#include "os/paths.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/table_access.h"
#include "data/text.h"

namespace shell {

// Holds the state of one sheet: its workbook index and name, its columns, the first heading row (3
// with a group row, 4 without), the next data row (5, just below headings on rows 3–4) and a
// running sum per column.
struct XlsReport::Sheet {
    int index = 1;
    std::string name;
    std::vector<XlsColumn> columns;
    int head_top = 3;
    int next = 5;
    std::vector<storage::Decimal> sums;
};

namespace {

// A file name made of the report's name: letters, digits, "-" and "_"; others become "_".
std::string file_stem(std::string_view name) {
    // Runs of other characters collapse to one "_", including "_" itself, and a trailing "_" is
    // dropped. Example: " Kas/Bank (Juli)" gives "Kas_Bank_Juli". A name with nothing usable gives
    // "LAPORAN".
    std::string out;
    for (char c : data::trim(name)) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (keep)
            out += c;
        else if (out.empty() || out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "LAPORAN" : out;
}

// Only Amount and Whole columns add into the sheet's sums.
bool summed(XlsKind k) { return k == XlsKind::Amount || k == XlsKind::Whole; }

std::string_view format_of(XlsKind k) {
    switch (k) {
        case XlsKind::Amount: return kAmountFormat;
        case XlsKind::Whole: return kWholeFormat;
        case XlsKind::Date: return kDateFormat;
        default: return {};
    }
}

// Text and dates give no number, so they are never summed.
std::optional<storage::Decimal> as_decimal(const XlsValue& v) {
    if (auto d = std::get_if<storage::Decimal>(&v)) return *d;
    if (auto n = std::get_if<long long>(&v)) return storage::Decimal::from_int(*n);
    return std::nullopt;
}

}  // namespace

XlsReport::XlsReport(std::string_view name, double font_size) {
    const std::string dir = workbook_dir();
    const std::string stem = file_stem(name);
    std::string file = stem + ".xlsx";
    // An existing file is not overwritten: "KAS.xlsx", then "KAS_2.xlsx", "KAS_3.xlsx" and so on.
    // The check is made only when a directory is known.
    for (int n = 2; !dir.empty() && os::exists(dir + "/" + file); ++n) file = stem + "_" + std::to_string(n) + ".xlsx";
    book_ = std::make_unique<sheet::Workbook>(dir, file);
    book_->set_font("Arial", font_size);
}

XlsReport::~XlsReport() = default;

// Once the report has been refused for too many rows it reports failure, even while the workbook
// itself is fine.
bool XlsReport::ok() const { return !refused_ && book_->ok(); }
const std::string& XlsReport::path() const { return book_->path(); }
sheet::Workbook& XlsReport::book() { return *book_; }

XlsReport::Sheet* XlsReport::cur() {
    return current_ >= 0 ? sheets_[static_cast<std::size_t>(current_)].get() : nullptr;
}

bool XlsReport::sheet(std::string_view name, const std::vector<std::string>& title,
                      const std::vector<XlsColumn>& columns, bool one_heading_row) {
    auto sh = std::make_unique<Sheet>();
    // The first sheet uses sheet 1 of the new workbook; each later one is added. The name kept is
    // the one the workbook reports after naming.
    sh->index = sheets_.empty() ? 1 : book_->add_sheet();
    sh->columns = columns;
    sh->sums.assign(columns.size(), storage::Decimal{});
    sh->head_top = one_heading_row ? 4 : 3;
    if (!name.empty()) book_->name_sheet(sh->index, std::string(name));
    sh->name = book_->sheet_name(sh->index);
    book_->select_sheet(sh->index);
    sheets_.push_back(std::move(sh));
    current_ = static_cast<int>(sheets_.size()) - 1;
    Sheet& s = *cur();

    for (std::size_t i = 0; i < title.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        book_->text(r, 1, title[i]);
        book_->bold(r, 1, r, 1);
    }
    const int n = static_cast<int>(columns.size());
    // A sheet without columns gets only its title lines, with no headings or borders; finish skips
    // it too.
    if (n == 0) return book_->ok();
    // Each ungrouped column gets its heading merged down rows 3–4. A run of neighbouring columns
    // with the same group gets the group text merged across row 3, with each heading on row 4.
    // With one heading row, every heading goes on row 4 only.
    for (int c = 1; c <= n;) {
        const XlsColumn& col = columns[static_cast<std::size_t>(c - 1)];
        if (col.group.empty() || one_heading_row) {
            book_->text(4, c, col.heading);
            if (!one_heading_row) {
                book_->text(3, c, col.heading);
                book_->merge(3, c, 4, c);
            }
            ++c;
            continue;
        }
        int e = c;
        while (e < n && columns[static_cast<std::size_t>(e)].group == col.group) ++e;
        book_->text(3, c, col.group);
        if (e > c) book_->merge(3, c, 3, e);
        for (int k = c; k <= e; ++k) book_->text(4, k, columns[static_cast<std::size_t>(k - 1)].heading);
        c = e + 1;
    }
    book_->center(s.head_top, 1, 4, n);
    book_->bold(s.head_top, 1, 4, n);
    // The headings and the data below bordered as the rows are written out.
    book_->borders_from(s.head_top, 1, n, sheet::kThin);
    for (int c = 1; c <= n; ++c) {
        const XlsColumn& col = columns[static_cast<std::size_t>(c - 1)];
        if (col.width > 0) book_->column_width(c, c, col.width);
    }
    return book_->ok();
}

bool XlsReport::select(std::string_view name) {
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        // One of the report's own sheets, matched without case, also becomes the sheet that rows
        // are written to. Any other name only changes the workbook's selection.
        if (os::equal_nocase(sheets_[i]->name, name)) {
            current_ = static_cast<int>(i);
            return book_->select_sheet(sheets_[i]->index);
        }
    }
    return book_->select_sheet(std::string(name));
}

bool XlsReport::expect_rows(long long rows) {
    const Sheet* s = cur();
    // Rows already used plus those to come; with no sheet, the four title and heading rows are
    // assumed. Example: next=5 and 100 rows give 104. Going past the limit refuses the whole
    // report: no more rows are written and finish does not save.
    const long long need = (s ? s->next - 1 : 4) + rows;
    if (need > sheet::kMaxRows) {
        refused_ = true;
        PESAN(data::fit_row("Data terlalu banyak: " + std::to_string(need) + " baris, batas satu sheet " +
                      std::to_string(sheet::kMaxRows) + " baris"));
        return false;
    }
    return book_->declare_rows(need);
}

void XlsReport::put(int row, int col, const XlsValue& v) {
    const Sheet* s = cur();
    // A column past the sheet's defined columns counts as Text.
    const XlsKind kind =
        s && col <= static_cast<int>(s->columns.size()) ? s->columns[static_cast<std::size_t>(col - 1)].kind : XlsKind::Text;
    if (auto t = std::get_if<std::string>(&v)) {
        book_->text(row, col, *t);
        return;
    }
    if (auto d = std::get_if<storage::Date>(&v)) {
        // Strings are written as text whatever the column kind. A date gets the date format only
        // when it is not empty.
        book_->date(row, col, *d);
        if (!d->empty()) book_->number_format(row, col, row, col, kDateFormat);
        return;
    }
    if (auto x = std::get_if<storage::Decimal>(&v))
        book_->number(row, col, *x);
    else if (auto n = std::get_if<long long>(&v))
        book_->number(row, col, static_cast<double>(*n));
    else
        return;
    // Numbers take their column's number format; in a Date column they stay unformatted.
    if (auto f = format_of(kind); !f.empty() && kind != XlsKind::Date) book_->number_format(row, col, row, col, f);
}

int XlsReport::write_row(const std::vector<XlsValue>& values) {
    Sheet* s = cur();
    if (!s || refused_) return 0;
    if (s->next > sheet::kMaxRows) {
        refused_ = true;
        PESAN(data::fit_row("Data terlalu banyak: batas satu sheet " + std::to_string(sheet::kMaxRows) + " baris"));
        return 0;
    }
    // From the first data row on the rows are written out as they are left: the
    // title and headings above stay open for the odd cell until then.
    if (!streaming_) streaming_ = book_->stream_rows();
    const int r = s->next++;
    for (std::size_t i = 0; i < values.size(); ++i) put(r, static_cast<int>(i) + 1, values[i]);
    // Returns the 1-based row written; 0 means nothing was written.
    return r;
}

int XlsReport::row(const std::vector<XlsValue>& values) {
    const int r = write_row(values);
    if (r == 0) return 0;
    Sheet& s = *cur();
    // Only plain rows add to the sums, not group or total rows. Values past the defined columns
    // are written but not summed.
    for (std::size_t i = 0; i < values.size() && i < s.columns.size(); ++i) {
        if (!summed(s.columns[i].kind)) continue;
        if (auto d = as_decimal(values[i])) s.sums[i] += *d;
    }
    return r;
}

int XlsReport::group(const std::vector<XlsValue>& values, int fill, bool bold) {
    const int r = write_row(values);
    if (r == 0) return 0;
    // Fill and bold span the wider of the values and the columns, and at least one column.
    const int n = std::max<int>(1, static_cast<int>(std::max(values.size(), cur()->columns.size())));
    book_->fill(r, 1, r, n, fill);
    if (bold) book_->bold(r, 1, r, n);
    return r;
}

int XlsReport::total(const std::vector<XlsValue>& values) { return group(values, kTotalFill, true); }

int XlsReport::total(std::string_view label) {
    Sheet* s = cur();
    if (!s) return 0;
    std::vector<XlsValue> values(std::max<std::size_t>(1, s->columns.size()));
    // Builds a row of the running sums for the summed columns, with the label in the first cell;
    // in a summed first column the label replaces that sum. The sums are not reset here;
    // reset_sums does that.
    for (std::size_t i = 0; i < s->columns.size(); ++i)
        if (summed(s->columns[i].kind)) values[i] = s->sums[i];
    values[0] = std::string(label);
    return total(values);
}

void XlsReport::reset_sums() {
    if (Sheet* s = cur()) std::fill(s->sums.begin(), s->sums.end(), storage::Decimal{});
}

storage::Decimal XlsReport::sum(int col) const {
    if (current_ < 0) return {};
    const Sheet& s = *sheets_[static_cast<std::size_t>(current_)];
    // col is 1-based; outside the columns it gives a default Decimal.
    if (col < 1 || col > static_cast<int>(s.sums.size())) return {};
    return s.sums[static_cast<std::size_t>(col - 1)];
}

void XlsReport::skip(int rows) {
    if (Sheet* s = cur()) s->next += std::max(0, rows);
}

int XlsReport::next_row() const {
    // With no sheet this is 5, the first data row a new sheet would use.
    return current_ >= 0 ? sheets_[static_cast<std::size_t>(current_)]->next : 5;
}

bool XlsReport::finish() {
    // A second call returns false. A refused report is never saved.
    if (finished_) return false;
    finished_ = true;
    if (refused_) return false;
    for (const auto& s : sheets_) {
        const int n = static_cast<int>(s->columns.size());
        if (n == 0) continue;
        book_->select_sheet(s->index);
        // Borders go at least down to row 4, so the headings are bordered even without data.
        // Columns with no set width are fitted over the heading and data rows.
        const int last = std::max(4, s->next - 1);
        book_->borders_to(last);
        for (int c = 1; c <= n; ++c)
            if (s->columns[static_cast<std::size_t>(c - 1)].width <= 0) book_->autofit(c, c, s->head_top, last);
    }
    // The first sheet is selected before saving, so the workbook opens on it.
    if (!sheets_.empty()) book_->select_sheet(sheets_.front()->index);
    if (!book_->save()) {
        PESAN(data::fit_row(book_->message()));
        return false;
    }
    show_saved_workbook(book_->path());
    return true;
}

// ---------------------------------------------------------------- reading

bool read_sheet_rows(std::string_view path, int key_col, int cols, std::vector<std::vector<sheet::Cell>>& rows) {
    // rows is cleared first, so every failure leaves it empty. The path is resolved without regard
    // to case.
    rows.clear();
    const std::string shown = data::trim(path);
    const std::string local = os::resolve_nocase(shown);
    if (shown.empty() || !os::exists(local) || os::is_directory(local)) {
        PESAN(data::fit_row(shown + " tidak ketemu"));
        return false;
    }
    sheet::Book book;
    if (!book.open(local)) {
        PESAN(data::fit_row(book.message()));
        return false;
    }
    // Rows are taken as the sheet is read, up to the first one missing or with an empty
    // key; what they hold is bounded, so that a sheet of a million wide rows is refused
    // instead of filling the memory.
    const int width = std::max(cols, 0);
    std::size_t held = 0;
    bool too_many = false;
    // Row 1 holds the headings and is skipped. A row number past the one expected means a row is
    // missing, and reading stops there. Example: rows 2, 3 and 5 keep rows 2–3 only.
    int expect = 2;
    const bool read = book.read_rows(book.active_sheet(), width, [&](int r, const sheet::RowCells& cells) {
        if (r < expect) return true;
        if (r > expect) return false;
        std::vector<sheet::Cell> row(static_cast<std::size_t>(width));
        // Each cell goes to its 1-based column.
        for (const auto& [c, cell] : cells) row[static_cast<std::size_t>(c - 1)] = cell;
        // A key column outside 1..width gives no key, so no row is taken.
        const sheet::Cell* k = key_col >= 1 && key_col <= width ? &row[static_cast<std::size_t>(key_col - 1)] : nullptr;
        // A formula without its result is a key that cannot be read, not an empty one.
        if (!k || (k->empty() && !k->formula) || (k->type == sheet::Cell::Type::Text && data::trim(k->text).empty()))
            return false;
        // The estimate counts the fixed size of each cell plus the capacity of its text.
        held += sizeof(sheet::Cell) * row.size();
        for (const auto& c : row) held += c.text.capacity();
        if (held > kMaxImportBytes) {
            too_many = true;
            return false;
        }
        rows.push_back(std::move(row));
        ++expect;
        return true;
    });
    if (!read || too_many) {
        rows.clear();
        PESAN(data::fit_row(read ? shown + " terlalu besar: baris yang dibaca lebih dari " +
                                 std::to_string(kMaxImportBytes >> 20) + " MB, tidak diimport"
                           : book.message()));
        return false;
    }
    return true;
}

std::optional<std::string> exact_digits(double v) {
    // A spreadsheet keeps 15 significant digits: a value past them is not the one typed.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return std::nullopt;
    char buf[64];
    // A whole number prints without decimals, e.g. 1234567.0 gives "1234567". Otherwise 15
    // significant digits are printed and kept only when they read back to the same double.
    // Example: 0.30000000000000004 prints "0.3", which reads back as a different value, so nothing
    // is returned; 1e-20 is refused for its "e".
    if (v == std::floor(v)) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return std::string(buf);
    }
    std::snprintf(buf, sizeof buf, "%.15g", v);
    if (std::strchr(buf, 'e') || std::strtod(buf, nullptr) != v) return std::nullopt;
    return std::string(buf);
}

std::optional<std::string> cell_text_checked(const sheet::Cell& c) {
    using T = sheet::Cell::Type;
    switch (c.type) {
        case T::Text:
        case T::Error: return c.text;
        case T::Date: return c.date.dmy();
        case T::Number: return exact_digits(c.number);
        case T::Boolean: return std::string(c.number != 0 ? "1" : "0");
        // An empty cell gives "" unless it is a formula without its result, which gives nothing.
        default: return c.formula ? std::nullopt : std::optional<std::string>(std::string());
    }
}

// Any cell that cannot be read exactly gives an empty string.
std::string cell_text(const sheet::Cell& c) { return cell_text_checked(c).value_or(std::string()); }

std::string cell_shown(const sheet::Cell& c) {
    using T = sheet::Cell::Type;
    if (c.unread_formula()) return "=?";
    // A number without exact digits, and a date style over a serial that is no day.
    if ((c.type == T::Number && !exact_digits(c.number)) || (c.type == T::Date && c.date.empty())) {
        // Whole: the fewest digits that give the number back, never cut to 15.
        char buf[64];
        // 17 significant digits always give a double back, so the loop ends by then. Example:
        // 0.30000000000000004 needs 17 and is shown as "0.30000000000000004".
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*G", digits, c.number);
            if (std::strtod(buf, nullptr) == c.number) break;
        }
        return buf;
    }
    return cell_text(c);
}

std::optional<storage::Decimal> cell_number_checked(const sheet::Cell& c, int scale) {
    using T = sheet::Cell::Type;
    // An empty cell is zero at the given scale, unless it is a formula without its result.
    if (c.type == T::Empty) return c.formula ? std::nullopt : std::optional<storage::Decimal>(storage::Decimal{0, scale});
    if (c.type == T::Number) {
        if (!std::isfinite(c.number) || std::fabs(c.number) >= 1e17) return std::nullopt;
        return storage::Decimal::from_double(c.number, scale);
    }
    if (c.type == T::Text) {
        std::string t;
        // Commas are dropped as thousands separators, e.g. " 1,250.50" parses as 1250.50 and is
        // rescaled. Booleans, errors and text that is not a number give nothing.
        for (char ch : data::trim(c.text))
            if (ch != ',') t += ch;
        if (auto d = storage::Decimal::parse(t)) return d->rescaled(scale);
    }
    return std::nullopt;
}

storage::Decimal cell_number(const sheet::Cell& c, int scale) {
    // A boolean gives its stored number. Anything unreadable gives a default Decimal.
    if (c.type == sheet::Cell::Type::Boolean) return storage::Decimal::from_double(c.number, scale);
    return cell_number_checked(c, scale).value_or(storage::Decimal{});
}

std::optional<storage::Date> cell_day(const sheet::Cell& c) {
    using T = sheet::Cell::Type;
    // An empty cell is an empty date. A Number is read as a day serial. Text is parsed as
    // day-month-year. A date style over a serial that is no day gives nothing.
    if (c.type == T::Empty) return c.formula ? std::nullopt : std::optional<storage::Date>(storage::Date{});
    if (c.type == T::Date) return c.date.empty() ? std::nullopt : std::optional<storage::Date>(c.date);
    if (c.type == T::Number) {
        const storage::Date d = sheet::date_from_serial(c.number);
        return d.empty() ? std::nullopt : std::optional<storage::Date>(d);
    }
    if (c.type == T::Text) return storage::Date::parse_dmy(data::trim(c.text));
    return std::nullopt;
}

// An empty date passes; any other date must have its year within kFirstYear..kLastYear.
bool year_meant(storage::Date d) { return d.empty() || (d.year() >= kFirstYear && d.year() <= kLastYear); }

std::optional<storage::Date> cell_date_checked(const sheet::Cell& c) {
    const auto d = cell_day(c);
    return d && year_meant(*d) ? d : std::nullopt;
}

// Unlike cell_date_checked, the year is not checked here; an unreadable cell gives an empty Date.
storage::Date cell_date(const sheet::Cell& c) { return cell_day(c).value_or(storage::Date{}); }

}  // namespace shell
