/*
 * Turns colour strings into attribute bytes and back. parse_colour splits a string at commas into
 * parts, parse_attr splits each part at '/' into foreground and background, and parse_side reads
 * one side into a colour number 0..15. attr_name writes a byte back as text, and warna returns one
 * of two fixed palettes.
 */
#include "screen/colour.h"

#include <cctype>

#include "os/trim.h"

namespace screen {

namespace {

// One side of a part ("gr+", "W", "3", "br+"). Letters OR together (b 1, g 2, r 4,
// w 7, n 0), a number 0..15 is a colour number; '+' makes it bright, '*' sets
// `star`. Returns the colour 0..15.
int parse_side(std::string_view s, bool& star) {
    int colour = 0;
    bool bright = false;
    int number = -1;
    for (char c : s) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        switch (l) {
            case 'b': colour |= 1; break;
            case 'g': colour |= 2; break;
            case 'r': colour |= 4; break;
            case 'w': colour |= 7; break;
            case 'n': break;
            case '+': bright = true; break;
            case '*': star = true; break;
            default:
                if (l >= '0' && l <= '9') {
                    // Digits build a decimal number capped at 15, so "12" gives 12 and "20" gives
                    // 15; the number is ORed with any letters, and "gr+" gives 2|4|8 = 14.
                    number = (number < 0 ? 0 : number * 10) + (l - '0');
                    if (number > 15) number = 15;
                }
                break;  // anything else is ignored
        }
    }
    if (number >= 0) colour |= number;
    if (bright) colour |= 8;
    return colour & 15;
}

}  // namespace

Attr parse_attr(std::string_view part, Attr base) {
    part = os::trim_view(part, os::kSpaceAndTab);
    if (part.empty()) return base;
    bool star = false;
    // Without a '/' the whole part is the foreground, and the empty background side parses to 0
    // (black): "w+" gives 0x0F.
    std::string_view fg = part, bg;
    auto slash = part.find('/');
    if (slash != std::string_view::npos) {
        fg = part.substr(0, slash);
        bg = part.substr(slash + 1);
    }
    int f = parse_side(fg, star);
    int b = parse_side(bg, star);
    // A '*' on either side sets bit 7, the bright background: "w/b*" gives 0x97.
    if (star) b |= 8;
    return static_cast<Attr>((b << 4) | f);
}

ColourSet parse_colour(std::string_view s) {
    ColourSet desc;
    // Only the first five comma parts are read. A blank part leaves both that part's default and
    // its given flag untouched.
    for (int i = 0; i < 5; ++i) {
        auto comma = s.find(',');
        std::string_view part = s.substr(0, comma);
        if (!os::trim_view(part, os::kSpaceAndTab).empty()) {
            desc.part[i] = parse_attr(part, desc.part[i]);
            desc.given[i] = true;
        }
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return desc;
}

std::string attr_name(Attr a) {
    static const char* const names[8] = {"n", "b", "g", "bg", "r", "br", "gr", "w"};
    // Example: 0x1F gives "w+/b".
    std::string out = names[a & 7];
    if (a & 0x08) out += '+';
    out += '/';
    out += names[(a >> 4) & 7];
    if (a & 0x80) out += '+';
    return out;
}

const std::array<std::string, 14>& warna(bool colour) {
    static const std::array<std::string, 14> colour_set{
        "",           "W/b",   "w+/b",          "Gr+/b", "w+/bg", "gr+/bg,W/br", "w+/br+",
        "Gr+/br+,gr+/b", "w/bg", "w/r",        "gr+/r", "w/",    "gr+/b,Gr+/r", ""};
    static const std::array<std::string, 14> mono_set{
        "",        "W/bg", "w+/bg", "n/bg", "w/bg", "w+/bg,W/n", "w+/n,n/w",
        "w+/w,n/w", "w/n", "w/n",   "/w",   "w/",   "w+/bg,W/n", ""};
    // Both palettes are function statics, so the returned reference stays valid for the whole run.
    return colour ? colour_set : mono_set;
}

}  // namespace screen
