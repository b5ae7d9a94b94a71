#pragma once
// Colour strings of the text screen ("W/b", "gr+/bg,W/br", "w+/br+", "/w", "W+/N, N/W,,, W/N")
// parsed into attributes. An attribute is the classic byte: low nibble foreground
// (bit 3 bright), high nibble background (bit 7 a bright background; blinking is off).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

using Attr = std::uint8_t;

// Colour numbers: n 0, b 1, g 2, bg 3, r 4, br 5, gr 6, w 7; +8 bright.
struct ColourSet {
    // Up to five parts: standard, enhanced, border, background, unselected.
    std::array<Attr, 5> part{0x07, 0x70, 0x00, 0x00, 0x70};
    std::array<bool, 5> given{false, false, false, false, false};
    Attr standard() const { return part[0]; }
    Attr enhanced() const { return part[1]; }
    Attr unselected() const { return part[4]; }
};

// Parses a whole colour string. An empty part keeps the default of that part;
// an empty side of a part ("/w", "w/") is black ("n"). Unknown letters are ignored.
ColourSet parse_colour(std::string_view s);
// One part ("gr+/b"); `base` is used when the text is empty.
Attr parse_attr(std::string_view part, Attr base = 0x07);
// Back to text ("GR+/B" style, lower case letters, for debugging and dumps).
std::string attr_name(Attr a);

inline constexpr Attr kShadowAttr = 0x08;  // dark grey on black

// The 13-entry palette of the run (WARNA) for a colour or a monochrome screen.
// Indexed 1..13 as the entries are numbered; element 0 is unused (empty), entry 13
// is empty in both sets.
const std::array<std::string, 14>& warna(bool colour);

}  // namespace screen
