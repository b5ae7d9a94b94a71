/*
 * String helpers for report text: trimming blanks, ASCII-only uppercasing and fixed-width fitting,
 * plus the column and date pieces a Line appends to its reused buffer and the company rule of a
 * heading.
 */
#include "reports/kernel/text.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace reports {

// Only spaces count as blanks, not tabs; the result is a view into the caller's text and lives
// only as long as it does.
std::string_view rtrim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return rtrim(s);
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string fit(std::string_view s, std::size_t width) {
    // substr clamps to the text's length, so "AB" at width 4 gives "AB  " and "ABCDE" at width 3
    // gives "ABC".
    std::string r(s.substr(0, width));
    r.resize(width, ' ');
    return r;
}

Line& Line::col(std::string_view t, std::size_t width) {
    if (t.size() >= width) {
        s_.append(t.substr(0, width));
    } else {
        s_.append(t);
        s_.append(width - t.size(), ' ');
    }
    return *this;
}

Line& Line::date(storage::Date d) {
    if (d.empty()) return str("  -  -    ");
    // A report prints the same few hundred dates again and again: each day's text is
    // kept in a small table by its day number.
    struct Shown {
        std::int32_t days = 0;
        char text[10];
    };
    thread_local std::array<Shown, 1024> shown{};
    // The mask keeps the low ten bits of the day number, so a slot holds one day at a time and is
    // overwritten when another day with the same low bits comes.
    Shown& e = shown[static_cast<std::size_t>(d.days()) & (shown.size() - 1)];
    if (e.days != d.days()) {
        const int y = d.year(), m = d.month(), dd = d.day();
        const char b[10] = {static_cast<char>('0' + dd / 10), static_cast<char>('0' + dd % 10), '-',
                            static_cast<char>('0' + m / 10),  static_cast<char>('0' + m % 10),  '-',
                            static_cast<char>('0' + y / 1000 % 10), static_cast<char>('0' + y / 100 % 10),
                            static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10)};
        std::memcpy(e.text, b, sizeof b);
        e.days = d.days();
    }
    s_.append(e.text, sizeof e.text);
    return *this;
}

Line& Line::dtos_date(std::string_view raw) {
    if (raw.size() < 8 || raw[0] == ' ') return str("  -  -    ");
    // Bytes 6-7 (day), 4-5 (month) and 0-3 (year) are reordered as they stand.
    s_.append(raw.substr(6, 2)).push_back('-');
    s_.append(raw.substr(4, 2)).push_back('-');
    s_.append(raw.substr(0, 4));
    return *this;
}

std::string company_rule(std::size_t width, std::string_view company) {
    std::string tail(trim(company).substr(0, 4));
    tail.resize(4, '=');
    // With width 10 and company " AB ", the result is "======AB==". Below width 4 the result is
    // still four characters long.
    std::string r(width >= 4 ? width - 4 : 0, '=');
    return r + tail;
}

}  // namespace reports
