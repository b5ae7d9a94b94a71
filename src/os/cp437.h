#pragma once
// Code page 437 <-> Unicode. Internal text is CP437; printing, spreadsheets and
// anything else that speaks Unicode convert at the edge with these.
#include <string>
#include <string_view>

namespace os {

// The character a CP437 byte shows on screen. Bytes 0x01-0x1F and 0x7F are the
// screen glyphs (smileys, arrows, ...) when `glyphs` is true, else themselves.
char32_t cp437_to_unicode(unsigned char c, bool glyphs = true);

// CP437 text as UTF-8.
std::string cp437_to_utf8(std::string_view text, bool glyphs = true);

// UTF-8 text as CP437; characters CP437 cannot show become `missing`.
// Malformed UTF-8 bytes are taken as single missing characters (U+FFFD).
// `first_missing`, when given, receives the first such character, or 0 when none.
std::string utf8_to_cp437(std::string_view text, char missing = '?', char32_t* first_missing = nullptr);

// "U+FF19": how a message names a character the code page has none for.
std::string unicode_name(char32_t u);

// The CP437 byte of a Unicode character (printable ASCII as itself), or -1 when the
// code page has none.
int unicode_to_cp437(char32_t u);

// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);

}  // namespace os
