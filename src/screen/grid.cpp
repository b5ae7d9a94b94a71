/*
 * A table over GridData with scrolling rows and panned columns, in which the user moves a cursor
 * cell and edits one cell at a time. run() is the key loop: each pass calls keep_visible and draw,
 * then handles the key by changing row_, col_, top_ or pan_. Enter or a printable key opens
 * edit_cell, which puts a one-field Form over the cell, runs its read and writes the value back to
 * GridData unless Esc ended it. Caller hooks (on_move, on_delete, on_save, after_edit, on_key,
 * row_colour, and each column's when and valid) steer the loop, and first_edit_ and last_edit_
 * limit horizontal moves.
 */
#include "screen/grid.h"

#include <algorithm>

#include "screen/columns.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"

namespace screen {

namespace {

// Tone pitches for a refused move at each edge: the top row, the bottom row, and the first and
// last editable columns.
inline constexpr int kToneUp = 1200, kToneDown = 950, kToneLeft = 750, kToneRight = 1000;

// The picture used to edit a text cell narrower than its value: scrolling in the cell.
std::string edit_picture(const std::string& picture, int width, const storage::Value& v) {
    // Only a text value longer than the cell needs scrolling. For example, a 40-character remark
    // in a 12-column cell with picture "@!" is edited with "@S12!", and one with no picture is
    // edited with "@S12".
    if (v.type != storage::Type::Char || static_cast<int>(v.s.size()) <= width) return picture;
    Picture p = Picture::parse(picture);
    // A picture that already scrolls or has a mask is used as given.
    if (p.scroll > 0 || p.has_mask()) return picture;
    if (!picture.empty() && picture[0] == '@') return "@S" + std::to_string(width) + picture.substr(1);
    return "@S" + std::to_string(width);
}

}  // namespace

Grid::Grid(int top, int left, int bottom, int right, std::vector<GridColumn> columns, GridData& data,
           std::string_view colour)
    : top_r_(top), left_c_(left), bottom_r_(bottom), right_c_(right), cols_(std::move(columns)), data_(data),
      colour_text_(colour) {
    // A column with no width takes its heading's length, and at least 1.
    for (auto& c : cols_)
        if (c.width <= 0) c.width = std::max<int>(1, static_cast<int>(c.heading.size()));
    // These defaults hold when no column is editable; otherwise the two loops narrow them to the
    // first and last editable column.
    first_edit_ = 0;
    last_edit_ = static_cast<int>(cols_.size()) - 1;
    for (int i = 0; i < static_cast<int>(cols_.size()); ++i)
        if (cols_[i].editable) { first_edit_ = i; break; }
    for (int i = static_cast<int>(cols_.size()) - 1; i >= 0; --i)
        if (cols_[i].editable) { last_edit_ = i; break; }
    col_ = first_edit_;
}

std::vector<int> Grid::widths() const {
    std::vector<int> w;
    for (const auto& c : cols_) w.push_back(c.width);
    return w;
}

// One heading line, plus one more when heading_sep draws a separator line under it.
int Grid::first_data_row() const { return top_r_ + 1 + (heading_sep ? 1 : 0); }
// At least one row, even when the region is too short.
int Grid::page_rows() const { return std::max(1, bottom_r_ - first_data_row() + 1); }

void Grid::go(int row, int col) {
    const int n = data_.rows();
    // With no data rows the cursor still sits on row 0.
    row_ = std::clamp(row, 0, std::max(0, n - 1));
    col_ = std::clamp(col, 0, static_cast<int>(cols_.size()) - 1);
    keep_visible();
}

void Grid::keep_visible() {
    const int n = data_.rows();
    row_ = std::clamp(row_, 0, std::max(0, n - 1));
    const int page = page_rows();
    // top_ scrolls only as far as needed. For example, with a page of 10, top_ 10 and row_ 25,
    // top_ becomes 16.
    if (row_ < top_) top_ = row_;
    if (row_ >= top_ + page) top_ = row_ - page + 1;
    top_ = std::clamp(top_, 0, std::max(0, n - 1));
    // pan_ never goes below the frozen columns; first_for_visible then moves it until col_ is
    // shown.
    pan_ = std::max(pan_, frozen);
    pan_ = first_for_visible(widths(), frozen, pan_, col_, right_c_ - left_c_ + 1,
                             static_cast<int>(column_sep.size()));
}

std::string Grid::cell_text(int row, int col) const {
    const GridColumn& c = cols_[col];
    std::string t;
    // A text supplied by the data for the cell wins over formatting its value; either way it is
    // padded or cut to the column width.
    if (auto own = data_.text(row, col)) t = *own;
    else t = format_value(data_.get(row, col), c.picture);
    t.resize(c.width, ' ');
    return t;
}

void Grid::draw() {
    Screen& s = scr();
    // An empty colour text uses the screen's current colour set.
    ColourSet base = colour_text_.empty() ? s.colour_set() : parse_colour(colour_text_);
    const Attr std_attr = base.standard();
    const int width = right_c_ - left_c_ + 1;
    const int sep = static_cast<int>(column_sep.size());
    auto spans = layout_columns(widths(), frozen, pan_, left_c_, width, sep);

    // Headings.
    s.fill(top_r_, left_c_, top_r_, right_c_, ' ', std_attr);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const auto& sp = spans[k];
        std::string h = cols_[sp.index].heading;
        h.resize(sp.width, ' ');
        s.put(top_r_, sp.x, h, std_attr);
        // Separators go only between shown columns, never after the last one.
        if (k + 1 < spans.size()) s.put(top_r_, sp.x + sp.width, column_sep, std_attr);
    }
    if (heading_sep) s.fill(top_r_ + 1, left_c_, top_r_ + 1, right_c_, heading_sep, std_attr);

    const int n = data_.rows();
    const int first = first_data_row();
    for (int r = 0; r < page_rows(); ++r) {
        const int line = top_ + r;
        const int y = first + r;
        Attr a = std_attr;
        Attr hi = base.enhanced();
        // The row_colour hook may recolour a line: its standard part colours the line, and its
        // enhanced part, only when given, marks the current cell.
        if (line < n && row_colour) {
            std::string c = row_colour(line);
            if (!c.empty()) {
                ColourSet rc = parse_colour(c);
                a = rc.standard();
                if (rc.given[1]) hi = rc.enhanced();
            }
        }
        s.fill(y, left_c_, y, right_c_, ' ', a);
        // Lines past the data are blanked and left empty.
        if (line >= n) continue;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const auto& sp = spans[k];
            std::string t = cell_text(line, sp.index).substr(0, sp.width);
            const bool current = line == row_ && sp.index == col_;
            s.put(y, sp.x, t, current ? hi : a);
            if (k + 1 < spans.size()) s.put(y, sp.x + sp.width, column_sep, a);
        }
    }
    // Cursor at the current cell.
    for (const auto& sp : spans)
        if (sp.index == col_) s.cursor(first + row_ - top_, sp.x);
}

bool Grid::cell_editable(int row, int col) {
    const GridColumn& c = cols_[col];
    if (!c.editable) return false;
    // A column's when hook is asked for each row, so editability can differ row by row.
    return !c.when || c.when(*this, row);
}

bool Grid::edit_cell(int first_key, int* end_key) {
    // With no rows there is nothing to edit, and false is returned as for Esc.
    if (data_.rows() == 0) return false;
    keep_visible();
    draw();
    const int width = right_c_ - left_c_ + 1;
    auto spans = layout_columns(widths(), frozen, pan_, left_c_, width, static_cast<int>(column_sep.size()));
    // These fallbacks hold if col_ is not among the laid-out spans.
    int x = left_c_, w = cols_[col_].width;
    for (const auto& sp : spans)
        if (sp.index == col_) { x = sp.x; w = sp.width; }
    const int y = first_data_row() + row_ - top_;

    storage::Value v = data_.get(row_, col_);
    const GridColumn& c = cols_[col_];
    Form form(colour_text_);
    // Up and Down on the single field end the read, so the grid can move to another line.
    form.read_exit = true;

    std::string pic = edit_picture(c.picture, w, v);
    // Typing past the end of a scrolling text in the last column stays in it: the rest of
    // an over-long remark must not run on into the next line's first cell.
    form.confirm = col_ == last_edit_ && v.type == storage::Type::Char && Picture::parse(pic).scroll > 0;
    Field* f = nullptr;
    switch (v.type) {
    case storage::Type::Char: f = &form.text(y, x, v.s, pic); break;
    // The number's mask comes from the cell width and the value's scale.
    case storage::Type::Num: f = &form.number(y, x, v.n, pic, w, v.n.scale()); break;
    case storage::Type::Date: f = &form.date(y, x, v.d, pic); break;
    case storage::Type::Logical: f = &form.logical(y, x, v.b, pic); break;
    }
    // The VALID and the write-back use the cell where editing began, even if a hook moves the
    // cursor.
    const int row = row_, col = col_;
    if (c.valid) {
        auto valid = c.valid;
        const bool figure = v.type == storage::Type::Num;
        f->valid([this, valid, row, col, figure](Form& fm, Field& fld) {
            storage::Value val = fld.value();
            // A figure under check is not shown as the line's: while the check runs (and
            // its message waits) the cell shows what the line holds, and a refused figure
            // leaves it there, to be typed again.
            if (figure) {
                fld.set(data_.get(row, col));
                fm.display();
            }
            const bool ok = valid(*this, row, val);
            // A refused figure leaves the line's stored value in the field. Any other value, or an
            // accepted figure, keeps what was typed.
            fld.set(ok || !figure ? val : data_.get(row, col));
            return ok;
        });
    }
    // A printable key that opened the edit is fed to the field as its first keystroke.
    if (first_key) scr().stuff_keys({first_key});
    ReadResult r = form.read();
    if (end_key) *end_key = r.key;
    // Esc leaves the data as it was.
    if (r.escaped) {
        draw();
        return false;
    }
    // The value is written back even when it did not change.
    data_.put(row, col, f->value());
    draw();
    return true;
}

int Grid::run() {
    Screen& s = scr();
    keep_visible();
    for (;;) {
        // This runs on every pass, so moves made by keys or hooks are scrolled into view before
        // drawing.
        keep_visible();
        draw();
        if (on_move) on_move(*this);
        const int key = s.read_key();
        const int n = data_.rows();
        switch (key) {
        case key::Up:
            if (row_ > 0) --row_;
            else s.tone(kToneUp);
            continue;
        case key::Down:
            // Down on the last row adds a row only when append_on_down is set and append_row
            // succeeds.
            if (row_ < n - 1) ++row_;
            else if (append_on_down && data_.append_row()) row_ = data_.rows() - 1;
            else s.tone(kToneDown);
            continue;
        case key::Left:
            if (col_ > first_edit_) --col_;
            else s.tone(kToneLeft);
            continue;
        case key::Right:
            if (col_ < last_edit_) ++col_;
            else s.tone(kToneRight);
            continue;
        case key::PgUp:
            if (row_ == 0) {
                s.tone(kToneUp);
            } else {
                // The cursor and window move by the same step, at most a page. For example, on row
                // 3 with a page of 10, both move by 3.
                const int d = std::min(row_, page_rows());
                row_ -= d;
                top_ = std::max(0, top_ - d);
            }
            continue;
        case key::PgDn:
            if (row_ >= n - 1) {
                s.tone(kToneDown);
            } else {
                const int d = std::min(n - 1 - row_, page_rows());
                row_ += d;
                // The window stops where the last page is full. For example, with 25 rows, a page
                // of 10, row 5 and top 0, the cursor goes to 15 and the top to 10.
                top_ = std::min(std::max(0, n - page_rows()), top_ + d);
            }
            continue;
        case key::Home: case key::CtrlPgUp: row_ = 0; continue;
        case key::End: case key::CtrlPgDn: row_ = std::max(0, n - 1); continue;
        case key::CtrlLeft:
            if (pan_ > frozen) {
                --pan_;
                // The cursor stays in a column that is still shown.
                auto spans = layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                            static_cast<int>(column_sep.size()));
                bool shown = false;
                for (const auto& sp : spans) shown = shown || sp.index == col_;
                // If the cursor's column scrolled off, it moves to the last shown column, kept
                // within the editable range.
                if (!shown && !spans.empty()) col_ = std::clamp(spans.back().index, first_edit_, last_edit_);
            } else {
                s.tone(kToneLeft);
            }
            continue;
        case key::CtrlRight: {
            auto spans = layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                        static_cast<int>(column_sep.size()));
            const int last_shown = spans.empty() ? 0 : spans.back().index;
            if (last_shown < static_cast<int>(cols_.size()) - 1) {
                ++pan_;
                // Panning right past a non-frozen cursor column moves the cursor to the first
                // newly shown column.
                if (col_ >= frozen && col_ < pan_) col_ = std::clamp(pan_, first_edit_, last_edit_);
            } else {
                s.tone(kToneRight);
            }
            continue;
        }
        case key::Del:
            if (n > 0 && (!on_delete || on_delete(*this, row_))) {
                data_.remove_row(row_);
                // The cursor keeps its index, or moves to the new last row.
                row_ = std::min(row_, std::max(0, data_.rows() - 1));
            }
            continue;
        case key::F10:
            // F10 leaves the grid unless on_save returns an action other than Leave.
            if (!on_save || on_save(*this) == Action::Leave) return key;
            continue;
        case key::Esc:
            return key;
        default:
            break;
        }
        // Enter or a printable key (32 to 255, except 127) edits the current cell.
        if (key == key::Enter || (key >= 32 && key <= 255 && key != 127)) {
            if (n == 0) continue;
            // On a cell that cannot be edited, the key moves one column right and is otherwise
            // dropped.
            if (!cell_editable(row_, col_)) {
                if (col_ < last_edit_) ++col_;
                continue;
            }
            int end_key = 0;
            const int row = row_, col = col_;
            if (edit_cell(key == key::Enter ? 0 : key, &end_key)) {
                // after_edit, when set, takes over the cursor move. Otherwise Up and Down follow
                // the field's end key, and any other end key goes to the next column.
                if (after_edit) {
                    after_edit(*this, row, col, end_key);
                } else if (end_key == key::Up) {
                    if (row_ > 0) --row_;
                } else if (end_key == key::Down) {
                    if (row_ < data_.rows() - 1) ++row_;
                } else if (col_ < last_edit_) {
                    ++col_;
                }
            }
            continue;
        }
        // Keys not handled above go to on_key, which may end the run.
        if (on_key && on_key(*this, key) == Action::Leave) return key;
    }
}

}  // namespace screen
