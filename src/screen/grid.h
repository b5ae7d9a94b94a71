#pragma once
// Grid entry: lines of a document edited in a table on the screen, with the key table
// every entry screen shares:
//   Up, Down, Left, Right, PgUp, PgDn   move; a move past the edge sounds a tone of
//                                       1200 Hz (up), 950 Hz (down), 750 Hz (left),
//                                       1000 Hz (right) and does not move
//   Home or Ctrl+PgUp / End or Ctrl+PgDn   first / last line
//   Ctrl+Left, Ctrl+Right               pan
//   a printable key or Enter            edits the current cell (the key typed first)
//   Del                                 removes the current line (after the caller's hook)
//   F10                                 the caller's save hook
//   Esc                                 leaves
// The lines are the caller's: it implements GridData.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/colour.h"
#include "storage/value.h"

namespace screen {

class Grid;

struct GridColumn {
    std::string heading;
    int width = 0;            // columns shown (0: the heading's length)
    std::string picture;      // for showing and editing
    bool editable = true;     // the cursor can reach every column between the first and
                              // the last editable one; Enter on a column that cannot be
                              // edited moves right
    std::function<bool(Grid&, int row)> when;                       // may the cell be edited now
    std::function<bool(Grid&, int row, storage::Value& v)> valid;   // is the typed value taken
};

class GridData {
public:
    virtual ~GridData() = default;
    virtual int rows() const = 0;
    virtual storage::Value get(int row, int col) const = 0;
    virtual void put(int row, int col, const storage::Value& v) = 0;
    // Text of a cell when the caller formats it itself (default: the value through the
    // column's picture).
    virtual std::optional<std::string> text(int row, int col) const { (void)row; (void)col; return std::nullopt; }
    // A new empty line at the end (Down on the last line, when the grid allows it).
    virtual bool append_row() { return false; }
    // Removes a line; false when it may not be removed.
    virtual bool remove_row(int row) { (void)row; return false; }
};

class Grid {
public:
    enum class Action { Continue, Leave };

    Grid(int top, int left, int bottom, int right, std::vector<GridColumn> columns, GridData& data,
         std::string_view colour = "");

    int frozen = 0;                              // leftmost columns kept while panning
    unsigned char heading_sep = 0xC4;            // line under the headings (0: none)
    std::string column_sep = " ";                // between columns
    bool append_on_down = false;                 // Down on the last line asks for a new line

    // Del: return true to remove the line (default: remove).
    std::function<bool(Grid&, int row)> on_delete;
    // F10 (default: leave).
    std::function<Action(Grid&)> on_save;
    // Keys the grid does not use.
    std::function<Action(Grid&, int key)> on_key;
    // After an accepted edit (default: one column right, or the next line's first column
    // from the last one when the key that ended the edit was Enter).
    std::function<void(Grid&, int row, int col, int key)> after_edit;
    // After every key, once the grid is drawn (an information panel, say).
    std::function<void(Grid&)> on_move;
    // Colour of a line (a colour string; empty: the grid's).
    std::function<std::string(int row)> row_colour;

    // Runs until Esc, F10 (with on_save leaving) or a hook leaving; returns that key.
    int run();

    int row() const { return row_; }
    int col() const { return col_; }
    void go(int row, int col);
    // Edits the current cell with `first_key` typed first (0: none). True when accepted.
    bool edit_cell(int first_key = 0, int* end_key = nullptr);
    void draw();
    GridData& data() { return data_; }
    const std::vector<GridColumn>& columns() const { return cols_; }
    int first_col() const { return first_edit_; }
    int last_col() const { return last_edit_; }
    int page_rows() const;
    int first_data_row() const;  // screen row of the first line shown
    int top_line() const { return top_; }

private:
    std::string cell_text(int row, int col) const;
    void keep_visible();
    bool cell_editable(int row, int col);
    std::vector<int> widths() const;

    int top_r_, left_c_, bottom_r_, right_c_;
    std::vector<GridColumn> cols_;
    GridData& data_;
    std::string colour_text_;
    int row_ = 0, col_ = 0;
    int top_ = 0;        // first line shown
    int pan_ = 0;        // first panned column shown
    int first_edit_ = 0, last_edit_ = 0;
};

}  // namespace screen
