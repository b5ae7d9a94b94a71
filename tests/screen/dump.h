#pragma once
// Screen rows as plain ASCII for golden comparisons: single and double box lines become
// "-", "|" and "+".
#include <string>

#include "screen/virtual.h"

namespace screen::test {

inline std::string ascii(std::string s) {
    for (char& ch : s) {
        switch (static_cast<unsigned char>(ch)) {
        case 0xC4: case 0xCD: ch = '-'; break;
        case 0xB3: case 0xBA: ch = '|'; break;
        case 0xDA: case 0xBF: case 0xC0: case 0xD9:
        case 0xC9: case 0xBB: case 0xC8: case 0xBC: ch = '+'; break;
        default: break;
        }
    }
    return s;
}

// Rows top..bottom of what the terminal showed, right blanks cut, one per line.
inline std::string rows(const VirtualTerminal& t, int top, int bottom) {
    std::string out;
    for (int r = top; r <= bottom; ++r) {
        std::string l = ascii(t.text(r));
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out += l + "\n";
    }
    return out;
}

}  // namespace screen::test
