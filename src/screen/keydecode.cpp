/*
 * Turns terminal bytes into key codes with a state machine fed one byte at a time. feed gathers
 * UTF-8 continuation bytes in utf8_ or an escape sequence in seq_, and puts finished keys on the
 * keys_ queue, which next_key empties in order. When a sequence's final byte comes, finish_csi or
 * finish_ss3 splits its parameters with params_of, turns the modifier parameter into Mods, and
 * picks the key through cursor_key, fkey, keypad_key or modified_char. Bytes still held back are
 * settled only by timeout, which the caller runs after a short silence; decode_keys runs the whole
 * cycle over a fixed string.
 */
#include "screen/keydecode.h"

#include "screen/cp437.h"
#include "screen/keys.h"

namespace screen {

namespace {

// Longest escape sequence kept; a longer one is thrown away whole, and the bytes after it start
// afresh.
constexpr int kMaxSeq = 32;

struct Mods {
    bool shift = false, alt = false, ctrl = false;
};

// xterm sends the modifier as 1 plus a bit mask, so 0 or 1 means none. For "1;5", param 5 gives
// bits 4, which is Ctrl alone; 6 gives Shift+Ctrl.
Mods mods_of(int param) {
    Mods m;
    if (param < 2) return m;
    int bits = param - 1;
    m.shift = bits & 1;
    m.alt = bits & 2;
    m.ctrl = bits & 4;
    return m;
}

// Parameters of "1;5" style text; empty fields are 0. Returns false for private forms.
bool params_of(std::string_view text, std::vector<int>& out) {
    // "1;5" gives {1, 5}, ";5" gives {0, 5} and empty text gives no numbers. A number is capped at
    // 100000 so long digit runs cannot overflow. On false the caller emits nothing for the
    // sequence.
    out.clear();
    if (!text.empty() && (text[0] == '?' || text[0] == '<' || text[0] == '>' || text[0] == '='))
        return false;
    int cur = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            cur = cur * 10 + (c - '0');
            if (cur > 100000) cur = 100000;
            any = true;
        } else if (c == ';' || c == ':') {
            out.push_back(cur);
            cur = 0;
            any = true;
        } else {
            return false;  // intermediate bytes: not a key
        }
    }
    if (any) out.push_back(cur);
    return true;
}

// Returns 0 outside F1-F12, and emit drops 0. F11 and F12 ignore modifiers. Otherwise Ctrl wins
// over Alt, and Alt over Shift; the modified codes count down, so Ctrl+F3 is CtrlF1 - 2.
int fkey(int n, Mods m) {
    if (n < 1 || n > 12) return 0;
    if (n > 10) return n == 11 ? key::F11 : key::F12;
    if (m.ctrl) return key::CtrlF1 - (n - 1);
    if (m.alt) return key::AltF1 - (n - 1);
    if (m.shift) return key::ShiftF1 - (n - 1);
    static constexpr int plain[10] = {key::F1, key::F2, key::F3, key::F4, key::F5,
                                      key::F6, key::F7, key::F8, key::F9, key::F10};
    return plain[n - 1];
}

// Cursor keys by their letter (A B C D H F).
int cursor_key(unsigned char final, Mods m) {
    switch (final) {
        case 'A': return m.ctrl ? key::CtrlUp : key::Up;
        case 'B': return m.ctrl ? key::CtrlDown : key::Down;
        case 'C': return m.ctrl ? key::CtrlRight : key::Right;
        case 'D': return m.ctrl ? key::CtrlLeft : key::Left;
        case 'H': return m.ctrl ? key::CtrlHome : key::Home;
        case 'F': return m.ctrl ? key::CtrlEnd : key::End;
        default: return 0;
    }
}

// The keypad in application mode (SS3 and its modified forms).
int keypad_key(unsigned char final, Mods m) {
    switch (final) {
        case 'M': return m.ctrl ? key::CtrlEnter : key::Enter;
        case 'k': return m.ctrl ? key::CtrlPlus : '+';
        case 'm': return m.ctrl ? key::CtrlMinus : '-';
        case 'j': return '*';
        case 'o': return '/';
        case 'n': return '.';
        case 'l': return ',';
        case 'X': return '=';
        default:
            if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
            return 0;
    }
}

// A character with modifiers (modifyOtherKeys and CSI-u forms).
int modified_char(int code, Mods m) {
    // With Ctrl, a letter becomes its control code, so 'a' (97) & 0x1f is 1, as is 'A'. Codes from
    // 128 up are never taken as Alt letters. A character with no CP437 form gives 0, which emit
    // drops.
    if (m.ctrl) {
        if (code == 13) return key::CtrlEnter;
        if (code == '+' || code == '=') return key::CtrlPlus;
        if (code == '-') return key::CtrlMinus;
        if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) return code & 0x1f;
    }
    if (m.alt) {
        if (int a = key::alt_of(static_cast<char>(code < 128 ? code : 0))) return a;
        if (code == '+') return key::CtrlPlus;
        if (code == '-') return key::CtrlMinus;
    }
    if (code == 9 && m.shift) return key::ShiftTab;
    if (code == 127 || code == 8) return key::Backspace;
    if (code > 0 && code < 127) return code;
    int b = unicode_to_cp437(static_cast<char32_t>(code));
    return b > 0 ? b : 0;
}

}  // namespace

namespace {
// Shared by every decoder, so it holds the last Foreign character from any of them.
char32_t g_foreign = 0;
}  // namespace

char32_t last_foreign_char() { return g_foreign; }

int KeyDecoder::next_key() {
    if (keys_.empty()) return 0;
    int k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::plain(unsigned char b) {
    if (b == 127) emit(key::Backspace);
    else if (b != 0) emit(b);
}

void KeyDecoder::feed(unsigned char b) {
    // UTF-8 continuation: six bits are added per byte. For C3 A9 the lead leaves 3 with one byte
    // to come, and A9 gives (3 << 6) | 0x29 = 0xE9, which is then looked up in CP437.
    if (utf8_need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            utf8_ = (utf8_ << 6) | (b & 0x3F);
            if (--utf8_need_ == 0) {
                int c = unicode_to_cp437(utf8_);
                if (c > 0) {
                    emit(c);
                } else {
                    g_foreign = utf8_;
                    emit(key::Foreign);
                }
            }
            return;
        }
        // Falls through so that the byte that broke the sequence is decoded as a new start.
        utf8_need_ = 0;  // broken sequence: drop it, take this byte afresh
    }
    if (seq_.empty()) {
        if (b == 0x1b) {
            seq_.push_back(static_cast<char>(b));
        } else if (b >= 0x80) {
            if ((b & 0xE0) == 0xC0) { utf8_ = b & 0x1F; utf8_need_ = 1; }
            else if ((b & 0xF0) == 0xE0) { utf8_ = b & 0x0F; utf8_need_ = 2; }
            else if ((b & 0xF8) == 0xF0) { utf8_ = b & 0x07; utf8_need_ = 3; }
            // a stray continuation byte is dropped
        } else {
            plain(b);
        }
        return;
    }
    // Esc Esc emits Esc and leaves seq_ holding one Esc, so the second Esc may still begin a
    // sequence.
    if (seq_.size() == 1) {  // after Esc
        if (b == '[' || b == 'O') {
            seq_.push_back(static_cast<char>(b));
        } else if (b == 0x1b) {
            emit(key::Esc);  // Esc Esc: the first stands alone
        } else if (int a = key::alt_of(static_cast<char>(b)); a != 0 && b < 128) {
            emit(a);
            seq_.clear();
        } else if (b == '+') {
            emit(key::CtrlPlus);
            seq_.clear();
        } else if (b == '-') {
            emit(key::CtrlMinus);
            seq_.clear();
        } else {
            // Any other byte: the held Esc stands alone and the byte is decoded again. seq_ is
            // cleared first, so the call goes only one level deep.
            emit(key::Esc);
            seq_.clear();
            feed(b);
        }
        return;
    }
    // For example Esc [ followed by Esc drops "Esc [" and starts a new sequence with the second
    // Esc.
    if (b < 0x20 || b == 0x7f || b >= 0x80) {  // a control byte breaks the sequence
        seq_.clear();
        feed(b);
        return;
    }
    // SS3 takes only digits and ';' before its final byte; any other printable byte ends it.
    if (seq_[1] == 'O') {
        if ((b >= '0' && b <= '9') || b == ';') {
            seq_.push_back(static_cast<char>(b));
            if (seq_.size() > kMaxSeq) seq_.clear();
            return;
        }
        finish_ss3(b);
        seq_.clear();
        return;
    }
    // CSI
    if (seq_.size() == 2 && b == '[') {  // Linux console F1-F5: CSI [ A..E
        seq_.push_back(static_cast<char>(b));
        return;
    }
    // The byte after "CSI [" always ends the sequence; only A-E give F1-F5, and anything else is
    // dropped.
    if (seq_.size() == 3 && seq_[2] == '[') {
        if (b >= 'A' && b <= 'E') emit(fkey(b - 'A' + 1, {}));
        seq_.clear();
        return;
    }
    // Parameter and intermediate bytes are kept; params_of later refuses a sequence holding
    // anything but digits, ';' and ':'.
    if (b >= 0x20 && b <= 0x3F) {
        seq_.push_back(static_cast<char>(b));
        if (seq_.size() > kMaxSeq) seq_.clear();
        return;
    }
    finish_csi(b);
    seq_.clear();
}

void KeyDecoder::finish_ss3(unsigned char final) {
    std::vector<int> p;
    // substr(2) skips the Esc and the 'O'.
    if (!params_of(std::string_view(seq_).substr(2), p)) return;
    // "SS3 5k" (one number) or "SS3 1;5k": the last number is the modifier.
    Mods m = p.empty() ? Mods{} : mods_of(p.back());
    if (int k = cursor_key(final, m)) return emit(k);
    if (final >= 'P' && final <= 'S') return emit(fkey(final - 'P' + 1, m));
    emit(keypad_key(final, m));
}

void KeyDecoder::finish_csi(unsigned char final) {
    std::vector<int> p;
    if (!params_of(std::string_view(seq_).substr(2), p)) return;
    // The first number picks the key and the second is the modifier: "CSI 1;5A" is CtrlUp and "CSI
    // 5;5~" is CtrlPgUp.
    const int first = p.empty() ? 0 : p[0];
    const Mods m = mods_of(p.size() > 1 ? p[1] : 0);
    if (int k = cursor_key(final, m)) return emit(k);
    switch (final) {
        case 'Z': return emit(key::ShiftTab);
        case 'P': case 'Q': case 'R': case 'S': return emit(fkey(final - 'P' + 1, m));
        case 'k': case 'm': case 'M': case 'j': case 'o': case 'n': case 'X':
            return emit(keypad_key(final, m));
        case 'u': return emit(modified_char(first, m));
        case '~': break;
        default: return;  // not a key
    }
    switch (first) {
        case 1: case 7: return emit(m.ctrl ? key::CtrlHome : key::Home);
        case 4: case 8: return emit(m.ctrl ? key::CtrlEnd : key::End);
        case 2: return emit(key::Ins);
        case 3: return emit(key::Del);
        case 5: return emit(m.ctrl ? key::CtrlPgUp : key::PgUp);
        case 6: return emit(m.ctrl ? key::CtrlPgDn : key::PgDn);
        // xterm numbers skip 16 and 22, hence the two ranges: "CSI 15~" is F5 and "CSI 17~" is F6.
        case 11: case 12: case 13: case 14: case 15: return emit(fkey(first - 10, m));
        case 17: case 18: case 19: case 20: case 21: return emit(fkey(first - 11, m));
        case 23: return emit(fkey(11, m));
        case 24: return emit(fkey(12, m));
        case 27:  // modifyOtherKeys: CSI 27 ; mods ; code ~
            if (p.size() >= 3) emit(modified_char(p[2], mods_of(p[1])));
            return;
        default: return;
    }
}

// A partial UTF-8 character is dropped. "Esc [" alone becomes Esc followed by a plain '['; a
// longer unfinished sequence is dropped.
void KeyDecoder::timeout() {
    utf8_need_ = 0;
    if (seq_.size() == 1) emit(key::Esc);
    else if (seq_.size() == 2 && seq_[1] == 'O') emit(key::AltO);
    else if (seq_.size() == 2 && seq_[1] == '[') { emit(key::Esc); emit('['); }
    seq_.clear();
}

// Every key queued is returned. next_key's 0 ends the loop, and emit never queues 0.
std::vector<int> decode_keys(std::string_view bytes) {
    KeyDecoder d;
    std::vector<int> out;
    for (unsigned char b : bytes) d.feed(b);
    d.timeout();
    while (int k = d.next_key()) out.push_back(k);
    return out;
}

}  // namespace screen
