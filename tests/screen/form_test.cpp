// Pictures and the form read loop, on the virtual terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/form.h"
#include "screen/keydecode.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/virtual.h"

using namespace screen;
using storage::Date;
using storage::Decimal;

namespace {

// Each character of text becomes its own key code, followed by the tail keys.
std::vector<int> keys(const std::string& text, std::vector<int> tail = {}) {
    std::vector<int> k(text.begin(), text.end());
    k.insert(k.end(), tail.begin(), tail.end());
    return k;
}

// Dereferences the parse result, so every literal passed here must parse.
Decimal dec(const char* s) { return *Decimal::parse(s); }

TEST(Picture, ParsesFunctionsAndMask) {
    // Function letters after @ may come in any order, and S takes the digits that follow it as the
    // scroll width.
    Picture p = Picture::parse("@S37!");
    EXPECT_TRUE(p.upper);
    EXPECT_EQ(p.scroll, 37);
    EXPECT_FALSE(p.has_mask());
    p = Picture::parse("@!S15");
    EXPECT_TRUE(p.upper);
    EXPECT_EQ(p.scroll, 15);
    p = Picture::parse("@S40!K");
    EXPECT_TRUE(p.clear_first);
    EXPECT_EQ(p.scroll, 40);
    p = Picture::parse("@E 999,999.99");
    EXPECT_TRUE(p.european);
    EXPECT_EQ(p.mask, "999,999.99");
    // Without a leading @ the whole text is the mask, so its ! marks do not set upper.
    p = Picture::parse("GIRO !!!!!!!!!!!!!!!");
    EXPECT_EQ(p.mask, "GIRO !!!!!!!!!!!!!!!");
    EXPECT_FALSE(p.upper);
}

// The cases show rounding to the mask's decimals and stars in every digit place when the value or
// its sign does not fit. They also show blanks for zero under @Z, swapped separators under @E, #
// counted like 9, and a leading blank in the picture kept.
TEST(Picture, FormatsNumbers) {
    struct Case {
        const char* value;
        const char* picture;
        const char* shown;
    } cases[] = {
        {"1234.5", "999,999,999.99", "      1,234.50"},
        {"0", "999,999,999.99", "          0.00"},
        {"0.5", "999.99", "  0.50"},
        {"-1234.5", "999,999,999.99", "     -1,234.50"},
        {"123456789.126", "999,999,999.99", "123,456,789.13"},
        {"1234567890", "999,999,999.99", "***********.**"},
        {"-999", "999", "***"},
        {"7", "99.", " 7."},
        {"0", "@Z 999,999", "       "},
        {"1234.5", "@E 999,999.99", "  1.234,50"},
        {"55", "##,###,###,###.##", "            55.00"},
        {"1234.56", " 9999999999.99", "       1234.56"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_number(dec(c.value), c.picture), c.shown) << c.value << " " << c.picture;
}

// One field typed into; the shown text and the value afterwards.
struct EditCase {
    char kind;  // C text, N number, D date, L logical
    const char* picture;
    const char* start;
    std::vector<int> keys;
    const char* shown;
    const char* value;  // text as is, number to_string, date dmy, logical Y/T
};

// Types the case's keys into a lone field of its kind on a fresh screen; checks the text
// shown and the value read.
void check_edit(const EditCase& c) {
    VirtualScreen vs;
    Form form;
    Field* f = nullptr;
    switch (c.kind) {
    case 'C': f = &form.text(5, 10, c.start, c.picture); break;
    case 'N': f = &form.number(5, 10, dec(c.start), c.picture); break;
    case 'D': f = &form.date(5, 10, *Date::parse_dmy(c.start), c.picture); break;
    case 'L': f = &form.logical(5, 10, std::string(c.start) == "Y", c.picture); break;
    }
    vs.term->push_keys(c.keys);
    // The read must end on the queued keys, whether by Enter or by filling the field.
    ReadResult r = form.read();
    std::string label = std::string(1, c.kind) + " '" + c.picture + "' '" + c.start + "'";
    EXPECT_FALSE(r.escaped) << label;
    EXPECT_FALSE(vs.term->exhausted()) << label;
    // scr() gives the screen after the read, so each field is checked in its final redrawn form.
    EXPECT_EQ(scr().row_text(5).substr(10, std::string(c.shown).size()), c.shown) << label;
    std::string v;
    switch (c.kind) {
    case 'C': v = f->str(); break;
    case 'N': v = f->num().to_string(); break;
    case 'D': v = f->date().dmy(); break;
    case 'L': v = f->logical() ? "Y" : "T"; break;
    }
    EXPECT_EQ(v, c.value) << label;
}

TEST(Form, PictureEditingTable) {
    using namespace screen::key;
    // Cases with no Enter end by filling the last position. @K clears on the first typed key
    // unless the cursor moved first. A first typed digit replaces the old number, as 77 becoming
    // 0.25. Two-digit years give 2024, 2096 and 1997 for 24, 96 and 97.
    const std::vector<EditCase> cases = {
        {'C', "@!", "     ", keys("abc", {Enter}), "ABC  ", "ABC  "},
        {'C', "", "hello", keys("X", {Enter}), "Xello", "Xello"},
        {'C', "@K", "hello", keys("ab", {Enter}), "ab   ", "ab   "},
        {'C', "@K", "hello", keys("", {Right, 'z', Enter}), "hzllo", "hzllo"},
        {'C', "@S5", "abcdefghij", keys("1234567", {Enter}), "12345", "1234567hij"},
        {'C', "@S5!", "abcdefghij", keys("", {End, 'x'}), "ABCDE", "ABCDEFGHIX"},
        {'C', "GIRO !!!!!!!!!!!!!!!", "GIRO                ", keys("bca 123", {Enter}), "GIRO BCA 123        ",
         "GIRO BCA 123        "},
        {'C', "999-999", "       ", keys("123456"), "123-456", "123-456"},
        {'C', "AAA", "   ", keys("a1b", {Enter}), "ab ", "ab "},
        {'C', "", "abc  ", keys("", {End, Backspace, Enter}), "ab   ", "ab   "},
        {'C', "", "abcde", keys("", {Del, Enter}), "bcde ", "bcde "},
        {'C', "", "abcde", keys("", {Ins, 'X', Ins, Enter}), "Xabcd", "Xabcd"},
        {'C', "", "abcde", keys("", {Right, Right, CtrlY, Enter}), "ab   ", "ab   "},
        {'C', "", "abcde", keys("xy", {CtrlU, Enter}), "abcde", "abcde"},
        {'N', "999,999,999.99", "0", keys("1234", {Enter}), "      1,234.00", "1234.00"},
        {'N', "999,999,999.99", "0", keys("1234.5", {Enter}), "      1,234.50", "1234.50"},
        {'N', "999,999,999.99", "1234.5", keys("", {Enter}), "      1,234.50", "1234.50"},
        {'N', "999,999,999.99", "77", keys(".25", {Enter}), "          0.25", "0.25"},
        {'N', "999", "7", keys("-5", {Enter}), " -5", "-5"},
        {'N', "999", "0", keys("1234"), "123", "123"},
        {'N', "@E 999,999.99", "1234.5", keys("12,5", {Enter}), "     12,50", "12.50"},
        {'N', "@Z 999", "0", keys("", {Enter}), "   ", "0"},
        {'N', "99.99", "1.5", keys("", {Right, Right, Right, '7', Enter}), " 1.57", "1.57"},
        {'D', "", "", keys("010524", {Enter}), "01-05-2024", "01-05-2024"},
        {'D', "", "", keys("311296", {Enter}), "31-12-2096", "31-12-2096"},
        {'D', "", "", keys("010197", {Enter}), "01-01-1997", "01-01-1997"},
        {'D', "", "", keys("01052024"), "01-05-2024", "01-05-2024"},
        {'D', "", "15-08-2023", keys("", {Enter}), "15-08-2023", "15-08-2023"},
        {'L', "", "T", keys("y"), "Y", "Y"},
        {'L', "", "Y", keys("t"), "T", "T"},
        {'L', "", "Y", keys("n"), "T", "T"},
    };
    for (const auto& c : cases) {
        check_edit(c);
        // Insert mode is set through a free function, outside the form, and the Ins case toggles
        // it, so each case is made to start with it off.
        set_insert_mode(false);
    }
}

TEST(Form, NumberDigitsFillFromTheLeftWhileTyping) {
    VirtualScreen vs;
    Form form;
    form.number(3, 0, Decimal(0, 2), "999,999,999.99");
    // The screen is presented when the last key (Enter) is read.
    vs.term->push_keys(keys("1234", {key::Enter}));
    form.read();
    // This is what the terminal presented as Enter was read: digits fill from the left into the
    // mask's places.
    EXPECT_EQ(vs.term->text(3).substr(0, 14), "123,4  ,   .  ");
    // After Enter the buffer holds the value reformatted by the picture.
    EXPECT_EQ(scr().row_text(3).substr(0, 14), "      1,234.00");
}

TEST(Form, InvalidDateIsRefusedInPlaceWithAMessage) {
    VirtualScreen vs;
    Form form;
    Field& d = form.date(2, 0, Date());
    scr().put(24, 0, "kaki layar");
    std::vector<std::string> row24;
    vs.term->on_present([&] { row24.push_back(vs.term->text(24)); });
    // Eight digits fill the field, so the read would move on. Instead the date is refused with a
    // tone and the cursor stays, so Home and 29 overwrite the day.
    vs.term->push_keys(keys("31022024", {key::Home}));  // 31 February: refused, cursor stays
    vs.term->push_keys(keys("29", {key::Enter}));
    ReadResult r = form.read();
    EXPECT_FALSE(r.escaped);
    // 29 February exists in 2024.
    EXPECT_EQ(d.date().dmy(), "29-02-2024");
    ASSERT_FALSE(vs.term->tones().empty());
    // Shown while the clerk reads it, gone with the next key.
    bool said = false;
    for (const auto& t : row24) said = said || t.find("Tanggal salah....") != std::string::npos;
    EXPECT_TRUE(said);
    // Row 24 holds its own text again once the message is gone.
    EXPECT_EQ(scr().row_text(24).substr(0, 10), "kaki layar");
}

// A typed character the code page lacks is refused by name: the text keeps what was
// typed around it, never a "?" or a character dropped without a word.
TEST(Form, AForeignCharacterIsRefusedByName) {
    VirtualScreen vs;
    Form form;
    Field& f = form.text(2, 0, "       ", "@!");
    std::vector<std::string> row24;
    vs.term->on_present([&] { row24.push_back(vs.term->text(24)); });
    ASSERT_EQ(decode_keys("\xef\xbc\x99"), std::vector<int>{key::Foreign});  // a full-width 9
    vs.term->push_keys(keys("S", {key::Foreign}));
    // The refused key leaves no gap: S and the six digits fill the seven places.
    vs.term->push_keys(keys("900120", {key::Enter}));
    form.read();
    EXPECT_EQ(f.str(), "S900120");
    bool said = false;
    for (const auto& t : row24) said = said || t.find("Karakter U+FF19 tidak bisa disimpan") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_FALSE(vs.term->tones().empty());
}

// A key a field refuses changes nothing: neither the text nor whether the next
// accepted key replaces the old value.
TEST(Form, RefusedKeyKeepsTheFieldAndItsFirstKeyState) {
    using namespace screen::key;
    // The 99 case and the last L case end by filling the field, with no Enter.
    const std::vector<EditCase> cases = {
        // letter first: the digit after it still replaces the old amount
        {'N', "999,999,999.99", "5", keys("a7", {Enter}), "          7.00", "7.00"},
        {'N', "999,999,999.99", "123", keys("a123", {Enter}), "        123.00", "123.00"},
        {'N', "999,999,999.99", "123", keys("xy.5", {Enter}), "          0.50", "0.50"},
        // letter in the middle: skipped
        {'N', "999,999,999.99", "0", keys("1a2", {Enter}), "         12.00", "12.00"},
        // after a replace: the value typed so far stays
        {'N', "999,999,999.99", "5", keys("7a8", {Enter}), "         78.00", "78.00"},
        // a form's small number field
        {'N', "999", "50", keys("ab4x5", {Enter}), " 45", "45"},
        {'N', "99", "50", keys("ab4x5"), "45", "45"},
        // letters only: the old value stays
        {'N', "999", "50", keys("abc", {Enter}), " 50", "50"},
        // the other kinds of field
        {'C', "@K AAA", "abc", keys("1xy", {Enter}), "xy ", "xy "},
        {'D', "@K", "15-08-2023", keys("x01052024"), "01-05-2024", "01-05-2024"},
        {'L', "", "T", keys("qy"), "Y", "Y"},
    };
    for (const auto& c : cases) check_edit(c);
}

TEST(Form, ValidRefusalKeepsTheCursorInTheField) {
    VirtualScreen vs;
    Form form;
    int calls = 0;
    int cursor_row_on_f2 = -1;
    // valid runs when Enter leaves the field. A false return keeps the cursor there, so F2 finds
    // it on row 4.
    Field& code = form.text(4, 10, "     ", "@!").valid([&](Form&, Field& f) {
        ++calls;
        return f.str().substr(0, 3) != "BAD";
    });
    Field& name = form.text(6, 10, "     ");
    form.on_key([&](Form&, int k) {
        if (k == key::F2) cursor_row_on_f2 = scr().cursor_row();
        return Form::KeyAction::Continue;
    });
    // Home brings the cursor back to the field's start, so 'ok ' overwrites BAD, and @! makes it
    // OK.
    vs.term->push_keys(keys("bad", {key::Enter, key::F2, key::Home}));
    vs.term->push_keys(keys("ok ", {key::Enter}));
    vs.term->push_keys(keys("xy", {key::Enter}));
    ReadResult r = form.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(r.key, key::Enter);
    // valid ran twice: once refusing BAD, once accepting OK.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cursor_row_on_f2, 4);
    EXPECT_EQ(code.str(), "OK   ");
    EXPECT_EQ(name.str(), "xy   ");
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Form, ValidMayReplaceTheValueAsAPickerDoes) {
    VirtualScreen vs;
    Form form;
    Field& code = form.text(4, 10, "      ", "@!").valid([](Form&, Field& f) {
        // Setting the value inside valid also updates the field's text on screen, as row 4 shows.
        if (f.str().find('?') != std::string::npos) f.set_str("ABC123");
        return true;
    });
    Field& other = form.text(5, 10, "    ");
    vs.term->push_keys(keys("ab?", {key::Enter}));
    // Esc in the second field leaves it blank and keeps the first field's new value.
    vs.term->push_keys({key::Esc});
    form.read();
    EXPECT_EQ(code.str(), "ABC123");
    EXPECT_EQ(scr().row_text(4).substr(10, 6), "ABC123");
    EXPECT_EQ(other.str(), "    ");
}

TEST(Form, ValidMayFillAnotherFieldAndEndTheRead) {
    VirtualScreen vs;
    Form form;
    Field& branch = form.text(4, 10, "      ", "@!");
    Field& number = form.text(5, 10, "       ", "@!");
    Field& date = form.date(6, 10, Date());
    branch.valid([&](Form&, Field& f) {
        if (f.str().substr(0, 3) != "JKT") return false;
        number.set_str("0000042");  // the proposed next number
        return true;
    });
    number.valid([](Form& fm, Field& f) {
        if (f.str().find_first_not_of(' ') == std::string::npos) fm.clear_gets();  // blank ends the form
        return true;
    });
    vs.term->push_keys(keys("jkt", {key::Enter}));
    // The proposal is on the screen when the cursor reaches the number.
    vs.term->push_keys({key::F2, key::CtrlY, key::Enter});
    std::string shown_on_f2;
    form.on_key([&](Form&, int k) {
        if (k == key::F2) {
            scr().refresh();
            shown_on_f2 = vs.term->text(5).substr(10, 7);
        }
        return Form::KeyAction::Continue;
    });
    ReadResult r = form.read();
    EXPECT_FALSE(r.escaped);
    // r.field is 0-based: the read ended in the number field, the second.
    EXPECT_EQ(r.field, 1);
    EXPECT_EQ(shown_on_f2, "0000042");
    // CtrlY blanked the proposal, so the number's valid called clear_gets and the read ended
    // before the date.
    EXPECT_EQ(number.str(), "       ");
    EXPECT_TRUE(date.date().empty());
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Form, WhenFalseSkipsTheFieldBothWays) {
    VirtualScreen vs;
    Form form;
    Field& a = form.text(1, 0, "   ");
    // A when that returns false makes the cursor pass over b in both directions.
    Field& b = form.text(2, 0, "   ").when([](Form&) { return false; });
    Field& c = form.text(3, 0, "   ");
    int row_in_a_again = -1;
    form.on_key([&](Form&, int k) {
        if (k == key::F3) row_in_a_again = scr().cursor_row();
        return Form::KeyAction::Continue;
    });
    vs.term->push_keys(keys("aa", {key::Enter}));
    // Up from c skips b back to a, where F3 notes row 1; two Enters then pass through to the end.
    vs.term->push_keys(keys("cc", {key::Up, key::F3, key::Enter, key::Enter}));
    ReadResult r = form.read();
    EXPECT_FALSE(r.escaped);
    EXPECT_EQ(a.str(), "aa ");
    EXPECT_EQ(b.str(), "   ");
    EXPECT_EQ(c.str(), "cc ");
    EXPECT_EQ(row_in_a_again, 1);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Form, EscKeepsEarlierFieldsAndUndoesTheCurrentOne) {
    VirtualScreen vs;
    Form form;
    Field& a = form.text(1, 0, "old1");
    Field& b = form.text(2, 0, "old2");
    vs.term->push_keys(keys("new", {key::Enter}));
    vs.term->push_keys(keys("xyz", {key::Esc}));
    ReadResult r = form.read();
    EXPECT_TRUE(r.escaped);
    EXPECT_EQ(r.key, key::Esc);
    EXPECT_EQ(r.field, 1);
    // new overwrote only the first three places of old1.
    EXPECT_EQ(a.str(), "new1");
    EXPECT_EQ(b.str(), "old2");
    // The escaped field is restored on screen as well as in value.
    EXPECT_EQ(scr().row_text(2).substr(0, 4), "old2");
}

TEST(Form, EndKeysDownAtTheLastFieldAndConfirm) {
    {
        VirtualScreen vs;
        Form form;
        form.text(1, 0, "aa");
        form.text(2, 0, "bb");
        // PgDn ends the read at once, without escape.
        vs.term->push_keys({key::PgDn});
        ReadResult r = form.read();
        EXPECT_FALSE(r.escaped);
        EXPECT_EQ(r.key, key::PgDn);
    }
    {
        VirtualScreen vs;
        Form form;
        // end_keys adds further keys that end the read.
        form.end_keys.insert(key::F10);
        form.text(1, 0, "aa");
        vs.term->push_keys({key::F10});
        EXPECT_EQ(form.read().key, key::F10);
    }
    {
        // Down on the last field stays there; Enter leaves.
        VirtualScreen vs;
        Form form;
        Field& a = form.text(1, 0, "aa");
        vs.term->push_keys({key::Down, 'x', key::Enter});
        ReadResult r = form.read();
        EXPECT_EQ(r.key, key::Enter);
        // Down leaves the cursor at the start, so x replaces the first a.
        EXPECT_EQ(a.str(), "xa");
        EXPECT_FALSE(vs.term->exhausted());
    }
    {
        // Confirm on: typing past the end stays in the field.
        VirtualScreen vs;
        Form form;
        form.confirm = true;
        Field& a = form.text(1, 0, "  ");
        Field& b = form.text(2, 0, "  ");
        vs.term->push_keys(keys("abc", {key::Enter}));
        vs.term->push_keys(keys("d", {key::Enter}));
        form.read();
        // With confirm on, the cursor stays on the last place, so c replaces b, and Enter moves
        // on.
        EXPECT_EQ(a.str(), "ac");
        EXPECT_EQ(b.str(), "d ");
    }
    {
        // Confirm off: typing past the end moves on.
        VirtualScreen vs;
        Form form;
        Field& a = form.text(1, 0, "  ");
        Field& b = form.text(2, 0, "  ");
        vs.term->push_keys(keys("abc", {key::Enter}));
        form.read();
        EXPECT_EQ(a.str(), "ab");
        // Without confirm, filling the field moves on, so c lands in b's first place.
        EXPECT_EQ(b.str(), "c ");
    }
}

TEST(Form, KeyHookChangesValuesOrEndsTheRead) {
    VirtualScreen vs;
    Form form;
    Field& a = form.text(1, 0, "    ");
    Field& b = form.text(2, 0, "    ");
    form.on_key([&](Form& f, int k) {
        if (k == key::F2) {
            // field(1) is 0-based, the second field, and its new text is drawn at once.
            f.field(1).set_str("HOOK");
            return Form::KeyAction::Continue;
        }
        if (k == key::AltP) return Form::KeyAction::Exit;
        return Form::KeyAction::Continue;
    });
    vs.term->push_keys(keys("ab", {key::F2, key::AltP}));
    ReadResult r = form.read();
    EXPECT_FALSE(r.escaped);
    // Exit ends the read with AltP as its key, not as an escape.
    EXPECT_EQ(r.key, key::AltP);
    EXPECT_EQ(a.str(), "ab  ");
    EXPECT_EQ(b.str(), "HOOK");
    EXPECT_EQ(scr().row_text(2).substr(0, 4), "HOOK");
}

TEST(Form, FieldsUseTheStandardColourWhileEdited) {
    VirtualScreen vs;
    Form form("g+/br,b+/w");
    form.text(1, 0, "aa");
    form.text(2, 0, "bb");
    vs.term->push_keys({key::Esc});
    form.read();
    const Attr standard = parse_attr("g+/br");
    // Both fields, edited or not, take the standard part, and the cursor waits at the first
    // field's start.
    EXPECT_EQ(vs.term->attr(1, 0), standard);  // the field being edited
    EXPECT_EQ(vs.term->attr(2, 0), standard);
    EXPECT_EQ(vs.term->cursor_row(), 1);
    EXPECT_EQ(vs.term->cursor_col(), 0);

    VirtualScreen vs2;
    Form bright("g+/br,b+/w");
    // With intensity set, the edited field takes the enhanced part instead.
    bright.intensity = true;
    bright.text(1, 0, "aa");
    bright.text(2, 0, "bb");
    vs2.term->push_keys({key::Esc});
    bright.read();
    EXPECT_EQ(vs2.term->attr(1, 0), parse_attr("b+/w"));
}

TEST(Form, ScrollingFieldFollowsTheCursor) {
    VirtualScreen vs;
    Form form;
    form.text(1, 0, std::string(12, ' '), "@S5");
    vs.term->push_keys(keys("abcdefg", {key::Enter}));
    form.read();
    // While the last key was read the window showed the end of what was typed.
    EXPECT_EQ(vs.term->text(1).substr(0, 5), "defg ");
    // Seven characters were typed into a window of five, so the window starts at the fourth and
    // the cursor, on the eighth place, stands at column 4.
    EXPECT_EQ(vs.term->cursor_col(), 4);
    // After the read the window shows the field from its start again.
    EXPECT_EQ(scr().row_text(1).substr(0, 6), "abcde ");
}

}  // namespace
