/*
 * Modal boxes drawn over the screen. alert() splits its text at ";" into lines and wraps each one
 * with wrap_text. It then sizes and centres a framed, shadowed box around the lines and a button
 * row, and loops on keys until one picks a button or Esc is pressed. message_box wraps a whole
 * text and returns the first key. Both save the covered area, including the shadow one row below
 * and two columns to the right, and restore it before returning. A process-wide holder set by
 * set_alert_holder can take single-button alerts instead of showing them.
 */
#include "screen/alert.h"

#include <algorithm>
#include <cctype>

#include "screen/box.h"
#include "screen/colour.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace screen {

namespace {

// Splits at every ";" and keeps empty pieces: "a;;b" gives "a", "", "b", and an empty text gives
// one empty line, so the box still has a text row.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto semi = text.find(';', start);
        out.emplace_back(text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

// Exchanges the two four-bit halves of the attribute, e.g. 0x1F becomes 0xF1; used for the chosen
// button when the colour gives no enhanced part.
Attr swapped(Attr a) { return static_cast<Attr>(((a & 0x0F) << 4) | ((a >> 4) & 0x0F)); }

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, int width) {
    std::vector<std::string> out;
    // A width below 1 is taken as 1, so each pass of the loop moves forward.
    const std::size_t w = static_cast<std::size_t>(std::max(1, width));
    std::string_view rest = text;
    while (rest.size() > w) {
        // Searching w + 1 characters lets a blank just past the limit end a line of exactly w
        // characters: "abc def" at width 3 gives "abc", then "def".
        std::size_t cut = rest.substr(0, w + 1).find_last_of(' ');
        std::size_t next;
        // With no blank, or only one at the very start, the line is cut hard at w.
        if (cut == std::string_view::npos || cut == 0) {
            cut = w;
            next = w;
        } else {
            next = cut + 1;
        }
        std::string_view line = rest.substr(0, cut);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        out.emplace_back(line);
        rest = rest.substr(next);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    // Pushes the remainder, or one empty line for an empty text, so callers never get an empty
    // vector.
    if (!rest.empty() || out.empty()) out.emplace_back(rest);
    return out;
}

int message_box(std::string_view text, std::string_view colour) {
    Screen& s = scr();
    const std::vector<std::string> lines = wrap_text(text, kCols - 6);
    int inner = 0;
    for (const auto& l : lines) inner = std::max(inner, static_cast<int>(l.size()));
    // Four extra columns hold the frame and one blank on each side.
    const int width = inner + 4;
    // Lines beyond what the screen holds are wrapped but not drawn, because the drawing loop stops
    // at height - 2.
    const int height = std::min(kRows, static_cast<int>(lines.size()) + 2);
    const int left = (kCols - width) / 2;
    const int top = std::max(0, (kRows - height) / 2);
    const int right = left + width - 1;
    const int bottom = top + height - 1;
    const Attr a = parse_colour(colour).standard();
    Region saved = s.save(top, left, std::min(kRows - 1, bottom + 1), std::min(kCols - 1, right + 2));
    const CursorShape shape = s.cursor_shape();
    draw_box(top, left, bottom, right, a, Frame::Single);
    draw_shadow(top, left, bottom, right);
    for (int i = 0; i + 2 < height; ++i) s.put(top + 1 + i, left + 2, lines[static_cast<std::size_t>(i)], a);
    s.cursor_shape(CursorShape::Hidden);
    const int k = s.read_key();
    s.restore(saved);
    s.cursor_shape(shape);
    return k;
}

namespace {
AlertHolder& holder() {
    // A function-local static, so set_alert_holder takes effect whether it is called before or
    // after the first alert.
    static AlertHolder h;
    return h;
}
}  // namespace

void set_alert_holder(AlertHolder h) { holder() = std::move(h); }

int alert(std::string_view text, const std::vector<std::string>& buttons_in, std::string_view colour,
          std::string_view button_colour) {
    // The holder is only offered alerts with one button or none; an empty holder is skipped.
    if (buttons_in.size() <= 1 && holder() && holder()(text, colour)) return 1;
    Screen& s = scr();
    std::vector<std::string> lines = split_lines(text);
    std::vector<std::string> buttons = buttons_in.empty() ? std::vector<std::string>{"Ok"} : buttons_in;

    const int max_inner = kCols - 6;
    std::vector<std::string> wrapped;
    for (const auto& l : lines)
        for (auto& part : wrap_text(l, max_inner)) wrapped.push_back(std::move(part));
    lines = std::move(wrapped);
    // Keeps room for the two frame rows, the blank row and the button row.
    if (static_cast<int>(lines.size()) > kRows - 4) lines.resize(static_cast<std::size_t>(kRows - 4));
    int text_w = 0;
    for (const auto& l : lines) text_w = std::max(text_w, static_cast<int>(l.size()));
    int buttons_w = 0;
    for (const auto& b : buttons) buttons_w += static_cast<int>(b.size()) + 2;
    // Each button is drawn as its label with a blank on each side, and two columns sit between
    // buttons: "Ya" and "Tidak" take 4 + 7 + 2 = 13.
    buttons_w += 2 * (static_cast<int>(buttons.size()) - 1);
    const int inner = std::min(max_inner, std::max(text_w, buttons_w));
    const int width = inner + 4;
    // Rows are the top frame, the text lines, one blank row, the button row at bottom - 1, and the
    // bottom frame.
    const int height = static_cast<int>(lines.size()) + 4;
    const int left = (kCols - width) / 2;
    const int top = std::max(0, (kRows - height) / 2);
    const int right = left + width - 1;
    const int bottom = top + height - 1;

    ColourSet box = parse_colour(colour);
    Attr box_attr = box.standard();
    // Without an enhanced part in the colour, the chosen button uses the box attribute with its
    // halves swapped.
    Attr off_attr = box_attr, on_attr = box.given[1] ? box.enhanced() : swapped(box_attr);
    if (!button_colour.empty()) {
        ColourSet bc = parse_colour(button_colour);
        off_attr = bc.standard();
        on_attr = bc.given[1] ? bc.enhanced() : swapped(bc.standard());
    }

    Region saved = s.save(top, left, std::min(kRows - 1, bottom + 1), std::min(kCols - 1, right + 2));
    const int cur_row = s.cursor_row(), cur_col = s.cursor_col();
    const CursorShape shape = s.cursor_shape();
    draw_box(top, left, bottom, right, box_attr, Frame::Single);
    draw_shadow(top, left, bottom, right);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int col = left + 2 + (inner - static_cast<int>(lines[i].size())) / 2;
        s.put(top + 1 + static_cast<int>(i), col, lines[i], box_attr);
    }
    const int button_row = bottom - 1;
    std::vector<int> button_col;
    int col = left + 2 + (inner - buttons_w) / 2;
    for (const auto& b : buttons) {
        button_col.push_back(col);
        // Steps over the label, its two padding blanks and the two-column gap, matching how
        // buttons_w was counted.
        col += static_cast<int>(b.size()) + 4;
    }

    int chosen = 0;
    int result = 0;
    s.cursor_shape(CursorShape::Hidden);
    for (;;) {
        for (std::size_t i = 0; i < buttons.size(); ++i)
            s.put(button_row, button_col[i], " " + buttons[i] + " ", static_cast<int>(i) == chosen ? on_attr : off_attr);
        int k = s.read_key();
        const int n = static_cast<int>(buttons.size());
        if (k == key::Esc) { result = 0; break; }
        if (k == key::Enter) { result = chosen + 1; break; }
        if (k == key::Left || k == key::ShiftTab) { chosen = (chosen + n - 1) % n; continue; }
        if (k == key::Right || k == key::Tab) { chosen = (chosen + 1) % n; continue; }
        // A printable key other than blank picks the first button whose first non-blank character
        // matches it, ignoring case. Keys that match nothing are ignored, and the loop goes on.
        if (k > 32 && k < 256) {
            int u = std::toupper(k);
            for (int i = 0; i < n; ++i) {
                std::string_view b = buttons[i];
                auto p = b.find_first_not_of(' ');
                if (p != std::string_view::npos && std::toupper(static_cast<unsigned char>(b[p])) == u) {
                    result = i + 1;
                    break;
                }
            }
            if (result) break;
        }
    }
    s.restore(saved);
    s.cursor(cur_row, cur_col);
    s.cursor_shape(shape);
    return result;
}

}  // namespace screen
