/*
 * Tests the screen layer against a VirtualScreen: each test makes one first and then reaches the
 * screen through scr(), so drawing lands in the screen's cells and shows on vs.term after
 * refresh() or before a key wait. The virtual terminal plays a script of keys and pauses on a
 * clock that the waits advance, so timeouts and the idle hook can be checked to the millisecond.
 * The tests also cover the clipping rules of put, fill and save, the SavedScreen guard, stuffed
 * keys, Alt-letter codes, boxes with shadows, edge colours and the terminal's text and attribute
 * dumps.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "screen/box.h"
#include "screen/keys.h"
#include "screen/saved_screen.h"
#include "screen/screen.h"
#include "screen/virtual.h"

using namespace screen;
using std::chrono::milliseconds;

namespace {

TEST(Screen, PutClipsAndUsesCurrentColour) {
    VirtualScreen vs;
    Screen& s = scr();
    s.set_colour("gr+/b,w/r");
    // Four characters from column 78: only 'a' (78) and 'b' (79) land, and 'c' and 'd' fall past
    // the right edge.
    s.put(3, 78, "abcd");
    // From column -2: 'x' and 'y' fall left of the screen, so only 'z' lands, at column 0.
    s.put(4, -2, "xyz");
    // Rows -1 and 25 are outside rows 0..24, so nothing is written.
    s.put(-1, 0, "never");
    s.put(25, 0, "never");
    EXPECT_EQ(s.at(3, 78).ch, 'a');
    EXPECT_EQ(s.at(3, 79).ch, 'b');
    // The text takes the attribute of the current colour, which the test pins as 0x1e.
    EXPECT_EQ(s.at(3, 79).attr, 0x1e);
    EXPECT_EQ(s.at(4, 0).ch, 'z');
    EXPECT_EQ(s.row_text(4).substr(0, 2), "z ");
    EXPECT_EQ(s.colour(), "gr+/b,w/r");
    EXPECT_EQ(s.colour_set().enhanced(), 0x47);
    // at() outside the screen is harmless
    s.at(30, 90).ch = 'Q';
    // A write to an outside cell is not kept: reading it again gives a blank.
    EXPECT_EQ(s.at(30, 90).ch, ' ');
}

TEST(Screen, SaveRestoreFillSetAttr) {
    VirtualScreen vs;
    Screen& s = scr();
    // The arguments are top, left, bottom, right, all inclusive, so this covers the whole 25 by 80
    // screen.
    s.fill(0, 0, 24, 79, '.', 0x07);
    Region r = s.save(5, 70, 30, 90);  // clipped to the screen
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 79);
    EXPECT_EQ(r.bottom, 24);
    // After clipping the region holds rows 5..24 (20) by columns 70..79 (10), so 200 cells.
    EXPECT_EQ(r.cells.size(), 20u * 10u);
    s.fill(0, 0, 24, 79, 'x', 0x1f);
    // set_attr changes only attributes, so row 0 columns 0..3 keep their 'x'.
    s.set_attr(0, 0, 0, 3, 0x4e);
    EXPECT_EQ(s.at(0, 2).ch, 'x');
    EXPECT_EQ(s.at(0, 2).attr, 0x4e);
    // Only the saved rectangle is written back: row 4 and column 69, outside it, keep their 'x'.
    s.restore(r);
    EXPECT_EQ(s.at(5, 70).ch, '.');
    EXPECT_EQ(s.at(24, 79).ch, '.');
    EXPECT_EQ(s.at(5, 69).ch, 'x');
    EXPECT_EQ(s.at(4, 70).ch, 'x');
    Region all = s.save_all();
    s.clear(0x17);
    EXPECT_EQ(s.at(10, 10).attr, 0x17);
    s.restore(all);
    EXPECT_EQ(s.at(10, 10).ch, 'x');
    // A bottom above the top gives a region with no cells.
    Region empty = s.save(10, 10, 9, 9);
    s.restore(empty);  // nothing happens
}

TEST(Screen, SavedScreenPutsBackOnEveryWayOut) {
    VirtualScreen vs;
    Screen& s = scr();
    s.fill(0, 0, 24, 79, '.', 0x07);
    s.set_colour("w/n");
    s.cursor_shape(CursorShape::Normal);
    auto scribble = [&s](char c) {
        s.fill(3, 3, 20, 70, c, 0x1f);
        s.set_colour("gr+/b");
        s.cursor_shape(CursorShape::Hidden);
    };
    {  // the cells only, unless asked for more
        // With no flags only the cells come back, so the colour set inside scribble stays
        // afterwards.
        const SavedScreen saved;
        scribble('x');
    }
    EXPECT_EQ(s.at(10, 10).ch, '.');
    EXPECT_EQ(s.colour(), "gr+/b");
    s.set_colour("w/n");
    s.cursor_shape(CursorShape::Normal);
    try {  // an error leaving the routine puts the screen back too
        // The guard is undone while the exception unwinds; with these flags the colour and cursor
        // shape come back too.
        const SavedScreen saved(SavedScreen::Colour | SavedScreen::Cursor | SavedScreen::Refresh);
        scribble('x');
        throw std::runtime_error("gone");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(s.at(10, 10).ch, '.');
    EXPECT_EQ(s.colour(), "w/n");
    EXPECT_EQ(s.cursor_shape(), CursorShape::Normal);
    {  // show() puts the cells back and keeps the save; what follows is put back at the end
        const SavedScreen saved;
        scribble('x');
        // show() repaints the saved cells but keeps the guard armed, so the later 'y' is undone at
        // scope end as well.
        saved.show();
        EXPECT_EQ(s.at(10, 10).ch, '.');
        scribble('y');
    }
    EXPECT_EQ(s.at(10, 10).ch, '.');
    s.set_colour("w/n");
    {  // put_back() at once, and not again: what is drawn after it stays
        SavedScreen saved(SavedScreen::Colour);
        scribble('x');
        // put_back() restores cells and colour now and disarms the guard, which is why the 'y'
        // drawn after it survives.
        saved.put_back();
        EXPECT_EQ(s.at(10, 10).ch, '.');
        EXPECT_EQ(s.colour(), "w/n");
        scribble('y');
    }
    EXPECT_EQ(s.at(10, 10).ch, 'y');
    s.fill(0, 0, 24, 79, '.', 0x07);
    {  // dismiss() leaves the screen as it is
        SavedScreen saved;
        scribble('z');
        // dismiss() disarms the guard without touching the screen, so the 'z' stays.
        saved.dismiss();
    }
    EXPECT_EQ(s.at(10, 10).ch, 'z');
}

TEST(Screen, KeysStuffedFirstThenScript) {
    VirtualScreen vs;
    Screen& s = scr();
    vs.term->push_keys({'a', key::F10});
    // Stuffed keys are read before anything scripted on the terminal: the order is x, y, then a,
    // F10.
    s.stuff_keys({'x', 'y'});
    s.put(0, 0, "shown");
    EXPECT_EQ(s.read_key(), 'x');
    EXPECT_EQ(s.read_key(), 'y');
    EXPECT_EQ(s.last_key(), 'y');
    EXPECT_EQ(s.read_key(), 'a');
    EXPECT_EQ(vs.term->text(0).substr(0, 5), "shown");  // presented before the wait
    EXPECT_EQ(s.read_key(), key::F10);
    EXPECT_EQ(s.last_key(), key::F10);
    EXPECT_FALSE(vs.term->exhausted());
    // Once the script has no keys left, read_key answers Esc and the terminal reports itself
    // exhausted.
    EXPECT_EQ(s.read_key(), key::Esc);  // script ran dry
    EXPECT_TRUE(vs.term->exhausted());
}

TEST(Screen, TimeoutsOnTheVirtualClock) {
    VirtualScreen vs;
    Screen& s = scr();
    vs.term->push_pause(milliseconds(2500));
    vs.term->push_key('k');
    // The one-second wait ends before the 2500 ms pause is over: 0 is returned and the clock
    // stands at 1000 ms.
    EXPECT_EQ(s.read_key_seconds(1), 0);
    EXPECT_EQ(vs.clock->now(), milliseconds(1000));
    EXPECT_EQ(s.read_key(milliseconds(0)), 0);  // a poll takes no time
    EXPECT_EQ(vs.clock->now(), milliseconds(1000));
    // The wait uses the remaining 1500 ms of the pause, so the clock reads 2500 ms when 'k'
    // arrives.
    EXPECT_EQ(s.read_key_seconds(0), 'k');  // 0 waits for ever
    EXPECT_EQ(vs.clock->now(), milliseconds(2500));
    EXPECT_EQ(s.read_key(milliseconds(0)), 0);  // a poll on an empty script is not a wait
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(s.last_key(), 'k');
}

TEST(Screen, IdleHookSeesTheIdleTimeAndMayAnswer) {
    VirtualScreen vs;
    Screen& s = scr();
    std::vector<long> seen;
    // The hook gets the idle time so far; a non-zero return is taken as the key read.
    s.set_idle_hook([&](milliseconds idle) {
        seen.push_back(static_cast<long>(idle.count()));
        // a nested wait inside the hook does not re-enter it
        if (idle == milliseconds(300)) return scr().read_key(milliseconds(50)) == 0 ? 'h' : 0;
        return 0;
    });
    vs.term->push_pause(milliseconds(5000));
    EXPECT_EQ(s.read_key(), 'h');
    // The hook ran at every 100 ms of idle time and the wait ended at its first non-zero answer.
    EXPECT_EQ((std::vector<long>{100, 200, 300}), seen);
    EXPECT_EQ(s.last_key(), 'h');
    seen.clear();
    EXPECT_EQ(s.read_key(milliseconds(0)), 0);  // polls do not run the hook
    EXPECT_TRUE(seen.empty());
}

TEST(Screen, ToneAndCursor) {
    VirtualScreen vs;
    Screen& s = scr();
    s.tone(850, 1);
    s.tone(60, 1);
    EXPECT_EQ((std::vector<int>{850, 60}), vs.term->tones());
    // Out-of-range positions are clamped: row 30 becomes 24 and column -4 becomes 0.
    s.cursor(30, -4);
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_col(), 0);
    s.cursor_shape(CursorShape::Hidden);
    // The cursor's shape and position reach the terminal with the refresh.
    s.refresh();
    EXPECT_EQ(vs.term->cursor_shape(), CursorShape::Hidden);
    EXPECT_EQ(vs.term->cursor_row(), 24);
}

TEST(Keys, AltLetters) {
    // alt_of accepts either letter case and gives 0 for anything that is not a letter.
    EXPECT_EQ(key::alt_of('a'), key::AltA);
    EXPECT_EQ(key::alt_of('Z'), key::AltZ);
    EXPECT_EQ(key::alt_of('m'), key::AltM);
    EXPECT_EQ(key::alt_of('1'), 0);
    // The round trip always gives the upper-case letter.
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(key::letter_of_alt(key::alt_of(c)), c);
    EXPECT_EQ(key::letter_of_alt(key::F1), 0);
    EXPECT_EQ(key::letter_of_alt('a'), 0);
}

TEST(Box, FramesAndShadowClipped) {
    VirtualScreen vs;
    Screen& s = scr();
    s.fill(0, 0, 24, 79, '.', 0x07);
    // Rows 2..5, columns 70..79: the box's right edge is the screen's last column.
    draw_box(2, 70, 5, 79, 0x1f, Frame::Single);
    draw_shadow(2, 70, 5, 79);
    draw_box(20, 2, 24, 10, 0x4e, Frame::Double);
    draw_shadow(20, 2, 24, 10);
    s.refresh();
    const std::string expect[] = {
        "................................................................................",
        "................................................................................",
        "......................................................................\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf",
        "......................................................................\xb3        \xb3",
        "......................................................................\xb3        \xb3",
        "......................................................................\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9",
        "................................................................................",
    };
    // The shadow changes attributes only, so row 6 still reads as dots in the text.
    for (int r = 0; r < 7; ++r) EXPECT_EQ(vs.term->text(r), expect[r]) << r;
    EXPECT_EQ(vs.term->text(20).substr(0, 12), "..\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb.");
    EXPECT_EQ(vs.term->text(24).substr(0, 12), "..\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc.");
    // shadow: row 6 columns 71..79 in dark grey, column 80 is off the screen
    for (int c = 70; c < 80; ++c) EXPECT_EQ(vs.term->attr(6, c), c == 70 ? 0x07 : 0x08) << c;
    // The box's own edge keeps the box attribute; the shadow lies outside it.
    EXPECT_EQ(vs.term->attr(2, 79), 0x1f);
    // the second box's shadow column 11 rows 21..24, its row 25 is off the screen
    EXPECT_EQ(vs.term->attr(20, 11), 0x07);
    for (int r = 21; r < 25; ++r) EXPECT_EQ(vs.term->attr(r, 11), 0x08) << r;
    // The shadow keeps the character beneath it.
    EXPECT_EQ(vs.term->text(21)[11], '.');
}

TEST(Box, EdgeColours) {
    // The expected results keep the background after the last "/" and build the foreground from
    // it: light adds "+" ("b" gives "b+"), dark uses "n".
    EXPECT_EQ(light_colour("W/b"), "b+/b");
    EXPECT_EQ(dark_colour("W/b"), "n/b");
    // A background that already ends in "+" gets no second one: "br+" gives "br+/br+".
    EXPECT_EQ(light_colour("w+/br+"), "br+/br+");
    EXPECT_EQ(dark_colour("w+/br+"), "n/br+");
    EXPECT_EQ(light_colour("gr+/bg,W/br"), "br+/br");  // the text after the last "/"
    // An empty background leaves just the "+" as the foreground.
    EXPECT_EQ(light_colour("w/"), "+/");
    EXPECT_EQ(frame_chars(Frame::Single).tl, 218);
    EXPECT_EQ(frame_chars(Frame::Double).v, 186);
}

}  // namespace

namespace {

TEST(VirtualTerminal, DumpsOfTextAndAttributes) {
    VirtualScreen vs;
    Screen& s = scr();
    s.put(0, 0, "AB", 0x1e);
    s.put(24, 78, "yz", 0xdf);
    s.refresh();
    const std::string text = vs.term->dump_text();
    // Each of the 25 rows is 80 characters plus a newline: 25 × 81.
    ASSERT_EQ(text.size(), 25u * 81u);
    EXPECT_EQ(text.substr(0, 81), "AB" + std::string(78, ' ') + "\n");
    EXPECT_EQ(text.substr(24 * 81), std::string(78, ' ') + "yz\n");
    const std::string attrs = vs.term->dump_attrs();
    // Per row: 80 values of two hex digits, 79 spaces between them and a newline, 160 + 79 + 1 =
    // 240.
    ASSERT_EQ(attrs.size(), 25u * 240u);  // 80 cells of "xx" plus separators and the line end
    // The two cells put with 0x1e come first, then the default attribute.
    EXPECT_EQ(attrs.substr(0, 9), "1e 1e 07 ");
    EXPECT_EQ(attrs.substr(25 * 240 - 9), "07 df df\n");
    // a colour screen or not, as the terminal says
    VirtualScreen mono(false);
    // scr() now answers for the screen made last, whose terminal has no colour.
    EXPECT_FALSE(scr().has_colour());
}

}  // namespace
