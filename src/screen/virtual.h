#pragma once
// The virtual terminal for tests: a scripted key queue, a clock that only moves when
// told to (or when a wait would block), and dumps of the 25 rows with their attributes.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace screen {

class VirtualClock : public Clock {
public:
    std::chrono::milliseconds now() const override { return now_; }
    std::chrono::system_clock::time_point wall() const override { return wall_start_ + now_; }
    void sleep(std::chrono::milliseconds d) override { now_ += d; }
    void advance(std::chrono::milliseconds d) { now_ += d; }
    void set_wall(std::chrono::system_clock::time_point t) { wall_start_ = t - now_; }

private:
    std::chrono::milliseconds now_{0};
    std::chrono::system_clock::time_point wall_start_{};
};

class VirtualTerminal : public Terminal {
public:
    explicit VirtualTerminal(VirtualClock& clock, bool colour = true) : clock_(clock), colour_(colour) {}

    // Script: a key code, or a pause (the clock moves on before the next key).
    void push_key(int code) { script_.push_back({code, std::chrono::milliseconds(0)}); }
    void push_keys(const std::vector<int>& codes);
    void push_text(const std::string& text);  // one key per character
    void push_pause(std::chrono::milliseconds d) { script_.push_back({0, d}); }
    bool script_empty() const { return script_.empty(); }

    void present(const std::array<Cell, kRows * kCols>& cells, int cur_row, int cur_col,
                 CursorShape shape) override;
    // Takes the next scripted key. A pause in front consumes time (returning 0 when the
    // timeout is shorter than what remains of it). An empty script returns Esc to a
    // wait, so a run that asks for more keys than scripted ends instead of hanging;
    // `exhausted()` tells a test that happened. A poll (timeout 0) on an empty script
    // gets 0 (a long loop checking for Esc goes on), except after a million polls in a
    // row, which also count as running dry.
    int read_key(std::chrono::milliseconds timeout) override;
    void beep(int frequency_hz, int ticks) override { tones_.push_back(frequency_hz); (void)ticks; }
    bool has_colour() const override { return colour_; }

    // Called after each present (tests that watch the screen while a routine runs).
    void on_present(std::function<void()> f) { on_present_ = std::move(f); }
    int presents() const { return presents_; }

    // What was last presented.
    std::string text(int row) const;
    std::string dump_text() const;  // 25 lines
    std::string dump_attrs() const; // 25 lines of two hex digits per cell, blank-separated
    Attr attr(int row, int col) const { return shown_[row * kCols + col].attr; }
    const std::vector<int>& tones() const { return tones_; }
    void clear_tones() { tones_.clear(); }
    bool exhausted() const { return exhausted_; }
    int cursor_row() const { return cur_row_; }
    int cursor_col() const { return cur_col_; }
    CursorShape cursor_shape() const { return shape_; }

private:
    struct Step {
        int key;
        std::chrono::milliseconds pause;
    };
    VirtualClock& clock_;
    bool colour_;
    std::deque<Step> script_;
    std::array<Cell, kRows * kCols> shown_{};
    int cur_row_ = 0, cur_col_ = 0;
    CursorShape shape_ = CursorShape::Normal;
    std::vector<int> tones_;
    bool exhausted_ = false;
    long empty_polls_ = 0;
    std::function<void()> on_present_;
    int presents_ = 0;
    static constexpr long kMaxEmptyPolls = 1000000;
};

// A screen on a virtual terminal, installed as scr() for the test; keeps pointers
// to the terminal and clock for scripting.
struct VirtualScreen {
    VirtualClock* clock;
    VirtualTerminal* term;
    std::unique_ptr<Screen> screen;
    explicit VirtualScreen(bool colour = true);
    ~VirtualScreen();
};

}  // namespace screen
