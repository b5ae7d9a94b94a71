#pragma once
// Code page 437 <-> Unicode for the screen: the cell buffer is CP437, the terminal
// speaks Unicode. The table itself lives in os/cp437.h.
#include "os/cp437.h"

namespace screen {

// The Unicode character shown for a CP437 byte (0 as a blank, 1..31 and 127 as
// their PC glyphs, 32..126 as themselves).
inline char32_t cp437_to_unicode(unsigned char c) { return c == 0 ? U' ' : os::cp437_to_unicode(c, true); }
// The CP437 byte of a Unicode character, or -1 when the code page has none.
inline int unicode_to_cp437(char32_t u) { return os::unicode_to_cp437(u); }

}  // namespace screen
