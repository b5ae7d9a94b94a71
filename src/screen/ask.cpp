/*
 * A one-row prompt on kMessageRow. message_key saves that row and the cursor, shows the text,
 * waits for one key and puts everything back; ask_yes_no reads that key as an answer.
 */
#include "screen/ask.h"

#include <algorithm>
#include <string>

#include "screen/colour.h"
#include "screen/screen.h"

namespace screen {

int message_key(std::string_view text, std::string_view colour) {
    Screen& s = scr();
    Region saved = s.save(kMessageRow, 0, kMessageRow, kCols - 1);
    const int cur_row = s.cursor_row(), cur_col = s.cursor_col();
    const CursorShape shape = s.cursor_shape();
    Attr a = parse_colour(colour).standard();
    s.fill(kMessageRow, 0, kMessageRow, kCols - 1, ' ', a);
    // Centred on the untrimmed length, written trimmed.
    int col = kCols / 2 - static_cast<int>(text.size()) / 2;
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // A text wider than the screen gives a negative start, which is clamped to column 0.
    s.put(kMessageRow, std::max(0, col), t, a);
    s.cursor_shape(CursorShape::Hidden);
    int k = s.read_key();
    s.restore(saved);
    s.cursor(cur_row, cur_col);
    s.cursor_shape(shape);
    return k;
}

bool ask_yes_no(std::string_view text, std::string_view colour) {
    int k = message_key(text, colour);
    // Any other key, Esc included, counts as no.
    return k == 'Y' || k == 'y';
}

}  // namespace screen
