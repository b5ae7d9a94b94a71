#include "storage/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace storage {

namespace {

struct WidePowers {
    Wide p[kMaxDigits + 1];
    constexpr WidePowers() : p{} {
        p[0] = 1;
        for (int i = 1; i <= kMaxDigits; ++i) p[i] = p[i - 1] * 10;
    }
};
constexpr WidePowers kWide;
constexpr Wide kLimit = kWide.p[kMaxDigits];  // mantissas stay below this in magnitude

Wide wabs(Wide v) { return v < 0 ? -v : v; }

bool fits(Wide v) { return v < kLimit && v > -kLimit; }

// m * 10^n when it stays within the mantissa's digits.
std::optional<Wide> scale_up(Wide m, int n) {
    if (m == 0) return Wide(0);
    if (n > kMaxDigits) return std::nullopt;
    Wide r;
    if (__builtin_mul_overflow(m, kWide.p[n], &r) || !fits(r)) return std::nullopt;
    return r;
}

// Two mantissas brought to the larger of their scales; none when one cannot be scaled up.
struct Aligned {
    Wide x, y;
    int scale;
};
std::optional<Aligned> aligned(Wide x, int xs, Wide y, int ys) {
    if (xs == ys) return Aligned{x, y, xs};
    const int s = std::max(xs, ys);
    const auto sx = scale_up(x, s - xs), sy = scale_up(y, s - ys);
    if (!sx || !sy) return std::nullopt;
    return Aligned{*sx, *sy, s};
}

// m / 10^n rounded half away from zero.
Wide scale_down(Wide m, int n) {
    if (n > kMaxDigits) return 0;  // |m| < 10^38: less than half of 10^n
    const Wide d = kWide.p[n];
    Wide q = m / d, r = wabs(m % d);
    if (r >= d - r) q += (m < 0 ? -1 : 1);  // 2r >= d, without doubling a 38-digit r
    return q;
}

std::string describe(Decimal a, const char* op, Decimal b) {
    return a.to_string() + " " + op + " " + b.to_string();
}

// The double read at 15 significant digits (what it was meant to be: 2.675, not
// 2.67499999...; 21.9 * 0.35 is 7.665, not 7.66499999999999), rounded half away from
// zero to `scale` decimals.
Wide round_scaled(double v, int scale) {
    if (!std::isfinite(v)) return 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde[+-]XX: 15 digits
    // Digits and exponent.
    const char* p = buf;
    bool neg = *p == '-';
    if (neg) ++p;
    char digits[20];
    int nd = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[nd++] = *p;
    int exp10 = std::atoi(p + 1);
    // value = 0.d1d2... * 10^(exp10+1); keep digits up to position exp10 + 1 + scale
    int keep = exp10 + 1 + scale;
    if (keep < 0) return 0;
    if (keep > kMaxDigits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", v);
        throw NumberTooLarge(std::string(text) + " dengan " + std::to_string(scale) + " desimal");
    }
    Wide m = 0;
    for (int i = 0; i < keep; ++i) m = m * 10 + (i < nd ? digits[i] - '0' : 0);
    if (keep < nd && digits[keep] >= '5') ++m;
    if (!fits(m)) throw NumberTooLarge(std::to_string(v));
    return neg ? -m : m;
}
__extension__ typedef unsigned __int128 Unsigned;

Unsigned magnitude(Wide v) { return v < 0 ? Unsigned(-v) : Unsigned(v); }

// A 256-bit unsigned number in four 64-bit words, least significant first: room for
// the product of two mantissas.
struct Wide256 {
    std::uint64_t w[4] = {0, 0, 0, 0};
};

Wide256 multiply_wide(Unsigned a, Unsigned b) {
    const std::uint64_t x[2] = {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(a >> 64)};
    const std::uint64_t y[2] = {static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(b >> 64)};
    Wide256 r;
    for (int i = 0; i < 2; ++i) {
        Unsigned carry = 0;
        for (int j = 0; j < 2; ++j) {
            const Unsigned t = Unsigned(x[i]) * y[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        r.w[i + 2] = static_cast<std::uint64_t>(carry);
    }
    return r;
}

// Divides by 10 in place; the digit dropped.
int drop_digit(Wide256& v) {
    Unsigned rem = 0;
    for (int i = 3; i >= 0; --i) {
        const Unsigned cur = (rem << 64) | v.w[i];
        v.w[i] = static_cast<std::uint64_t>(cur / 10);
        rem = cur % 10;
    }
    return static_cast<int>(rem);
}

// The value when it is below the mantissa limit.
std::optional<Unsigned> narrow(const Wide256& v) {
    if (v.w[3] != 0 || v.w[2] != 0) return std::nullopt;
    const Unsigned u = (Unsigned(v.w[1]) << 64) | v.w[0];
    if (u >= Unsigned(kLimit)) return std::nullopt;
    return u;
}

// The next decimal digit of a long division: 10 * r = digit * d + r (in place), for
// r < d < 10^38; summed in steps so that nothing passes 2 * d.
int next_digit(Unsigned& r, Unsigned d) {
    Unsigned acc = 0;
    int digit = 0;
    for (int i = 0; i < 10; ++i) {
        acc += r;
        if (acc >= d) {
            acc -= d;
            ++digit;
        }
    }
    r = acc;
    return digit;
}
}  // namespace

Decimal Decimal::multiply(Decimal a, Decimal b) {
    Wide r;
    const int scale = a.scale_ + b.scale_;
    if (!__builtin_mul_overflow(a.m_, b.m_, &r) && fits(r) && scale <= kMaxDigits) return raw(r, scale);
    const bool neg = (a.m_ < 0) != (b.m_ < 0);
    Wide256 p = multiply_wide(magnitude(a.m_), magnitude(b.m_));
    int s = scale, last = 0;
    while (!narrow(p) || s > kMaxDigits) {
        if (s == 0) throw NumberTooLarge(describe(a, "*", b));
        last = drop_digit(p);  // the most significant digit dropped decides the rounding
        --s;
    }
    Unsigned m = *narrow(p) + (last >= 5 ? 1 : 0);
    if (m == Unsigned(kLimit)) {  // 99..9 rounded up to 10^38: one decimal fewer, exactly
        if (s == 0) throw NumberTooLarge(describe(a, "*", b));
        m /= 10;
        --s;
    }
    const Wide w = static_cast<Wide>(m);
    return raw(neg ? -w : w, s);
}

Decimal Decimal::quotient(Decimal a, Decimal b, int scale) {
    if (b.m_ == 0 || a.m_ == 0) return raw(0, scale);
    const bool neg = (a.m_ < 0) != (b.m_ < 0);
    const Unsigned x = magnitude(a.m_), d = magnitude(b.m_);
    // result mantissa = x * 10^e / d
    const int e = scale + b.scale_ - a.scale_;
    Unsigned q = x / d, r = x % d;
    if (e >= 0) {
        for (int i = 0; i < e; ++i) {
            const int digit = next_digit(r, d);
            if (q > (Unsigned(kLimit) - 1 - digit) / 10)
                throw NumberTooLarge(describe(a, "/", b) + " dengan " + std::to_string(scale) + " desimal");
            q = q * 10 + digit;
        }
        if (r >= d - r) ++q;  // the rest is at least half of d
    } else {
        // Fewer decimals than the integer quotient has: drop -e digits of it. What the
        // division left over is below one unit there, so the dropped digits alone decide.
        const int k = -e;
        if (k > kMaxDigits) return raw(0, scale);
        const Unsigned p = Unsigned(kWide.p[k]), rem = q % p;
        q /= p;
        if (rem >= p - rem) ++q;
    }
    if (q >= Unsigned(kLimit)) throw NumberTooLarge(describe(a, "/", b));
    const Wide w = static_cast<Wide>(q);
    return raw(neg ? -w : w, scale);
}

Decimal Decimal::wide(Wide units, int scale) {
    if (!fits(units)) throw NumberTooLarge(wide_to_string(units));
    return raw(units, scale);
}

Decimal Decimal::times(std::int64_t k) const {
    Wide r;
    if (__builtin_mul_overflow(m_, Wide(k), &r) || !fits(r))
        throw NumberTooLarge(to_string() + " * " + std::to_string(k));
    return raw(r, scale_);
}

Wide pow10_wide(int n) { return kWide.p[std::clamp(n, 0, kMaxDigits)]; }

std::string wide_to_string(Wide v) {
    char buf[48];
    char* e = buf + sizeof buf;
    char* p = e;
    // Negative values are turned positive digit by digit, so the smallest one is safe too.
    const bool neg = v < 0;
    do {
        int d = static_cast<int>(v % 10);
        *--p = static_cast<char>('0' + (d < 0 ? -d : d));
        v /= 10;
    } while (v != 0);
    if (neg) *--p = '-';
    return std::string(p, e);
}

double round_half_away(double v, int decimals) {
    return static_cast<double>(round_scaled(v, decimals)) / std::pow(10.0, decimals);
}

Decimal Decimal::from_double(double v, int scale) { return raw(round_scaled(v, scale), scale); }

std::optional<Decimal> Decimal::parse(std::string_view t) {
    std::size_t i = 0, n = t.size();
    while (i < n && t[i] == ' ') ++i;
    while (n > i && t[n - 1] == ' ') --n;
    if (i == n) return Decimal();
    bool neg = false;
    if (t[i] == '-' || t[i] == '+') {
        neg = t[i] == '-';
        ++i;
    }
    Wide m = 0;
    int scale = 0;
    bool dot = false, digits = false;
    for (; i < n; ++i) {
        char c = t[i];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        if (m > (kLimit - 1 - (c - '0')) / 10) return std::nullopt;
        m = m * 10 + (c - '0');
        if (dot) ++scale;
    }
    if (!digits) return std::nullopt;
    return raw(neg ? -m : m, scale);
}

std::int64_t Decimal::units() const {
    if (m_ > INT64_MAX || m_ < INT64_MIN) throw NumberTooLarge(to_string());
    return static_cast<std::int64_t>(m_);
}

double Decimal::to_double() const {
    if (scale_ <= kMaxDigits) return static_cast<double>(m_) / static_cast<double>(kWide.p[scale_]);
    return static_cast<double>(m_) / std::pow(10.0, scale_);
}

Decimal Decimal::rescaled(int scale) const {
    if (scale == scale_) return *this;
    if (scale > scale_) {
        auto r = scale_up(m_, scale - scale_);
        if (!r) throw NumberTooLarge(to_string() + " dengan " + std::to_string(scale) + " desimal");
        return raw(*r, scale);
    }
    return raw(scale_down(m_, scale_ - scale), scale);
}

Wide Decimal::wide_int_part() const { return scale_ > kMaxDigits ? 0 : m_ / kWide.p[scale_]; }

std::int64_t Decimal::int_part() const {
    Wide w = wide_int_part();
    if (w > INT64_MAX || w < INT64_MIN) throw NumberTooLarge(to_string());
    return static_cast<std::int64_t>(w);
}

std::string Decimal::to_string() const {
    std::string digits = wide_to_string(wabs(m_));
    if (scale_ > 0) {
        if (static_cast<int>(digits.size()) <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale_, 1, '.');
    }
    if (m_ < 0) digits.insert(0, 1, '-');
    return digits;
}

std::optional<std::string> Decimal::to_field(int width, int decimals) const {
    // More decimals than the value has are zeros appended to its text, so no
    // mantissa can overflow on the way.
    std::string s;
    if (decimals >= scale_) {
        s = to_string();
        if (scale_ == 0 && decimals > 0) s += '.';
        s.append(static_cast<std::size_t>(decimals - scale_), '0');
    } else {
        s = rescaled(decimals).to_string();
    }
    if (static_cast<int>(s.size()) > width) return std::nullopt;
    return std::string(width - s.size(), ' ') + s;
}

Decimal Decimal::add_slow(Decimal a, Decimal b) {
    const std::optional<Aligned> v = aligned(a.m_, a.scale_, b.m_, b.scale_);
    Wide r;
    if (!v || __builtin_add_overflow(v->x, v->y, &r) || !fits(r)) throw NumberTooLarge(describe(a, "+", b));
    return raw(r, v->scale);
}

Decimal Decimal::sub_slow(Decimal a, Decimal b) {
    const std::optional<Aligned> v = aligned(a.m_, a.scale_, b.m_, b.scale_);
    Wide r;
    if (!v || __builtin_sub_overflow(v->x, v->y, &r) || !fits(r)) throw NumberTooLarge(describe(a, "-", b));
    return raw(r, v->scale);
}

int Decimal::compare_slow(Decimal a, Decimal b) {
    if (a.scale_ != b.scale_) {
        // Brought to the larger scale; a side too large to be scaled up outweighs any
        // value the other side can hold.
        int s = std::max(a.scale_, b.scale_);
        auto x = scale_up(a.m_, s - a.scale_);
        if (!x) return a.m_ < 0 ? -1 : 1;
        auto y = scale_up(b.m_, s - b.scale_);
        if (!y) return b.m_ < 0 ? 1 : -1;
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    return a.m_ < b.m_ ? -1 : (a.m_ > b.m_ ? 1 : 0);
}

}  // namespace storage
