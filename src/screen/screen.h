#pragma once
// src/screen/: the text screen and keyboard: the cell buffer and its terminal (ncurses,
// or the virtual screen of the tests), key decoding, colours, boxes, alerts and
// questions, forms with pictures, grids, browses, pick lists and the page viewer.
//
// The 25x80 cell buffer every routine draws into, and the terminal under it.
// Text is single-byte code page 437 (box and block characters are their CP437
// codes); the ncurses backend shows them as Unicode.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/colour.h"

namespace screen {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
    unsigned char ch = ' ';
    Attr attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape { Hidden, Normal, Block };

// A saved rectangle of cells (inclusive bounds, clipped to the screen).
struct Region {
    int top = 0, left = 0, bottom = -1, right = -1;
    std::vector<Cell> cells;
};

// The clock every wait, time-out, clock display and screen saver reads.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::milliseconds now() const = 0;        // monotonic
    virtual std::chrono::system_clock::time_point wall() const = 0;  // date and time of day
    virtual void sleep(std::chrono::milliseconds d) = 0;
};

// The real clock (steady time for waits, the system clock for the time of day).
class SystemClock : public Clock {
public:
    std::chrono::milliseconds now() const override;
    std::chrono::system_clock::time_point wall() const override;
    void sleep(std::chrono::milliseconds d) override;
};

// Output and raw input of a real or virtual terminal.
class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the buffer (only what changed, where the backend can tell).
    virtual void present(const std::array<Cell, kRows * kCols>& cells, int cur_row, int cur_col,
                         CursorShape shape) = 0;
    // Next decoded key code (keys.h numbering), waiting at most `timeout`
    // (negative: forever); 0 when the time ran out.
    virtual int read_key(std::chrono::milliseconds timeout) = 0;
    virtual void beep(int frequency_hz, int ticks) = 0;
    virtual bool has_colour() const = 0;
};

// The run's screen: cell buffer, current colour, cursor, key queue and clock.
class Screen {
public:
    Screen(std::unique_ptr<Terminal> term, std::unique_ptr<Clock> clock);
    ~Screen();

    // Drawing (rows 0..24, columns 0..79; anything outside is clipped).
    void put(int row, int col, std::string_view text, Attr attr);
    void put(int row, int col, std::string_view text);  // current colour (standard part)
    void fill(int top, int left, int bottom, int right, unsigned char ch, Attr attr);
    void set_attr(int top, int left, int bottom, int right, Attr attr);  // keeps characters
    void clear(Attr attr = 0x07);
    const Cell& at(int row, int col) const;
    Cell& at(int row, int col);
    std::string row_text(int row) const;  // the 80 characters of a row

    Region save(int top, int left, int bottom, int right) const;
    Region save_all() const { return save(0, 0, kRows - 1, kCols - 1); }
    void restore(const Region& r);

    // The current colour (a whole colour string) used when none is given.
    void set_colour(std::string_view colour);
    const std::string& colour() const { return colour_text_; }
    const ColourSet& colour_set() const { return colour_; }

    void cursor(int row, int col);
    int cursor_row() const { return cur_row_; }
    int cursor_col() const { return cur_col_; }
    void cursor_shape(CursorShape s) { shape_ = s; }
    CursorShape cursor_shape() const { return shape_; }

    // Pushes the buffer to the terminal.
    void refresh();

    // Keys. read_key presents the screen first. timeout < 0 waits forever; 0 when none came.
    // Stuffed keys come first. The terminal is polled in slices of 100 ms; after each empty
    // slice of a wait (not of a poll with timeout 0) the idle hook runs with the time
    // waited so far (never re-entered from inside the hook).
    int read_key(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));
    int read_key_seconds(double seconds);  // 0 seconds: wait forever (as the original INKEY(0))
    void stuff_keys(const std::vector<int>& keys);  // put keys in front of the terminal's
    int last_key() const { return last_key_; }
    void tone(int frequency_hz, int ticks = 1);

    Clock& clock() { return *clock_; }
    Terminal& terminal() { return *term_; }
    bool has_colour() const { return term_->has_colour(); }

    // Idle hook: called while waiting for a key, with the idle time so far; the screen
    // saver installs itself here. Returns a key when it consumed one, else 0.
    using IdleHook = std::function<int(std::chrono::milliseconds idle)>;
    void set_idle_hook(IdleHook h) { idle_ = std::move(h); }
    const IdleHook& idle_hook() const { return idle_; }

private:
    std::unique_ptr<Terminal> term_;
    std::unique_ptr<Clock> clock_;
    std::array<Cell, kRows * kCols> cells_{};
    std::string colour_text_ = "W/N";
    ColourSet colour_;
    int cur_row_ = 0, cur_col_ = 0;
    CursorShape shape_ = CursorShape::Normal;
    std::deque<int> stuffed_;
    int last_key_ = 0;
    IdleHook idle_;
    bool in_idle_ = false;
};

// The run's screen (set by the program at start-up, by tests per test).
Screen& scr();
void set_screen(Screen* s);

}  // namespace screen
