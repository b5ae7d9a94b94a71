/*
 * Drives ncurses for the screen layer. start sets up raw input and the colour pairs, and records
 * in a file-level Setup whether colours and sixteen-colour pairs exist. cell reads that record to
 * turn a PC foreground and background into a pair and attributes, and the caller gets a copy of
 * the record.
 */
#include "screen/curses_io.h"

#include <curses.h>

#include <cstring>

namespace curses_io {

namespace {

Setup g_setup;

// PC colour order (b g r bits) to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// tigetstr gives null for an absent capability and (char*)-1 for one that is not a string; either
// adds nothing.
void append_cap(std::string& out, const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s && s != reinterpret_cast<const char*>(-1)) out += s;
}

}  // namespace

bool start(Setup& out) {
    if (!initscr()) return false;
    raw();
    noecho();
    nonl();
    // With keypad off, function keys arrive as their raw escape sequences, not as curses key
    // codes.
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);

    g_setup = Setup{};
    append_cap(g_setup.reset, "sgr0");
    append_cap(g_setup.reset, "cnorm");
    append_cap(g_setup.reset, "rmcup");
    g_setup.reset += "\r\n";

    if (has_colors() && start_color() == OK && COLORS >= 8) {
        g_setup.colour = true;
        // Pair 0 is the default, so all 16x16 combinations need pairs 1..256, hence the test for
        // more than 256 pairs.
        g_setup.sixteen = COLORS >= 16 && COLOR_PAIRS > 256;
        if (g_setup.sixteen) {
            for (int bg = 0; bg < 16; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + fg + bg * 16),
                              static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                              static_cast<short>(kCursesColour[bg & 7] + (bg & 8)));
        } else {
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    init_pair(static_cast<short>(1 + fg + bg * 8), kCursesColour[fg], kCursesColour[bg]);
        }
    }
    clear();
    out = g_setup;
    return true;
}

void stop() {
    curs_set(1);
    endwin();
}

int term_lines() { return LINES; }
int term_cols() { return COLS; }
void resize(int rows, int c) { resize_term(rows, c); }
void erase_all() { erase(); }

void cell(int row, int col, wchar_t ch, int fg, int bg) {
    wchar_t wch[2] = {ch, 0};
    attr_t a = A_NORMAL;
    short pair = 0;
    if (g_setup.colour) {
        if (g_setup.sixteen) {
            pair = static_cast<short>(1 + fg + bg * 16);
        } else {
            // With eight colours the background loses its bright bit, and a bright foreground
            // becomes bold instead.
            pair = static_cast<short>(1 + (fg & 7) + (bg & 7) * 8);
            if (fg & 8) a |= A_BOLD;
        }
    } else {
        // Monochrome: bright is bold, dark text on a light background is reverse.
        if (fg & 8) a |= A_BOLD;
        if ((bg & 7) != 0 && (fg & 7) == 0) a |= A_REVERSE;
    }
    cchar_t cc;
    setcchar(&cc, wch, a, pair, nullptr);
    mvadd_wch(row, col, &cc);
}

void text(int row, int col, const std::string& s) { mvaddnstr(row, col, s.c_str(), COLS - col); }

void cursor(int row, int col, int visibility) {
    move(row, col);
    curs_set(visibility);
}

void flush() { refresh(); }
void ring_bell() { beep(); }

}  // namespace curses_io
