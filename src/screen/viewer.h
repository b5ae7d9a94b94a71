#pragma once
// Text view: lines of a report page in a region, with fixed left columns and fixed
// header lines that stay while the rest scrolls up and down and pans sideways.
// Keys: Up, Down a line; PgUp, PgDn a screen (`page_step` lines when set); Left, Right a
// column; Ctrl+Left, Ctrl+Right a screen width (`pan_step` when set); Home, Ctrl+Home /
// End, Ctrl+End the left / right edge; Esc leaves. The key hook sees every key first.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/colour.h"

namespace screen {

class LineSource {
public:
    virtual ~LineSource() = default;
    virtual int count() const = 0;
    virtual std::string line(int i) const = 0;
    // Colour string of a line (empty: the view's).
    virtual std::string colour(int i) const { (void)i; return {}; }
};

class VectorLines : public LineSource {
public:
    explicit VectorLines(std::vector<std::string> lines = {}) : lines_(std::move(lines)) {}
    int count() const override { return static_cast<int>(lines_.size()); }
    std::string line(int i) const override { return lines_[i]; }
    std::vector<std::string>& lines() { return lines_; }

private:
    std::vector<std::string> lines_;
};

class TextView {
public:
    enum class Action { Default, Continue, Leave };

    TextView(int top, int left, int bottom, int right, const LineSource& lines, std::string_view colour = "");

    int width = 0;           // the report's width (0: its longest line)
    int fixed_cols = 0;      // first columns of every line that do not pan
    int header_lines = 0;    // first lines that do not scroll
    std::string header_colour;  // their colour (empty: as the other lines)
    int page_step = 0;       // lines per PgUp/PgDn (0: the scrolling rows)
    int pan_step = 0;        // columns per Ctrl+Left/Ctrl+Right (0: the panning width)

    std::function<Action(TextView&, int key)> on_key;
    // After each drawing (the caller's title and position lines).
    std::function<void(TextView&)> on_draw;

    // Runs until Esc or a hook leaves; returns that key.
    int run();
    void draw();

    void set_source(const LineSource& lines);
    int first() const { return first_; }    // first scrolling line shown (counted after the header lines)
    int offset() const { return offset_; }  // columns panned
    int scroll_rows() const;                 // rows for the scrolling lines
    int view_cols() const;                   // columns of the region
    int max_first() const;
    int max_offset() const;
    void scroll_to(int first);
    void pan_to(int offset);
    int report_width() const;

private:
    int top_, left_, bottom_, right_;
    const LineSource* lines_;
    std::string colour_;
    int first_ = 0, offset_ = 0;
    mutable int auto_width_ = -1;
};

}  // namespace screen
