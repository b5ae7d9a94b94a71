#pragma once
// Turns the raw bytes a terminal sends into key codes (keys.h numbering).
//
// Recognised: printable ASCII and UTF-8 characters of code page 437 (any other character
// is key::Foreign, with last_foreign_char() telling which); control bytes as
// their codes (Enter 13, Ctrl+J 10 = Ctrl+Enter, Tab 9, Backspace 127 or 8 -> 8);
// arrows, Home, End, PgUp, PgDn, Ins, Del and F1-F12 in the xterm/VT100/Linux console
// forms (CSI ... ~, CSI A-D/H/F, SS3 A-D/H/F/P-S, CSI [A-E), with Shift/Ctrl/Alt
// modifiers where xterm sends them (Ctrl+arrows, Ctrl+Home/End, Ctrl+PgUp/PgDn,
// Shift/Ctrl/Alt+F1-F10); Shift+Tab (CSI Z); Alt+letter as Esc followed by the letter.
// Substitutes for keys a terminal cannot send: Ctrl+J is Ctrl+Enter; Alt++ and Alt+-
// (Esc followed by "+" or "-") are Ctrl with the keypad's + and -, as are xterm's
// modified keypad sequences (SS3 5k / SS3 5m, CSI 1;5k / CSI 1;5m) and the
// modifyOtherKeys and CSI-u forms of Ctrl++ / Ctrl+- / Ctrl+Enter.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

class KeyDecoder {
public:
    // One byte from the terminal.
    void feed(unsigned char b);
    // No further byte came within the short wait (about 50 ms): settles what is held
    // back. A lone Esc is Esc; Esc followed by "O" is Alt+O; an unfinished sequence
    // is dropped.
    void timeout();
    // Bytes are held back waiting for the rest of a sequence.
    bool pending() const { return !seq_.empty() || utf8_need_ > 0; }
    bool has_key() const { return !keys_.empty(); }
    // The next decoded key, or 0.
    int next_key();

private:
    void emit(int k) {
        if (k != 0) keys_.push_back(k);
    }
    void plain(unsigned char b);
    void finish_csi(unsigned char final);
    void finish_ss3(unsigned char final);

    std::deque<int> keys_;
    std::string seq_;  // an escape sequence so far, starting with Esc
    char32_t utf8_ = 0;
    int utf8_need_ = 0;
};

// The character of the last key::Foreign decoded (0 before any).
char32_t last_foreign_char();

// Decodes a whole byte string as if the wait ran out after its last byte.
std::vector<int> decode_keys(std::string_view bytes);

}  // namespace screen
