// The row-24 question, the alert box and the pick list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/alert.h"
#include "screen/ask.h"
#include "screen/keys.h"
#include "screen/picklist.h"
#include "screen/screen.h"
#include "screen/virtual.h"
#include "dump.h"

using namespace screen;

namespace {

TEST(Ask, OnlyYIsYesAndRow24ComesBack) {
    // Only Y and y answer yes; T, n, Enter and Esc all answer no.
    for (int k : {int('Y'), int('y'), int('T'), int('n'), key::Enter, key::Esc}) {
        VirtualScreen vs;
        // Row 24 is written first so that its return can be checked after the question.
        scr().put(24, 0, "old row 24", 0x07);
        vs.term->push_key(k);
        bool yes = ask_yes_no("Yakin data akan disimpan (Y/T)");
        EXPECT_EQ(yes, k == 'Y' || k == 'y') << k;
        // While waiting the question stood centred on row 24 in the colour.
        std::string shown = vs.term->text(24);
        const std::string q = "Yakin data akan disimpan (Y/T)";
        // The question is 30 characters long, so it starts at column 40 - 15 = 25.
        EXPECT_EQ(shown.substr(40 - q.size() / 2, q.size()), q);
        // Column 0 lies left of the text, so the whole row takes the colour, not only the
        // question.
        EXPECT_EQ(vs.term->attr(24, 0), parse_attr("Gr+/r"));
        EXPECT_EQ(scr().row_text(24).substr(0, 10), "old row 24");
    }
}

TEST(Ask, MessageKeyReturnsTheKey) {
    VirtualScreen vs;
    vs.term->push_key(key::F10);
    // " trimmed  " is ten characters long, so the text starts at 40 - 5 = 35.
    EXPECT_EQ(message_key(" trimmed  ", "w/r"), key::F10);
    // Written trimmed from 40 - untrimmed length / 2.
    EXPECT_EQ(vs.term->text(24).substr(35, 7), "trimmed");
}

// Two buttons begin with P, which the letter cases use.
const std::vector<std::string> kButtons = {"Monitor", "Printer", "Printer Laser", "Copy ke File", "Batal"};

// Results are 1-based and the choice starts on the first button. Enter gives 1, Left from the
// first wraps to 5, a letter chooses at once without Enter, and Esc gives 0 wherever the cursor
// stood.
TEST(Alert, ChoosesByArrowsLettersAndEsc) {
    struct Case {
        std::vector<int> keys;
        int expected;
    } cases[] = {
        {{key::Enter}, 1},
        {{key::Right, key::Right, key::Enter}, 3},
        {{key::Left, key::Enter}, 5},            // wraps to the last
        {{'b'}, 5},                              // first letter, either case
        {{'C'}, 4},
        {{'p'}, 2},                              // the first button with that letter
        {{key::Right, key::Esc}, 0},
    };
    for (const auto& c : cases) {
        VirtualScreen vs;
        // The screen is filled with dots, so anything the box or its shadow leaves behind shows up
        // below.
        scr().fill(0, 0, 24, 79, '.', 0x07);
        vs.term->push_keys(c.keys);
        EXPECT_EQ(alert("Laporan Mau Dicetak Ke", kButtons, "w+/br+", "Gr+/br+,gr+/b"), c.expected);
        // The screen under the box comes back.
        for (int r = 0; r < 25; ++r) EXPECT_EQ(scr().row_text(r), std::string(80, '.')) << r;
    }
}

TEST(Alert, Layout) {
    VirtualScreen vs;
    vs.term->push_keys({key::Right, key::Esc});
    // The ';' splits the title into two centred lines, and Right moves the choice from Monitor to
    // Printer before Esc.
    alert("Cetak Laporan ;DAFTAR PIUTANG", {"Monitor", "Printer", "Copy ke File", "Batal"}, "w+/br+",
          "Gr+/br+,gr+/b");
    // Box of 4 + 2 lines, centred, text lines centred, buttons on the last inner row.
    // Rows 9..14 hold the box (6 rows centred in 25).
    EXPECT_EQ(test::rows(*vs.term, 9, 14),
              "               +-----------------------------------------------+\n"
              "               |                Cetak Laporan                  |\n"
              "               |                DAFTAR PIUTANG                 |\n"
              "               |                                               |\n"
              "               |  Monitor    Printer    Copy ke File    Batal  |\n"
              "               +-----------------------------------------------+\n");
    std::string top = vs.term->text(9);
    std::string buttons = vs.term->text(13);
    auto at = buttons.find(" Printer ");
    ASSERT_NE(at, std::string::npos);
    // The chosen button (the second) in the enhanced part, the others in the standard part.
    EXPECT_EQ(vs.term->attr(13, static_cast<int>(at) + 1), parse_attr("gr+/b"));
    auto mon = buttons.find(" Monitor ");
    EXPECT_EQ(vs.term->attr(13, static_cast<int>(mon) + 1), parse_attr("Gr+/br+"));
    EXPECT_EQ(vs.term->attr(10, 20), parse_attr("w+/br+"));
    // A shadow right of the box, one row down.
    const int right = static_cast<int>(top.find_last_not_of(' '));
    EXPECT_EQ(vs.term->attr(10, right + 1), kShadowAttr);
    EXPECT_EQ(vs.term->attr(15, 16), kShadowAttr);
}

// Six items, two beginning with A and one with D.
std::vector<std::string> fruit() { return {"Apel", "Jeruk", "Mangga", "Anggur", "Durian", "Belimbing"}; }

TEST(PickList, WrapsBothWaysAndJumpsByFirstLetter) {
    struct Case {
        std::vector<int> keys;
        int expected;
    } cases[] = {
        {{key::Enter}, 1},
        {{key::Up, key::Enter}, 6},                 // first to last
        {{key::End, key::Down, key::Enter}, 1},     // last to first
        {{'a', key::Enter}, 4},                     // next item beginning with A
        {{'a', 'a', key::Enter}, 1},                // and round again
        {{'d', key::Enter}, 5},
        {{key::PgDn, key::Enter}, 4},               // a page of three
        {{key::CtrlPgDn, key::PgUp, key::Enter}, 3},
        {{key::Down, key::Down, key::Home, key::Enter}, 1},
        {{key::Down, key::Esc}, 0},
    };
    for (const auto& c : cases) {
        VirtualScreen vs;
        // Rows 5..7 show three items, so a page is three: PgDn from item 1 reaches 4, and CtrlPgDn
        // then PgUp reaches 3.
        PickList list(5, 10, 7, 25, fruit(), "w/b,gr+/r");
        vs.term->push_keys(c.keys);
        EXPECT_EQ(list.run(), c.expected);
        // Each run ends on its last key without running out of queued keys.
        EXPECT_FALSE(vs.term->exhausted());
    }
}

TEST(PickList, ShowsAWindowOfItemsWithTheCurrentOneSelected) {
    VirtualScreen vs;
    PickList list(5, 10, 7, 25, fruit(), "w/b,gr+/r");
    vs.term->push_keys({key::Down, key::Down, key::Down, key::Esc});
    list.run();
    // Three Downs reach Anggur, the fourth item, on the bottom row, so the window has scrolled one
    // to start at Jeruk.
    EXPECT_EQ(vs.term->text(5).substr(10, 16), "Jeruk           ");
    EXPECT_EQ(vs.term->text(6).substr(10, 16), "Mangga          ");
    EXPECT_EQ(vs.term->text(7).substr(10, 16), "Anggur          ");
    EXPECT_EQ(vs.term->attr(7, 10), parse_attr("gr+/r"));
    EXPECT_EQ(vs.term->attr(6, 10), parse_attr("w/b"));
}

TEST(PickList, SkipsItemsThatCannotBeChosen) {
    VirtualScreen vs;
    std::vector<PickItem> items = {{"-- judul --", false}, {"Satu", true}, {"Dua", false}, {"Tiga", true}};
    // The fifth colour part, n/w, draws items that cannot be chosen. The run starts on Satu, the
    // first choosable item, and Down skips Dua to reach Tiga.
    PickList list(2, 0, 6, 20, items, "w/b,gr+/r,,,n/w");
    vs.term->push_keys({key::Down, key::Enter});
    EXPECT_EQ(list.run(), 4);
    // Row 4 holds Dua, the third item, below the heading at row 2 and Satu at row 3.
    EXPECT_EQ(vs.term->attr(4, 0), parse_attr("n/w"));  // "Dua" in the unselected colour
    vs.term->push_keys({key::Up, key::Enter});           // from "Satu" up wraps to "Tiga"
    EXPECT_EQ(list.run(), 4);
    std::vector<PickItem> none = {{"x", false}};
    PickList empty(2, 0, 6, 20, none);
    // With no choosable item the list returns 0 without any key queued.
    EXPECT_EQ(empty.run(), 0);
}

TEST(PickList, HandlerSeesKeysEdgesAndCanJumpOrStop) {
    VirtualScreen vs;
    PickList list(2, 0, 6, 20, fruit(), "w/b,gr+/r");
    // With wrap off, Up on the first item reaches the handler as HitTop instead of wrapping.
    list.wrap = false;
    std::vector<PickList::Mode> modes;
    int idle_calls = 0;
    list.on_key([&](PickList& l, PickList::Mode m, int k, int item, int row) {
        (void)l;
        (void)row;
        if (m == PickList::Mode::Idle) {
            ++idle_calls;
            return PickList::Action::Continue;
        }
        modes.push_back(m);
        if (m == PickList::Mode::HitTop) {
            scr().tone(60, 1);
            return PickList::Action::Continue;
        }
        // item is 0-based: 3 is Anggur, reached by the letter jump, and run reports it as 4.
        if (k == key::Enter) return item == 3 ? PickList::Action::Select : PickList::Action::Continue;
        if (k == key::Esc) return PickList::Action::Abort;
        return PickList::Action::Goto;  // letters jump
    });
    vs.term->push_keys({key::Up, 'a', key::Enter});
    EXPECT_EQ(list.run(), 4);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0], PickList::Mode::HitTop);
    // The letter 'a' comes as Exception; the third recorded mode, for Enter, is not checked.
    EXPECT_EQ(modes[1], PickList::Mode::Exception);
    EXPECT_EQ(vs.term->tones(), std::vector<int>{60});
    EXPECT_GE(idle_calls, 1);  // once before the first key
    vs.term->push_keys({key::Esc});
    EXPECT_EQ(list.run(), 0);
}

}  // namespace
