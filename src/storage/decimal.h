#pragma once
// Exact decimal: a 128-bit integer mantissa with a scale (digits after the point).
// Money is added, subtracted, compared, summed and multiplied exactly; a quotient is
// taken at the scale its caller asks for. Rounding is half away from zero and only
// where a caller asks for it. A result the mantissa cannot hold throws NumberTooLarge,
// never a wrong value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/error.h"

namespace storage {

__extension__ typedef __int128 Wide;

// A number too large to be held exactly; the message shows the operation.
class NumberTooLarge : public Error {
public:
    explicit NumberTooLarge(const std::string& what) : Error(ErrorKind::Usage, "Angka terlalu besar: " + what) {}
};

// Decimal digits of a wide integer, with its sign.
std::string wide_to_string(Wide v);

class Decimal {
public:
    constexpr Decimal() = default;
    constexpr Decimal(std::int64_t units, int scale) : m_(units), scale_(scale) {}
    // From a wide mantissa; NumberTooLarge past 38 digits.
    static Decimal wide(Wide units, int scale);
    static constexpr Decimal from_int(std::int64_t v) { return Decimal(v, 0); }
    // A double as the 15 significant digits it holds reliably (2.675 stays 2.675),
    // rounded half away from zero to the given scale. For values that arrive as
    // doubles (a workbook cell); money computed here never goes through a double.
    static Decimal from_double(double v, int scale);
    // Parses "-123.45", " 12", "1e3" is refused; blanks around are allowed; empty is zero.
    // nullopt too when the digits do not fit the mantissa.
    static std::optional<Decimal> parse(std::string_view text);

    // The mantissa; units() throws NumberTooLarge outside 64 bits.
    Wide wide_units() const { return m_; }
    std::int64_t units() const;
    int scale() const { return scale_; }
    double to_double() const;
    // Same value at another scale (rounded half away from zero when the scale shrinks).
    Decimal rescaled(int scale) const;
    // Plain text: "-1234.50" with exactly scale() decimals.
    std::string to_string() const;
    // Right-aligned text of the given width and decimals, as stored in a numeric field;
    // nullopt when it does not fit.
    std::optional<std::string> to_field(int width, int decimals) const;
    bool is_zero() const { return m_ == 0; }
    // Exactly k times the value; NumberTooLarge when that does not fit.
    Decimal times(std::int64_t k) const;
    // The same digits with n more decimals: the value divided by 10^n, exactly.
    Decimal shifted(int n) const { return raw(m_, scale_ + n); }
    // Integer part (truncated towards zero); int_part() throws NumberTooLarge outside 64 bits.
    Wide wide_int_part() const;
    std::int64_t int_part() const;

    // Same scale, result within the mantissa: inline; anything else out of line.
    friend Decimal operator+(Decimal a, Decimal b) {
        Wide r;
        if (a.scale_ == b.scale_ && !__builtin_add_overflow(a.m_, b.m_, &r) && r < kLimit && r > -kLimit)
            return raw(r, a.scale_);
        return add_slow(a, b);
    }
    friend Decimal operator-(Decimal a, Decimal b) {
        Wide r;
        if (a.scale_ == b.scale_ && !__builtin_sub_overflow(a.m_, b.m_, &r) && r < kLimit && r > -kLimit)
            return raw(r, a.scale_);
        return sub_slow(a, b);
    }
    friend Decimal operator-(Decimal a) { return raw(-a.m_, a.scale_); }
    // The exact product, at the sum of the scales. Only when that needs more than 38
    // digits are the last decimals dropped (rounded half away from zero) until it fits;
    // NumberTooLarge when its integer part alone does not fit.
    friend Decimal operator*(Decimal a, Decimal b) { return multiply(a, b); }
    Decimal& operator*=(Decimal b) { return *this = *this * b; }
    // a / b at `scale` decimals, rounded half away from zero; zero when b is zero.
    static Decimal quotient(Decimal a, Decimal b, int scale);
    Decimal& operator+=(Decimal b) { return *this = *this + b; }
    Decimal& operator-=(Decimal b) { return *this = *this - b; }
    friend int compare(Decimal a, Decimal b) {
        if (a.scale_ == b.scale_) return a.m_ < b.m_ ? -1 : (a.m_ > b.m_ ? 1 : 0);
        return compare_slow(a, b);
    }
    friend bool operator==(Decimal a, Decimal b) { return compare(a, b) == 0; }
    friend bool operator<(Decimal a, Decimal b) { return compare(a, b) < 0; }
    friend bool operator>(Decimal a, Decimal b) { return compare(a, b) > 0; }
    friend bool operator<=(Decimal a, Decimal b) { return compare(a, b) <= 0; }
    friend bool operator>=(Decimal a, Decimal b) { return compare(a, b) >= 0; }

private:
    // The mantissa stays within +-(10^38 - 1), so negation and the text of any value
    // are always safe.
    static constexpr Wide kLimit = Wide(10000000000000000000ULL) * Wide(10000000000000000000ULL);
    static constexpr Decimal raw(Wide units, int scale) {
        Decimal d;
        d.m_ = units;
        d.scale_ = scale;
        return d;
    }
    static Decimal add_slow(Decimal a, Decimal b);
    static Decimal sub_slow(Decimal a, Decimal b);
    static int compare_slow(Decimal a, Decimal b);
    static Decimal multiply(Decimal a, Decimal b);
    Wide m_ = 0;
    int scale_ = 0;
};

// Largest number of digits a mantissa holds.
inline constexpr int kMaxDigits = 38;

// 10 to the power n, for n in 0..18 (clamped).
inline constexpr std::int64_t kPow10[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL,
                                            10000000LL, 100000000LL, 1000000000LL, 10000000000LL,
                                            100000000000LL, 1000000000000LL, 10000000000000LL,
                                            100000000000000LL, 1000000000000000LL, 10000000000000000LL,
                                            100000000000000000LL, 1000000000000000000LL};
constexpr std::int64_t pow10(int n) { return kPow10[n < 0 ? 0 : (n > 18 ? 18 : n)]; }

// 10 to the power n as a wide integer, for n in 0..38.
Wide pow10_wide(int n);

// Decimals kept by a quotient that is not rounded yet (a rate, a share, a ratio):
// enough that rounding it later to a field's or a picture's decimals is exact.
inline constexpr int kQuotientScale = 12;

// (100 - pct) / 100, exactly: what is left after a discount of pct percent.
inline Decimal after_discount(Decimal pct) { return (Decimal(100, 0) - pct).shifted(2); }

// part / whole * 100 at `scale` decimals, rounded half away from zero; zero for a zero whole.
inline Decimal percent_of(Decimal part, Decimal whole, int scale = kQuotientScale) {
    return Decimal::quotient(part, whole.shifted(2), scale);  // part / (whole / 100): no digits added
}

// Rounds half away from zero to the given number of decimals, reading the double as
// its 15 significant digits.
double round_half_away(double v, int decimals);

}  // namespace storage
