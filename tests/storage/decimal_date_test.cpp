/*
 * Checks the fixed-point Decimal type and the Date type against literal expectations. Decimals are
 * built by parse, from_double, from_int or the (units, scale) constructor. They are then added,
 * multiplied, rescaled or divided through quotient and percent_of, and read back through to_string
 * or to_field, so each check is a full round trip through text. The rounding tests set
 * double-based rounding beside exact decimal products and expect both to give the same two-decimal
 * result. Date tests cover year-month-day and dtos text, the blank empty date, two-digit years in
 * parse_dmy, day differences and weekday numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "storage/date.h"
#include "storage/decimal.h"

using storage::Date;
using storage::Decimal;

TEST(Decimal, ParseFormatAndExactSums) {
    // Blanks around the number, a leading plus sign and a missing leading zero are all accepted,
    // and empty text parses as zero. Trailing zeros such as those of "-12.50" stay, so a parsed
    // value keeps the scale it was written with.
    struct Case { const char* in; const char* out; } cases[] = {
        {"0", "0"}, {"-12.50", "-12.50"}, {"  1234.5 ", "1234.5"}, {"+7", "7"}, {".25", "0.25"}, {"", "0"},
    };
    // Every input here is valid, so the result of parse is dereferenced without a check.
    for (auto& c : cases) EXPECT_EQ(Decimal::parse(c.in)->to_string(), c.out) << c.in;
    // Each of these is refused: an exponent, trailing letters, a bare sign or point, two points,
    // and a 39-digit number.
    for (const char* bad : {"1e3", "12a", "-", ".", "1.2.3", "123456789012345678901234567890123456789"})
        EXPECT_FALSE(Decimal::parse(bad)) << bad;
    // 0.1 added ten times is exactly 1.
    Decimal sum;
    // A binary double summed this way misses 1 by a rounding error; here the decimal sum reaches 1
    // exactly.
    for (int i = 0; i < 10; ++i) sum += *Decimal::parse("0.1");
    EXPECT_EQ(sum, Decimal::from_int(1));
    // A difference keeps the larger scale of its operands, so the result prints as "1.000" and not
    // "1".
    EXPECT_EQ((*Decimal::parse("1.005") - *Decimal::parse("0.005")).to_string(), "1.000");
    // Among negatives, -1.5 orders below -1.49 even though its digits read larger.
    EXPECT_EQ(*Decimal::parse("-1.5") < *Decimal::parse("-1.49"), true);
    // int_part truncates toward zero: -0.5 gives 0, not -1 as flooring would.
    EXPECT_EQ(Decimal::parse("-0.5")->int_part(), 0);
    EXPECT_EQ(Decimal::parse("-7.9")->int_part(), -7);
}

TEST(Decimal, RoundingHalfAwayFromZero) {
    // from_double rounds half away from zero at the given scale. 2.675 and 1.005 are held by a
    // double slightly below the tie, yet they still come out as 2.68 and 1.01. Tiny values such as
    // 1e-9 keep their zero decimals ("0.00").
    struct Case { double v; int scale; const char* out; } cases[] = {
        {2.675, 2, "2.68"}, {-2.675, 2, "-2.68"}, {1.005, 2, "1.01"}, {0.125, 2, "0.13"},
        {2.5, 0, "3"}, {-2.5, 0, "-3"}, {99999999999.0 * 1000, 2, "99999999999000.00"}, {1e-9, 2, "0.00"},
    };
    for (auto& c : cases) EXPECT_EQ(Decimal::from_double(c.v, c.scale).to_string(), c.out) << c.v;
    // rescaled rounds the same way as from_double: 1.25 becomes 1.3, and -1.25 becomes -1.3.
    EXPECT_EQ(Decimal::parse("1.25")->rescaled(1).to_string(), "1.3");
    EXPECT_EQ(Decimal::parse("-1.25")->rescaled(1).to_string(), "-1.3");
    // The double-only helper gives the double nearest 2.68, so both kinds of rounding agree on
    // this value.
    EXPECT_DOUBLE_EQ(storage::round_half_away(2.675, 2), 2.68);
}

// Half-cent ties of a product that a double holds a hair below the tie: read at 15
// significant digits they are ties and round up.
TEST(Decimal, TiesOfDoubleProductsRoundUp) {
    // Each product is an exact half-cent tie. For example, 21.90 x 0.35 = 7.665, 1282679.90 x
    // 0.650 = 833741.935 and 0.07 x 0.5 = 0.035.
    struct Case { double a, b; const char* out; } cases[] = {
        {21.90, 0.35, "7.67"}, {16.50, 0.35, "5.78"}, {1282679.90, 0.650, "833741.94"},
        {-21.90, 0.35, "-7.67"}, {0.07, 0.5, "0.04"}, {10.10, 0.35, "3.54"},
    };
    for (auto& c : cases) {
        // The Decimal path and the plain double path must both give the expected text.
        EXPECT_EQ(Decimal::from_double(c.a * c.b, 2).to_string(), c.out) << c.a << " x " << c.b;
        EXPECT_DOUBLE_EQ(storage::round_half_away(c.a * c.b, 2), std::stod(c.out)) << c.a << " x " << c.b;
    }
    // The same products taken exactly never meet the question.
    for (auto& c : cases) {
        // std::to_string prints six decimals ("21.900000"), which parse accepts. The product of
        // the two parsed values is then exact, and rescaled(2) rounds the true tie.
        const Decimal exact = *Decimal::parse(std::to_string(c.a)) * *Decimal::parse(std::to_string(c.b));
        EXPECT_EQ(exact.rescaled(2).to_string(), c.out) << c.a << " x " << c.b;
    }
}

// Every amount of cents up to 10,000.00 times 35 % and 65 %: read back at 15 digits the
// double product rounds as the exact one does.
TEST(Decimal, DoubleProductsOfCentsAndRatesRoundAsTheExactOnes) {
    // wrong counts every mismatch, but only the first five are reported one by one; the final
    // check shows the total.
    int wrong = 0;
    // 1,000,000 cents is 10,000.00, and with two rates that makes two million comparisons.
    for (std::int64_t cents = 1; cents <= 1000000; ++cents) {
        for (std::int64_t rate : {35, 65}) {
            // The double product is formed the way a caller would form it, as an amount times a
            // rate, both first divided by 100.
            const double product = static_cast<double>(cents) / 100.0 * (static_cast<double>(rate) / 100.0);
            // Decimal(cents, 2) is 'cents' units at scale 2, so 123 stands for 1.23. The product
            // has scale 4, and rescaled(2) rounds it half away from zero.
            const Decimal exact = (Decimal(cents, 2) * Decimal(rate, 2)).rescaled(2);
            if (Decimal::from_double(product, 2) != exact && ++wrong <= 5)
                ADD_FAILURE() << Decimal(cents, 2).to_string() << " x 0." << rate;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Decimal, ExactProductsAndQuotients) {
    // D dereferences the result of parse unchecked, so only valid literals may be passed.
    auto D = [](const char* s) { return *Decimal::parse(s); };
    // A product's scale is the sum of its operands' scales: 21.90 x 0.35 has four decimals
    // ("7.6650"), and 0 x -12.34 prints as "0.00". When the digits exceed what a value holds,
    // trailing decimals are dropped with rounding, as the case comments show.
    struct Product { const char* a; const char* b; const char* out; } products[] = {
        {"21.90", "0.35", "7.6650"},
        {"-3", "1.5", "-4.5"},
        {"0", "-12.34", "0.00"},
        // 41 digits at scale 6: three decimals (zeros) dropped
        {"12345678901234567890.123", "1000000000000000.000", "12345678901234567890123000000000000.000"},
        // 41 digits: the last three decimals ("500") dropped, half away from zero
        {"1234567890123456789.0123456789", "1.000000000500", "1234567890740740734.0740740734061728395"},
        {"1234567890.12", "1234567890.12", "1524157875315348393.6144"},
        {"-0.5", "0.0000000000000000000000000000000000001", "-0.00000000000000000000000000000000000005"},
    };
    for (auto& c : products) EXPECT_EQ((D(c.a) * D(c.b)).to_string(), c.out) << c.a << " * " << c.b;
    // A 20-digit integer times a 19-digit integer needs 39 integer digits, and no decimals are
    // left to drop, so the product throws.
    EXPECT_THROW(D("99999999999999999999") * D("9999999999999999999"), storage::NumberTooLarge);

    // quotient rounds half away from zero to the requested scale, and a zero divisor gives zero
    // rather than an error. At scale 0, 1250/100 = 12.5 rounds to 13, and 1249.99/100 = 12.4999
    // rounds to 12.
    struct Quotient { const char* a; const char* b; int scale; const char* out; } quotients[] = {
        {"1", "3", 10, "0.3333333333"},
        {"2", "3", 2, "0.67"},
        {"-2", "3", 2, "-0.67"},
        {"1", "8", 2, "0.13"},          // 0.125: half away from zero
        {"-1", "8", 2, "-0.13"},
        {"2080560.998", "1", 2, "2080561.00"},
        {"1250", "100", 0, "13"},      // fewer decimals than the quotient's integer part has
        {"1249.99", "100", 0, "12"},
        {"5", "0", 2, "0.00"},         // no divisor: zero
        {"99999999999999.99", "0.000001", 6, "99999999999999990000.000000"},
        {"1", "99999999999999999999999999999999999999", 38, "0.00000000000000000000000000000000000001"},
    };
    for (auto& c : quotients)
        EXPECT_EQ(Decimal::quotient(D(c.a), D(c.b), c.scale).to_string(), c.out) << c.a << " / " << c.b;
    // The part over the whole is about 0.588356, that is 58.8356 %, which rounds to 58.84 at two
    // decimals.
    EXPECT_EQ(storage::percent_of(D("50115786.5"), D("85179323.4488"), 2).to_string(), "58.84");
    // -1/8 is -12.5 %, kept at one decimal. A zero whole gives 0.00, as quotient does.
    EXPECT_EQ(storage::percent_of(D("-1"), D("8"), 1).to_string(), "-12.5");
    EXPECT_EQ(storage::percent_of(D("5"), D("0"), 2).to_string(), "0.00");
    // a part of 37 digits still has its percentage
    EXPECT_EQ(storage::percent_of(D("1234567890123456789.012345678901234567"), D("1234567890123456789.012345678901234567"), 2)
                  .to_string(),
              "100.00");
    // 0.875 equals 1 - 12.5/100.
    EXPECT_EQ(storage::after_discount(D("12.5")).to_string(), "0.875");
}

TEST(Decimal, FieldText) {
    // to_field right-aligns the value in the given width with the given decimals, and gives an
    // empty result when the text does not fit.
    EXPECT_EQ(*Decimal::parse("-1234.5")->to_field(16, 2), "        -1234.50");
    EXPECT_EQ(*Decimal::parse("12")->to_field(3, 0), " 12");
    EXPECT_FALSE(Decimal::parse("1234")->to_field(3, 0));
    EXPECT_FALSE(Decimal::parse("1")->to_field(3, 2));  // "1.00" needs four
}

TEST(Date, ConversionsAndTwoDigitYears) {
    // from_ymd returns an empty result for an impossible date: 2024-02-29 exists, but 2023-02-29
    // does not.
    auto d = Date::from_ymd(2024, 2, 29);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->dtos(), "20240229");
    EXPECT_EQ(d->dmy(), "29-02-2024");
    EXPECT_EQ(*Date::from_dtos("20240229"), *d);
    EXPECT_FALSE(Date::from_ymd(2023, 2, 29));
    // Eight blanks stand for the empty date. A default Date prints as eight blanks through dtos
    // and as a blank day-month-year mask through dmy.
    EXPECT_TRUE(Date::from_dtos("        ")->empty());
    EXPECT_FALSE(Date::from_dtos("2024AB01"));
    EXPECT_EQ(Date().dtos(), "        ");
    EXPECT_EQ(Date().dmy(), "  -  -    ");
    // Two-digit years split between centuries: 97 reads as 1997, while 96 and 26 read as 2096 and
    // 2026. One-digit days and months such as "5-1-1999" are accepted.
    struct Case { const char* in; const char* out; } cases[] = {
        {"01-01-97", "19970101"}, {"31-12-96", "20961231"}, {"15-08-26", "20260815"},
        {"15-08-2026", "20260815"}, {"  -  -    ", "        "}, {"5-1-1999", "19990105"},
    };
    for (auto& c : cases) EXPECT_EQ(Date::parse_dmy(c.in)->dtos(), c.out) << c.in;
    EXPECT_FALSE(Date::parse_dmy("32-01-2026"));
    EXPECT_FALSE(Date::parse_dmy("ab-01-2026"));
    // Subtracting two dates gives a count of days, and February 2026 has 28.
    EXPECT_EQ(*Date::from_ymd(2026, 3, 1) - *Date::from_ymd(2026, 2, 1), 28);
    // Together with the Thursday case below, this puts Sunday at 1 and Saturday at 7.
    EXPECT_EQ(Date::from_ymd(2026, 12, 12)->dow(), 7);  // a Saturday
    EXPECT_EQ(Date::from_ymd(1970, 1, 1)->dow(), 5);    // a Thursday
}
