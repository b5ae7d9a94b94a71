#pragma once
// Framed boxes, 3-D edges and shadows on the cell buffer. Coordinates are inclusive;
// anything outside the screen is clipped.
#include <string_view>

#include "screen/colour.h"

namespace screen {

enum class Frame { Single, Double, None };

// CP437 box characters of a frame style: corners (tl, tr, bl, br), horizontal, vertical.
struct FrameChars {
    unsigned char tl, tr, bl, br, h, v;
};
FrameChars frame_chars(Frame f);

// Fills the box with blanks in `fill` and draws the frame in `attr`.
void draw_box(int top, int left, int bottom, int right, Attr fill, Frame frame = Frame::Single);
// Draws only the frame, keeping what is inside.
void draw_frame(int top, int left, int bottom, int right, Attr attr, Frame frame = Frame::Single);
// Shadow of a window: the column right of it (rows top+1..bottom+1) and the row below it
// (columns left+1..right+1) keep their characters, shown in dark grey on black.
void draw_shadow(int top, int left, int bottom, int right);

// 3-D edge colours derived from a window colour (its background B, the text after the
// last "/"): light = B+"+/"+B (or B+"/"+B when B already holds "+"), dark = "n/"+B.
std::string light_colour(std::string_view colour);
std::string dark_colour(std::string_view colour);

}  // namespace screen
