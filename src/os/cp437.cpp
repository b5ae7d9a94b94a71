/*
 * Converts between CP437 bytes and Unicode in both directions, and encodes and decodes the UTF-8
 * around that. The forward path indexes two fixed tables: one for the bytes below 0x20 and one for
 * 0x80–0xFF. The reverse path looks code points up in a hash map built on first use from the same
 * tables plus look-alike entries. cp437_to_utf8 chains the byte lookup with append_utf8.
 * utf8_to_cp437 decodes UTF-8 itself before consulting that map, and reports the first character
 * it could not place.
 */
#include "os/cp437.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace os {
namespace {

// Indexed by the byte itself; entry 0 is never read, because byte 0 always maps to itself.
constexpr std::array<char16_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by the byte minus 0x80, so byte 0x80 is entry 0 and 0xFF is entry 127.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

const std::unordered_map<char32_t, unsigned char>& reverse_table() {
    // Built once, on first call; C++ runs a function-local static's initializer exactly once, even
    // when first calls are concurrent.
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> m;
        // emplace never replaces an existing key, so the first byte inserted for a code point
        // keeps it. The high bytes go in before the low glyphs and the look-alikes, which can
        // therefore only add code points and never take one over.
        for (int c = 0x80; c < 0x100; ++c) m.emplace(kHigh[c - 0x80], static_cast<unsigned char>(c));
        for (int c = 1; c < 0x20; ++c) m.emplace(kLow[c], static_cast<unsigned char>(c));
        // Maps back to 0x7F the code point that cp437_to_unicode gives for 0x7F in glyph mode.
        m.emplace(0x2302, 0x7F);
        // Look-alikes other programs use for the same characters.
        m.emplace(0x03B2, 0xE1);  // beta for sharp s
        m.emplace(0x2211, 0xE4);  // n-ary sum for Sigma
        m.emplace(0x00D8, 0xED);  // O with stroke for phi
        m.emplace(0x2205, 0xED);
        m.emplace(0x2208, 0xEE);  // element of for epsilon
        return m;
    }();
    return table;
}

}  // namespace

// Bytes 0x80 and up always go through the table. Byte 0x00, bytes 0x20–0x7E, and all controls when
// glyphs is false come back unchanged.
char32_t cp437_to_unicode(unsigned char c, bool glyphs) {
    if (c >= 0x80) return kHigh[c - 0x80];
    if (glyphs) {
        if (c < 0x20 && c != 0) return kLow[c];
        if (c == 0x7F) return 0x2302;
    }
    return c;
}

int unicode_to_cp437(char32_t u) {
    // Printable ASCII is answered without the map, so the common case never builds or searches it.
    if (u >= 32 && u < 127) return static_cast<int>(u);
    if (u == 0x20) return ' ';
    const auto& rev = reverse_table();
    auto it = rev.find(u);
    return it == rev.end() ? -1 : it->second;
}

void append_utf8(std::string& out, char32_t cp) {
    // Example: U+00E9 is below 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) =
    // 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp437_to_utf8(std::string_view text, bool glyphs) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(ch), glyphs));
    return out;
}

std::string unicode_name(char32_t u) {
    char buf[16];
    // %04X pads to at least four hex digits: 0xE9 gives "U+00E9", while 0x1F600 gives "U+1F600".
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
    return buf;
}

std::string utf8_to_cp437(std::string_view text, char missing, char32_t* first_missing) {
    // Cleared up front, so a caller sees 0 when every character converted.
    if (first_missing) *first_missing = 0;
    // Records only the first unmappable code point, but returns the replacement byte for every
    // one.
    auto miss = [&](char32_t cp) {
        if (first_missing && *first_missing == 0) *first_missing = cp;
        return missing;
    };
    std::string out;
    out.reserve(text.size());
    const auto& rev = reverse_table();
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The lead byte sets the sequence length; a continuation byte 0x80–0xBF seen here gives 0
        // and counts as malformed.
        int len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t cp = 0;
        bool good = len > 0 && i + len <= text.size();
        if (good) {
            // Keeps the lead byte's payload bits: 0x7F>>len is 0x1F for a two-byte lead, 0x0F for
            // three and 0x07 for four. For example, 0xC3 0xA9 gives (0x03<<6)|0x29 = 0xE9.
            cp = b & (0x7F >> len);
            for (int k = 1; k < len; ++k) {
                auto c = static_cast<unsigned char>(text[i + k]);
                if ((c & 0xC0) != 0x80) { good = false; break; }
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        if (!good) {
            // Skips a single byte, so the next byte is retried as a lead, and one broken sequence
            // can yield several replacement bytes.
            out += miss(0xFFFD);
            ++i;
            continue;
        }
        i += len;
        auto it = rev.find(cp);
        out += it != rev.end() ? static_cast<char>(it->second) : miss(cp);
    }
    return out;
}

}  // namespace os
