// Money at the edges of what the tables hold: N 20 fields of every scale, their sums
// and differences, comparisons with quotients, STR with many decimals. Each result is
// exact or a NumberTooLarge error, never a wrong value.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "storage/decimal.h"
#include "storage/error.h"

using storage::Decimal;
using storage::NumberTooLarge;

namespace {

Decimal D(const char* s) {
    auto d = Decimal::parse(s);
    if (!d) throw std::runtime_error(std::string("bad literal ") + s);
    return *d;
}

// The largest value an N 20.dec field holds: 20 - dec - 1 nines, the point, dec nines.
std::string largest(int dec) {
    if (dec == 0) return std::string(20, '9');
    return std::string(static_cast<std::size_t>(std::max(0, 19 - dec)), '9') + "." + std::string(static_cast<std::size_t>(dec), '9');
}

}  // namespace

TEST(DecimalWide, LargestFieldValuesOfEveryScaleAddAndSubtractExactly) {
    for (int dec = 0; dec <= 19; ++dec) {
        SCOPED_TRACE("N 20." + std::to_string(dec));
        const Decimal big = D(largest(dec).c_str());
        const Decimal small = Decimal(1, dec);  // one unit in the last place
        EXPECT_EQ((big + small - small).to_string(), big.to_string());
        EXPECT_EQ((-big - big + big).to_string(), (-big).to_string());
        EXPECT_TRUE(big + small > big);
        EXPECT_TRUE(-big - small < -big);
        // Against the widest N 20.0 value, brought to this scale.
        const Decimal whole = D("99999999999999999999");
        if (dec <= 17) {
            EXPECT_EQ(compare(whole + big, whole), 1);
            EXPECT_EQ((whole + big - big).rescaled(0).to_string(), "99999999999999999999");
        } else {
            // 20 integer digits and 18 or 19 decimals: the sum needs 39 digits, more than a mantissa holds.
            EXPECT_THROW(whole + big, NumberTooLarge);
            EXPECT_EQ(compare(whole, big), 1);  // still compared exactly
            EXPECT_EQ(compare(-whole, big), -1);
        }
    }
}

TEST(DecimalWide, CasesThatOverflowedSixtyFourBits) {
    struct Case {
        const char* what;
        Decimal got;
        const char* want;
    };
    const Decimal debet = D("100000000000.00");
    const Case cases[] = {
        {"less a tiny quotient", debet - D("0.00000001"), "99999999999.99999999"},
        {"plus a third", debet + D("0.33333333"), "100000000000.33333333"},
        {"N 20.0 sum", D("99999999999999999999") + D("99999999999999999999"), "199999999999999999998"},
        {"past 2^63", D("9223372036854775807") + D("1"), "9223372036854775808"},
        {"below -2^63", D("-9223372036854775808") - D("1"), "-9223372036854775809"},
        {"mixed scales", D("99999999999999999.99") - D("0.0000000000000000001"), "99999999999999999.9899999999999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.to_string(), c.want) << c.what;

    EXPECT_TRUE(debet > D("0.33333333"));
    EXPECT_TRUE(-debet < D("-0.33333333"));
    EXPECT_EQ(compare(D("99999999999999999999"), D("99999999999999999999.00000000")), 0);
    EXPECT_EQ(*D("9999999999999.99").to_field(20, 6), "9999999999999.990000");
    EXPECT_EQ(*D("-1").to_field(33, 30), "-1.000000000000000000000000000000");
    EXPECT_EQ(*D("99999999999999999999").to_field(20, 0), "99999999999999999999");
    EXPECT_FALSE(D("99999999999999999999").to_field(20, 1));
    EXPECT_EQ(D("12345678901234567890.5").rescaled(0).to_string(), "12345678901234567891");
    EXPECT_EQ(D("-12345678901234567890.5").rescaled(0).to_string(), "-12345678901234567891");
    EXPECT_EQ(D("99999999999999999999").wide_int_part(), static_cast<storage::Wide>(D("99999999999999999999").wide_units()));
    // Integer multiples and shifts (weighted ages, shares in percent) past 64 bits.
    EXPECT_EQ(D("99999999999999999.99").times(36500).to_string(), "3649999999999999999635.00");
    EXPECT_EQ(D("-9999999999999.99").times(100).shifted(2).to_string(), "-9999999999999.9900");
    EXPECT_EQ(D("123.45").shifted(3).to_string(), "0.12345");
}

// A fraction of 38 digits rounded away: its remainder is past half of the 128-bit range.
TEST(DecimalWide, ThirtyEightDigitFractionsRoundHalfAwayFromZero) {
    const std::string nines(38, '9'), half = "5" + std::string(37, '0'), below = "4" + std::string(37, '9');
    const struct {
        std::string text;
        const char* want;
    } cases[] = {
        {"0." + nines, "1"}, {"-0." + nines, "-1"}, {"0." + half, "1"}, {"-0." + half, "-1"}, {"0." + below, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.text.c_str()).rescaled(0).to_string(), c.want) << c.text;
}

TEST(DecimalWide, ResultsBeyondThirtyEightDigitsAreErrorsNamingTheOperation) {
    const Decimal top = D("99999999999999999999999999999999999999");  // 38 nines
    EXPECT_EQ(top.to_string().size(), 38u);
    try {
        (void)(top + D("1"));
        ADD_FAILURE() << "no error";
    } catch (const NumberTooLarge& e) {
        EXPECT_EQ(e.kind(), storage::ErrorKind::Usage);
        EXPECT_EQ(std::string(e.what()), "Angka terlalu besar: " + top.to_string() + " + 1");
    }
    // Operands of other scales are named as given, not as brought to a common scale.
    const Decimal top3 = D("99999999999999999999999999999999999.999");
    for (const auto& [op, sum] : {std::pair{"+", true}, std::pair{"-", false}}) {
        try {
            (void)(sum ? top3 + D("1") : -top3 - D("1"));
            ADD_FAILURE() << op << " no error";
        } catch (const NumberTooLarge& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Angka terlalu besar: " + (sum ? top3 : -top3).to_string() + " " + op + " 1");
        }
    }
    EXPECT_THROW(-top - D("1"), NumberTooLarge);
    EXPECT_THROW(top - -top, NumberTooLarge);  // found by fuzzing: past 128 bits, not only 38 digits
    EXPECT_THROW(-top - top, NumberTooLarge);
    EXPECT_THROW(top + top, NumberTooLarge);
    EXPECT_THROW(top.rescaled(1), NumberTooLarge);
    EXPECT_THROW((void)top.units(), NumberTooLarge);
    EXPECT_THROW((void)top.int_part(), NumberTooLarge);
    EXPECT_THROW(Decimal::from_double(1e40, 0), NumberTooLarge);
    EXPECT_THROW(Decimal::wide(storage::pow10_wide(38), 0), NumberTooLarge);
    EXPECT_THROW(Decimal::wide(-storage::pow10_wide(38), 2), NumberTooLarge);
    EXPECT_THROW(top.times(2), NumberTooLarge);
    EXPECT_THROW(top.times(INT64_MIN), NumberTooLarge);  // past 128 bits, not only 38 digits
    EXPECT_THROW(Decimal::from_double(1e30, 10), NumberTooLarge);
    EXPECT_FALSE(Decimal::parse("100000000000000000000000000000000000000"));  // 39 digits
    EXPECT_FALSE(Decimal::parse("444444444444444444444444444444444444444.5"));  // found by fuzzing
    EXPECT_FALSE(Decimal::parse("-999999999999999999999999999999999999999999"));
    // A value of any scale beyond the table of powers still compares and rounds.
    EXPECT_EQ(Decimal(5, 60).rescaled(2).to_string(), "0.00");
    EXPECT_EQ(compare(Decimal(5, 60), Decimal(0, 0)), 1);
    EXPECT_EQ((top - top).to_string(), "0");
}

TEST(DecimalWide, AMillionLargestAmountsSumExactly) {
    // A year's report total: a million rows of the largest N 16.2 amount, and the same
    // with alternating signs.
    const Decimal amount = D("9999999999999.99");
    Decimal sum, alt;
    for (int i = 0; i < 1000000; ++i) {
        sum += amount;
        alt += (i % 2) ? -amount : amount;
    }
    EXPECT_EQ(sum.to_string(), "9999999999999990000.00");
    EXPECT_EQ(alt.to_string(), "0.00");
    EXPECT_EQ((sum + sum).to_string(), "19999999999999980000.00");
}
