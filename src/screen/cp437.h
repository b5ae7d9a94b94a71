#pragma once
// Code page 437 <-> Unicode, for showing the cell buffer on a UTF-8 terminal and for
// reading typed characters back into single-byte text.
namespace screen {

// The Unicode character shown for a CP437 byte (0 shows as a blank, 1..31 and 127 as
// their PC glyphs, 32..126 as themselves).
char32_t cp437_to_unicode(unsigned char c);
// The CP437 byte of a Unicode character, or -1 when the code page has none.
int unicode_to_cp437(char32_t u);

}  // namespace screen
