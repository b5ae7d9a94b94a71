#pragma once
// Small text helpers over single-byte text (code page 437): blanks are spaces only, as in
// the fixed-width fields of the tables.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "os/trim.h"
#include "storage/decimal.h"

namespace data {

// Without leading and trailing blanks.
inline std::string_view trim_view(std::string_view s) { return os::trim_view(s); }
inline std::string trim(std::string_view s) { return std::string(os::trim_view(s)); }

// Without trailing blanks.
inline std::string rtrim(std::string_view s) { return std::string(os::rtrim_view(s)); }

// Exactly `width` characters: cut, or filled with blanks.
inline std::string pad(std::string_view s, std::size_t width) {
    std::string r(s.substr(0, std::min(s.size(), width)));
    r.resize(width, ' ');
    return r;
}
// At least `width` characters: filled with blanks, never cut.
inline std::string pad_min(std::string_view s, std::size_t width) {
    std::string r(s);
    if (r.size() < width) r.resize(width, ' ');
    return r;
}

// ASCII letters in upper case; other bytes as they are.
inline std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// The number a text begins with (leading blanks skipped, a sign, digits with one point),
// such as the exchange rate at the start of an invoice's KTR; zero when there is none.
inline storage::Decimal leading_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::string num;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) num += s[i++];
    bool point = false, digits = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            num += c;
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
            num += c;
        } else {
            break;
        }
    }
    if (!digits) return storage::Decimal();
    return storage::Decimal::parse(num).value_or(storage::Decimal());
}

}  // namespace data
