#pragma once
// A thin layer over ncursesw, kept apart because <curses.h> declares a global
// `struct screen` that clashes with our namespace. Used only by ncurses_terminal.cpp.
#include <string>

namespace curses_io {

struct Setup {
    bool colour = false;   // colour pairs are set up
    bool sixteen = false;  // 16-colour pairs (else 8 colours, bold for bright)
    std::string reset;     // bytes that put the terminal back (for signal handlers)
};

// Starts ncurses in raw mode without echo or newline translation; false on failure.
bool start(Setup& out);
void stop();
int term_lines();
int term_cols();
void resize(int rows, int cols);
void erase_all();
// One cell: a Unicode character, foreground and background 0..15 in PC colour order.
void cell(int row, int col, wchar_t ch, int fg, int bg);
void text(int row, int col, const std::string& s);
// visibility: 0 hidden, 1 normal, 2 block.
void cursor(int row, int col, int visibility);
void flush();
void ring_bell();

}  // namespace curses_io
