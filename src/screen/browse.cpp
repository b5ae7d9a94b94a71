/*
 * A scrolling table over a cursor-style BrowseSource. Browse keeps rows_, a copy of the rows on
 * screen, with cur_ marking the one the source is positioned on. Every move goes through the
 * source's skip, go_top, go_bottom or seek before rows are re-read with read_row. fill rebuilds
 * the page around the source's current row, and the draw methods paint it through layout_columns,
 * with `frozen` leading columns and a horizontal pan. run dispatches keys, hands unknown ones to
 * on_key, and leaves the source on the current row. VectorBrowseSource serves rows held in memory,
 * sorted on key_col_.
 */
#include "screen/browse.h"

#include <algorithm>
#include <cctype>

#include "screen/columns.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace screen {

// Returns how far it really moved: with 5 rows at position 3, skip(4) stops at 4 and returns 1. A
// position past the end is first pulled back to the last row, and that step is not counted.
long VectorBrowseSource::skip(long n) {
    if (rows_.empty()) return 0;
    const long last = static_cast<long>(rows_.size()) - 1;
    if (pos_ > last) pos_ = last;
    const long to = std::clamp(pos_ + n, 0L, last);
    const long moved = to - pos_;
    pos_ = to;
    return moved;
}

bool VectorBrowseSource::seek(std::string_view key, bool soft) {
    // Binary search, so rows_ must be sorted ascending on key_col_.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), key, [&](const std::vector<std::string>& r, std::string_view k) {
        return std::string_view(r[key_col_]) < k;
    });
    pos_ = static_cast<long>(it - rows_.begin());
    // Matches on prefix: the key "AB" finds a row keyed "ABC".
    if (it != rows_.end() && std::string_view((*it)[key_col_]).substr(0, key.size()) == key) return true;
    // Not found: a soft seek stays on the next key (or past the end), a hard one ends
    // past the end.
    if (!soft) pos_ = static_cast<long>(rows_.size());
    return false;
}

std::string VectorBrowseSource::cell(int col) const {
    if (eof()) return {};
    const auto& r = rows_[static_cast<std::size_t>(pos_)];
    // A column out of range gives an empty cell.
    return col >= 0 && col < static_cast<int>(r.size()) ? r[col] : std::string();
}

std::string VectorBrowseSource::colour() const {
    if (eof() || !colour_of) return {};
    // colour_of is given the row index; an empty result keeps the browse colour.
    return colour_of(static_cast<int>(pos_));
}

Browse::Browse(int top, int left, int bottom, int right, std::vector<BrowseColumn> columns, BrowseSource& source,
               std::string_view colour)
    : top_r_(top), left_c_(left), bottom_r_(bottom), right_c_(right), cols_(std::move(columns)), src_(source),
      colour_(colour.empty() ? scr().colour_set() : parse_colour(colour)) {}

// The box height less the heading row and its separator, never below 1: rows 2 to 12 with a
// separator give 9.
int Browse::page_rows() const { return std::max(1, bottom_r_ - top_r_ + 1 - 1 - (heading_sep ? 1 : 0)); }

std::vector<int> Browse::widths() const {
    std::vector<int> w;
    // A width not yet set is laid out as 1.
    for (const auto& c : cols_) w.push_back(std::max(1, c.width));
    return w;
}

Browse::Row Browse::read_row() const {
    Row r;
    r.bm = src_.bookmark();
    r.cells.reserve(cols_.size());
    for (int i = 0; i < static_cast<int>(cols_.size()); ++i) r.cells.push_back(src_.cell(i));
    // A row colour from the source replaces the standard look. The highlight keeps the browse's
    // enhanced colour unless the row colour gives its own.
    r.attr = colour_.standard();
    r.hi = colour_.enhanced();
    std::string c = src_.colour();
    if (!c.empty()) {
        ColourSet rc = parse_colour(c);
        r.attr = rc.standard();
        if (rc.given[1]) r.hi = rc.enhanced();
    }
    return r;
}

// Rebuilds rows_ around the source's current row, aiming to show it on screen row `at`, and leaves
// the source back on that row.
void Browse::fill(int at) {
    rows_.clear();
    cur_ = 0;
    // Past the end, the last row becomes current; if the source is still past the end there is no
    // data, and the page stays empty.
    if (src_.eof()) src_.go_bottom();
    if (src_.eof()) return;
    const int page = page_rows();
    at = std::clamp(at, 0, page - 1);
    Row cur = read_row();
    std::vector<Row> above, below;
    for (int i = 0; i < at; ++i) {
        if (src_.skip(-1) != -1) break;
        above.push_back(read_row());
    }
    // Steps the source forward again over the rows read above.
    if (!above.empty()) src_.skip(static_cast<long>(above.size()));
    auto total = [&] { return static_cast<int>(above.size() + 1 + below.size()); };
    while (total() < page) {
        if (src_.skip(1) != 1) break;
        below.push_back(read_row());
    }
    // The data ended below while the top was not reached, so the code rewinds to the topmost row
    // read and adds rows above until the page is full. With page 10, at 5 and two rows after the
    // current one: 5 above and 2 below make 8; it goes back 7, reads two more above, and cur_
    // becomes 7.
    if (total() < page && static_cast<int>(above.size()) == at) {
        // Short at the end: show more rows above.
        long back = -static_cast<long>(below.size() + above.size());
        if (back) src_.skip(back);
        while (total() < page) {
            if (src_.skip(-1) != -1) break;
            above.push_back(read_row());
        }
        // Moves from the new topmost row back down to the current one.
        if (!above.empty()) src_.skip(static_cast<long>(above.size()));
    } else if (!below.empty()) {
        src_.skip(-static_cast<long>(below.size()));
    }
    rows_.reserve(total());
    for (auto it = above.rbegin(); it != above.rend(); ++it) rows_.push_back(std::move(*it));
    rows_.push_back(std::move(cur));
    for (auto& r : below) rows_.push_back(std::move(r));
    cur_ = static_cast<int>(above.size());

    // Done once, on the first fill that has data: a column with width 0 or less takes the longer
    // of its heading and its cell in the first row shown.
    if (!widths_set_) {
        widths_set_ = true;
        for (int i = 0; i < static_cast<int>(cols_.size()); ++i)
            if (cols_[i].width <= 0)
                cols_[i].width = std::max<int>(static_cast<int>(cols_[i].heading.size()),
                                               static_cast<int>(rows_.front().cells[i].size()));
    }
}

void Browse::keep_col_visible() {
    if (cols_.empty()) return;
    col_ = std::clamp(col_, 0, static_cast<int>(cols_.size()) - 1);
    // pan_ is never lower than frozen; first_for_visible then recomputes it from the widths and
    // the separator width so that col_ can be laid out.
    pan_ = std::max(pan_, frozen);
    pan_ = first_for_visible(widths(), frozen, pan_, col_, right_c_ - left_c_ + 1,
                             static_cast<int>(column_sep.size()));
}

void Browse::set_col(int c) {
    col_ = c;
    keep_col_visible();
    draw_all();
}

int Browse::row_on_screen() const { return top_r_ + 1 + (heading_sep ? 1 : 0) + cur_; }

int Browse::col_x(int col) const {
    auto spans = layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                static_cast<int>(column_sep.size()));
    for (const auto& s : spans)
        if (s.index == col) return s.x;
    // Returns -1 when the column is not laid out in the current pan; place_cursor then uses the
    // left edge.
    return -1;
}

int Browse::col_width(int col) const {
    auto spans = layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                static_cast<int>(column_sep.size()));
    for (const auto& s : spans)
        if (s.index == col) return s.width;
    return 0;
}

void Browse::draw_headings() {
    Screen& s = scr();
    const Attr a = colour_.standard();
    auto spans = layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                static_cast<int>(column_sep.size()));
    s.fill(top_r_, left_c_, top_r_, right_c_, ' ', a);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        std::string h = cols_[spans[k].index].heading;
        h.resize(spans[k].width, ' ');
        s.put(top_r_, spans[k].x, h, a);
        // The separator goes between spans only, not after the last one.
        if (k + 1 < spans.size()) s.put(top_r_, spans[k].x + spans[k].width, column_sep, a);
    }
    if (heading_sep) s.fill(top_r_ + 1, left_c_, top_r_ + 1, right_c_, heading_sep, a);
}

void Browse::draw_row(int i) {
    Screen& s = scr();
    const int y = top_r_ + 1 + (heading_sep ? 1 : 0) + i;
    if (i < 0 || y > bottom_r_) return;
    // Rows past the data are blanked in the standard colour.
    if (i >= static_cast<int>(rows_.size())) {
        s.fill(y, left_c_, y, right_c_, ' ', colour_.standard());
        return;
    }
    const Row& r = rows_[i];
    s.fill(y, left_c_, y, right_c_, ' ', r.attr);
    auto spans = layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                static_cast<int>(column_sep.size()));
    const bool current = i == cur_;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const auto& sp = spans[k];
        std::string t = r.cells[sp.index];
        t.resize(sp.width, ' ');
        // On the current row, every cell is highlighted when highlight_row is set, otherwise only
        // the current column; separators are highlighted only in whole-row mode.
        const bool hi = current && (highlight_row || sp.index == col_);
        s.put(y, sp.x, t, hi ? r.hi : r.attr);
        if (k + 1 < spans.size())
            s.put(y, sp.x + sp.width, column_sep, current && highlight_row ? r.hi : r.attr);
    }
}

void Browse::draw_search() {
    if (!search) return;
    // A negative search_row puts the search line just below the box.
    const int row = search_row >= 0 ? search_row : bottom_r_ + 1;
    std::string line = "Dicari :" + search_;
    line.resize(right_c_ - left_c_ + 1, ' ');
    scr().put(row, left_c_, line, colour_.standard());
}

void Browse::draw_all() {
    draw_headings();
    for (int i = 0; i < page_rows(); ++i) draw_row(i);
    draw_search();
}

void Browse::place_cursor() {
    int x = col_x(col_);
    scr().cursor(row_on_screen(), x < 0 ? left_c_ : x);
}

void Browse::refresh_all() {
    // Tells run() that the on_key handler refreshed, so the source is not pulled back to the old
    // bookmark afterwards.
    refreshed_ = true;
    // fill(cur_) keeps the current row on the same screen row, taking whatever row the source is
    // now on as current.
    fill(cur_);
    keep_col_visible();
    draw_all();
}

void Browse::refresh_current() {
    if (rows_.empty()) return;
    sync();
    // When the bookmark no longer lands on a row, the whole page is rebuilt.
    if (src_.eof()) {
        refresh_all();
        return;
    }
    rows_[cur_] = read_row();
    draw_row(cur_);
}

void Browse::sync() {
    // Puts the source back on the current row, which on_key or a read may have moved.
    if (!rows_.empty()) src_.go_to(rows_[cur_].bm);
}

bool Browse::down() {
    // When the source cannot move, nothing changes and false is returned.
    if (rows_.empty() || src_.skip(1) != 1) return false;
    if (cur_ + 1 < static_cast<int>(rows_.size())) {
        const int old = cur_++;
        // The row is re-read even when cached, so it shows the source's present data.
        rows_[cur_] = read_row();
        draw_row(old);
        draw_row(cur_);
    } else {
        // On the last screen row, the page scrolls up one and is redrawn.
        rows_.erase(rows_.begin());
        rows_.push_back(read_row());
        cur_ = static_cast<int>(rows_.size()) - 1;
        for (int i = 0; i < page_rows(); ++i) draw_row(i);
    }
    return true;
}

bool Browse::up() {
    if (rows_.empty() || src_.skip(-1) != -1) return false;
    if (cur_ > 0) {
        const int old = cur_--;
        rows_[cur_] = read_row();
        draw_row(old);
        draw_row(cur_);
    } else {
        rows_.insert(rows_.begin(), read_row());
        // The bottom row is dropped only when the page is full, so a short page grows.
        if (static_cast<int>(rows_.size()) > page_rows()) rows_.pop_back();
        cur_ = 0;
        for (int i = 0; i < page_rows(); ++i) draw_row(i);
    }
    return true;
}

void Browse::page_down() {
    // A partial move (fewer rows left than a page) still refills with the current row at the same
    // screen row; no move at all does nothing.
    if (rows_.empty() || src_.skip(page_rows()) == 0) return;
    fill(cur_);
    for (int i = 0; i < page_rows(); ++i) draw_row(i);
}

void Browse::page_up() {
    if (rows_.empty() || src_.skip(-page_rows()) == 0) return;
    fill(cur_);
    for (int i = 0; i < page_rows(); ++i) draw_row(i);
}

void Browse::go_top() {
    src_.go_top();
    fill(0);
    for (int i = 0; i < page_rows(); ++i) draw_row(i);
}

void Browse::go_bottom() {
    src_.go_bottom();
    // The last row is drawn on the bottom screen row.
    fill(page_rows() - 1);
    for (int i = 0; i < page_rows(); ++i) draw_row(i);
}

void Browse::seek_search() {
    if (search_.empty()) src_.go_top();
    else if (!src_.seek(search_, false)) src_.go_bottom();
    fill(cur_);
    for (int i = 0; i < page_rows(); ++i) draw_row(i);
}

Browse::Result Browse::run() {
    Screen& s = scr();
    const CursorShape shape = s.cursor_shape();
    s.cursor_shape(CursorShape::Hidden);
    if (src_.eof()) src_.go_top();
    fill(0);
    keep_col_visible();
    draw_all();
    Result res;
    for (;;) {
        draw_search();
        place_cursor();
        const int k = s.read_key();
        const int n = static_cast<int>(cols_.size());
        auto spans = [&] {
            return layout_columns(widths(), frozen, pan_, left_c_, right_c_ - left_c_ + 1,
                                  static_cast<int>(column_sep.size()));
        };
        bool handled = true;
        // These keys are handled here and never reach on_key.
        switch (k) {
        case key::Down: down(); break;
        case key::Up: up(); break;
        case key::PgDn: page_down(); break;
        case key::PgUp: page_up(); break;
        case key::CtrlPgUp: go_top(); break;
        case key::CtrlPgDn: go_bottom(); break;
        case key::Left: if (col_ > 0) set_col(col_ - 1); break;
        case key::Right: if (col_ < n - 1) set_col(col_ + 1); break;
        // Home and End go to the first and last column now laid out, frozen ones included.
        case key::Home: { auto sp = spans(); if (!sp.empty()) set_col(sp.front().index); break; }
        case key::End: { auto sp = spans(); if (!sp.empty()) set_col(sp.back().index); break; }
        case key::CtrlHome: pan_ = frozen; set_col(0); break;
        case key::CtrlEnd: set_col(n - 1); break;
        case key::CtrlLeft:
            if (pan_ > frozen) {
                --pan_;
                auto sp = spans();
                bool shown = false;
                for (const auto& x : sp) shown = shown || x.index == col_;
                // If the current column scrolled off on the right, the last column still shown
                // becomes current.
                if (!shown && !sp.empty()) col_ = sp.back().index;
                draw_all();
            }
            break;
        case key::CtrlRight: {
            auto sp = spans();
            // Pans only while the last column is not yet on screen. A current column that scrolls
            // off on the left moves to the new first scrolling column.
            if (!sp.empty() && sp.back().index < n - 1) {
                ++pan_;
                if (col_ >= frozen && col_ < pan_) col_ = pan_;
                draw_all();
            }
            break;
        }
        default: handled = false; break;
        }
        if (handled) continue;
        if (on_key) {
            refreshed_ = false;
            Action a = on_key(*this, k);
            if (a == Action::Leave || a == Action::Pick) {
                res.key = k;
                res.picked = a == Action::Pick;
                break;
            }
            // Continue keeps browsing. Any other action falls through to the defaults below, so
            // Enter, Esc and search still work.
            if (a == Action::Continue) {
                if (!refreshed_) sync();
                continue;
            }
        }
        if (k == key::Enter) {
            res.key = k;
            res.picked = true;
            break;
        }
        if (k == key::Esc) {
            res.key = k;
            break;
        }
        if (search) {
            // Printable keys are added upper-cased and searched with a hard seek; Backspace drops
            // the last character, and an empty search goes to the top.
            if (k >= 32 && k <= 126) {
                search_ += static_cast<char>(std::toupper(k));
                seek_search();
            } else if (k == key::Backspace && !search_.empty()) {
                search_.pop_back();
                seek_search();
            }
        }
    }
    // The caller finds the source on the row shown as current.
    sync();
    s.cursor_shape(shape);
    return res;
}

}  // namespace screen
