#pragma once
// Numeric pictures of report lines ("99,999,999,999.99", " 9,999,999,999", "9999 "):
// parsed once, then laid into a line without allocating. The result is the one
// screen::format_number gives for the same mask (digits right-aligned before the
// point, commas only between digits, rounding half away from zero to the mask's
// decimals), except that the "-" of a negative number stands right before its first
// digit even where the mask has a comma ("      -250,001" in " 9,999,999,999"), and
// that a figure too wide for the mask never turns to stars: it drops its thousands
// separators where that makes it fit in the places of digits, commas and point
// ("  132978804000.00" in "99,999,999,999.99"), else it is printed whole and the line
// grows ("10000 " in "9999 "); the mask's blanks around the number always stay.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/decimal.h"

namespace reports {

class Pic {
public:
    explicit Pic(std::string_view mask);

    // Appends the number laid into the mask.
    void put(std::string& out, storage::Decimal v) const;
    void put(std::string& out, std::int64_t whole) const { put(out, storage::Decimal(whole, 0)); }
    std::string operator()(storage::Decimal v) const {
        std::string s;
        put(s, v);
        return s;
    }
    // The mask's width: what every figure that fits takes.
    int width() const { return static_cast<int>(mask_.size()); }
    int decimals() const { return decimals_; }
    const std::string& mask() const { return mask_; }
    // Appends the figure laid out place by place along the mask: what put falls back on
    // where its kept shapes do not serve, and the yardstick they are checked against.
    void lay(std::string& out, storage::Decimal v) const;

private:
    std::string mask_;
    int point_ = -1;  // position of "." or -1
    int decimals_ = 0;
    std::string zero_;  // zero laid into the mask (totals are often zero)
    // What a figure that fits needs, worked out once: the places of its decimals and of
    // its whole digits (the least significant first), and for each count of whole
    // digits the mask with the places left of them blanked (`shapes_`, one mask width
    // each, from one digit up) and where a minus sign goes (-1: it does not fit).
    std::vector<std::uint16_t> decimal_at_, whole_at_;
    std::string shapes_;
    std::vector<int> sign_at_;
    // The span of the number's places (digits, commas, point) and its width.
    int lo_ = 0, hi_ = 0, room_ = 0;
};

// A figure of a printed line through a mask written out where it is used; every printed
// figure follows the rule of Pic, whichever routine prints it.
std::string figure(storage::Decimal v, std::string_view mask);
inline std::string figure(std::int64_t whole, std::string_view mask) { return figure(storage::Decimal(whole, 0), mask); }

// The pictures the ledger reports use.
namespace pic {
inline const Pic& amount() { static const Pic p("99,999,999,999.99"); return p; }      // 17
inline const Pic& amount_sp() { static const Pic p(" 99,999,999,999.99"); return p; }  // 18
}  // namespace pic

}  // namespace reports
