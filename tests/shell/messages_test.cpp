/*
 * Tests the shell's screen routines against a virtual terminal: shadowed and plain frames, centred
 * and coloured text, row-24 messages that wait for a key, the spinner, tones, the splash banner
 * and messages held during a save. Each test builds a VirtualScreen, draws through scr() and reads
 * back what the terminal presented. text_of and attrs_of turn a rectangle of that screen into
 * comparable strings. Tests that wait on a key first push keys into the terminal's script. They
 * capture the screen in an on_present callback, because the screen shown during the wait is only
 * visible there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/alert.h"
#include "screen/cp437.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual.h"
#include "shell/messages.h"
#include "storage/journal.h"

using namespace shell;
using namespace data;
using screen::scr;

namespace {

// Encodes one code point as UTF-8 in up to three bytes, so expected box characters can be written
// literally; for example U+2500 gives E2 94 80 from 0xE0|2, 0x80|0x14 and 0x80|0.
std::string utf8(char32_t u) {
    std::string o;
    if (u < 0x80) {
        o += static_cast<char>(u);
    } else if (u < 0x800) {
        o += static_cast<char>(0xC0 | (u >> 6));
        o += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        o += static_cast<char>(0xE0 | (u >> 12));
        o += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (u & 0x3F));
    }
    return o;
}

// A rectangle of the presented screen as text (box characters as Unicode) and as
// attribute bytes, one line per row.
std::vector<std::string> text_of(const screen::VirtualTerminal& t, int top, int left, int bottom, int right) {
    std::vector<std::string> out;
    for (int r = top; r <= bottom; ++r) {
        std::string line;
        for (int c = left; c <= right; ++c)
            line += utf8(screen::cp437_to_unicode(static_cast<unsigned char>(t.text(r)[c])));
        out.push_back(line);
    }
    return out;
}
// Each cell becomes two lowercase hex digits, separated by one space; buf needs four bytes, for
// two digits and the terminating NUL.
std::vector<std::string> attrs_of(const screen::VirtualTerminal& t, int top, int left, int bottom, int right) {
    std::vector<std::string> out;
    char buf[4];
    for (int r = top; r <= bottom; ++r) {
        std::string line;
        for (int c = left; c <= right; ++c) {
            std::snprintf(buf, sizeof buf, "%02x", t.attr(r, c));
            if (c > left) line += ' ';
            line += buf;
        }
        out.push_back(line);
    }
    return out;
}

// Fills all 25×80 cells with '.' in 0x07, so any drawn cell, or a shadowed cell whose character is
// kept, shows up against the filler.
void dots() { scr().fill(0, 0, 24, 79, '.', 0x07); }

TEST(Ishadow, RaisedWindowWithShadow) {
    screen::VirtualScreen vs;
    dots();
    // Frame rows 3-7, cols 5-20: top and left edges 0x19, bottom and right 0x10, inside 0x17. The
    // shadow keeps the '.' characters but turns them to 0x08, one row below (row 8, cols 6-21) and
    // one column right (col 21, rows 4-8).
    ISHADOW(3, 5, 7, 20, "W/b", true);
    scr().refresh();
    const std::vector<std::string> text = {
        ".....................",
        "..┌──────────────┐...",
        "..│              │...",
        "..│              │...",
        "..│              │...",
        "..└──────────────┘...",
        ".....................",
        ".....................",
    };
    const std::vector<std::string> attrs = {
        "07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07",
        "07 07 19 19 19 19 19 19 19 19 19 19 19 19 19 19 19 19 07 07 07",
        "07 07 19 17 17 17 17 17 17 17 17 17 17 17 17 17 17 10 08 07 07",
        "07 07 19 17 17 17 17 17 17 17 17 17 17 17 17 17 17 10 08 07 07",
        "07 07 19 17 17 17 17 17 17 17 17 17 17 17 17 17 17 10 08 07 07",
        "07 07 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 08 07 07",
        "07 07 07 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 07 07",
        "07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07 07",
    };
    EXPECT_EQ(text_of(*vs.term, 2, 3, 9, 23), text);
    EXPECT_EQ(attrs_of(*vs.term, 2, 3, 9, 23), attrs);
}

TEST(Ishadow, SunkenWindowWithShadowAndWithout) {
    screen::VirtualScreen vs;
    dots();
    // Sunken swaps the edge colours: top and left take the dark 0xd0, bottom and right the bright
    // 0xdd; the shadow again lies at row 7 and col 13.
    ISHADOW(3, 5, 6, 12, "w+/br+", false);
    ISHADOW(12, 5, 14, 10, "w/bg", false, true);
    scr().refresh();
    const std::vector<std::string> attrs = {
        "07 07 07 07 07 07 07 07 07 07 07 07",
        "07 07 d0 d0 d0 d0 d0 d0 d0 d0 07 07",
        "07 07 d0 df df df df df df dd 08 07",
        "07 07 d0 df df df df df df dd 08 07",
        "07 07 dd dd dd dd dd dd dd dd 08 07",
        "07 07 07 08 08 08 08 08 08 08 08 07",
        "07 07 07 07 07 07 07 07 07 07 07 07",
    };
    EXPECT_EQ(attrs_of(*vs.term, 2, 3, 8, 14), attrs);
    // without a shadow: bright edge from the background "bg" -> "bg+/bg"
    const std::vector<std::string> plain = {
        "07 07 07 07 07 07 07 07 07",
        "07 07 30 30 30 30 30 30 07",
        "07 07 30 37 37 37 37 3b 07",
        "07 07 3b 3b 3b 3b 3b 3b 07",
        "07 07 07 07 07 07 07 07 07",
    };
    EXPECT_EQ(attrs_of(*vs.term, 11, 3, 15, 11), plain);
    EXPECT_EQ(text_of(*vs.term, 12, 5, 14, 10), (std::vector<std::string>{"┌────┐", "│    │", "└────┘"}));
}

TEST(Ishadow, ShadowClippedAtTheRightEdgeAndBottom) {
    screen::VirtualScreen vs;
    dots();
    // The frame ends at col 79, so its right shadow column falls off the screen and only the
    // bottom shadow row 14, cols 73-79, is darkened.
    ISHADOW(10, 72, 13, 79, "W/b", true);
    // Rows 21-24 put the bottom shadow on row 25, off the screen, leaving just the right shadow at
    // col 9, rows 22-24.
    SHADOW(21, 2, 24, 8, "w+/r");
    scr().refresh();
    const std::vector<std::string> text = {
        "............",
        "....┌──────┐",
        "....│      │",
        "....│      │",
        "....└──────┘",
        "............",
    };
    const std::vector<std::string> attrs = {
        "07 07 07 07 07 07 07 07 07 07 07 07",
        "07 07 07 07 19 19 19 19 19 19 19 19",
        "07 07 07 07 19 17 17 17 17 17 17 10",
        "07 07 07 07 19 17 17 17 17 17 17 10",
        "07 07 07 07 10 10 10 10 10 10 10 10",
        "07 07 07 07 07 08 08 08 08 08 08 08",
    };
    EXPECT_EQ(text_of(*vs.term, 9, 68, 14, 79), text);
    EXPECT_EQ(attrs_of(*vs.term, 9, 68, 14, 79), attrs);
    // SHADOW: a plain single frame in the colour; its bottom shadow row is off the screen
    EXPECT_EQ(text_of(*vs.term, 21, 1, 24, 10),
              (std::vector<std::string>{".┌─────┐..", ".│     │..", ".│     │..", ".└─────┘.."}));
    EXPECT_EQ(attrs_of(*vs.term, 21, 1, 24, 10),
              (std::vector<std::string>{"07 4f 4f 4f 4f 4f 4f 4f 07 07",
                                        "07 4f 4f 4f 4f 4f 4f 4f 08 07",
                                        "07 4f 4f 4f 4f 4f 4f 4f 08 07",
                                        "07 4f 4f 4f 4f 4f 4f 4f 08 07"}));
}

TEST(Centre, TengahCenterAndJudul) {
    screen::VirtualScreen vs;
    dots();
    scr().set_colour("w+/b");
    // The start column is 40 minus half the length, with integer division: "ABCD" also gives 40-2
    // = 38, and "Halo!!" gives 40-3 = 37.
    TENGAH(2, "ABCDE");             // 40 - 5/2 = 38
    TENGAH(3, "ABCD", true);        // row cleared in the current colour first
    CENTER(4, "Halo!!", "gr+/r");   // 40 - 3 = 37
    TENGAH(5, std::string(81, 'x'));  // starts at column 0
    // 84 characters start at 40-42 = -2; the two cells left of column 0 are dropped and the row
    // still holds exactly 80 'y'.
    TENGAH(6, std::string(84, 'y'));  // starts at -2: clipped
    scr().refresh();
    EXPECT_EQ(vs.term->text(2), std::string(38, '.') + "ABCDE" + std::string(37, '.'));
    EXPECT_EQ(vs.term->attr(2, 38), 0x1f);
    EXPECT_EQ(vs.term->attr(2, 37), 0x07);
    EXPECT_EQ(vs.term->text(3), std::string(38, ' ') + "ABCD" + std::string(38, ' '));
    EXPECT_EQ(vs.term->attr(3, 0), 0x1f);
    EXPECT_EQ(vs.term->text(4), std::string(37, '.') + "Halo!!" + std::string(37, '.'));
    EXPECT_EQ(vs.term->attr(4, 37), 0x4e);
    EXPECT_TRUE(CENTER(7, "", "w/n"));
    EXPECT_EQ(vs.term->text(5), std::string(80, 'x'));
    EXPECT_EQ(vs.term->text(6), std::string(80, 'y'));
    // CENTER drew in "gr+/r" but leaves the current colour as it found it.
    EXPECT_EQ(scr().colour(), "w+/b");

    // JUDUL pads to centre within the given width: 80/2 - 7/2 = 37 and 137/2 - 2/2 = 67; a text
    // wider than the width gets no padding.
    EXPECT_EQ(JUDUL(80, "LAPORAN"), std::string(37, ' ') + "LAPORAN");
    EXPECT_EQ(JUDUL(137, "AB"), std::string(67, ' ') + "AB");
    EXPECT_EQ(JUDUL(10, std::string(30, 'z')), std::string(30, 'z'));
}

TEST(Cetak, TextInColourOrCurrent) {
    screen::VirtualScreen vs;
    scr().set_colour("gr+/b");
    CETAK(1, 2, "abc");
    CETAK(1, 10, "def", "w/r");
    scr().refresh();
    EXPECT_EQ(vs.term->text(1).substr(0, 13), "  abc     def");
    EXPECT_EQ(vs.term->attr(1, 2), 0x1e);
    EXPECT_EQ(vs.term->attr(1, 10), 0x47);
    // Decimal(12345675, 1) is 1234567.5, which the picture formats as "  1,234,567.50" in 14
    // columns; an empty colour means the current one (0x1e).
    CETAK(2, 0, storage::Value::num(storage::Decimal(12345675, 1)), "", "999,999,999.99");
    // The "@!" picture upper-cases the text.
    CETAK(3, 0, storage::Value::text("abc"), "w/r", "@!");
    scr().refresh();
    EXPECT_EQ(vs.term->text(2).substr(0, 14), "  1,234,567.50");
    EXPECT_EQ(vs.term->attr(2, 0), 0x1e);
    EXPECT_EQ(vs.term->text(3).substr(0, 4), "ABC ");
    EXPECT_EQ(vs.term->attr(3, 0), 0x47);
}

TEST(Pesan, ShowsOnRow24WaitsAndRestores) {
    screen::VirtualScreen vs;
    auto& s = scr();
    s.put(24, 0, std::string(80, '='), 0x70);
    s.set_colour("w/b");
    std::string during;
    screen::Attr attr_during = 0;
    screen::CursorShape shape_during = screen::CursorShape::Normal;
    // The callback runs on every present; only the first, made while PESAN waits, is recorded.
    vs.term->on_present([&] {
        if (!during.empty()) return;  // the first present: while waiting
        during = vs.term->text(24);
        attr_during = vs.term->attr(24, 0);
        shape_during = vs.term->cursor_shape();
    });
    vs.term->push_key('y');
    EXPECT_EQ(PESAN("  Simpan data (Y/T) ?  "), 'y');
    // untrimmed length 23: starts at 40 - 11 = 29 with the trimmed text
    EXPECT_EQ(during, std::string(29, ' ') + "Simpan data (Y/T) ?" + std::string(32, ' '));
    EXPECT_EQ(shape_during, screen::CursorShape::Hidden);
    EXPECT_EQ(attr_during, 0x4e);
    EXPECT_EQ(vs.term->text(24), std::string(80, '='));  // row 24 put back, on the terminal too
    EXPECT_EQ(vs.term->cursor_shape(), screen::CursorShape::Normal);
    EXPECT_EQ(s.row_text(24), std::string(80, '='));
    EXPECT_EQ(s.at(24, 5).attr, 0x70);
    EXPECT_EQ(s.colour(), "w/b");
    EXPECT_EQ(s.cursor_shape(), screen::CursorShape::Normal);

    vs.term->push_key(screen::key::F10);
    during.clear();
    // With false as the third argument the row is not drawn, but the key is still waited for and
    // returned.
    EXPECT_EQ(PESAN("ignored", "w/r", false), screen::key::F10);
    EXPECT_EQ(during, std::string(80, '='));  // row 24 untouched while waiting
    EXPECT_EQ(vs.term->attr(24, 0), 0x70);

    vs.term->push_key('Y');
    // Only the 'Y' answer counts as yes here; 't' and Enter both give false.
    EXPECT_TRUE(TANYA("Yakin (Y/T)"));
    vs.term->push_key('t');
    EXPECT_FALSE(TANYA("Yakin (Y/T)"));
    vs.term->push_key(screen::key::Enter);
    EXPECT_FALSE(TANYA("Yakin (Y/T)"));
}

// Messages longer than the row: the whole text is on the screen while the message
// waits (the cause at the end included), and everything is put back after the key.
TEST(Pesan, ALongMessageIsShownWholeInABox) {
    // The printable characters of a text without blanks, frames and the test's filler.
    auto compact = [](const std::string& t) {
        // Keeps only printable ASCII other than the test's '.' and '=' fillers, so blanks, line
        // breaks and CP437 frame bytes from wrapping in a box drop out before comparing.
        std::string out;
        for (char c : t) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u > 0x20 && u < 0x7f && c != '.' && c != '=') out += c;
        }
        return out;
    };
    const std::string path = "/home/kantor/piutang/data/cabang/surabaya/PIUTANG3.NTX";
    const std::vector<std::string> messages = {
        "EDIT PIUTANG: Gagal menulis " + path + ": No space left on device",
        "Tidak diindex: LOGSETUP.DBF (gagal) SETUP.DBF (gagal) TRANSAK.DBF (gagal) PIUTANG.DBF (gagal) "
        "GIRO.DBF (gagal) RELASI.DBF (gagal) TT_HDR.DBF (gagal) TT_DTL.DBF (gagal) KARYAWAN.DBF (gagal)",
        // one word longer than a line of the box
        std::string(150, 'X') + " akhir",
    };
    // Each message gets a fresh screen with filler on rows 10 and 24, so restoring can be checked
    // against a full dump taken before.
    for (const auto& msg : messages) {
        screen::VirtualScreen vs;
        auto& s = scr();
        s.put(10, 0, std::string(80, '.'), 0x07);
        s.put(24, 0, std::string(80, '='), 0x70);
        s.refresh();
        const std::string before = vs.term->dump_text();
        std::string during;
        vs.term->on_present([&] {
            if (during.empty()) during = vs.term->dump_text();
        });
        vs.term->push_key(screen::key::Enter);
        EXPECT_EQ(PESAN(msg), screen::key::Enter);
        // Every character of the message is on the screen, in order, while it waits
        // (rows 0-23: the box), and row 24 starts with it.
        const std::string rows = during.substr(0, during.rfind('\n', during.size() - 2) + 1);
        EXPECT_NE(compact(rows).find(compact(msg)), std::string::npos) << during;
        EXPECT_EQ(during.substr(rows.size(), 20), msg.substr(0, 20)) << during;
        // All of it put back.
        EXPECT_EQ(vs.term->dump_text(), before);
    }
    // The alert box wraps a long line too.
    screen::VirtualScreen vs;
    std::string during;
    vs.term->on_present([&] {
        if (during.empty()) during = vs.term->dump_text();
    });
    vs.term->push_key(screen::key::Enter);
    // The long text follows a short prefix with no blank at the join, so wrapping must still break
    // within the message.
    screen::alert("StartDoc() failed;" + messages[0]);
    EXPECT_NE(compact(during).find(compact(messages[0])), std::string::npos) << during;
}

TEST(Warning, ClearsRow24WithoutWaiting) {
    screen::VirtualScreen vs;
    scr().put(24, 0, std::string(80, '='), 0x70);
    WARNING("Tunggu...", "w+/r");
    // "Tunggu..." is 9 long: 40 - 4 = 36 blanks before it and 35 after, and the whole row takes
    // the colour, up to col 79 (0x4f).
    EXPECT_EQ(vs.term->text(24), std::string(36, ' ') + "Tunggu..." + std::string(35, ' '));
    EXPECT_EQ(vs.term->attr(24, 79), 0x4f);
    // No key was pushed, and exhausted stays false, so WARNING read no key.
    EXPECT_TRUE(vs.term->script_empty());
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Spinner, SequenceOver121Calls) {
    screen::VirtualScreen vs;
    int counter = 1;
    std::string seen;
    // TEST is wrapped in parentheses at each call so gtest's function-like TEST macro is not
    // expanded and the shell's function is called instead.
    for (int i = 0; i < 121; ++i) {
        scr().put(24, 79, " ", 0x07);
        (TEST)(counter, 24, 79);
        seen += static_cast<char>(scr().at(24, 79).ch);
        if (scr().at(24, 79).ch != ' ') {
            EXPECT_EQ(scr().at(24, 79).attr, 0x1f);
        }
    }
    // 121 calls: 29 of each of '-', '\\' and '|' and 31 of '/', with three blanks between the
    // groups. At the blanks the cell keeps the space put there before the call, so the attribute
    // check is skipped.
    const std::string expect = std::string(29, '-') + " " + std::string(29, '\\') + " " + std::string(29, '|') +
                               " " + std::string(31, '/');
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(counter, 1);  // starts again
    int zero = 0;
    // A counter of 0 draws '-' and is left at 1; an out-of-range 500 draws '/' and is also left at
    // 1.
    EXPECT_TRUE((TEST)(zero, 24, 0));
    EXPECT_EQ(scr().at(24, 0).ch, '-');
    EXPECT_EQ(zero, 1);
    int big = 500;
    (TEST)(big, 24, 1);
    EXPECT_EQ(scr().at(24, 1).ch, '/');
    EXPECT_EQ(big, 1);
    EXPECT_EQ(vs.term->text(24)[79], '/');  // shown without a key wait
}

TEST(Tones, Bunyi) {
    screen::VirtualScreen vs;
    BUNYI();
    // The terminal records each tone BUNYI plays, in order.
    EXPECT_EQ(vs.term->tones(), (std::vector<int>{850, 1050, 1150}));
}

TEST(Splash, BannerCastsAShadow) {
    screen::VirtualScreen vs;
    PR();
    int blocks = 0;
    // Rows 9-16 hold the banner: every character 219 there is drawn in 0x05.
    for (int r = 9; r <= 16; ++r)
        for (int c = 1; c < 80; ++c)
            if (scr().at(r, c).ch == 219) {
                ++blocks;
                EXPECT_EQ(scr().at(r, c).attr, 0x05) << r << "," << c;
            }
    EXPECT_GT(blocks, 100);
    EXPECT_EQ(scr().at(9, 1).ch, 219);
    // Shadow cells under the banner are blank with attribute 0x08, and the rows above the banner
    // stay empty.
    EXPECT_EQ(scr().at(10, 4).attr, 0x08);  // below and right of the top bar of "P": shadow
    EXPECT_EQ(scr().at(10, 4).ch, ' ');
    for (int r = 0; r < 9; ++r) EXPECT_EQ(scr().row_text(r), std::string(80, ' '));
}


// Inside a save no message waits for a key: it is held and comes after the save, once;
// a notice about the saved document only when the save was kept.
TEST(Pesan, InsideASaveMessagesWaitForTheSaveToEnd) {
    // kept says whether the save commits; shown is the sequence of row-24 texts expected after the
    // save ends.
    struct Case {
        const char* name;
        bool kept;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"kept", true, {"Baris 3 dilewati", "Nomor A000001 sudah dipakai, disimpan dengan nomor A000002"}},
        {"rolled back", false, {"Baris 3 dilewati"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen::VirtualScreen vs;
        std::vector<std::string> shown;
        vs.term->on_present([&] {
            const std::string r = vs.term->text(24);
            // Records row 24 trimmed of blanks, skipping a repeat of the last text, so repeated
            // presents of one message count once.
            const auto b = r.find_first_not_of(' '), e = r.find_last_not_of(' ');
            const std::string t = b == std::string::npos ? "" : r.substr(b, e - b + 1);
            if (!t.empty() && (shown.empty() || shown.back() != t)) shown.push_back(t);
        });
        // Two Enters answer at most the two held messages; exhausted staying false later shows no
        // key was read past them.
        vs.term->push_keys({screen::key::Enter, screen::key::Enter});
        {
            storage::Transaction tx;
            // Inside a Transaction PESAN does not wait and returns 0, and the same text given
            // twice is held only once.
            EXPECT_EQ(PESAN("Baris 3 dilewati"), 0);
            EXPECT_EQ(PESAN("Baris 3 dilewati"), 0);  // told once
            TELL_AFTER_SAVE("Nomor A000001 sudah dipakai, disimpan dengan nomor A000002");
            EXPECT_TRUE(shown.empty());
            if (c.kept) tx.commit();
        }
        // Shows the held messages after the block has ended the transaction; the notice from
        // TELL_AFTER_SAVE comes only when the save was kept.
        SHOW_AFTER_SAVE(c.kept);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(vs.term->exhausted());
    }
    // Outside a save a notice is a message at once.
    screen::VirtualScreen vs;
    std::string during;
    vs.term->on_present([&] {
        if (during.empty()) during = vs.term->text(24);
    });
    vs.term->push_key(screen::key::Enter);
    // With no Transaction open the notice is shown at once and takes the pushed Enter.
    TELL_AFTER_SAVE("Nomor A000001 sudah dipakai, disimpan dengan nomor A000002");
    EXPECT_NE(during.find("disimpan dengan nomor A000002"), std::string::npos);
    EXPECT_FALSE(vs.term->exhausted());
}

}  // namespace
