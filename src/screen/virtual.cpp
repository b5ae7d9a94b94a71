/*
 * Runs the scripted test terminal: keys and pauses queued by the push methods are handed out one
 * at a time by read_key, which moves the shared VirtualClock through each pause it meets. present
 * stores the last frame, which text, dump_text, dump_attrs and attr then read. VirtualScreen
 * builds the clock and terminal, hands both to a Screen and installs that Screen, keeping raw
 * pointers so a test can script keys and inspect what was drawn.
 */
#include "screen/virtual.h"

#include <cstdio>

#include "screen/keys.h"

namespace screen {

void VirtualTerminal::push_keys(const std::vector<int>& codes) {
    for (int c : codes) push_key(c);
}

void VirtualTerminal::push_text(const std::string& text) {
    // Each byte becomes one key; going through unsigned char keeps bytes above 127 as positive
    // codes instead of negative ones.
    for (unsigned char c : text) push_key(c);
}

void VirtualTerminal::present(const std::array<Cell, kRows * kCols>& cells, int cur_row, int cur_col,
                              CursorShape shape) {
    shown_ = cells;
    cur_row_ = cur_row;
    cur_col_ = cur_col;
    shape_ = shape;
    ++presents_;
    if (on_present_) on_present_();
}

int VirtualTerminal::read_key(std::chrono::milliseconds timeout) {
    for (;;) {
        if (script_.empty()) {
            if (timeout.count() == 0) {
                // A poll is not a wait; only an endless run of polls counts as running dry.
                if (++empty_polls_ < kMaxEmptyPolls) return 0;
            }
            exhausted_ = true;
            return key::Esc;
        }
        empty_polls_ = 0;
        Step& s = script_.front();
        if (s.pause.count() > 0) {
            // A negative timeout waits without bound and so always eats the whole pause; a shorter
            // timeout eats only part of it, e.g. a 100 ms wait on a 250 ms pause moves the clock
            // 100 ms, leaves 150 ms and returns 0.
            if (timeout.count() >= 0 && timeout < s.pause) {
                clock_.advance(timeout);
                s.pause -= timeout;
                return 0;
            }
            clock_.advance(s.pause);
            // What is left of the wait carries on to the next step, so one wait can cross several
            // pauses.
            if (timeout.count() >= 0) timeout -= s.pause;
            script_.pop_front();
            continue;
        }
        int k = s.key;
        script_.pop_front();
        return k;
    }
}

std::string VirtualTerminal::text(int row) const {
    std::string s(kCols, ' ');
    if (row < 0 || row >= kRows) return s;
    for (int c = 0; c < kCols; ++c) s[c] = static_cast<char>(shown_[row * kCols + c].ch);
    return s;
}

std::string VirtualTerminal::dump_text() const {
    std::string out;
    out.reserve(kRows * (kCols + 1));
    for (int r = 0; r < kRows; ++r) {
        out += text(r);
        out += '\n';
    }
    return out;
}

std::string VirtualTerminal::dump_attrs() const {
    std::string out;
    out.reserve(kRows * kCols * 3);
    char buf[4];
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            // Two hex digits and the terminator fit in the four-byte buffer.
            std::snprintf(buf, sizeof buf, "%02x", shown_[r * kCols + c].attr);
            if (c) out += ' ';
            out += buf;
        }
        out += '\n';
    }
    return out;
}

VirtualScreen::VirtualScreen(bool colour) {
    auto c = std::make_unique<VirtualClock>();
    auto t = std::make_unique<VirtualTerminal>(*c, colour);
    // The raw pointers are taken before the unique_ptrs move into the Screen, which owns both from
    // then on.
    clock = c.get();
    term = t.get();
    // The terminal keeps a reference to the clock; neither uses the other when destroyed.
    screen = std::make_unique<Screen>(std::move(t), std::move(c));
    set_screen(screen.get());
}

VirtualScreen::~VirtualScreen() = default;  // the Screen uninstalls itself

}  // namespace screen
