#pragma once
// Table browse over a source of rows in some order (an index), the way the lookups and
// the ledger browse show a table: headings, frozen columns and panning, a colour per row,
// the current row kept on screen and only changed rows drawn again.
//
// Keys: Up, Down, PgUp, PgDn; Ctrl+PgUp / Ctrl+PgDn first / last row; Left, Right a
// column; Home / End the first / last column shown; Ctrl+Home / Ctrl+End the first /
// last column; Ctrl+Left, Ctrl+Right pan. Every other key goes first to the caller's
// hook; by default Enter picks and Esc leaves. With the incremental search on, a
// printable key is added to the search text (in upper case) and the source seeks it,
// Backspace takes the last character off and seeks again; the row below the area
// shows "Dicari :" and the text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/colour.h"

namespace screen {

class BrowseSource {
public:
    virtual ~BrowseSource() = default;
    virtual void go_top() = 0;
    virtual void go_bottom() = 0;
    // Moves up to n rows (back when negative); returns how many it really moved (signed).
    virtual long skip(long n) = 0;
    // Positions at the first row whose key begins with `key`; with `soft`, at the first
    // row whose key is not below it. False when there is none (the position is then the
    // source's own: the end, or the row a soft seek found).
    virtual bool seek(std::string_view key, bool soft) = 0;
    // True when not on a row (an empty source, or past the end after a failed seek).
    virtual bool eof() const = 0;
    virtual std::string cell(int col) const = 0;
    // Colour string of the current row (empty: the browse's colour).
    virtual std::string colour() const { return {}; }
    virtual std::uint64_t bookmark() const = 0;
    virtual void go_to(std::uint64_t bookmark) = 0;
};

// Rows held in memory, in the order of their key column (seek is a binary search on it).
class VectorBrowseSource : public BrowseSource {
public:
    explicit VectorBrowseSource(std::vector<std::vector<std::string>> rows = {}, int key_col = 0)
        : rows_(std::move(rows)), key_col_(key_col) {}
    std::vector<std::vector<std::string>>& rows() { return rows_; }
    // Row colours by row (optional).
    std::function<std::string(int row)> colour_of;

    void go_top() override { pos_ = 0; }
    void go_bottom() override { pos_ = rows_.empty() ? 0 : static_cast<long>(rows_.size()) - 1; }
    long skip(long n) override;
    bool seek(std::string_view key, bool soft) override;
    bool eof() const override { return pos_ < 0 || pos_ >= static_cast<long>(rows_.size()); }
    std::string cell(int col) const override;
    std::string colour() const override;
    std::uint64_t bookmark() const override { return static_cast<std::uint64_t>(pos_); }
    void go_to(std::uint64_t bookmark) override { pos_ = static_cast<long>(bookmark); }
    long position() const { return pos_; }

private:
    std::vector<std::vector<std::string>> rows_;
    int key_col_;
    long pos_ = 0;
};

struct BrowseColumn {
    std::string heading;
    int width = 0;  // 0: the heading's or the first row's text, whichever is wider
};

class Browse {
public:
    enum class Action { Default, Continue, Leave, Pick };
    struct Result {
        int key = 0;
        bool picked = false;  // Enter (or a hook's Pick)
    };

    // The region holds the headings, their separator line and the rows.
    Browse(int top, int left, int bottom, int right, std::vector<BrowseColumn> columns, BrowseSource& source,
           std::string_view colour = "");

    int frozen = 0;
    unsigned char heading_sep = 0xC4;  // 0: no line under the headings
    std::string column_sep = " ";
    bool highlight_row = false;        // the whole current row in the selected colour
    // Incremental search with the "Dicari :" line (at `search_row`, default the row below
    // the region, from the region's left column).
    bool search = false;
    int search_row = -1;

    std::function<Action(Browse&, int key)> on_key;

    // Runs from the source's current row (or its first when it is on none).
    Result run();

    // Reads the page again around the source's current row, keeping the screen row.
    void refresh_all();
    // Reads the current row again.
    void refresh_current();
    // Source back on the current row.
    void sync();

    int col() const { return col_; }
    void set_col(int c);
    int row_on_screen() const;   // screen row of the current row
    int col_x(int col) const;    // screen column of a column, -1 when not shown
    int col_width(int col) const;
    const std::string& search_text() const { return search_; }
    void set_search_text(std::string s) { search_ = std::move(s); }
    int page_rows() const;
    BrowseSource& source() { return src_; }

    // Moves (also for callers' keys).
    bool down();
    bool up();
    void page_down();
    void page_up();
    void go_top();
    void go_bottom();

private:
    struct Row {
        std::uint64_t bm = 0;
        std::vector<std::string> cells;
        Attr attr = 0, hi = 0;
    };
    Row read_row() const;
    void fill(int at);
    void draw_all();
    void draw_row(int i);
    void draw_headings();
    void draw_search();
    void place_cursor();
    std::vector<int> widths() const;
    void keep_col_visible();
    void seek_search();

    int top_r_, left_c_, bottom_r_, right_c_;
    std::vector<BrowseColumn> cols_;
    BrowseSource& src_;
    ColourSet colour_;
    std::vector<Row> rows_;
    int cur_ = 0;      // index of the current row in rows_
    int col_ = 0;
    int pan_ = 0;
    bool widths_set_ = false;
    bool refreshed_ = false;
    std::string search_;
};

}  // namespace screen
