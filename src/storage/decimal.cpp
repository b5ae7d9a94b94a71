#include "storage/decimal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdlib>

namespace storage {


namespace {
// The double read at 15 significant digits (what it was meant to be: 2.675, not
// 2.67499999...), rounded half away from zero to `scale` decimals.
std::int64_t round_scaled(double v, int scale) {
    if (!std::isfinite(v)) return 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", v);  // d.ddddddddddddddde[+-]XX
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
    std::int64_t m = 0;
    for (int i = 0; i < keep; ++i) {
        int d = i < nd ? digits[i] - '0' : 0;
        if (m > (INT64_MAX - 9) / 10) return neg ? INT64_MIN : INT64_MAX;
        m = m * 10 + d;
    }
    if (keep < nd && digits[keep] >= '5') ++m;
    return neg ? -m : m;
}
}  // namespace

double round_half_away(double v, int decimals) {
    return static_cast<double>(round_scaled(v, decimals)) / std::pow(10.0, decimals);
}

Decimal Decimal::from_double(double v, int scale) { return Decimal(round_scaled(v, scale), scale); }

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
    std::int64_t m = 0;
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
        if (m > (INT64_MAX - 9) / 10) return std::nullopt;
        m = m * 10 + (c - '0');
        if (dot) ++scale;
    }
    if (!digits) return std::nullopt;
    return Decimal(neg ? -m : m, scale);
}

double Decimal::to_double() const { return static_cast<double>(m_) / static_cast<double>(pow10(scale_)); }

Decimal Decimal::rescaled(int scale) const {
    if (scale == scale_) return *this;
    if (scale > scale_) return Decimal(m_ * pow10(scale - scale_), scale);
    std::int64_t d = pow10(scale_ - scale);
    std::int64_t q = m_ / d, r = m_ % d;
    if (std::llabs(r) * 2 >= d) q += (m_ < 0 ? -1 : 1);
    return Decimal(q, scale);
}

std::int64_t Decimal::int_part() const { return m_ / pow10(scale_); }

std::string Decimal::to_string() const {
    std::uint64_t a = m_ < 0 ? static_cast<std::uint64_t>(-(m_ + 1)) + 1 : static_cast<std::uint64_t>(m_);
    std::string digits = std::to_string(a);
    if (scale_ > 0) {
        if (static_cast<int>(digits.size()) <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale_, 1, '.');
    }
    if (m_ < 0) digits.insert(0, 1, '-');
    return digits;
}

std::optional<std::string> Decimal::to_field(int width, int decimals) const {
    std::string s = rescaled(decimals).to_string();
    if (static_cast<int>(s.size()) > width) return std::nullopt;
    return std::string(width - s.size(), ' ') + s;
}

Decimal operator+(Decimal a, Decimal b) {
    int s = std::max(a.scale_, b.scale_);
    return Decimal(a.rescaled(s).m_ + b.rescaled(s).m_, s);
}

Decimal operator-(Decimal a, Decimal b) {
    int s = std::max(a.scale_, b.scale_);
    return Decimal(a.rescaled(s).m_ - b.rescaled(s).m_, s);
}

int compare(Decimal a, Decimal b) {
    int s = std::max(a.scale_, b.scale_);
    std::int64_t x = a.rescaled(s).m_, y = b.rescaled(s).m_;
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace storage
