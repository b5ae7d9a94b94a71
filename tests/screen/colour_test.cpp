/*
 * Checks three things: that colour notations parse into attribute bytes, that comma-separated
 * colour strings parse into five-part ColourSets, and that attr_name round-trips every byte. It
 * also checks the two fixed palettes that warna returns. parse_attr reads a single part.
 * parse_colour splits a whole string and fills and flags each part it is given. warna(true) and
 * warna(false) give the colour and mono string tables that parse_colour then reads.
 */
#include <gtest/gtest.h>

#include "screen/colour.h"

using namespace screen;

namespace {

struct AttrCase {
    const char* text;
    Attr attr;
};

// The table shows the notation's rules: letters in either case, blanks ignored, digits accepted,
// and '*' on either side giving the same byte. A missing side, or a lone foreground, matches n.
TEST(Colour, PartNotations) {
    const AttrCase cases[] = {
        {"W/b", 0x17},      {"w/B", 0x17},      {"w+/b", 0x1f},     {"Gr+/b", 0x1e},
        {"gr+/bg", 0x3e},   {"w+/br+", 0xdf},   {"Gr+/br+", 0xde},  {"w/bg", 0x37},
        {"w/r", 0x47},      {"gr+/r", 0x4e},    {"n/bg", 0x30},     {"W/n", 0x07},
        {"w+/w", 0x7f},     {"n/w", 0x70},      {"/w", 0x70},       {"w/", 0x07},
        {"w+/3", 0x3f},     {"6+/3", 0x3e},     {"15/1", 0x1f},     {"0/7", 0x70},
        {"w/12", 0xc7},     {"w*/b", 0x97},     {"w/b*", 0x97},     {"rb/n", 0x05},
        {"R/G", 0x24},      {" gr + / b ", 0x1e}, {"W", 0x07},      {"w+", 0x0f},
        {"x/b", 0x10},      {"BR/GR", 0x65},    {"g/bg+", 0xb2},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_attr(c.text), c.attr) << c.text;
    // Empty or blank text gives the default passed as the second argument.
    EXPECT_EQ(parse_attr("", 0x4e), 0x4e);
    EXPECT_EQ(parse_attr("   ", 0x1f), 0x1f);
}

TEST(Colour, WholeStrings) {
    ColourSet a = parse_colour("gr+/bg,W/br");
    EXPECT_EQ(a.standard(), 0x3e);
    EXPECT_EQ(a.enhanced(), 0x57);
    // given marks which parts the string supplied; the third was absent here.
    EXPECT_TRUE(a.given[0] && a.given[1] && !a.given[2]);

    ColourSet b = parse_colour("W+/N, N/W,,, W/N");
    EXPECT_EQ(b.part[0], 0x0f);
    EXPECT_EQ(b.part[1], 0x70);
    EXPECT_EQ(b.part[2], 0x00);  // empty part keeps its default
    EXPECT_FALSE(b.given[2]);
    EXPECT_EQ(b.part[3], 0x00);
    // unselected() reads the fifth part, given here as W/N.
    EXPECT_EQ(b.unselected(), 0x07);
    EXPECT_TRUE(b.given[4]);

    ColourSet c = parse_colour(",n/w");  // empty standard keeps the default
    EXPECT_EQ(c.standard(), 0x07);
    EXPECT_EQ(c.enhanced(), 0x70);

    ColourSet d = parse_colour("");
    EXPECT_EQ(d.standard(), 0x07);
    EXPECT_EQ(d.enhanced(), 0x70);

    ColourSet e = parse_colour("w/b,n/w,g/r,b/b,r/n,w/w");  // a sixth part is ignored
    // The fifth part, r/n, is kept; the sixth is dropped.
    EXPECT_EQ(e.part[4], 0x04);
}

TEST(Colour, AttrName) {
    EXPECT_EQ(attr_name(0x1e), "gr+/b");
    EXPECT_EQ(attr_name(0xdf), "w+/br+");
    EXPECT_EQ(attr_name(0x08), "n+/n");
    // Every byte survives attr_name followed by parse_attr.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(parse_attr(attr_name(static_cast<Attr>(a))), a) << a;
}

TEST(Colour, Palette) {
    const auto& c = warna(true);
    const auto& m = warna(false);
    // entry: colour standard, colour enhanced, mono standard, mono enhanced (-1: not given)
    const int expect[13][4] = {
        {0x17, -1, 0x37, -1},     {0x1f, -1, 0x3f, -1},     {0x1e, -1, 0x30, -1},
        {0x3f, -1, 0x37, -1},     {0x3e, 0x57, 0x3f, 0x07}, {0xdf, -1, 0x0f, 0x70},
        {0xde, 0x1e, 0x7f, 0x70}, {0x37, -1, 0x07, -1},     {0x47, -1, 0x07, -1},
        {0x4e, -1, 0x70, -1},     {0x07, -1, 0x07, -1},     {0x1e, 0x4e, 0x3f, 0x07},
        {-1, -1, -1, -1},
    };
    // Entry 0 is empty in the colour table; entries 1 to 13 are checked against expect[i - 1].
    EXPECT_EQ(c[0], "");
    for (int i = 1; i <= 13; ++i) {
        const auto& e = expect[i - 1];
        ColourSet cs = parse_colour(c[i]), ms = parse_colour(m[i]);
        // Entry 13 is -1 throughout, so both tables must hold an empty string there.
        if (e[0] < 0) {
            EXPECT_EQ(c[i], "");
            EXPECT_EQ(m[i], "");
            continue;
        }
        EXPECT_EQ(cs.standard(), e[0]) << i << " " << c[i];
        EXPECT_EQ(ms.standard(), e[2]) << i << " " << m[i];
        if (e[1] >= 0) EXPECT_EQ(cs.enhanced(), e[1]) << i;
        else EXPECT_FALSE(cs.given[1]) << i;
        if (e[3] >= 0) EXPECT_EQ(ms.enhanced(), e[3]) << i;
        else EXPECT_FALSE(ms.given[1]) << i;
    }
    // Entry 5 is the same string that WholeStrings parses.
    EXPECT_EQ(c[5], "gr+/bg,W/br");
    EXPECT_EQ(m[10], "/w");
}

}  // namespace
