#pragma once
// What the document entry grids share: the lines behind a grid, the move to the next
// line after an edit, the pairing save of the lines, F10 as one whole save and the key
// help under the grid.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "screen/grid.h"
#include "data/pairing_save.h"
#include "storage/value.h"
#include "storage/workarea.h"

namespace shell {

// The number shown in a line's first column.
inline storage::Value line_number(int row) { return storage::Value::num(storage::Decimal::from_int(row + 1)); }

// The lines of a document with data (`filled`) saved by pairing under `key` on the
// area; `write` puts one line into its row. False when a lock or an append failed.
template <class Line, class Filled, class Write>
bool save_lines(storage::WorkArea& area, std::string key, const std::vector<Line>& lines, Filled filled, Write write) {
    data::PairingSave doc;
    doc.area = &area;
    doc.key = std::move(key);
    doc.lines = static_cast<int>(lines.size());
    doc.has_data = [&](int i) { return static_cast<bool>(std::invoke(filled, lines[static_cast<std::size_t>(i)])); };
    doc.write = [&](storage::WorkArea& r, int i) { write(r, lines[static_cast<std::size_t>(i)]); };
    return data::SAVE_PAIRED(doc);
}

// The lines of a document under a grid: the screen's own class says what a cell shows
// and takes (get, put) and which lines may go (remove_row). `Holder` is the vector
// itself, or a reference to one the document holds.
template <class Line, class Holder = std::vector<Line>>
class GridLines : public screen::GridData {
public:
    GridLines() = default;
    explicit GridLines(std::vector<Line>& lines)
        requires std::is_reference_v<Holder>
        : v(lines) {}

    Holder v;

    int rows() const override { return static_cast<int>(v.size()); }
    Line& at(int row) { return v[static_cast<std::size_t>(row)]; }
    const Line& at(int row) const { return v[static_cast<std::size_t>(row)]; }

    // A blank line after the last one unless that one is still blank (`filled` tells).
    template <class Filled>
    void blank_after(Filled filled) {
        if (v.empty() || std::invoke(filled, v.back())) v.push_back(Line{});
    }

    // After an edit on a grid entered line by line at `first_col`: a line not complete
    // keeps the cursor on its `first_col`; a complete one sends it to the next line's,
    // a blank line added after the last one.
    void next_line(screen::Grid& gr, int row, int first_col, bool complete = true) {
        if (!complete) {
            gr.go(row, first_col);
            return;
        }
        if (row == rows() - 1) v.push_back(Line{});
        gr.go(row + 1, first_col);
    }

    // The lines saved by pairing, as save_lines.
    template <class Filled, class Write>
    bool save_paired(storage::WorkArea& area, std::string key, Filled filled, Write write) const {
        return save_lines(area, std::move(key), v, filled, write);
    }

protected:
    // Takes the line out; false when there is no such line or, with `keep_one`, when it
    // is the only one.
    bool erase(int row, bool keep_one) {
        if (row < 0 || row >= rows() || (keep_one && v.size() <= 1)) return false;
        v.erase(v.begin() + row);
        return true;
    }
};

// The move after an edit in the entry grids: Up and Down go there; past the last column
// to the next line's `first_col` (Enter on the last line adds a line first); otherwise
// the next column.
void grid_advance(screen::Grid& gr, int row, int col, int end_key, int first_col, int rows,
                  const std::function<void()>& add_line);

// F10 of a document grid: `save` runs as one whole change (SAVE_WHOLE); once it went
// through `*saved` is set and the grid is left, otherwise the clerk stays on the lines.
// While `*locked` holds (a printed document) F10 does nothing.
std::function<screen::Grid::Action(screen::Grid&)> save_key(std::function<bool()> save, bool* saved = nullptr,
                                                            const bool* locked = nullptr);

// A key help line: each pair's key in the key colour, then its text, one after another.
void key_help(int row, int col, std::initializer_list<std::pair<const char*, const char*>> pairs,
              std::string_view key_colour, std::string_view text_colour);
// The key help of an entry grid: "Esc) Batal, F10) Simpan Del) Hapus".
void entry_key_help(int row, int col, std::string_view key_colour, std::string_view text_colour);

}  // namespace shell
