#pragma once
// The screen saver: a banner of large letters scrolling on rows 11 to 16.
#include <array>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace shell {

// Runs until a key is pressed (the key only wakes it); the screen, the colour are put
// back and the cursor is shown. Nothing happens for an empty text.
void SAVER(std::string_view text);

// The six banner lines of a text: for each character (upper-cased) its glyph, 4 to 8
// columns wide, drawn with light shade (176) and left half blocks (221); characters
// without a glyph (other than A-Z 0-9 blank . , ! -) are blanks.
std::array<std::string, 6> banner_lines(std::string_view text);

// An idle hook for the browse screens (Screen::set_idle_hook): while a key is awaited it
// keeps the time "hh:mm:ss" at row 0, column 71 (in `clock_colour`), and after more than
// `minutes` minutes without a key it runs SAVER(text) and starts counting again. The
// key that ends the screen saver is swallowed. Minutes of 0 or less: no screen saver.
screen::Screen::IdleHook saver_idle_hook(double minutes, std::string text,
                                         std::string clock_colour = "w+/b");

}  // namespace shell
