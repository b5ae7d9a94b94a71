/*
 * Converts between letters and Alt key codes, where a code is 256 plus the letter's PC scan code
 * from kScan; letter_of_alt searches the 26 entries back and always answers in upper case.
 */
#include "screen/keys.h"

namespace screen::key {

namespace {
// PC keyboard scan codes of the letters a..z.
constexpr unsigned char kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace

int alt_of(char letter) {
    if (letter >= 'a' && letter <= 'z') return 256 + kScan[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return 256 + kScan[letter - 'A'];
    return 0;
}

char letter_of_alt(int code) {
    for (int i = 0; i < 26; ++i)
        if (256 + kScan[i] == code) return static_cast<char>('A' + i);
    return 0;
}

}  // namespace screen::key
