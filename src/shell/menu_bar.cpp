/*
 * Draws the pad bar and runs one pull-down per SUBMN call, keeping the current pad, item width,
 * open sub-menu and highlighted entry in the single MenuEngine returned by menu_engine. HEAD
 * records the pad offsets and draws each caption through LOKAT. SUBMN draws the item window once,
 * saves the screen, and then each loop pass restores that image and redraws only the highlight,
 * the open sub-menu and the clock before reading a key. LOKAT1 reads item_width and entry_width
 * from the engine, so SUBMN sets them before drawing any prompt.
 */
#include "shell/menu_bar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "screen/colour.h"
#include "screen/keys.h"
#include "shell/messages.h"

namespace shell {

namespace {

using screen::scr;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) {
    char u = upper(c);
    return u >= 'A' && u <= 'Z';
}
std::string upper_all(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}
int len(std::string_view s) { return static_cast<int>(s.size()); }

// The time of day of the screen's clock as "hh:mm:ss".
std::string clock_text() {
    // The wall time comes from the screen's clock, not the system clock directly, and is turned
    // into local time.
    std::time_t t = std::chrono::system_clock::to_time_t(scr().clock().wall());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// The redraw of the letter inside an already written text.
void redraw_letter(std::string_view text, std::size_t from, std::string_view hot_colour, int row, int col,
                   char letter) {
    // A blank or NUL means the prompt got no hot letter, so nothing is redrawn. The search is
    // case-exact because item letters keep the prompt's own case.
    if (letter == ' ' || letter == '\0') return;
    auto at = text.find(letter, from);
    if (at == std::string_view::npos) return;
    scr().put(row, col + static_cast<int>(at), text.substr(at, 1), screen::parse_colour(hot_colour).standard());
}

}  // namespace

MenuEngine& menu_engine() {
    // One engine for the whole run, so the pad and sub-menu position survive from one SUBMN call
    // to the next.
    static MenuEngine e;
    return e;
}

// Example: HURUF('N', "IN") is 2 and HURUF('X', "IN") is 0.
int HURUF(char letter, std::string_view letters) {
    auto at = letters.find(letter);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string item_hot_letters(const std::vector<std::vector<std::string>>& items) {
    std::string hot;
    for (const auto& item : items) {
        char chosen = ' ';
        if (!item.empty()) {
            for (char c : item.front()) {
                if (!is_letter(c)) continue;
                // Compared in upper case, so items "Input" and "Invoice" get 'I' and 'n': the 'I'
                // of "Invoice" is already taken.
                if (HURUF(upper(c), upper_all(hot)) == 0) {
                    chosen = c;
                    break;
                }
            }
        }
        hot += chosen;
    }
    return hot;
}

std::string entry_hot_letters(const std::vector<std::string>& entries) {
    std::string hot;
    for (const auto& e : entries) {
        char chosen = ' ';
        for (char c : e) {
            if (!is_letter(c)) continue;
            // Case-exact, unlike items: entries "Add" and "add" get 'A' and 'a'.
            if (HURUF(c, hot) == 0) {
                chosen = c;
                break;
            }
        }
        hot += chosen;
    }
    return hot;
}

void LOKAT(std::string_view text, std::string_view colour, std::string_view hot_colour, int row, int col,
           char letter) {
    scr().put(row, col, text, screen::parse_colour(colour).standard());
    redraw_letter(text, 0, hot_colour, row, col, letter);
}

void LOKAT1(std::string_view prompt, std::string_view colour, std::string_view hot_colour, int row, int col,
            char letter, bool item_list) {
    const MenuEngine& e = menu_engine();
    // Example: an item width of 10 gives a 12-column field, a leading blank plus the prompt,
    // padded with blanks.
    const int width = (item_list ? e.item_width : e.entry_width) + 2;
    std::string text = " " + std::string(prompt);
    if (len(text) < width) text.append(static_cast<std::size_t>(width - len(text)), ' ');
    scr().put(row, col, text, screen::parse_colour(colour).standard());
    redraw_letter(text, 1, hot_colour, row, col, letter);
}

std::vector<int> pad_offsets(const std::vector<std::string>& captions, int start_col) {
    std::vector<int> offsets;
    int offset = 0;
    for (const auto& c : captions) {
        offsets.push_back(offset);
        // Each step adds the caption, its two surrounding blanks and start_col again. With
        // captions "Input" and "Data" and start_col 2, the offsets are 0 and 9, and HEAD draws
        // them at columns 2 and 11, leaving a gap of two columns.
        offset += len(c) + 2 + start_col;
    }
    return offsets;
}

int HEAD(const std::vector<std::string>& captions, std::string_view colour, std::string_view hot_colour,
         int row, int start_col, std::string_view letters) {
    MenuEngine& e = menu_engine();
    e.offsets = pad_offsets(captions, start_col);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        char letter = i < letters.size() ? letters[i] : ' ';
        LOKAT(" " + captions[i] + " ", colour, hot_colour, row, start_col + e.offsets[i], letter);
    }
    return start_col;
}

SubmnResult SUBMN(const std::vector<std::vector<std::string>>& items, std::string_view caption, int row,
                  int col, std::string_view colour, std::string_view hot_colour, std::string_view high_colour,
                  std::string_view high_hot_colour, int highlight, int pads, const screen::Region& main_screen,
                  char pad_hot, std::string_view pad_keys) {
    using namespace screen;
    namespace k = screen::key;
    Screen& s = scr();
    MenuEngine& e = menu_engine();
    const int r = row, c = col;
    const int n = static_cast<int>(items.size());
    // With no items there is nothing to draw, and the default result {0, 0, false} looks like a
    // pad change.
    if (n == 0) return {};

    // The plain pull-down: item window, highlighted pad caption, every item.
    s.restore(main_screen);
    // The item width comes only from each item's first prompt, which is a sub-menu's caption.
    int w = 0;
    for (const auto& item : items) w = std::max(w, item.empty() ? 0 : len(item.front()));
    e.item_width = w;
    const std::string hot = item_hot_letters(items);
    const std::string hot_upper = upper_all(hot);
    // The raised window runs from the row above the first item to the row below the last, and one
    // column to each side of the item fields.
    ISHADOW(r + 1, c - 1, r + n + 2, c + w + 2, colour, true);
    LOKAT(caption, high_colour, high_hot_colour, r - 1, c - 1, pad_hot);
    for (int i = 1; i <= n; ++i)
        LOKAT1(items[i - 1].empty() ? std::string() : items[i - 1].front(), colour, hot_colour, r + 1 + i, c,
               hot[i - 1]);
    // The image with no highlight, put back at the top of every pass so that a moved highlight
    // leaves no trace.
    const Region plain = s.save_all();

    // An out-of-range highlight starts at the first item.
    int h = (highlight >= 1 && highlight <= n) ? highlight : 1;
    auto is_sub = [&](int i) { return items[i - 1].size() > 1; };
    // Sub level carried over from the previous call holds only if the highlighted item still opens
    // a sub-menu.
    if (e.sub_level && !is_sub(h)) e.sub_level = false;

    auto switch_pad = [&](int pad) {
        e.pad = pad;
        e.sub_level = false;
        s.restore(main_screen);
        return SubmnResult{0, 0, false};
    };

    for (;;) {
        s.restore(plain);
        LOKAT1(items[h - 1].front(), high_colour, high_hot_colour, r + 1 + h, c, hot[h - 1]);
        std::string entry_hot;
        int m = 0;
        if (is_sub(h)) {
            const auto& prompts = items[h - 1];
            m = static_cast<int>(prompts.size());
            std::vector<std::string> entries(prompts.begin() + 1, prompts.end());
            int v = 0;
            for (const auto& p : entries) v = std::max(v, len(p));
            e.entry_width = v;
            entry_hot = entry_hot_letters(entries);
            // e.entry indexes the prompts, and prompt 1 is the caption. A value left by a longer
            // sub-menu is reset to 2, the first entry.
            if (e.entry < 2 || e.entry > m) e.entry = 2;
            // The frame encloses every entry: caption row on top, one row per entry, bottom edge.
            const int top = r + h, left = c + w + 3, bottom = r + h + m, right = c + w + v + 6;
            SHADOW(top, left, bottom, right, colour);
            for (int j = 2; j <= m; ++j)
                LOKAT1(prompts[j - 1], colour, hot_colour, r + 1 + h + j - 2, c + w + 4, entry_hot[j - 2], false);
            // While the user is still on the item level, the sub-menu shows but is dimmed with the
            // shadow attribute.
            if (e.sub_level)
                LOKAT1(prompts[e.entry - 1], high_colour, high_hot_colour, r + 1 + h + e.entry - 2, c + w + 4,
                       entry_hot[e.entry - 2], false);
            else
                s.set_attr(top, left, bottom, right, kShadowAttr);
        } else {
            e.sub_level = false;
        }

        s.put(0, 71, clock_text(), parse_colour("w+/b").standard());
        // A one-second timeout returns 0, and the loop redraws so that the clock on row 0 keeps
        // ticking.
        const int key = s.read_key(std::chrono::milliseconds(1000));
        if (key == 0) continue;

        // Only single-byte keys can be hot letters. Extended keys give '\0'.
        const char ch = (key > 0 && key < 256) ? upper(static_cast<char>(key)) : '\0';
        bool enter = key == k::Enter;

        // Hot letters.
        if (ch >= 'A' && ch <= 'Z') {
            if (!e.sub_level) {
                int at = HURUF(ch, hot_upper);
                if (at > 0) {
                    h = at;
                    // A hot letter on the item level acts like moving there and pressing Enter, so
                    // a sub-menu opens rather than returning.
                    enter = true;
                }
            } else {
                int at = HURUF(ch, upper_all(entry_hot));
                if (at > 0) {
                    // `at` counts entries from 1, so e.entry, which counts from 2, becomes at + 1.
                    e.entry = at + 1;
                    return {h, at, false};
                }
            }
        }

        // Pad keys.
        if (char letter = k::letter_of_alt(key); letter != 0) {
            int pad = HURUF(letter, upper_all(pad_keys));
            // Alt+T reaches the fourth pad only when no pad key is T.
            if (pad == 0 && letter == 'T' && pads >= 4) pad = 4;
            if (pad > 0 && pad <= pads) return switch_pad(pad);
            continue;
        }

        if (enter) {
            if (!is_sub(h)) {
                e.sub_level = false;
                // A plain item returns its number twice, and the caller tells it apart from a
                // sub-menu entry that way.
                return {h, h, false};
            }
            if (!e.sub_level) {
                e.sub_level = true;
                // The first Enter only opens the sub-menu on its first entry; the next Enter
                // chooses.
                e.entry = 2;
                continue;
            }
            return {h, e.entry - 1, false};
        }

        switch (key) {
            case k::Down:
                if (e.sub_level)
                    e.entry = e.entry >= m ? 2 : e.entry + 1;
                else
                    h = h >= n ? 1 : h + 1;
                break;
            case k::Up:
                if (e.sub_level)
                    e.entry = e.entry <= 2 ? m : e.entry - 1;
                else
                    h = h <= 1 ? n : h - 1;
                break;
            case k::Right:
                // Left and Right change pad only on the item level, wrapping around: Right from
                // the last pad gives pad 1.
                if (!e.sub_level) return switch_pad(e.pad >= pads ? 1 : e.pad + 1);
                break;
            case k::Left:
                if (!e.sub_level) return switch_pad(e.pad <= 1 ? pads : e.pad - 1);
                break;
            case k::Esc:
                if (e.sub_level) {
                    e.sub_level = false;
                } else {
                    // Esc on the item level asks before quitting; any key but Y or y stays in the
                    // menu.
                    int answer = PESAN("Yakin akan keluar dari program ini (Y/T)", "w*+/R");
                    if (answer == 'Y' || answer == 'y') return {0, 0, true};
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace shell
