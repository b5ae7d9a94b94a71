/*
 * Converts between calendar dates, a day number that counts 0001-01-01 as day 1, and the
 * "YYYYMMDD" and "dd-mm-yyyy" texts. Every parser validates through from_ymd, which checks the
 * ranges and then uses to_days. Every accessor decodes the day number again with from_days_civil.
 * Day number 0 is the empty date: it parses from blank text and prints as blanks, so blank text
 * round-trips.
 */
#include "storage/date.h"

#include <cstdio>
#include <ctime>

namespace storage {

// 1900 is not a leap year, 2000 and 2024 are.
bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; from_ymd checks this before calling.
    return m == 2 && is_leap(y) ? 29 : dm[m - 1];
}

// With kEpochYear 1997 the base is 1900: 96 gives 1996, which is below 1997, so 2096; 97 gives
// 1997.
int expand_year(int yy) {
    int base = kEpochYear / 100 * 100;  // 1900
    int y = base + yy;
    if (y < kEpochYear) y += 100;
    return y;
}

namespace {
// Days from civil (Howard Hinnant's algorithm), shifted so 0001-01-01 is day 1.
std::int32_t to_days(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    std::int64_t z = static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return static_cast<std::int32_t>(z + 719163);  // 1970-01-01 is day 719163 from 0001-01-01 (day 1)
}
void from_days_civil(std::int32_t days, int& y, int& m, int& d) {
    std::int64_t z = static_cast<std::int64_t>(days) - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
bool all_blank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}
// Blanks inside the part are skipped, so " 5" reads as 5. A part that is all blanks gives false.
bool digits(std::string_view s, int& out) {
    if (s.empty()) return false;
    int v = 0;
    bool any = false;
    for (char c : s) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        any = true;
    }
    out = v;
    return any;
}
}  // namespace

std::optional<Date> Date::from_ymd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
    return from_days(to_days(y, m, d));
}

std::optional<Date> Date::from_dtos(std::string_view s) {
    // Only blanks, of any length, give the empty date; any other text must be exactly eight
    // characters.
    if (all_blank(s)) return Date();
    if (s.size() != 8) return std::nullopt;
    int y, m, d;
    if (!digits(s.substr(0, 4), y) || !digits(s.substr(4, 2), m) || !digits(s.substr(6, 2), d)) return std::nullopt;
    return from_ymd(y, m, d);
}

std::optional<Date> Date::parse_dmy(std::string_view s) {
    std::string t;
    for (char c : s)
        if (c != '-' && c != '/' && c != '.') t += c; else t += '|';
    bool blank = true;
    for (char c : t)
        if (c != ' ' && c != '|') blank = false;
    if (blank) return Date();
    auto p1 = t.find('|');
    auto p2 = p1 == std::string::npos ? std::string::npos : t.find('|', p1 + 1);
    if (p2 == std::string::npos) return std::nullopt;
    int d, m, y;
    std::string ys = t.substr(p2 + 1);
    while (!ys.empty() && ys.back() == ' ') ys.pop_back();
    while (!ys.empty() && ys.front() == ' ') ys.erase(0, 1);
    if (!digits(t.substr(0, p1), d) || !digits(t.substr(p1 + 1, p2 - p1 - 1), m) || !digits(ys, y)) return std::nullopt;
    // Only a year written in one or two characters is expanded: "24" gives 2024, while "0024"
    // stays year 24.
    if (ys.size() <= 2) y = expand_year(y);
    return from_ymd(y, m, d);
}

Date Date::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The system date is assumed to lie in 1..9999, since the optional is dereferenced unchecked.
    return *from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int Date::year() const { int y = 0, m = 0, d = 0; if (!empty()) from_days_civil(days_, y, m, d); return y; }
int Date::month() const { int y = 0, m = 0, d = 0; if (!empty()) from_days_civil(days_, y, m, d); return m; }
int Date::day() const { int y = 0, m = 0, d = 0; if (!empty()) from_days_civil(days_, y, m, d); return d; }
// Day 1 (0001-01-01) gives 1 % 7 + 1 = 2, Monday. The double modulo keeps negative day numbers in
// 1..7.
int Date::dow() const { return empty() ? 0 : static_cast<int>(((days_ % 7) + 7) % 7) + 1; }

std::string Date::dtos() const {
    if (empty()) return std::string(8, ' ');
    int y, m, d;
    from_days_civil(days_, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

std::string Date::dmy() const {
    if (empty()) return "  -  -    ";
    int y, m, d;
    from_days_civil(days_, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d, m, y);
    return buf;
}

}  // namespace storage
