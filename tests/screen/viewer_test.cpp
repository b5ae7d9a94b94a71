// Text view: fixed columns and header lines while scrolling and panning.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/viewer.h"
#include "screen/virtual.h"
#include "dump.h"

using namespace screen;

namespace {

// 40 lines of 120 columns: "Lnn|" then the column numbers' last digits from column 4.
VectorLines report() {
    std::vector<std::string> lines;
    char head[8];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(head, sizeof head, "L%02d|", i);
        std::string l = head;
        for (int c = 4; c < 120; ++c) l += static_cast<char>('0' + c % 10);
        lines.push_back(l);
    }
    return VectorLines(lines);
}

TEST(TextView, FixedColumnsAndHeaderLinesStayWhilePanningAndScrolling) {
    VirtualScreen vs;
    VectorLines lines = report();
    TextView v(2, 0, 8, 29, lines);  // 7 rows, 30 columns
    v.fixed_cols = 4;
    v.header_lines = 2;
    std::vector<std::string> shots;
    v.on_key = [&](TextView&, int k) {
        if (k != key::F9) return TextView::Action::Default;
        scr().refresh();
        shots.push_back(test::rows(*vs.term, 2, 8));
        return TextView::Action::Continue;
    };
    using namespace key;
    vs.term->push_keys({F9, Right, Right, Down, F9, PgDn, F9, End, F9, CtrlLeft, F9, Home, F9});
    vs.term->push_keys({PgDn, PgDn, PgDn, PgDn, PgDn, PgDn, F9, PgUp, Up, F9, Esc});
    EXPECT_EQ(v.run(), Esc);
    ASSERT_EQ(shots.size(), 8u);
    EXPECT_EQ(shots[0],
              "L00|45678901234567890123456789\n"
              "L01|45678901234567890123456789\n"
              "L02|45678901234567890123456789\n"
              "L03|45678901234567890123456789\n"
              "L04|45678901234567890123456789\n"
              "L05|45678901234567890123456789\n"
              "L06|45678901234567890123456789\n");
    // Two columns right and a line down: the first four columns and two lines stay.
    EXPECT_EQ(shots[1],
              "L00|67890123456789012345678901\n"
              "L01|67890123456789012345678901\n"
              "L03|67890123456789012345678901\n"
              "L04|67890123456789012345678901\n"
              "L05|67890123456789012345678901\n"
              "L06|67890123456789012345678901\n"
              "L07|67890123456789012345678901\n");
    // A page is the five scrolling rows.
    EXPECT_EQ(shots[2].substr(62, 4), "L08|");
    // End: the last column of the report at the right edge.
    EXPECT_EQ(shots[3].substr(0, 31), "L00|45678901234567890123456789\n");
    EXPECT_EQ(v.max_offset(), 90);
    // Ctrl+Left: a screen width (26 panned columns) back.
    EXPECT_EQ(shots[4].substr(0, 31), "L00|89012345678901234567890123\n");
    EXPECT_EQ(shots[5].substr(0, 31), "L00|45678901234567890123456789\n");
    // Down to the end: the last line on the last row, no further.
    EXPECT_EQ(shots[6].substr(shots[6].size() - 31), "L39|45678901234567890123456789\n");
    EXPECT_EQ(v.max_first(), 33);
    EXPECT_EQ(v.first(), 27);  // then a page and a line back
    EXPECT_EQ(shots[7].substr(62, 4), "L29|");
}

TEST(TextView, ShortNarrowPageDoesNotMove) {
    VirtualScreen vs;
    VectorLines lines({"satu", "dua", "tiga"});
    TextView v(1, 0, 23, 79, lines);
    using namespace key;
    vs.term->push_keys({Down, PgDn, Right, End, Esc});
    v.run();
    EXPECT_EQ(v.first(), 0);
    EXPECT_EQ(v.offset(), 0);
    EXPECT_EQ(test::rows(*vs.term, 1, 4), "satu\ndua\ntiga\n\n");
}

TEST(TextView, HookStepsAndLineColours) {
    struct Coloured : VectorLines {
        using VectorLines::VectorLines;
        std::string colour(int i) const override { return i == 1 ? "r+/n" : ""; }
    };
    VirtualScreen vs;
    std::vector<std::string> ls;
    for (int i = 0; i < 30; ++i) ls.push_back("baris " + std::to_string(i));
    Coloured lines(ls);
    TextView v(1, 0, 23, 79, lines, "w/n");
    v.header_lines = 1;
    v.header_colour = "w/";
    v.page_step = 20;
    int drawn = 0;
    v.on_draw = [&](TextView& tv) {
        ++drawn;
        scr().put(24, 0, "Baris " + std::to_string(tv.first() + 1), 0x1F);
    };
    v.on_key = [](TextView&, int k) { return k == key::F10 ? TextView::Action::Leave : TextView::Action::Default; };
    vs.term->push_keys({key::PgDn, key::F10});
    EXPECT_EQ(v.run(), key::F10);
    EXPECT_EQ(v.first(), 7);  // 29 scrolling lines, 22 rows: at most 7
    EXPECT_GE(drawn, 2);
    EXPECT_EQ(vs.term->text(24).substr(0, 7), "Baris 8");
    VirtualScreen vs2;
    vs2.term->push_keys({key::Esc});
    TextView top(1, 0, 23, 79, lines, "w/n");
    top.run();
    EXPECT_EQ(vs2.term->attr(2, 0), parse_attr("r+/n"));
    EXPECT_EQ(vs2.term->attr(1, 0), parse_attr("w/n"));
}

}  // namespace
