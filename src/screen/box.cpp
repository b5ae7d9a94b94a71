/*
 * Draws frames, filled boxes and shadows on the screen buffer, and derives 3-D edge colours from
 * the background part of a colour string.
 */
#include "screen/box.h"

#include <string>

#include "screen/screen.h"

namespace screen {

FrameChars frame_chars(Frame f) {
    switch (f) {
        case Frame::Double: return {201, 187, 200, 188, 205, 186};
        case Frame::None: return {' ', ' ', ' ', ' ', ' ', ' '};
        case Frame::Single:
        // Any Frame value other than Double and None falls back to single lines.
        default: return {218, 191, 192, 217, 196, 179};
    }
}

void draw_frame(int top, int left, int bottom, int right, Attr attr, Frame frame) {
    // An inverted box draws nothing. None also draws nothing, so draw_box with None only blanks
    // the area.
    if (frame == Frame::None || bottom < top || right < left) return;
    Screen& s = scr();
    const FrameChars fc = frame_chars(frame);
    if (right > left) {
        s.fill(top, left + 1, top, right - 1, fc.h, attr);
        s.fill(bottom, left + 1, bottom, right - 1, fc.h, attr);
    }
    if (bottom > top) {
        s.fill(top + 1, left, bottom - 1, left, fc.v, attr);
        s.fill(top + 1, right, bottom - 1, right, fc.v, attr);
    }
    // Corners go last so they overwrite the ends of the edges; a box one row high still gets its
    // horizontal edge, ending in corners.
    s.fill(top, left, top, left, fc.tl, attr);
    s.fill(top, right, top, right, fc.tr, attr);
    s.fill(bottom, left, bottom, left, fc.bl, attr);
    s.fill(bottom, right, bottom, right, fc.br, attr);
}

void draw_box(int top, int left, int bottom, int right, Attr fill, Frame frame) {
    scr().fill(top, left, bottom, right, ' ', fill);
    draw_frame(top, left, bottom, right, fill, frame);
}

void draw_shadow(int top, int left, int bottom, int right) {
    Screen& s = scr();
    // Only attributes change, offset one cell right and down; the cell at bottom + 1, right + 1 is
    // set by both calls.
    s.set_attr(top + 1, right + 1, bottom + 1, right + 1, kShadowAttr);
    s.set_attr(bottom + 1, left + 1, bottom + 1, right + 1, kShadowAttr);
}

namespace {
std::string_view background_of(std::string_view colour) {
    auto slash = colour.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : colour.substr(slash + 1);
}
}  // namespace

std::string light_colour(std::string_view colour) {
    std::string b(background_of(colour));
    // "W+/B" gives "B+/B" and "N/B+" gives "B+/B+"; a colour without "/" gives "+/".
    if (b.find('+') != std::string::npos) return b + "/" + b;
    return b + "+/" + b;
}

std::string dark_colour(std::string_view colour) { return "n/" + std::string(background_of(colour)); }

}  // namespace screen
