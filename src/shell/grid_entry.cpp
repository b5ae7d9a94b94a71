/*
 * Shared steps of the document entry grids. grid_advance chooses where the cursor goes after an
 * edit. save_key wraps a whole save into the grid's F10 action. key_help paints a run of key and
 * text pairs.
 */
#include "shell/grid_entry.h"

#include <algorithm>

#include "screen/colour.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "shell/messages.h"

namespace shell {

void grid_advance(screen::Grid& gr, int row, int col, int end_key, int first_col, int rows,
                  const std::function<void()>& add_line) {
    if (end_key == screen::key::Up) {
        // Up on the first row stays on row 0.
        gr.go(std::max(0, row - 1), col);
    } else if (end_key == screen::key::Down) {
        // Down is passed on without a bound check here.
        gr.go(row + 1, col);
    } else if (col >= gr.last_col()) {
        // Only Enter on the last line adds a line. Other keys past the last column move on without
        // adding one.
        if (end_key == screen::key::Enter && row == rows - 1) add_line();
        gr.go(row + 1, first_col);
    } else {
        gr.go(row, col + 1);
    }
}

std::function<screen::Grid::Action(screen::Grid&)> save_key(std::function<bool()> save, bool* saved,
                                                            const bool* locked) {
    return [save = std::move(save), saved, locked](screen::Grid&) {
        // While locked, F10 is taken but neither saves nor leaves the grid.
        if (locked && *locked) return screen::Grid::Action::Continue;
        if (!SAVE_WHOLE(save)) return screen::Grid::Action::Continue;
        if (saved) *saved = true;
        return screen::Grid::Action::Leave;
    };
}

void key_help(int row, int col, std::initializer_list<std::pair<const char*, const char*>> pairs,
              std::string_view key_colour, std::string_view text_colour) {
    auto& s = screen::scr();
    const screen::Attr ka = screen::parse_colour(key_colour).standard();
    const screen::Attr ta = screen::parse_colour(text_colour).standard();
    for (const auto& [k, t] : pairs) {
        const std::string ks(k), ts(t);
        s.put(row, col, ks, ka);
        // The column moves on by each text's length, so every piece starts where the one before it
        // ended.
        col += static_cast<int>(ks.size());
        s.put(row, col, ts, ta);
        col += static_cast<int>(ts.size());
    }
}

void entry_key_help(int row, int col, std::string_view key_colour, std::string_view text_colour) {
    // The pairs paint as "Esc) Batal, F10) Simpan Del) Hapus", each key in the key colour.
    key_help(row, col, {{"Esc", ") Batal,"}, {" F10", ") Simpan"}, {" Del", ") Hapus"}}, key_colour, text_colour);
}

}  // namespace shell
