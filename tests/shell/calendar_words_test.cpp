/*
 * Checks the shell's calendar and number-in-words helpers: whole numbers and money amounts spelled
 * in Indonesian, month names and month bounds, and today's weekday with its market-day name. The
 * amount tests check both strings of the pair TERBILANG returns. When the text fits the width, the
 * second string is a dashed rule. When it does not, the second string holds the wrapped rest of
 * the words. CHARI reads the host clock, so each of its cases pins the clock through a scoped
 * guard that resets it when the case ends.
 */
#include "shell/calendar_words.h"

#include <gtest/gtest.h>

#include <ctime>

#include "os/host.h"

namespace {

using storage::Date;
using storage::Decimal;

// Dereferences the optional from from_ymd; every call here passes a valid date.
Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// Sets the clock to local noon of a day for the rest of the scope.
struct FixedToday {
    FixedToday(int y, int m, int d) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;
        // Noon keeps the chosen day even if a daylight-saving shift moves the time by an hour.
        tm.tm_hour = 12;
        // -1 lets mktime decide whether daylight saving applies.
        tm.tm_isdst = -1;
        auto tp = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        os::set_clock([tp] { return tp; });
    }
    // Resets the clock with an empty function when the guard leaves scope, so a case cannot leak
    // its day into later tests.
    ~FixedToday() { os::set_clock({}); }
};

// Zero and negative numbers give an empty string, and so does any number above 999,999,999,999.
// Every other result starts with a blank. A one before "belas", "puluh", "ratus" and "ribu"
// becomes "se", but stays "satu" before "juta" and "milyar". Example: 115300 splits into the
// thousands group 115, spelled " seratus lima belas ribu", and the rest 300, spelled " tiga
// ratus".
TEST(Terbilang1, WordsOfWholeNumbers) {
    struct Case {
        std::int64_t n;
        const char* words;
    } cases[] = {
        {-5, ""},
        {0, ""},
        {1, " satu"},
        {10, " sepuluh"},
        {11, " sebelas"},
        {12, " dua belas"},
        {19, " sembilan belas"},
        {20, " dua puluh"},
        {21, " dua puluh satu"},
        {99, " sembilan puluh sembilan"},
        {100, " seratus"},
        {111, " seratus sebelas"},
        {200, " dua ratus"},
        {999, " sembilan ratus sembilan puluh sembilan"},
        {1000, " seribu"},
        {1011, " seribu sebelas"},
        {2000, " dua ribu"},
        {11000, " sebelas ribu"},
        {100000, " seratus ribu"},
        {115300, " seratus lima belas ribu tiga ratus"},
        {1000000, " satu juta"},
        {1001000, " satu juta seribu"},
        {2500000, " dua juta lima ratus ribu"},
        {1000000000, " satu milyar"},
        {1000000001, " satu milyar satu"},
        {999999999999,
         " sembilan ratus sembilan puluh sembilan milyar sembilan ratus sembilan puluh sembilan juta sembilan "
         "ratus sembilan puluh sembilan ribu sembilan ratus sembilan puluh sembilan"},
        {1000000000000, ""},
        {INT64_MAX, ""},
    };
    // The number is streamed on failure to name the failing case.
    for (const auto& c : cases) EXPECT_EQ(shell::TERBILANG1(c.n), c.words) << c.n;
}

// The words sit between '#' marks and end in "rupiah". A negative amount gets "minus". Decimals
// follow "koma" and two blanks, read digit by digit, and are dropped when all zero. Example:
// Decimal(150050, 2) is 1500.50, so it reads "seribu lima ratus koma  lima nol". Decimal(5, 1) is
// 0.5, which has no whole part, so only the decimals show.
TEST(Terbilang, AmountsOnOneLineWithARule) {
    struct Case {
        Decimal amount;
        const char* text;
    } cases[] = {
        {Decimal(0, 0), "# rupiah#"},
        {Decimal(0, 2), "# rupiah#"},
        {Decimal(1, 0), "# satu rupiah#"},
        {Decimal(1100, 2), "# sebelas rupiah#"},
        {Decimal(100000000, 2), "# satu juta rupiah#"},
        {Decimal(150000, 2), "# seribu lima ratus rupiah#"},           // zero decimals say nothing
        {Decimal(150050, 2), "# seribu lima ratus koma  lima nol rupiah#"},
        {Decimal(105, 2), "# satu koma  nol lima rupiah#"},
        {Decimal(5, 1), "# koma  lima rupiah#"},
        {Decimal(-125000, 0), "# minus seratus dua puluh lima ribu rupiah#"},
        {Decimal(-50, 2), "# minus koma  lima nol rupiah#"},
        {Decimal(1000000000000, 0), "# rupiah#"},  // beyond the words there are
        {Decimal(INT64_MIN, 0), "# minus rupiah#"},
    };
    for (const auto& c : cases) {
        auto [first, second] = shell::TERBILANG(c.amount);
        EXPECT_EQ(first, c.text) << c.amount.to_string();
        // A text that fits the width gets a dashed rule exactly as long as itself.
        EXPECT_EQ(second, std::string(first.size(), '-')) << c.amount.to_string();
    }
}

// When the text is longer than the width, the first line ends at the last blank whose position is
// at most the width, followed by "-". The second line holds the rest. Example at width 19: the
// blanks stand at 2, 9, 14 and 20, so the break comes after position 14, giving "# seribu lima -".
// Width 27 equals the length, so the text fits.
TEST(Terbilang, BreaksAfterTheLastBlankWithinTheWidth) {
    struct Case {
        Decimal amount;
        int width;
        const char* first;
        const char* second;
    } cases[] = {
        // "# seribu lima ratus rupiah#" is 27 long; its blanks stand at positions 2, 9, 14 and 20.
        {Decimal(1500, 0), 27, "# seribu lima ratus rupiah#", "---------------------------"},
        {Decimal(1500, 0), 26, "# seribu lima ratus -", "rupiah#"},
        {Decimal(1500, 0), 20, "# seribu lima ratus -", "rupiah#"},
        {Decimal(1500, 0), 19, "# seribu lima -", "ratus rupiah#"},
        {Decimal(1500, 0), 2, "# -", "seribu lima ratus rupiah#"},
        {Decimal(987654321987, 0), 70, "# sembilan ratus delapan puluh tujuh milyar enam ratus lima puluh -",
         "empat juta tiga ratus dua puluh satu ribu sembilan ratus delapan puluh tujuh rupiah#"},
        {Decimal(1234567850, 2), 40, "# dua belas juta tiga ratus empat puluh -",
         "lima ribu enam ratus tujuh puluh delapan koma  lima nol rupiah#"},
    };
    for (const auto& c : cases) {
        auto [first, second] = shell::TERBILANG(c.amount, c.width);
        EXPECT_EQ(first, c.first) << c.amount.to_string() << " width " << c.width;
        EXPECT_EQ(second, c.second) << c.amount.to_string() << " width " << c.width;
    }
    // The default width is 70.
    EXPECT_EQ(shell::TERBILANG(Decimal(987654321987, 0)), shell::TERBILANG(Decimal(987654321987, 0), 70));
}

TEST(Bulan, MonthNamesInCapitals) {
    const char* names[] = {"JANUARI", "PEBRUARI", "MARET",     "APRIL",   "MEI",      "JUNI",
                           "JULI",    "AGUSTUS",  "SEPTEMBER", "OKTOBER", "NOPEMBER", "DESEMBER"};
    // A day mid-month gives that month's capital name; a default-constructed Date gives an empty
    // string.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(shell::CBULAN(ymd(2024, m, 15)), names[m - 1]) << m;
    EXPECT_EQ(shell::CBULAN(Date()), "");
}

// CAKHIRBULAN gives the month's last day as text, while AWALBULAN and AKHIRBULAN give Dates. The
// February cases follow the leap-year rule: divisible by 4, except century years, which must also
// be divisible by 400. So 2000 has a 29th, and 1900 and 2100 do not.
TEST(Bulan, FirstAndLastDayOfTheMonth) {
    struct Case {
        Date d;
        const char* last_day;
        Date first, last;
    } cases[] = {
        {ymd(2024, 2, 15), "29", ymd(2024, 2, 1), ymd(2024, 2, 29)},
        {ymd(2023, 2, 10), "28", ymd(2023, 2, 1), ymd(2023, 2, 28)},
        {ymd(2000, 2, 1), "29", ymd(2000, 2, 1), ymd(2000, 2, 29)},
        {ymd(1900, 2, 28), "28", ymd(1900, 2, 1), ymd(1900, 2, 28)},  // century years that are not leap
        {ymd(2100, 2, 3), "28", ymd(2100, 2, 1), ymd(2100, 2, 28)},
        {ymd(2024, 1, 31), "31", ymd(2024, 1, 1), ymd(2024, 1, 31)},
        {ymd(2024, 4, 1), "30", ymd(2024, 4, 1), ymd(2024, 4, 30)},
        {ymd(2024, 6, 30), "30", ymd(2024, 6, 1), ymd(2024, 6, 30)},
        {ymd(2024, 7, 9), "31", ymd(2024, 7, 1), ymd(2024, 7, 31)},
        {ymd(2024, 8, 9), "31", ymd(2024, 8, 1), ymd(2024, 8, 31)},
        {ymd(2024, 9, 9), "30", ymd(2024, 9, 1), ymd(2024, 9, 30)},
        {ymd(2024, 11, 9), "30", ymd(2024, 11, 1), ymd(2024, 11, 30)},
        {ymd(2024, 12, 31), "31", ymd(2024, 12, 1), ymd(2024, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::CAKHIRBULAN(c.d), c.last_day) << c.d.dmy();
        EXPECT_EQ(shell::AWALBULAN(c.d), c.first) << c.d.dmy();
        EXPECT_EQ(shell::AKHIRBULAN(c.d), c.last) << c.d.dmy();
    }
    EXPECT_EQ(shell::CAKHIRBULAN(Date()), "");
    EXPECT_TRUE(shell::AWALBULAN(Date()).empty());
    EXPECT_TRUE(shell::AKHIRBULAN(Date()).empty());
}

// The result is a weekday name and one of five market-day names. The market-day name steps once
// per day through Legi, Paing, Pon, Wage and Kliwon, as the run of consecutive days shows. The
// five-day cycle and the seven-day week repeat together every 35 days.
TEST(Hari, TodaysDayAndMarketDay) {
    struct Case {
        int y, m, d;
        const char* text;
    } cases[] = {
        {1900, 1, 1, "Senin Paing"},    // the start of the count
        {1945, 8, 17, "Jum'at Legi"},
        {2000, 1, 1, "Sabtu Legi"},
        {2024, 1, 1, "Senin Paing"},
        {2024, 1, 2, "Selasa Pon"},
        {2024, 1, 3, "Rabu Wage"},
        {2024, 1, 4, "Kamis Kliwon"},
        {2024, 1, 5, "Jum'at Legi"},
        {2024, 1, 6, "Sabtu Paing"},
        {2024, 1, 7, "Minggu Pon"},
        {1899, 12, 31, "Minggu Legi"},  // before the start the cycle runs on backwards
        {1899, 12, 27, "Rabu Paing"},
    };
    for (const auto& c : cases) {
        // A fresh guard per iteration pins the clock for this case only.
        FixedToday today(c.y, c.m, c.d);
        EXPECT_EQ(shell::CHARI(), c.text) << c.d << "-" << c.m << "-" << c.y;
    }
    // The argument is not used: it is always today.
    FixedToday today(2024, 1, 3);
    EXPECT_EQ(shell::CHARI(ymd(2024, 1, 1)), "Rabu Wage");
}

}  // namespace
