#pragma once
// Calendar date as days since 0001-01-01 (proleptic Gregorian); an empty date is allowed.
// Stored in tables as "YYYYMMDD" (eight blanks when empty), shown as "dd-mm-yyyy".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace storage {

class Date {
public:
    constexpr Date() = default;  // empty
    static std::optional<Date> from_ymd(int y, int m, int d);
    // "YYYYMMDD"; blanks give an empty date; nullopt when malformed.
    static std::optional<Date> from_dtos(std::string_view s);
    // "dd-mm-yyyy" or "dd-mm-yy" (two-digit years fall in 1997..2096); "  -  -    " is empty.
    static std::optional<Date> parse_dmy(std::string_view s);
    static Date today();
    static Date from_days(std::int32_t days) { Date d; d.days_ = days; return d; }

    bool empty() const { return days_ == 0; }
    std::int32_t days() const { return days_; }
    int year() const;
    int month() const;
    int day() const;
    int dow() const;  // 1 = Sunday .. 7 = Saturday
    std::string dtos() const;  // "YYYYMMDD" or eight blanks
    std::string dmy() const;   // "dd-mm-yyyy" or "  -  -    "
    Date add_days(int n) const { return empty() ? *this : from_days(days_ + n); }
    friend int operator-(Date a, Date b) { return a.days_ - b.days_; }
    friend auto operator<=>(Date a, Date b) = default;

private:
    std::int32_t days_ = 0;  // 0 = empty; day 1 = 0001-01-01
};

// Two-digit years typed by a user fall in the hundred years from this one.
inline constexpr int kEpochYear = 1997;
int expand_year(int two_digit);
bool is_leap(int y);
int days_in_month(int y, int m);

}  // namespace storage
