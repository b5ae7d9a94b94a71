#pragma once
// The real terminal on ncursesw: the 25x80 screen at the top-left of the terminal
// (a message instead when the terminal is smaller), the 16 colours of the attribute
// byte (16-colour pairs where the terminal has them; otherwise bold for a bright
// foreground and a bright background shown as its plain colour), CP437 shown as
// Unicode, and raw keyboard bytes decoded by KeyDecoder.
//
// The terminal is put back on destruction, at exit, on SIGINT/SIGTERM and on the
// crash signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE: put back, then the default action).
#include <array>
#include <chrono>
#include <memory>

#include "screen/keydecode.h"
#include "screen/screen.h"

namespace screen {

class NcursesTerminal : public Terminal {
public:
    // Takes over the terminal on standard input/output; throws std::runtime_error when
    // standard input is not a terminal or ncurses cannot start.
    NcursesTerminal();
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    void present(const std::array<Cell, kRows * kCols>& cells, int cur_row, int cur_col,
                 CursorShape shape) override;
    int read_key(std::chrono::milliseconds timeout) override;
    // The terminal bell; the frequency and length are not used.
    void beep(int frequency_hz, int ticks) override;
    bool has_colour() const override { return colour_; }

    void set_silent(bool silent) { silent_ = silent; }

private:
    void check_resize();
    void repaint();
    void draw_cell(int row, int col, const Cell& c);
    void show_too_small();

    KeyDecoder decoder_;
    std::array<Cell, kRows * kCols> shown_{};  // what the terminal shows now
    std::array<Cell, kRows * kCols> last_{};   // the last buffer presented
    bool have_last_ = false;
    bool valid_ = false;  // shown_ matches the terminal
    int cur_row_ = 0, cur_col_ = 0;
    CursorShape shape_ = CursorShape::Normal;
    bool colour_ = false;
    bool too_small_ = false;
    bool silent_ = false;
    int eof_count_ = 0;
};

// The run's screen on the real terminal with the system clock.
std::unique_ptr<Screen> open_terminal_screen();

}  // namespace screen
