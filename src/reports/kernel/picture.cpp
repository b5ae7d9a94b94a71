#include "reports/kernel/picture.h"

#include <array>
#include <cstdint>

namespace reports {

namespace {
bool digit_place(char c) { return c == '9' || c == '#'; }
bool number_place(char c) { return digit_place(c) || c == ',' || c == '.'; }
}  // namespace

Pic::Pic(std::string_view mask) : mask_(mask) {
    std::size_t p = mask_.find('.');
    if (p != std::string::npos) {
        point_ = static_cast<int>(p);
        for (std::size_t i = p + 1; i < mask_.size(); ++i)
            if (digit_place(mask_[i])) ++decimals_;
    }
    lay(zero_, storage::Decimal(0, 0));

    const int n = static_cast<int>(mask_.size());
    const int end_int = point_ >= 0 ? point_ : n;
    if (point_ >= 0)
        for (int i = n - 1; i > point_; --i)
            if (digit_place(mask_[static_cast<std::size_t>(i)])) decimal_at_.push_back(static_cast<std::uint16_t>(i));
    for (int i = end_int - 1; i >= 0; --i)
        if (digit_place(mask_[static_cast<std::size_t>(i)])) whole_at_.push_back(static_cast<std::uint16_t>(i));
    lo_ = 0;
    hi_ = n - 1;
    while (lo_ < n && !number_place(mask_[static_cast<std::size_t>(lo_)])) ++lo_;
    while (hi_ > lo_ && !number_place(mask_[static_cast<std::size_t>(hi_)])) --hi_;
    room_ = hi_ - lo_ + 1;
    // With `whole` digits, a place of a digit or comma left of the first digit is blank;
    // a comma right of it stays.
    const int places = static_cast<int>(whole_at_.size());
    shapes_.reserve(static_cast<std::size_t>(places * n));
    sign_at_.assign(static_cast<std::size_t>(places + 1), -1);
    for (int whole = 1; whole <= places; ++whole) {
        std::string shape = mask_;
        const int first = whole_at_[static_cast<std::size_t>(whole - 1)];
        for (int i = 0; i < first; ++i)
            if (number_place(mask_[static_cast<std::size_t>(i)]) && i < end_int) shape[static_cast<std::size_t>(i)] = ' ';
        shapes_ += shape;
        const int s = first - 1;
        if (s >= 0 && (digit_place(mask_[static_cast<std::size_t>(s)]) || mask_[static_cast<std::size_t>(s)] == ','))
            sign_at_[static_cast<std::size_t>(whole)] = s;
    }
}

void Pic::put(std::string& out, storage::Decimal v) const {
    if (v.is_zero()) {
        out.append(zero_);
        return;
    }
    const storage::Wide units = v.scale() == decimals_ ? v.wide_units() : v.rescaled(decimals_).wide_units();
    const bool negative = units < 0;
    const storage::Wide a = negative ? -units : units;
    if (a > static_cast<storage::Wide>(UINT64_MAX) || decimals_ > 24) return lay(out, v);
    std::uint64_t u = static_cast<std::uint64_t>(a);
    // Digits, least significant first; at least one whole digit.
    char dig[48];
    int nd = 0;
    do {
        dig[nd++] = static_cast<char>('0' + static_cast<int>(u % 10));
        u /= 10;
    } while (u != 0);
    while (nd < decimals_ + 1) dig[nd++] = '0';
    const int whole = nd - decimals_;
    if (whole > static_cast<int>(whole_at_.size())) {
        // Too wide even without separators (a running number past its picture): the
        // figure whole between the mask's own marks, the line growing by what it needs.
        const int need = nd + (decimals_ > 0 ? 1 : 0) + (negative ? 1 : 0);
        if (need <= room_) return lay(out, v);
        out.append(mask_, 0, static_cast<std::size_t>(lo_));
        if (negative) out.push_back('-');
        for (int d = nd - 1; d >= 0; --d) {
            out.push_back(dig[d]);
            if (decimals_ > 0 && d == decimals_) out.push_back('.');
        }
        out.append(mask_, static_cast<std::size_t>(hi_ + 1));
        return;
    }
    if (negative && sign_at_[static_cast<std::size_t>(whole)] < 0) return lay(out, v);
    const std::size_t n = mask_.size();
    const std::size_t base = out.size();
    out.append(shapes_, static_cast<std::size_t>(whole - 1) * n, n);
    char* o = out.data() + base;
    for (int k = 0; k < decimals_; ++k) o[decimal_at_[static_cast<std::size_t>(k)]] = dig[k];
    for (int k = 0; k < whole; ++k) o[whole_at_[static_cast<std::size_t>(k)]] = dig[decimals_ + k];
    if (negative) o[sign_at_[static_cast<std::size_t>(whole)]] = '-';
}

void Pic::lay(std::string& out, storage::Decimal v) const {
    const std::size_t base = out.size();
    out.append(mask_);
    char* o = out.data() + base;
    const int n = static_cast<int>(mask_.size());

    storage::Wide units = v.rescaled(decimals_).wide_units();
    const bool negative = units < 0;
    storage::Wide a = negative ? -units : units;
    // Digits, least significant first; at least one integer digit.
    std::array<char, 48> dig{};
    int nd = 0;
    // Most figures fit 64 bits, whose division by ten is a multiplication.
    if (a <= static_cast<storage::Wide>(UINT64_MAX)) {
        std::uint64_t u = static_cast<std::uint64_t>(a);
        do {
            dig[nd++] = static_cast<char>('0' + static_cast<int>(u % 10));
            u /= 10;
        } while (u != 0);
    } else {
        do {
            dig[nd++] = static_cast<char>('0' + static_cast<int>(a % 10));
            a /= 10;
        } while (a != 0 && nd < 40);
    }
    while (nd < decimals_ + 1) dig[nd++] = '0';

    int k = 0;  // next digit to place
    if (point_ >= 0) {
        // Decimal places, right to left.
        for (int i = n - 1; i > point_; --i)
            if (digit_place(mask_[i])) o[i] = dig[k++];
    }
    const int end_int = point_ >= 0 ? point_ : n;
    int last_filled = -1;
    for (int i = end_int - 1; i >= 0; --i) {
        char m = mask_[i];
        if (digit_place(m)) {
            if (k < nd) {
                o[i] = dig[k++];
                last_filled = i;
            } else {
                o[i] = ' ';
            }
        } else if (m == ',') {
            o[i] = k < nd ? ',' : ' ';
        }
    }
    bool overflow = k < nd;
    if (negative && !overflow) {
        // The sign takes the place just left of the first digit, a comma's place too.
        int i = last_filled - 1;
        if (i >= 0 && (digit_place(mask_[i]) || mask_[i] == ',') && o[i] == ' ') o[i] = '-';
        else overflow = true;
    }
    if (!overflow) return;
    // Too wide for the picture: the plain figure (sign, digits, point, decimals; no
    // thousands separators) right-aligned where the picture's digits, commas and point
    // stand; wider still, the line grows by what it needs. The picture's own blanks and
    // marks around the number stay, so the figure never runs into the next column.
    std::array<char, 48> fig{};
    int len = 0;
    for (int d = nd - 1; d >= 0; --d) {
        fig[static_cast<std::size_t>(len++)] = dig[static_cast<std::size_t>(d)];
        if (decimals_ > 0 && d == decimals_) fig[static_cast<std::size_t>(len++)] = '.';
    }
    int lo = 0, hi = n - 1;
    while (lo < n && !number_place(mask_[static_cast<std::size_t>(lo)])) ++lo;
    while (hi > lo && !number_place(mask_[static_cast<std::size_t>(hi)])) --hi;
    const int room = hi - lo + 1;
    const int need = len + (negative ? 1 : 0);
    if (need > room) {
        out.resize(base);
        out.append(mask_, 0, static_cast<std::size_t>(lo));
        if (negative) out.push_back('-');
        out.append(fig.data(), static_cast<std::size_t>(len));
        out.append(mask_, static_cast<std::size_t>(hi + 1));
        return;
    }
    int w = hi;
    for (int i = len - 1; i >= 0; --i) o[w--] = fig[static_cast<std::size_t>(i)];
    if (negative) o[w--] = '-';
    while (w >= lo) o[w--] = ' ';
}

std::string figure(storage::Decimal v, std::string_view mask) { return Pic(mask)(v); }

}  // namespace reports
