/*
 * Turns picture text into a Picture and uses it to show values. parse splits the "@" function
 * letters from the mask. number_mask and format_number lay digits into digit masks, and
 * apply_text_mask copies literals and upper-cases text. format_value chooses the path by the
 * value's type, so numbers, dates, logicals and text each go through their own formatter. European
 * separators are swapped only as the last step, after all layout has been done with "," and ".".
 */
#include "screen/picture.h"

#include <cctype>
#include <cstdlib>

namespace screen {

Picture Picture::parse(std::string_view text) {
    Picture p;
    // A leading "@" starts the function letters, which are read up to the first space; the mask is
    // whatever follows that one space. Example: "@S37!" sets scroll 37 and upper with no mask,
    // while "@! 999" sets upper and mask "999".
    if (!text.empty() && text[0] == '@') {
        std::size_t i = 1;
        while (i < text.size() && text[i] != ' ') {
            char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
            ++i;
            switch (c) {
            case '!': p.upper = true; break;
            case 'K': p.clear_first = true; break;
            case 'E': p.european = true; break;
            case 'Z': p.blank_zero = true; break;
            case 'B': p.left = true; break;
            case 'S': {
                int n = 0;
                // The digits right after S form the scroll width; "@S" with no digits leaves
                // scroll at 0.
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                    n = n * 10 + (text[i++] - '0');
                p.scroll = n;
                break;
            }
            default: break;  // other functions are not used by this system
            }
        }
        if (i < text.size()) p.mask = std::string(text.substr(i + 1));
    } else {
        p.mask = std::string(text);
    }
    return p;
}

bool is_mask_char(char c) {
    switch (c) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
    case 'a': case 'n': case 'x': case 'l': case 'y':
        return true;
    default:
        return false;
    }
}

// Mask letters are compared upper-cased, so "a" checks like "A"; X, "!" and any other mask
// character accept every byte from 32 up.
bool mask_accepts(char mask, unsigned char c) {
    switch (std::toupper(static_cast<unsigned char>(mask))) {
    case '9': return std::isdigit(c);
    case '#': return std::isdigit(c) || c == ' ' || c == '+' || c == '-';
    case 'A': return std::isalpha(c);
    case 'N': return std::isalnum(c);
    case 'L': { int u = std::toupper(c); return u == 'T' || u == 'F' || u == 'Y' || u == 'N'; }
    case 'Y': { int u = std::toupper(c); return u == 'Y' || u == 'N'; }
    default: return c >= 32;
    }
}

namespace {

bool digit_pos(char m) { return m == '9' || m == '#'; }

// Position of the decimal point of a numeric mask, or npos.
std::size_t point_of(const std::string& mask) {
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i] == '.') return i;
    return std::string::npos;
}

std::string european(std::string s) {
    for (char& c : s) {
        if (c == ',') c = '.';
        else if (c == '.') c = ',';
    }
    return s;
}

}  // namespace

// A mask containing a 9 or # is used as it stands; otherwise one is built. Example: width 8 with 2
// decimals gives "99999.99". With 7 or more decimals no point fits, so all 8 places are 9s. A
// width of 0 or less counts as 10.
std::string number_mask(const Picture& p, int width, int decimals) {
    bool has_digits = false;
    for (char c : p.mask)
        if (digit_pos(c)) has_digits = true;
    if (has_digits) return p.mask;
    if (width <= 0) width = 10;
    if (decimals > 0 && decimals < width - 1)
        return std::string(width - decimals - 1, '9') + "." + std::string(decimals, '9');
    return std::string(width, '9');
}

std::string format_number(storage::Decimal v, const Picture& p, int width) {
    bool has_digits = false;
    for (char c : p.mask)
        if (digit_pos(c)) has_digits = true;
    std::string out;
    if (!has_digits) {
        // Plain number: its own decimals, right-aligned in the width.
        std::string s = v.to_string();
        if (width > 0) {
            if (static_cast<int>(s.size()) > width) s = std::string(width, '*');
            else s = std::string(width - s.size(), ' ') + s;
        }
        out = s;
    } else {
        const std::string& mask = p.mask;
        std::size_t point = point_of(mask);
        int decimals = 0;
        if (point != std::string::npos)
            for (std::size_t i = point + 1; i < mask.size(); ++i)
                if (digit_pos(mask[i])) ++decimals;
        // Rescaling to the mask's decimal count happens first, so the sign, the digits and the
        // zero test all use the value as shown.
        storage::Decimal r = v.rescaled(decimals);
        storage::Wide units = r.wide_units();
        bool negative = units < 0;
        std::string digits = storage::wide_to_string(negative ? -units : units);
        // Always at least one integer digit ("0.50").
        while (static_cast<int>(digits.size()) < decimals + 1) digits.insert(digits.begin(), '0');
        std::string int_digits = digits.substr(0, digits.size() - decimals);
        std::string dec_digits = digits.substr(digits.size() - decimals);

        out = mask;
        // Decimals, left to right after the point.
        std::size_t end_int = point == std::string::npos ? mask.size() : point;
        if (point != std::string::npos) {
            std::size_t k = 0;
            for (std::size_t i = point + 1; i < mask.size(); ++i)
                if (digit_pos(mask[i])) out[i] = dec_digits[k++];
        }
        // Integer digits, right to left before the point.
        int k = static_cast<int>(int_digits.size()) - 1;
        bool overflow = false;
        int last_filled = -1;
        // Walking the mask right to left, each 9 or # takes the next integer digit and extra
        // places become blanks. Commas stay only while digits remain to their left. Example:
        // -250.5 in "999,999.99" puts "250" into places 4 to 6 and blanks the comma at place 3.
        for (int i = static_cast<int>(end_int) - 1; i >= 0; --i) {
            char m = mask[i];
            if (digit_pos(m)) {
                if (k >= 0) {
                    out[i] = int_digits[k--];
                    last_filled = i;
                } else {
                    out[i] = ' ';
                }
            } else if (m == ',') {
                out[i] = k >= 0 ? ',' : ' ';
            }
        }
        // Digits left over mean the integer part is longer than the mask.
        if (k >= 0) overflow = true;
        if (negative && !overflow) {
            // The sign stands just left of the first digit, in a digit place or in the
            // place of a comma left blank ("  -250,001", never "  - 250,001").
            int i = last_filled - 1;
            if (i >= 0 && (digit_pos(mask[i]) || mask[i] == ',') && out[i] == ' ') out[i] = '-';
            else overflow = true;
        }
        // On overflow only digit places and commas turn to "*", so the point and other literals
        // stay: 1234 in "999.99" gives "***.**".
        if (overflow) {
            for (std::size_t i = 0; i < out.size(); ++i)
                if (digit_pos(mask[i]) || mask[i] == ',') out[i] = '*';
        }
        if (p.blank_zero && r.is_zero()) out = std::string(out.size(), ' ');
        // Moves the leading blanks to the end and keeps the width: "    250.50" becomes "250.50
        // ".
        if (p.left && !overflow) {
            std::size_t b = out.find_first_not_of(' ');
            if (b != std::string::npos && b > 0) out = out.substr(b) + std::string(b, ' ');
        }
    }
    if (p.european) out = european(out);
    return out;
}

std::string format_number(storage::Decimal v, std::string_view picture, int width) {
    return format_number(v, Picture::parse(picture), width);
}

std::string apply_text_mask(std::string_view value, const Picture& p) {
    std::string out(value);
    if (p.has_mask()) {
        // The value is padded to the mask length and later cut to it, so the result is always
        // exactly as long as the mask. Example: "abc" through "!!-99" gives "AB-  ", with the
        // literal "-" replacing "c".
        if (out.size() < p.mask.size()) out.resize(p.mask.size(), ' ');
        for (std::size_t i = 0; i < p.mask.size(); ++i) {
            char m = p.mask[i];
            if (!is_mask_char(m)) out[i] = m;
            else if (m == '!') out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
        }
        out.resize(p.mask.size());
    }
    if (p.upper)
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string format_value(const storage::Value& v, std::string_view picture, int width) {
    Picture p = Picture::parse(picture);
    // Only text is padded or cut to the width here; numbers get the width through format_number,
    // and dates and logicals ignore it.
    switch (v.type) {
    case storage::Type::Num: return format_number(v.n, p, width);
    case storage::Type::Date: return v.d.dmy();
    case storage::Type::Logical: return v.b ? "Y" : "T";
    case storage::Type::Char: break;
    }
    std::string s = apply_text_mask(v.s, p);
    if (width > 0) s.resize(width, ' ');
    return s;
}

}  // namespace screen
