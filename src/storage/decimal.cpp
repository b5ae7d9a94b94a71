#include "storage/decimal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace storage {

namespace {
constexpr std::int64_t kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

std::int64_t pow10(int n) { return kPow10[n < 0 ? 0 : (n > 18 ? 18 : n)]; }
}  // namespace

double round_half_away(double v, int decimals) {
    double f = std::pow(10.0, decimals);
    // Scale up by a few ulps so that 2.675 (stored as 2.67499999...) rounds to 2.68.
    return std::round(v * f * (1.0 + 8 * DBL_EPSILON)) / f;
}

Decimal Decimal::from_double(double v, int scale) {
    double f = static_cast<double>(pow10(scale));
    return Decimal(static_cast<std::int64_t>(std::round(v * f * (1.0 + 8 * DBL_EPSILON))), scale);
}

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
