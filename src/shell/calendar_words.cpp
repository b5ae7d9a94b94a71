/*
 * Holds the word tables for day, market-day, month and number names, and builds date texts and
 * amounts in words from them. pasaran counts a five-day cycle from a fixed base date. TERBILANG1
 * spells a whole number recursively, each call handling one magnitude band and passing the
 * remainder on. TERBILANG adds the sign, the decimal digits and the rupiah frame, and splits the
 * text into two lines for a given width.
 */
#include "shell/calendar_words.h"

#include <array>
#include <cstdint>

#include "os/host.h"

namespace shell {

namespace {

constexpr std::array<const char*, 7> kHari = {"Minggu", "Senin", "Selasa", "Rabu", "Kamis", "Jum'at", "Sabtu"};
constexpr std::array<const char*, 5> kPasaran = {"Paing", "Pon", "Wage", "Kliwon", "Legi"};
constexpr std::array<const char*, 12> kBulan = {"JANUARI", "PEBRUARI", "MARET",     "APRIL",   "MEI",      "JUNI",
                                                "JULI",    "AGUSTUS",  "SEPTEMBER", "OKTOBER", "NOPEMBER", "DESEMBER"};
constexpr std::array<const char*, 11> kSatuan = {"satu", "dua",      "tiga",     "empat",   "lima",   "enam",
                                                 "tujuh", "delapan", "sembilan", "sepuluh", "sebelas"};

// Market day of a date: the five-day cycle counted from 01-01-1900 ("Paing"). The remainder is
// taken floored so that dates before 1900 stay on the cycle.
const char* pasaran(storage::Date d) {
    // The base date is built once, on the first call, and reused afterwards.
    static const storage::Date base = *storage::Date::from_ymd(1900, 1, 1);
    // The base itself gives 0, "Paing". A date three days earlier gives -3, which becomes 2 below,
    // "Wage".
    int n = (d - base) % 5;
    if (n < 0) n += 5;
    return kPasaran[static_cast<std::size_t>(n)];
}

std::string two_digits(int v) {
    // Assumes 0..99. For example, 28 gives "28" and 9 gives "09".
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

std::string CHARI(storage::Date) {
    // The clock of the host is read on every call. A clock date that does not form a valid date
    // gives an empty string.
    os::DateTime now = os::now();
    auto today = storage::Date::from_ymd(now.year, now.month, now.day);
    if (!today) return {};
    // dow() of 1 takes kHari[0], so the same 1..7 numbering as backup_day_name is assumed.
    return std::string(kHari[static_cast<std::size_t>(today->dow() - 1)]) + " " + pasaran(*today);
}

std::string CBULAN(storage::Date d) {
    if (d.empty()) return {};
    // Month 1..12 indexes the names 0..11.
    return kBulan[static_cast<std::size_t>(d.month() - 1)];
}

std::string CAKHIRBULAN(storage::Date d) {
    if (d.empty()) return {};
    // Full leap-year rule: February 1900 and 2100 have 28 days.
    return two_digits(storage::days_in_month(d.year(), d.month()));
}

storage::Date AWALBULAN(storage::Date d) {
    if (d.empty()) return {};
    // value_or turns a date that cannot be built into an empty date.
    return storage::Date::from_ymd(d.year(), d.month(), 1).value_or(storage::Date());
}

storage::Date AKHIRBULAN(storage::Date d) {
    if (d.empty()) return {};
    return storage::Date::from_ymd(d.year(), d.month(), storage::days_in_month(d.year(), d.month()))
        .value_or(storage::Date());
}

std::string TERBILANG1(std::int64_t n) {
    // Zero and negative numbers give no words. This is what ends the recursion on a zero
    // remainder, e.g. 20 → " dua puluh" with nothing after it.
    if (n < 1) return {};
    // One to eleven have their own words, so 11 is " sebelas" and never goes through " belas".
    if (n <= 11) return std::string(" ") + kSatuan[static_cast<std::size_t>(n - 1)];
    // 12..19 are the unit plus " belas", e.g. 15 → " lima belas".
    if (n < 20) return TERBILANG1(n - 10) + " belas";
    // Tens are the digit's words plus " puluh" and the remainder, e.g. 47 → " empat puluh tujuh".
    if (n < 100) return TERBILANG1(n / 10) + " puluh" + TERBILANG1(n % 10);
    // 100..199 use the single word " seratus" instead of " satu ratus". 1000..1999 below do the
    // same with " seribu".
    if (n < 200) return " seratus" + TERBILANG1(n - 100);
    if (n < 1000) return TERBILANG1(n / 100) + " ratus" + TERBILANG1(n % 100);
    if (n < 2000) return " seribu" + TERBILANG1(n - 1000);
    // For example, 1250 → " seribu" + 250 → " seribu dua ratus lima puluh".
    if (n < 1000000) return TERBILANG1(n / 1000) + " ribu" + TERBILANG1(n % 1000);
    if (n < 1000000000) return TERBILANG1(n / 1000000) + " juta" + TERBILANG1(n % 1000000);
    if (n < 1000000000000) return TERBILANG1(n / 1000000000) + " milyar" + TERBILANG1(n % 1000000000);
    // Numbers from 10^12 up give no words at all.
    return {};
}

std::pair<std::string, std::string> TERBILANG(storage::Decimal amount, int width) {
    // The number text with its own decimals gives the decimal digits, read one by one.
    std::string number = amount.to_string();
    std::string decimals;
    // Everything after the '.' of the number text is taken as decimal digits.
    if (auto dot = number.find('.'); dot != std::string::npos) decimals = number.substr(dot + 1);
    std::string decimal_text;
    // Decimals that are all zeros, e.g. "12.00", add no decimal words.
    if (decimals.find_first_not_of('0') != std::string::npos) {
        decimal_text = " koma ";
        // Each digit is spoken on its own. '1'..'9' index kSatuan from 0, so "50" adds " lima
        // nol".
        for (char c : decimals) decimal_text += c == '0' ? std::string(" nol") : std::string(" ") + kSatuan[c - '1'];
    }
    // A negative amount is written as "minus" and the words of its size.
    std::int64_t whole = amount.int_part();
    std::string sign;
    if (amount.units() < 0) {
        sign = " minus";
        // -INT64_MIN cannot be represented, so it is replaced by INT64_MAX. That value is past
        // TERBILANG1's range and gives no words.
        whole = whole == INT64_MIN ? INT64_MAX : -whole;
    }
    std::string text = "#" + sign + TERBILANG1(whole) + decimal_text + " rupiah#";

    const auto len = static_cast<std::ptrdiff_t>(text.size());
    // When the text fits, the second line is a rule of "-" exactly as long as the text.
    if (len <= width) return {text, std::string(text.size(), '-')};
    // The search for a blank starts at width - 1. For example, with width 10, "# dua ribu rupiah#"
    // finds the blank at 5 and splits into "# dua -" and "ribu rupiah#".
    std::size_t cut = width >= 1 ? text.rfind(' ', static_cast<std::size_t>(width - 1)) : std::string::npos;
    if (cut == std::string::npos) {
        // No blank within the width: break the line at the width.
        std::size_t at = width > 0 ? static_cast<std::size_t>(width) : 0;
        return {text.substr(0, at) + "-", text.substr(at)};
    }
    return {text.substr(0, cut + 1) + "-", text.substr(cut + 1)};
}

}  // namespace shell
