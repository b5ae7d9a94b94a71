/*
 * Checks how raw terminal input becomes key codes. decode_keys turns a whole byte string into
 * keys. KeyDecoder takes bytes one at a time, holds back a lone Esc until more bytes arrive or
 * timeout() is called, and drops half-received sequences. UTF-8 characters in the code page become
 * their CP437 byte; any others become key::Foreign, and last_foreign_char tells which character it
 * was. A final test checks the CP437 table in both directions.
 */
#include <gtest/gtest.h>

#include "screen/cp437.h"
#include "screen/keydecode.h"
#include "screen/keys.h"

using namespace screen;

namespace {

// bytes is a C string, so no case can contain a zero byte.
struct Case {
    const char* bytes;
    std::vector<int> keys;
};

TEST(KeyDecode, ByteSequences) {
    // An empty expected list means the whole sequence is dropped. Bytes that surround a dropped
    // sequence still come through.
    const Case cases[] = {
        // plain bytes
        {"abc", {'a', 'b', 'c'}},
        {"\r", {key::Enter}},
        {"\n", {key::CtrlEnter}},  // Ctrl+J stands for Ctrl+Enter
        {"\x7f", {key::Backspace}},
        {"\x08", {key::Backspace}},
        {"\t", {key::Tab}},
        {"\x19\x14", {key::CtrlY, key::CtrlT}},
        // arrows, normal and application cursor mode
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {key::Up, key::Down, key::Right, key::Left}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {key::Up, key::Down, key::Right, key::Left}},
        {"\x1b[1;5C\x1b[1;5D\x1b[1;5A\x1b[1;5B", {key::CtrlRight, key::CtrlLeft, key::CtrlUp, key::CtrlDown}},
        {"\x1b[1;2A", {key::Up}},  // Shift+Up is Up
        // Home/End/PgUp/PgDn/Ins/Del
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {key::Home, key::End, key::Home, key::End}},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {key::Home, key::End, key::Home, key::End}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {key::PgUp, key::PgDn, key::Ins, key::Del}},
        {"\x1b[5;5~\x1b[6;5~", {key::CtrlPgUp, key::CtrlPgDn}},
        {"\x1b[1;5H\x1b[1;5F", {key::CtrlHome, key::CtrlEnd}},
        // F-keys
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {key::F1, key::F2, key::F3, key::F4}},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {key::F1, key::F2, key::F3, key::F4, key::F5}},
        {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {key::F6, key::F7, key::F8, key::F9, key::F10}},
        {"\x1b[23~\x1b[24~", {key::F11, key::F12}},
        {"\x1b[[A\x1b[[E", {key::F1, key::F5}},  // Linux console
        {"\x1b[1;2P\x1b[21;2~", {key::ShiftF1, key::ShiftF10}},
        {"\x1b[1;5P\x1b[21;5~", {key::CtrlF1, key::CtrlF10}},
        {"\x1b[1;3P\x1b[21;3~", {key::AltF1, key::AltF10}},
        {"\x1bO2R", {key::ShiftF3}},
        // Tab and Shift+Tab
        {"\x1b[Z", {key::ShiftTab}},
        // Alt+letter and Esc alone
        {"\x1b" "a", {key::AltA}},
        {"\x1bX", {key::AltX}},
        {"\x1b", {key::Esc}},
        {"\x1b\x1b", {key::Esc, key::Esc}},
        {"\x1bO", {key::AltO}},  // the wait ran out after "O"
        {"\x1b" "1", {key::Esc, '1'}},
        {"\x1b\r", {key::Esc, key::Enter}},
        // substitutes for Ctrl with the keypad's + and -
        {"\x1b+\x1b-", {key::CtrlPlus, key::CtrlMinus}},
        {"\x1bO5k\x1bO5m", {key::CtrlPlus, key::CtrlMinus}},
        {"\x1b[1;5k\x1b[1;5m", {key::CtrlPlus, key::CtrlMinus}},
        {"\x1b[27;5;43~\x1b[27;5;45~\x1b[27;5;13~", {key::CtrlPlus, key::CtrlMinus, key::CtrlEnter}},
        {"\x1b[43;5u\x1b[13;5u\x1b[97;3u", {key::CtrlPlus, key::CtrlEnter, key::AltA}},
        {"\x1bOk\x1bOm\x1bOM\x1bOp\x1bOy", {'+', '-', key::Enter, '0', '9'}},
        // UTF-8 characters of the code page, others dropped
        {"\xc3\xa9", {0x82}},
        {"\xe2\x96\x91x", {176, 'x'}},
        {"\xe4\xb8\xad", {key::Foreign}},
        {"S\xef\xbc\x99" "0", {'S', key::Foreign, '0'}},
        // unknown or broken sequences are dropped, not typed
        {"\x1b[?1;2c", {}},
        {"\x1b[200~ab\x1b[201~", {'a', 'b'}},
        {"\x1b[12", {}},
        {"\x1b[1\rz", {key::Enter, 'z'}},
    };
    for (const auto& c : cases) {
        std::string shown;
        // On failure the input is printed as decimal byte values, since escape bytes do not print
        // readably.
        for (const char* p = c.bytes; *p; ++p) shown += std::to_string(static_cast<unsigned char>(*p)) + " ";
        EXPECT_EQ(decode_keys(c.bytes), c.keys) << shown;
    }
}

TEST(KeyDecode, AForeignCharacterIsNamed) {
    // The same character gives Foreign here, and its code point is kept for the check that
    // follows.
    EXPECT_EQ(decode_keys("\xef\xbc\x99"), std::vector<int>{key::Foreign});
    EXPECT_EQ(last_foreign_char(), U'\uff19');
}

// pending() is true while a lone Esc is held. After timeout() the Esc comes out as a key, and
// next_key returns 0 once no key is left.
TEST(KeyDecode, EscHeldBackUntilTheWaitRunsOut) {
    KeyDecoder d;
    d.feed(0x1b);
    EXPECT_TRUE(d.pending());
    EXPECT_FALSE(d.has_key());
    d.feed('[');
    d.feed('A');
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(d.next_key(), key::Up);
    d.feed(0x1b);
    d.timeout();
    EXPECT_EQ(d.next_key(), key::Esc);
    EXPECT_EQ(d.next_key(), 0);
    // The half-finished UTF-8 character is dropped at the timeout, so 'q' is the next key and
    // nothing comes before it.
    d.feed(0xc3);  // half a character, then the wait runs out
    d.timeout();
    d.feed('q');
    EXPECT_EQ(d.next_key(), 'q');
}

// Each listed pair must map both ways.
TEST(Cp437, TableBothWays) {
    const std::pair<int, char32_t> known[] = {
        {218, U'┌'}, {191, U'┐'}, {192, U'└'}, {217, U'┘'}, {196, U'─'}, {179, U'│'},
        {201, U'╔'}, {187, U'╗'}, {200, U'╚'}, {188, U'╝'}, {205, U'═'}, {186, U'║'},
        {176, U'░'}, {177, U'▒'}, {178, U'▓'}, {219, U'█'}, {221, U'▌'}, {222, U'▐'},
        {223, U'▀'}, {220, U'▄'}, {254, U'■'}, {251, U'√'}, {65, U'A'}, {126, U'~'},
        {130, U'é'}, {225, U'ß'}, {1, U'☺'}, {127, U'⌂'}, {255, U'\u00a0'},
    };
    for (auto [b, u] : known) {
        EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(b)), u) << b;
        EXPECT_EQ(unicode_to_cp437(u), b) << b;
    }
    // Byte 0 is drawn as a space and is left out of the round trip below, which starts at 1.
    EXPECT_EQ(cp437_to_unicode(0), U' ');
    // A character outside the code page maps to -1.
    EXPECT_EQ(unicode_to_cp437(U'中'), -1);
    for (int b = 1; b < 256; ++b) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(b))), b);
}

}  // namespace
