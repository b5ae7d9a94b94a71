/*
 * Holds the 25x80 cell buffer that the drawing calls write into, and hands it to the terminal only
 * on refresh, which read_key triggers before it waits. Drawing calls clip to the screen instead of
 * failing, and out-of-range cell access goes to a shared dummy cell. Keys come first from the
 * stuffed queue, then from the terminal, which is polled in slices with the idle hook run between
 * empty slices. scr() reaches the one installed Screen, so set_screen must be called before any
 * use.
 */
#include "screen/screen.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace screen {

namespace {
Screen* g_screen = nullptr;
Cell g_dummy;  // target of writes through at() outside the screen
constexpr std::chrono::milliseconds kSlice{100};
}  // namespace

std::chrono::milliseconds SystemClock::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}
std::chrono::system_clock::time_point SystemClock::wall() const { return std::chrono::system_clock::now(); }
void SystemClock::sleep(std::chrono::milliseconds d) {
    if (d.count() > 0) std::this_thread::sleep_for(d);
}

Screen::Screen(std::unique_ptr<Terminal> term, std::unique_ptr<Clock> clock)
    : term_(std::move(term)), clock_(std::move(clock)) {
    colour_ = parse_colour(colour_text_);
}

Screen::~Screen() {
    // Clears the global only when it still points here, so destroying an older screen leaves a
    // newer one installed.
    if (g_screen == this) g_screen = nullptr;
}

void Screen::put(int row, int col, std::string_view text, Attr attr) {
    if (row < 0 || row >= kRows) return;
    int n = static_cast<int>(text.size());
    int start = 0;
    // A negative column skips that many leading characters: putting "abcde" at column -3 writes
    // "de" at column 0.
    if (col < 0) {
        start = -col;
        col = 0;
    }
    Cell* line = &cells_[row * kCols];
    for (int i = start; i < n && col < kCols; ++i, ++col) {
        line[col].ch = static_cast<unsigned char>(text[i]);
        line[col].attr = attr;
    }
}

void Screen::put(int row, int col, std::string_view text) { put(row, col, text, colour_.standard()); }

void Screen::fill(int top, int left, int bottom, int right, unsigned char ch, Attr attr) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kCols - 1);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[r * kCols + c] = Cell{ch, attr};
}

void Screen::set_attr(int top, int left, int bottom, int right, Attr attr) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kCols - 1);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[r * kCols + c].attr = attr;
}

void Screen::clear(Attr attr) {
    cells_.fill(Cell{' ', attr});
    cur_row_ = 0;
    cur_col_ = 0;
}

const Cell& Screen::at(int row, int col) const {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return g_dummy;
    return cells_[row * kCols + col];
}

Cell& Screen::at(int row, int col) {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) {
        // The dummy is reset before each out-of-range write access, so earlier writes to it never
        // show through.
        g_dummy = Cell{};
        return g_dummy;
    }
    return cells_[row * kCols + col];
}

std::string Screen::row_text(int row) const {
    std::string s(kCols, ' ');
    if (row < 0 || row >= kRows) return s;
    for (int c = 0; c < kCols; ++c) s[c] = static_cast<char>(cells_[row * kCols + c].ch);
    return s;
}

Region Screen::save(int top, int left, int bottom, int right) const {
    Region r;
    r.top = std::max(top, 0);
    r.left = std::max(left, 0);
    r.bottom = std::min(bottom, kRows - 1);
    r.right = std::min(right, kCols - 1);
    // A rectangle wholly off the screen yields an empty region with bottom below top, which
    // restore ignores.
    if (r.bottom < r.top || r.right < r.left) {
        r.bottom = r.top - 1;
        r.right = r.left - 1;
        return r;
    }
    r.cells.reserve(static_cast<size_t>((r.bottom - r.top + 1) * (r.right - r.left + 1)));
    for (int row = r.top; row <= r.bottom; ++row)
        r.cells.insert(r.cells.end(), cells_.begin() + row * kCols + r.left,
                       cells_.begin() + row * kCols + r.right + 1);
    return r;
}

void Screen::restore(const Region& r) {
    if (r.bottom < r.top || r.right < r.left) return;
    const int w = r.right - r.left + 1;
    // A region holding fewer cells than its bounds need is skipped rather than read past its end.
    if (r.cells.size() < static_cast<size_t>(w * (r.bottom - r.top + 1))) return;
    for (int row = r.top; row <= r.bottom; ++row)
        std::copy_n(r.cells.begin() + (row - r.top) * w, w, cells_.begin() + row * kCols + r.left);
}

void Screen::set_colour(std::string_view colour) {
    colour_text_ = std::string(colour);
    colour_ = parse_colour(colour);
}

void Screen::cursor(int row, int col) {
    cur_row_ = std::clamp(row, 0, kRows - 1);
    cur_col_ = std::clamp(col, 0, kCols - 1);
}

void Screen::refresh() { term_->present(cells_, cur_row_, cur_col_, shape_); }

int Screen::read_key(std::chrono::milliseconds timeout) {
    // Stuffed keys return at once, without presenting the screen or running the idle hook.
    if (!stuffed_.empty()) {
        int k = stuffed_.front();
        stuffed_.pop_front();
        last_key_ = k;
        return k;
    }
    refresh();
    const auto start = clock_->now();
    for (;;) {
        auto slice = kSlice;
        if (timeout.count() >= 0) {
            auto left = timeout - (clock_->now() - start);
            if (left.count() <= 0) left = std::chrono::milliseconds(0);
            // Each poll waits at most 100 ms or the time left. With a 250 ms timeout the slices
            // are 100, 100 and 50 ms when each poll waits out its slice.
            slice = std::min(slice, left);
        }
        int k = term_->read_key(slice);
        if (k != 0) {
            last_key_ = k;
            return k;
        }
        auto idle = clock_->now() - start;
        // in_idle_ stops a hook that itself reads keys from running the hook again. It is reset on
        // the way out even when the hook throws.
        if (idle_ && !in_idle_ && timeout.count() != 0) {
            in_idle_ = true;
            int hk = 0;
            try {
                hk = idle_(std::chrono::duration_cast<std::chrono::milliseconds>(idle));
            } catch (...) {
                in_idle_ = false;
                throw;
            }
            in_idle_ = false;
            if (hk != 0) {
                last_key_ = hk;
                return hk;
            }
            // Time is measured again after the hook, because the hook may run long enough to use
            // up the timeout.
            idle = clock_->now() - start;
        }
        if (timeout.count() >= 0 && idle >= timeout) return 0;
    }
}

int Screen::read_key_seconds(double seconds) {
    if (seconds <= 0) return read_key(std::chrono::milliseconds(-1));
    // Seconds are rounded to milliseconds: 2.3 gives 2300.
    return read_key(std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5)));
}

void Screen::stuff_keys(const std::vector<int>& keys) {
    // Inserting at the front puts a new batch ahead of any keys still queued from earlier, while
    // the batch keeps its own order.
    stuffed_.insert(stuffed_.begin(), keys.begin(), keys.end());
}

void Screen::tone(int frequency_hz, int ticks) { term_->beep(frequency_hz, ticks); }

Screen& scr() {
    if (!g_screen) throw std::logic_error("no screen installed");
    return *g_screen;
}

void set_screen(Screen* s) { g_screen = s; }

}  // namespace screen
