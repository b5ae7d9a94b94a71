// CP437 <-> Unicode conversion.
#include <gtest/gtest.h>

#include <string>

#include "os/cp437.h"

TEST(Cp437, KnownCharacters) {
    struct Case {
        unsigned char byte;
        char32_t glyph;
    };
    for (Case c : {Case{0x01, 0x263A}, Case{0x10, 0x25BA}, Case{0x1E, 0x25B2}, Case{0x41, U'A'},
                   Case{0x7F, 0x2302}, Case{0x82, 0x00E9}, Case{0x9C, 0x00A3}, Case{0xB0, 0x2591},
                   Case{0xB3, 0x2502}, Case{0xC4, 0x2500}, Case{0xC5, 0x253C}, Case{0xC9, 0x2554},
                   Case{0xCD, 0x2550}, Case{0xDA, 0x250C}, Case{0xDB, 0x2588}, Case{0xE1, 0x00DF},
                   Case{0xF8, 0x00B0}, Case{0xFF, 0x00A0}})
        EXPECT_EQ(os::cp437_to_unicode(c.byte), c.glyph) << int(c.byte);
    // Control bytes stay themselves when glyphs are not wanted.
    EXPECT_EQ(os::cp437_to_unicode(0x0D, false), U'\r');
    EXPECT_EQ(os::cp437_to_unicode(0x7F, false), char32_t(0x7F));
    EXPECT_EQ(os::cp437_to_unicode(0xC4, false), char32_t(0x2500));
    EXPECT_EQ(os::cp437_to_utf8("\xda\xc4\xbf x"), "┌─┐ x");
}

TEST(Cp437, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(os::utf8_to_cp437(os::cp437_to_utf8(all, true)), all);
    EXPECT_EQ(os::utf8_to_cp437(os::cp437_to_utf8(all, false)), all);
}

TEST(Cp437, ForeignAndMalformedText) {
    EXPECT_EQ(os::utf8_to_cp437("Caf\xc3\xa9 \xe2\x82\xac 5"), "Caf\x82 ? 5");  // no euro sign in CP437
    EXPECT_EQ(os::utf8_to_cp437("\xf0\x9f\x98\x80!", '*'), "*!");              // outside the page
    EXPECT_EQ(os::utf8_to_cp437("a\xff" "b\xc3"), "a?b?");                         // broken bytes
    EXPECT_EQ(os::utf8_to_cp437("\xe2\x94"), "??");                                // cut short
}

// The first character the page has none for is told to the caller, so that it can be
// refused by name instead of being stored as "?".
TEST(Cp437, TellsTheFirstCharacterThePageLacks) {
    const struct {
        const char* utf8;
        const char* cp437;
        char32_t first;
    } cases[] = {
        {"S\xef\xbc\x99" "00120", "S?00120", 0xFF19},          // a full-width digit
        {"Caf\xc3\xa9 \xe2\x95\x94", "Caf\x82 \xc9", 0},  // all in the page
        {"a?b", "a?b", 0},                                    // a real question mark is no fault
        {"\xe2\x82\xac\xef\xbc\xa1", "??", 0x20AC},        // the first of two
        {"x\xff", "x?", 0xFFFD},                               // a broken byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        char32_t first = 1;
        EXPECT_EQ(os::utf8_to_cp437(c.utf8, '?', &first), c.cp437);
        EXPECT_EQ(first, c.first);
    }
    EXPECT_EQ(os::unicode_name(0xFF19), "U+FF19");
    EXPECT_EQ(os::unicode_name(0x1F600), "U+1F600");
}
