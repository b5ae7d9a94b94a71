/*
 * Shows lines from a LineSource in a rectangle, with header lines pinned at the top and fixed
 * columns pinned at the left, while the rest scrolls by first_ and pans by offset_. run redraws,
 * reads a key, and lets on_key handle it first. Otherwise it applies the movement keys, clamping
 * both positions on each turn. The report width is the longest line unless width is set, and it is
 * cached until set_source resets it.
 */
#include "screen/viewer.h"

#include <algorithm>

#include "screen/keys.h"
#include "screen/screen.h"

namespace screen {

TextView::TextView(int top, int left, int bottom, int right, const LineSource& lines, std::string_view colour)
    : top_(top), left_(left), bottom_(bottom), right_(right), lines_(&lines), colour_(colour) {}

void TextView::set_source(const LineSource& lines) {
    lines_ = &lines;
    // Dropping the cached width and clamping again keeps both positions valid for a shorter or
    // narrower source.
    auto_width_ = -1;
    first_ = std::clamp(first_, 0, max_first());
    offset_ = std::clamp(offset_, 0, max_offset());
}

int TextView::report_width() const {
    if (width > 0) return width;
    if (auto_width_ < 0) {
        auto_width_ = 0;
        for (int i = 0; i < lines_->count(); ++i)
            auto_width_ = std::max<int>(auto_width_, static_cast<int>(lines_->line(i).size()));
    }
    return auto_width_;
}

int TextView::view_cols() const { return right_ - left_ + 1; }

int TextView::scroll_rows() const {
    const int h = std::min(header_lines, bottom_ - top_ + 1);
    return std::max(0, bottom_ - top_ + 1 - h);
}

// Example: 100 lines with 2 header lines in a 20-row view leave 18 scrolling rows and 98 body
// lines, so first_ can go up to 80.
int TextView::max_first() const {
    const int body = std::max(0, lines_->count() - header_lines);
    return std::max(0, body - scroll_rows());
}

int TextView::max_offset() const {
    return std::max(0, report_width() - view_cols());
}

void TextView::scroll_to(int first) { first_ = std::clamp(first, 0, max_first()); }
void TextView::pan_to(int offset) { offset_ = std::clamp(offset, 0, max_offset()); }

void TextView::draw() {
    Screen& s = scr();
    const ColourSet base = colour_.empty() ? s.colour_set() : parse_colour(colour_);
    const int cols = view_cols();
    const int fixed = std::clamp(fixed_cols, 0, cols);
    const int shown_w = std::min(cols, std::max(report_width(), fixed));
    const int heads = std::min(header_lines, bottom_ - top_ + 1);
    auto show = [&](int y, int i, bool header) {
        Attr a = base.standard();
        std::string text;
        if (i >= 0 && i < lines_->count()) {
            std::string l = lines_->line(i);
            std::string c = header && !header_colour.empty() ? header_colour : lines_->colour(i);
            if (!c.empty()) a = parse_colour(c).standard();
            // Each line shows its first fixed_cols characters, then continues from fixed_cols plus
            // offset_. With 10 fixed columns and offset 5, characters 10 to 14 are hidden.
            std::string left = l.substr(0, std::min<std::size_t>(l.size(), fixed));
            left.resize(fixed, ' ');
            const std::size_t from = static_cast<std::size_t>(fixed + offset_);
            std::string rest = from < l.size() ? l.substr(from, shown_w - fixed) : std::string();
            text = left + rest;
        }
        text.resize(shown_w, ' ');
        // The whole row is cleared in the line's colour first, because the text may be narrower
        // than the view.
        s.fill(y, left_, y, right_, ' ', a);
        s.put(y, left_, text, a);
    };
    for (int r = 0; r < heads; ++r) show(top_ + r, r, true);
    for (int r = 0; r < scroll_rows(); ++r) show(top_ + heads + r, header_lines + first_ + r, false);
    if (on_draw) on_draw(*this);
}

int TextView::run() {
    Screen& s = scr();
    for (;;) {
        // Clamping on each turn covers any changes on_key made to the source or to the positions.
        first_ = std::clamp(first_, 0, max_first());
        offset_ = std::clamp(offset_, 0, max_offset());
        draw();
        const int k = s.read_key();
        if (on_key) {
            Action a = on_key(*this, k);
            if (a == Action::Leave) return k;
            // Continue skips the built-in keys; any other action except Leave lets them run.
            if (a == Action::Continue) continue;
        }
        const int page = page_step > 0 ? page_step : std::max(1, scroll_rows());
        const int pan = pan_step > 0 ? pan_step : std::max(1, view_cols() - fixed_cols);
        switch (k) {
        case key::Up: scroll_to(first_ - 1); break;
        case key::Down: scroll_to(first_ + 1); break;
        case key::PgUp: scroll_to(first_ - page); break;
        case key::PgDn: scroll_to(first_ + page); break;
        case key::Left: pan_to(offset_ - 1); break;
        case key::Right: pan_to(offset_ + 1); break;
        case key::CtrlLeft: pan_to(offset_ - pan); break;
        case key::CtrlRight: pan_to(offset_ + pan); break;
        case key::Home: case key::CtrlHome: pan_to(0); break;
        case key::End: case key::CtrlEnd: pan_to(max_offset()); break;
        case key::Esc: return k;
        default: break;
        }
    }
}

}  // namespace screen
