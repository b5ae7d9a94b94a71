/*
 * Draws text as six rows of large block letters and scrolls it sideways until a key is pressed. It
 * also builds an idle hook that keeps a clock on the top row and starts that banner after a set
 * time without keys. banner_lines turns the text into six strings from the glyph table. SAVER
 * saves the screen, draws the first 79 columns of each string, rotates them every 100 ms, and puts
 * the screen back when it returns. The hook's counting state lives in a shared State captured by
 * the returned lambda, so each call sees what the previous call stored.
 */
#include "shell/screen_saver.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "screen/colour.h"
#include "screen/saved_screen.h"

namespace shell {

namespace {

using screen::scr;

// The length of a row string is the glyph's width, and the six rows of one glyph have the same
// length.
struct Glyph {
    char ch;
    const char* rows[6];  // '#' ink, '.' background; a background column follows
};

// clang-format off
const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".####", "#....", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".####", "#....", "#....", "#..##", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "###..", "#..#.", "#...#", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "####.", "#..#.", "#...#", "#...#"}},
    {'S', {".####", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", ".#.#.", "..#..", "..#..", ".#.#.", "#...#"}},
    {'Y', {"#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".###.", "#...#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"#..#.", "#..#.", "#####", "...#.", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "####."}},
    {'6', {".###.", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", "..#..", "..#.."}},
    {'8', {".###.", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", ".####", "....#", "....#", ".###."}},
    {' ', {"...", "...", "...", "...", "...", "..."}},
    {'.', {"...", "...", "...", "...", "...", ".#."}},
    {',', {"...", "...", "...", "...", ".#.", "#.."}},
    {'!', {".#.", ".#.", ".#.", ".#.", "...", ".#."}},
    {'-', {"....", "....", "####", "....", "....", "...."}},
};
// clang-format on

constexpr char kInk = static_cast<char>(221);  // left half block
constexpr char kPaper = static_cast<char>(176);  // light shade

// Lower case is mapped to upper case. A character with no glyph falls back to the blank glyph.
const Glyph& glyph_of(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& g : kGlyphs)
        if (g.ch == c) return g;
    for (const auto& g : kGlyphs)
        if (g.ch == ' ') return g;
    return kGlyphs[0];
}

// The six banner rows are drawn on rows 11 to 16.
constexpr int kFirstRow = 11;
constexpr size_t kShownCols = 79;
// Each scroll step waits up to this long for a key, which sets the scrolling speed.
constexpr std::chrono::milliseconds kStep{100};

}  // namespace

// Each character adds its glyph width plus one paper column to every line. For example, "HI" gives
// 5+1+3+1 = 10 columns per line.
std::array<std::string, 6> banner_lines(std::string_view text) {
    std::array<std::string, 6> lines;
    for (char c : text) {
        const Glyph& g = glyph_of(c);
        for (int r = 0; r < 6; ++r) {
            for (const char* p = g.rows[r]; *p; ++p) lines[r] += (*p == '#') ? kInk : kPaper;
            lines[r] += kPaper;
        }
    }
    return lines;
}

void SAVER(std::string_view text) {
    if (text.empty()) return;
    auto& s = scr();
    // The saved screen and colour are put back when SAVER returns, whichever way the loop ends.
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    s.set_colour("w/n");
    s.clear(s.colour_set().standard());
    s.cursor_shape(screen::CursorShape::Hidden);

    auto lines = banner_lines(text);
    const screen::Attr a = s.colour_set().standard();
    for (;;) {
        for (int r = 0; r < 6; ++r) {
            std::string& l = lines[r];
            s.put(kFirstRow + r, 0, std::string_view(l).substr(0, kShownCols), a);
            // Rotates the line left by one column, moving its first character to the end, so the
            // banner wraps around without a gap or an end.
            if (!l.empty()) l.push_back(l.front()), l.erase(0, 1);
        }
        // A nonzero key ends the loop. It is read here and not passed on, so the key that wakes
        // the saver does nothing else.
        if (s.read_key(kStep) != 0) break;
    }

    s.cursor_shape(screen::CursorShape::Normal);
}

screen::Screen::IdleHook saver_idle_hook(double minutes, std::string text, std::string clock_colour) {
    struct State {
        double minutes;
        std::string text;
        screen::Attr clock_attr;
        std::chrono::milliseconds base{0};  // when the counting started
        std::chrono::milliseconds prev_idle{-1};
        std::string shown;  // the time last written
    };
    auto st = std::make_shared<State>();
    st->minutes = minutes;
    st->text = std::move(text);
    st->clock_attr = screen::parse_colour(clock_colour).standard();
    return [st](std::chrono::milliseconds idle) -> int {
        auto& s = scr();
        const auto now = s.clock().now();
        // An idle time smaller than the last one, or the first call, means a new wait has begun.
        // Its start is taken as now minus idle.
        if (idle < st->prev_idle || st->prev_idle.count() < 0) st->base = now - idle;  // a new wait
        st->prev_idle = idle;

        const std::time_t t = std::chrono::system_clock::to_time_t(s.clock().wall());
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        // Redraws when the time text changed, or when the screen at column 71 no longer holds the
        // clock's first character, such as after something drew over the clock.
        if (st->shown != buf || s.at(0, 71).ch != static_cast<unsigned char>(buf[0])) {
            st->shown = buf;
            s.put(0, 71, buf, st->clock_attr);
            s.refresh();
        }

        // Minutes become milliseconds: 1.5 gives 90000 ms. Resetting base after SAVER returns
        // means the time spent in the saver does not count toward the next one.
        if (st->minutes > 0 && now - st->base > std::chrono::milliseconds(static_cast<long long>(st->minutes * 60000.0))) {
            SAVER(st->text);
            st->base = s.clock().now();
        }
        return 0;
    };
}

}  // namespace shell
