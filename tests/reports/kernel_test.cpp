// The report kernel's primitives, as tables of cases.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "reports/kernel/kernel.h"
#include "screen/picture.h"

namespace {

using reports::Pic;
using storage::Date;
using storage::Decimal;

// Dereferences the result of Date::from_ymd without a check, so every caller must pass a date it
// accepts; the tests only pass real calendar dates such as 29 February 2024.
Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// Each case is a mask and a Decimal(units, scale) with the exact text Pic lays. For example,
// Decimal(123456789, 2) is 1234567.89, laid right-aligned into the 17-character mask with its
// group commas and six leading blanks.
TEST(ReportPicture, LaysNumbersIntoMasks) {
    struct Case {
        const char* mask;
        Decimal v;
        const char* want;
        // Cases marked false are not compared with screen::format_number: figures too wide for the
        // mask, negatives with no room for the sign, and a sign landing where a comma would be.
        bool as_screen = true;  // the screen's formatter agrees
    };
    // Worked rounding: Decimal(25000050, 2) is 250000.50 and the mask has no decimals, so it
    // rounds half away from zero to 250,001. Decimal(-4, 3) is -0.004, which rounds to 0.00 and so
    // shows no sign. Decimal(5, 3) is 0.005 and becomes 0.01.
    const Case cases[] = {
        {"99,999,999,999.99", Decimal(123456789, 2), "     1,234,567.89"},
        {"99,999,999,999.99", Decimal(0, 2), "             0.00"},
        {"99,999,999,999.99", Decimal(60, 2), "             0.60"},
        {"99,999,999,999.99", Decimal(-100, 2), "            -1.00"},
        {"99,999,999,999.99", Decimal(-123450, 2), "        -1,234.50"},
        {"99,999,999,999.99", Decimal(9999999999999, 2), "99,999,999,999.99"},
        {"99,999,999,999.99", Decimal(10000000000000, 2), "  100000000000.00", false},  // too wide
        {"99,999,999,999.99", Decimal(-9999999999999, 2), "  -99999999999.99", false},  // no room for "-"
        {"99,999,999,999.99", Decimal(-999999999999, 2), "-9,999,999,999.99"},
        {" 99,999,999,999.99", Decimal(100000, 2), "          1,000.00"},
        {" 9,999,999,999", Decimal(25000050, 2), "       250,001"},  // half away from zero
        {" 9,999,999,999", Decimal(-25000050, 2), "      -250,001", false},  // "-" in a comma's place
        {"99,999", Decimal(-1234, 0), "-1,234"},
        {"99,999", Decimal(-12345, 0), "-12345", false},
        {" 9,999,999,999", Decimal(49, 2), "             0"},
        {" 999,999,999,999", Decimal(113500050, 2), "       1,135,001"},
        {"9999 ", Decimal(7, 0), "   7 "},
        {"9999 ", Decimal(0, 2), "   0 "},
        {" 9,999,999,999", Decimal(0, 0), "             0"},
        {"99,999.99", Decimal(-4, 3), "     0.00"},  // rounds to zero: no sign
        {"9999", Decimal(12345, 0), "12345", false},  // too wide: the line grows
        {"999", Decimal(50, 0), " 50"},
        {"99,999.99", Decimal(5, 3), "     0.01"},  // 0.005 rounds up
        {"99,999,999,999,999,999,999", *Decimal::parse("-9999999999999999999"), "-9,999,999,999,999,999,999"},
        {"99,999,999,999,999,999,999", *Decimal::parse("99999999999999999999"), "99,999,999,999,999,999,999"},
    };
    for (const Case& c : cases) {
        Pic p(c.mask);
        // The failure message carries the mask and the figure so a failing row can be found in the
        // table.
        EXPECT_EQ(p(c.v), c.want) << c.mask << " " << c.v.to_string();
        // The screen's formatter gives the same text.
        if (c.as_screen) {
            // Only the flagged cases are held to the screen formatter, so the report and the
            // screen must agree on every figure that fits its mask.
            EXPECT_EQ(p(c.v), screen::format_number(c.v, c.mask)) << c.mask << " " << c.v.to_string();
        }
    }
}

// A figure wider than its mask first drops its group commas, then lengthens the line. For example,
// 100,000,000,000.00 would need 18 characters in the 17-character mask. Without commas it needs
// 15, so it is padded to 17 with two leading blanks. A figure that needs 18 even without commas
// takes 18.
TEST(ReportPicture, FiguresTooWideDropTheirSeparatorsThenWidenTheLineNeverStars) {
    struct Case {
        const char* mask;
        const char* v;
        const char* want;
    };
    // 99999999999999.995 rounds up to 100000000000000.00, which is 18 characters and so one past
    // the width. A mask with a leading blank keeps that blank even when the figure beyond it
    // grows, as " 999999999999999" shows.
    const Case cases[] = {
        // Amounts: the largest that fits, one more, the widest that fits without
        // separators, one more than that, and negative ones.
        {"99,999,999,999.99", "99999999999.99", "99,999,999,999.99"},
        {"99,999,999,999.99", "100000000000.00", "  100000000000.00"},
        {"99,999,999,999.99", "99999999999999.99", "99999999999999.99"},
        {"99,999,999,999.99", "100000000000000.00", "100000000000000.00"},
        {"99,999,999,999.99", "-9999999999.99", "-9,999,999,999.99"},
        {"99,999,999,999.99", "-10000000000.00", "  -10000000000.00"},
        {"99,999,999,999.99", "-9999999999999.99", "-9999999999999.99"},
        {"99,999,999,999.99", "-99999999999999.99", "-99999999999999.99"},
        {"99,999,999,999.99", "99999999999999.995", "100000000000000.00"},  // rounds up past the width
        // The aging report's columns at a year's volume.
        {" 99,999,999,999", "132978804000", "   132978804000"},
        {" 99,999,999,999", "99999999999", " 99,999,999,999"},
        {" 99,999,999,999", "99999999999999", " 99999999999999"},
        {" 99,999,999,999", "999999999999999", " 999999999999999"},  // the blank before stays
        {" 99,999,999,999", "1000000000000000", " 1000000000000000"},
        {" 99,999,999,999", "-206654214000", "  -206654214000"},
        {" 999,999,999,999", "206654214000", " 206,654,214,000"},
        // Wider than 64 bits.
        {"99,999,999,999,999,999,999.99", "99999999999999999999.99", "99,999,999,999,999,999,999.99"},
        {"99,999,999,999,999,999,999.99", "-99999999999999999999.99", "     -99999999999999999999.99"},
        {"99,999,999,999,999,999,999.99", "-9999999999999999999.99", "-9,999,999,999,999,999,999.99"},
        // Running numbers keep the blank that parts them from the next column.
        {"9999 ", "9999", "9999 "},
        {"9999 ", "10000", "10000 "},
        {"9999 ", "99999", "99999 "},
        {"9999 ", "100000", "100000 "},
        {"9999 ", "-999", "-999 "},
        {"9999 ", "-1000", "-1000 "},
        {"9999 ", "-10000", "-10000 "},
        {"9999", "10000", "10000"},
        {" 9999", "12345", " 12345"},
        {"|9999999999", "12345678901", "|12345678901"},
        {"9999 : ", "12345", "12345 : "},
        {"99,999", "-12345", "-12345"},
        {"99,999", "-123456", "-123456"},
    };
    // The figures are parsed from text, so values beyond 64 bits, such as 99999999999999999999.99,
    // reach Pic. The parse result is dereferenced unchecked, so each string must parse.
    for (const Case& c : cases) {
        Pic p(c.mask);
        std::string got = p(*Decimal::parse(c.v));
        EXPECT_EQ(got, c.want) << "'" << c.mask << "' " << c.v;
        // No asterisk may appear anywhere in the text, whatever the overflow.
        EXPECT_EQ(got.find('*'), std::string::npos) << "'" << c.mask << "' " << c.v;
    }
}

// put appends to the text already in the line rather than replacing it. "ab" keeps its two
// characters, and the 18 characters after them hold 1.50 right-aligned.
TEST(ReportPicture, AppendsWithoutDisturbingTheLine) {
    std::string line = "ab";
    reports::pic::amount_sp().put(line, Decimal(150, 2));
    EXPECT_EQ(line, "ab              1.50");
}

// Every mask the program prints with, over random figures of every width, sign and
// scale: the kept shapes lay each as the place-by-place layout does
// (PIUTANG_PICTURE_FIGURES sets how many per mask for a longer check).
TEST(ReportPicture, PrecomputedMasksLayFiguresAsThePlacewiseLayout) {
    // Besides the working masks, the list holds odd shapes such as a lone blank, "S", ".99",
    // ",999", "9,9,9" and runs of points. These compare the two layouts on masks with no digit, a
    // leading point or separators between single digits.
    const char* const masks[] = {
        " ###,###,###.## ", " 9,999,999", " 9,999,999,999", " 9,999,999,999,999", " 9,999,999,999.99 ",
        " 9,999,999,999.99", " 99,999", " 99,999,999,999 ", " 99,999,999,999", " 99,999,999,999.99 ",
        " 99,999,999,999.99", " 99,999,999.99", " 99.99", " 999", " 999,999", " 999,999,999", " 999,999,999,999",
        " 999,999,999,999.99", " 999,999,999.99 ", " 999,999,999.99", " 999.99", " 9999", " 9999.99", " 99999",
        " 999999", " 9999999", " 9999999.99", " 9999999999", " 99999999999.99", " 999999999999", " 9999999999999",
        "#", "###", "####", "#####", "####.", "###,###,###.## ", "###..", "##,###,###,###.## ", "##,###,###,###.##",
        "##.", "##.##", "##..#", "#.#.#", "#..", "#..##", "#..#.", "#...#", "#....", "9", "9,999,999",
        "9,999,999,999.99", "99", "99,999,999,999", "99,999,999,999.99 ", "99,999,999,999.99", "99,999,999.99",
        "99.", "99.99", "999 ", "999", "999,999,999", "999,999,999,999", "999,999,999,999.99 ",
        "999,999,999,999.99", "999,999,999.99 ", "999,999,999.99", "999.99", "9999 ", "9999", "9999999999.99",
        "99999999999.99", "|9,999,999,999", "|99,999,999,999", "|9999999999", "|999999999999", "S", "Sy", " ",
        ".99", ",999", "9,9,9"};
    // Defaults to 20000 figures per mask. The environment variable replaces the count through
    // atol, so a non-numeric value gives 0 and no figure is checked.
    long per_mask = 20000;
    if (const char* e = std::getenv("PIUTANG_PICTURE_FIGURES")) per_mask = std::atol(e);
    // A fixed seed makes every run draw the same figures, so a reported mismatch can be
    // reproduced.
    std::mt19937_64 rnd(20261214);
    long checked = 0;
    for (const char* mask : masks) {
        const Pic pic(mask);
        std::string line;
        for (long i = 0; i < per_mask; ++i) {
            const int digits = static_cast<int>(rnd() % 20);
            std::int64_t units = 0;
            // Up to 19 digits are drawn. Digits stop being added once units reaches INT64_MAX / 10
            // - 9, which keeps units * 10 + 9 inside int64_t.
            for (int d = 0; d < digits && units < INT64_MAX / 10 - 9; ++d) units = units * 10 + static_cast<int>(rnd() % 10);
            // Half the figures are negated; a zero draw stays zero, so no negative zero arises
            // here.
            if (rnd() % 2) units = -units;
            // Scales 0 to 4 decide how many of the drawn digits fall after the point.
            const int scale = static_cast<int>(rnd() % 5);
            Decimal v(units, scale);
            // About one draw in 64 is replaced by a parsed figure made of two random numbers and a
            // ".5" tail. That usually goes past 64 bits and always ends on a half, so rounding
            // upward is exercised. The sign follows units, and a zero units value gives a positive
            // figure.
            if (rnd() % 64 == 0) v = Decimal::parse((units < 0 ? "-" : "") + std::to_string(rnd()) + std::to_string(rnd() % 1000000) + ".5").value();
            // Both lines start as "ab" so put and lay are compared as appends to a line that
            // already has text.
            line.assign("ab");
            pic.put(line, v);
            std::string want = "ab";
            // lay is the place-by-place layout that the precomputed put must match character for
            // character.
            pic.lay(want, v);
            if (line != want) {
                ADD_FAILURE() << "mask \"" << mask << "\", figure " << v.to_string() << ": \"" << line << "\", not \""
                              << want << "\"";
                // Stops at the first mismatch so one fault does not bring up thousands of
                // failures.
                return;
            }
            ++checked;
        }
    }
    // The count shows how many figures were compared, which matters when the environment variable
    // changes it.
    std::printf("%ld figures checked\n", checked);
}

// company_rule fills the width with '=' and ends with the company code padded to four characters
// with '='. With width 146 and "02" that gives 142 '=' then "02==". Trailing blanks in "01  " also
// turn into '='. An empty code gives a rule of '=' only, and the length always equals the width.
TEST(ReportHeading, CompanyRuleEndsWithTheCodePaddedToFour) {
    EXPECT_EQ(reports::company_rule(146, "01  "), std::string(142, '=') + "01==");
    EXPECT_EQ(reports::company_rule(146, ""), std::string(146, '='));
    EXPECT_EQ(reports::company_rule(146, "02"), std::string(142, '=') + "02==");
    EXPECT_EQ(reports::company_rule(10, "ABCD"), "======ABCD");
    EXPECT_EQ(reports::company_rule(146, "01").size(), 146u);
}

// Traced: col("ABCDEF", 3) keeps "ABC", and col("X", 3) pads to "X  ". date lays dd-mm-yyyy, and
// an empty Date lays the ten-character shape "  -  -    ". dtos_date turns "20231231" into
// 31-12-2023.
TEST(ReportLine, ColumnsDatesAndPadding) {
    reports::Line l;
    l.col("ABCDEF", 3).col("X", 3).date(ymd(2024, 3, 5)).blanks(1).date(Date{}).dtos_date("20231231");
    EXPECT_EQ(l.text(), "ABCX  05-03-2024   -  -    31-12-2023");
    // clear empties the line so it can be reused. A blank dtos string lays the same shape as an
    // empty date, and to(12) pads that ten-character text to length 12 before the "|".
    l.clear().dtos_date("        ").to(12).str("|");
    EXPECT_EQ(l.text(), "  -  -      |");
}

// Range trims typed bounds, and an empty bound sets no limit on its side. A code that begins with
// the upper bound counts as inside, so "A" to "B" takes "B999" and "BZZ" but not "C".
TEST(ReportFilter, PrefixesAndRanges) {
    struct Case {
        const char* from;
        const char* to;
        const char* code;
        bool in;
    };
    const Case cases[] = {
        {"", "", "C001     ", true},        // empty: everything
        {"C0", "", "C001     ", true},      // no upper limit
        {"C0", "", "B999     ", false},     // below the lower bound
        {"A", "B", "B999     ", true},      // codes beginning with the upper bound are inside
        {"A", "B", "BZZ      ", true},
        {"A", "B", "C        ", false},
        {"C001", "C003", "C003XYZ  ", true},
        {"C001", "C003", "C004     ", false},
        {"C001", "C003", "C000     ", false},
        {"  C1  ", " C1 ", "C10      ", true},  // typed bounds are trimmed
    };
    for (const Case& c : cases) {
        reports::Range r(c.from, c.to);
        EXPECT_EQ(r.contains(c.code), c.in) << "[" << c.from << "," << c.to << "] " << c.code;
    }
    // Prefix trims its text, so "C0 " matches "C001" but not "C1". The code "C", which is shorter
    // than the prefix, fails too. An empty prefix reports all() and matches anything.
    reports::Prefix all(""), c0("C0 ");
    EXPECT_TRUE(all.all());
    EXPECT_TRUE(all.match("anything"));
    EXPECT_TRUE(c0.match("C001"));
    EXPECT_FALSE(c0.match("C1"));
    EXPECT_FALSE(c0.match("C"));
}

TEST(ReportFilter, ExclusionLists) {
    // excludes looks for the code's text inside the list. "S01 " and "S02" are found, and so is
    // the fragment "S0", while "S03 " is not. A blank list excludes nothing.
    reports::Exclusion ex("S01 S02   ");
    EXPECT_TRUE(ex.excludes("S01 "));
    EXPECT_TRUE(ex.excludes("S02"));
    EXPECT_FALSE(ex.excludes("S03 "));
    EXPECT_FALSE(ex.excludes("    "));  // a blank code is never excluded
    EXPECT_TRUE(ex.excludes("S0"));     // occurs in the text
    reports::Exclusion none("   ");
    EXPECT_FALSE(none.excludes("S01"));
    reports::Exclusion types("BD CO KS");
    EXPECT_TRUE(types.excludes("KS"));
    EXPECT_FALSE(types.excludes("K1"));
}

// A type list compares the type as it is stored, with its trailing blank.
TEST(ReportFilter, TypeExclusionAsStored) {
    struct Case {
        const char* list;
        const char* tipe;
        bool excluded;
    };
    // Compared as stored, "K " is excluded by "KS K" and "KS K      " but not by "BD CO KS". So a
    // one-letter type is not matched inside "KS". A blank type, an empty list and a blank list
    // never exclude.
    const Case cases[] = {
        {"BD CO KS", "KS", true},   {"BD CO KS", "K ", false},  {"BD CO KS", "K1", false},
        {"KS K      ", "K ", true}, {"KS K", "K ", true},        {"BD CO KS", "  ", false},
        {"", "KS", false},          {"   ", "K ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::Exclusion(c.list).excludes_as_stored(c.tipe), c.excluded) << c.list << "|" << c.tipe;
}

TEST(ReportFilter, KindsAndTheCompany02Rule) {
    struct Case {
        const char* company;
        const char* form;
        bool counts;
    };
    // With no company, PIUT+, PIUT- and PIUT0 count but PIUTP does not. For "02", with or without
    // trailing blanks, PIUTP and PIUTX also count. GIRO+ and a blank form never count, and "020 "
    // is not treated as "02".
    const Case cases[] = {
        {"", "PIUT+", true},    {"", "PIUT-", true},    {"", "PIUT0", true},    {"", "PIUTP", false},
        {"01  ", "PIUTP", false}, {"02  ", "PIUTP", true}, {"02", "PIUTP", true}, {"02  ", "PIUTX", true},
        {"02  ", "GIRO+", false}, {"", "GIRO+", false},   {"", "     ", false},  {"020 ", "PIUTP", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::KindFilter(c.company).counts(c.form), c.counts) << c.company << " " << c.form;

    // A row passes only when the company, the type filter "A" and the kind rule all hold. "K "
    // fails the type, and PIUTP fails the kind for company "01".
    reports::RowFilter f("01", "A");
    EXPECT_TRUE(f.pass("01  ", "A1", "PIUT+"));
    EXPECT_FALSE(f.pass("02  ", "A1", "PIUT+"));
    EXPECT_FALSE(f.pass("01  ", "K ", "PIUT+"));
    EXPECT_FALSE(f.pass("01  ", "A1", "PIUTP"));
}

TEST(ReportBalance, AnInvoiceIsShownWhenTheIntegerPartIsNotZero) {
    struct Case {
        Decimal b;
        bool shown;
    };
    // visible depends on the integer part alone: 0.60, 0.99 and -0.99 are hidden, while 1.00 and
    // -1.00 are shown.
    const Case cases[] = {{Decimal(60, 2), false},  {Decimal(99, 2), false}, {Decimal(-99, 2), false},
                          {Decimal(0, 2), false},   {Decimal(100, 2), true}, {Decimal(-100, 2), true},
                          {Decimal(12345, 2), true}};
    for (const Case& c : cases) EXPECT_EQ(reports::visible(c.b), c.shown) << c.b.to_string();
}

TEST(ReportBalance, AccumulatorsByDate) {
    // Worked numbers: the debit 1000.00 dated 1 March counts against the 31 March date. Only the
    // February credit of 100.00 is taken off, giving 900.00. The 400.00 credit dated after 29
    // February is not subtracted.
    reports::Cutoffs cut(ymd(2024, 3, 31), ymd(2024, 2, 29));
    cut.add(ymd(2024, 3, 1), Decimal(100000, 2), Decimal(40000, 2));  // credit after its cut-off
    cut.add(ymd(2024, 2, 1), Decimal(0, 2), Decimal(10000, 2));
    EXPECT_EQ(cut.balance(), Decimal(90000, 2));

    // One rule for dates: an empty date is earlier than every date.
    EXPECT_TRUE(reports::within(ymd(2024, 3, 1), ymd(2024, 3, 1), ymd(2024, 3, 31)));
    // within is inclusive at both ends.
    EXPECT_TRUE(reports::within(ymd(2024, 3, 31), ymd(2024, 3, 1), ymd(2024, 3, 31)));
    EXPECT_FALSE(reports::within(ymd(2024, 4, 1), ymd(2024, 3, 1), ymd(2024, 3, 31)));
    // An empty date lies before a real lower bound and so outside it. With an empty lower bound,
    // the empty date is inside.
    EXPECT_FALSE(reports::within(storage::Date(), ymd(2024, 3, 1), ymd(2024, 3, 31)));
    EXPECT_TRUE(reports::within(storage::Date(), storage::Date(), ymd(2024, 3, 31)));
    // A report's period keeps the same rule.
    const reports::Period march{ymd(2024, 3, 1), ymd(2024, 3, 31)};
    EXPECT_TRUE(march.holds(ymd(2024, 3, 1)));
    EXPECT_TRUE(march.holds(ymd(2024, 3, 31)));
    EXPECT_FALSE(march.holds(ymd(2024, 4, 1)));
    EXPECT_FALSE(march.holds(storage::Date()));
    // The extra parentheses stop the comma inside the braces from splitting the macro's argument.
    EXPECT_TRUE((reports::Period{storage::Date(), ymd(2024, 3, 31)}.holds(storage::Date())));
}

TEST(ReportBuckets, AgingColumnsAtTheBandEdges) {
    using namespace reports;
    struct Case {
        const char* tipe;
        int age;
        int col;
    };
    // Bands end inclusively: 30 is in 0–30, 31 in 31–60, up to 121 and beyond in the last band,
    // and a negative age falls in the first. "B " and "B1" go to bad debt and "C " to compensation
    // whatever the age, and "KS" goes to consignment. "K " and "KP" age like ordinary types.
    const Case cases[] = {
        {"A1", 0, kAge0_30},     {"A1", 30, kAge0_30},    {"A1", 31, kAge31_60},  {"A1", 60, kAge31_60},
        {"A1", 61, kAge61_90},   {"A1", 90, kAge61_90},   {"A1", 91, kAge91_120}, {"A1", 120, kAge91_120},
        {"A1", 121, kAgeOver120}, {"A1", 5000, kAgeOver120}, {"A1", -3, kAge0_30},
        {"B ", 400, kBadDebt},   {"B1", 1, kBadDebt},     {"C ", 200, kCompensation},
        {"KS", 10, kConsignment}, {"K ", 100, kAge91_120}, {"KP", 61, kAge61_90},
    };
    for (const Case& c : cases) EXPECT_EQ(aging_column(c.tipe, c.age), c.col) << c.tipe << " " << c.age;
}

TEST(ReportBuckets, DueMonthsAndClasses) {
    using namespace reports;
    const Date ref = ymd(2024, 6, 30);
    // Months are numbered against the reference date's year: December 2023 is 0, January 2024 is
    // 1, December 2024 is 12 and January 2025 is 13.
    EXPECT_EQ(due_month(ymd(2023, 12, 31), ref), 0);
    EXPECT_EQ(due_month(ymd(2024, 1, 1), ref), 1);
    EXPECT_EQ(due_month(ymd(2024, 12, 31), ref), 12);
    EXPECT_EQ(due_month(ymd(2025, 1, 1), ref), 13);

    const Date d1 = ymd(2024, 6, 30), d2 = ymd(2024, 6, 30);
    // A nine-day term (1 to 10 December) gives the cash class and a longer one gives the ordinary
    // class. The 29-day term from 1 to 30 June is not yet due at 30 June, while the 30-day term
    // from 1 to 31 July is due to date at 31 July.
    EXPECT_EQ(due_class(ymd(2023, 12, 1), ymd(2023, 12, 10), d1, d2), kCashDueLastYear);
    EXPECT_EQ(due_class(ymd(2023, 11, 1), ymd(2023, 12, 31), d1, d2), kDueLastYear);
    EXPECT_EQ(due_class(ymd(2024, 6, 1), ymd(2024, 6, 30), d1, d2), kNotYetDue);  // term 29
    EXPECT_EQ(due_class(ymd(2024, 7, 1), ymd(2024, 7, 31), ymd(2024, 7, 31), ymd(2024, 7, 31)), kDueToDate);
    EXPECT_EQ(due_class(ymd(2024, 5, 1), ymd(2024, 6, 15), d1, d2), kDueToDate);
    EXPECT_EQ(due_class(ymd(2024, 5, 1), ymd(2024, 5, 10), d1, d2), kCashDueToDate);
    EXPECT_EQ(due_class(ymd(2024, 6, 20), ymd(2024, 7, 20), d1, d2), kNotYetDue);

    // Two edges make three bands with inclusive upper ends: 0–7 is index 0, 8–14 is 1, and
    // anything above 14 is 2.
    Bands b{7, 14};
    EXPECT_EQ(b.index(7), 0);
    EXPECT_EQ(b.index(8), 1);
    EXPECT_EQ(b.index(15), 2);
    EXPECT_EQ(b.count(), 3);
}

TEST(ReportKeyed, SumsByCodeListedInOrder) {
    reports::Keyed<Decimal> k;
    std::string_view raw = "S02 ";
    // The same string_view key is used twice, so both amounts add to one entry. S02 ends at 1.00 +
    // 0.25 = 1.25 and stays second, because sorted orders the entries by code.
    k[raw] += Decimal(100, 2);
    k["S01 "] += Decimal(50, 2);
    k[raw] += Decimal(25, 2);
    ASSERT_EQ(k.size(), 2u);
    auto s = k.sorted();
    EXPECT_EQ(*s[0].first, "S01 ");
    EXPECT_EQ(*s[1].second, Decimal(125, 2));
    // find on a code never added gives nullptr rather than adding it.
    EXPECT_EQ(k.find("S03 "), nullptr);
}

TEST(ReportKeyed, ShortCodesInAFlatTable) {
    reports::CodeMap<long> m;
    for (int i = 0; i < 5000; ++i) {
        char code[10];
        // "C", five digits and three blanks make nine characters, plus the terminator, which fills
        // the ten-byte buffer.
        std::snprintf(code, sizeof code, "C%05d   ", i % 1000);
        m[code] += i;
    }
    ASSERT_EQ(m.size(), 1000u);
    ASSERT_NE(m.find("C00007"), nullptr);  // blanks at the end do not matter
    // Each of the 1000 codes is hit five times (i, i+1000, …), so C00007 sums to 7 + 1007 + 2007 +
    // 3007 + 4007. All entries together sum 0 + … + 4999 = 4999 * 5000 / 2.
    EXPECT_EQ(*m.find("C00007   "), 7 + 1007 + 2007 + 3007 + 4007);
    EXPECT_EQ(m.find("C01000"), nullptr);
    long total = 0;
    m.each([&](long v) { total += v; });
    EXPECT_EQ(total, 4999L * 5000 / 2);
}

// Twenty-byte numbers inline: positions taken when a number is added stay valid while
// the table grows, and numbers differing only in their last byte stay apart.
TEST(ReportKeyed, LongCodesInlineKeepTheirPositions) {
    reports::InlineKeys<20, long> m;
    std::vector<std::uint32_t> kept;
    for (int i = 0; i < 20000; ++i) {
        char code[24];
        // "BG-" and sixteen digits make 19 characters. key() shows the stored 20-byte key ending
        // in a blank.
        std::snprintf(code, sizeof code, "BG-%016d", i % 7000);  // 19 bytes, the 20th a blank
        // add returns the same position for a repeated code. Repeats after the first 7000 are
        // checked against the positions kept from the first adds, after the table has grown.
        const std::uint32_t at = m.add(code);
        m.at(at) += i;
        if (i < 7000) kept.push_back(at);
        else EXPECT_EQ(at, kept[static_cast<std::size_t>(i % 7000)]);
    }
    ASSERT_EQ(m.size(), 7000u);
    // Slot 5 got the values from i = 5, 7005 and 14005.
    EXPECT_EQ(m.at(kept[5]), 5 + 7005 + 14005);
    EXPECT_EQ(m.find("BG-0000000000000005 "), kept[5]);
    EXPECT_EQ(m.key(kept[5]), "BG-0000000000000005 ");
    // Putting "X" where the stored key has its final blank must not find slot 5.
    EXPECT_EQ(m.find("BG-0000000000000005X"), (reports::InlineKeys<20, long>::kNone));
    EXPECT_EQ(m.find("BG-0000000000007000"), (reports::InlineKeys<20, long>::kNone));
}

TEST(ReportSink, RecordingPagesAndPager) {
    reports::RecordingSink rec;
    int closings = 0;
    // The heading callback runs at start and at each new page, and the closing callback runs
    // before each page ends and at finish. So two pages get two headings and two closings,
    // numbered through p.page().
    reports::Pager pg(rec, [](reports::Pager& p) { p.line("HEAD " + std::to_string(p.page())); },
                      [&](reports::Pager& p) {
                          ++closings;
                          p.line("END");
                      });
    pg.start();
    pg.line("a");
    pg.next_page();
    pg.line("b");
    pg.finish();
    ASSERT_EQ(rec.pages(), 2);
    EXPECT_EQ(rec.page(1), (std::vector<std::string>{"HEAD 1", "a", "END"}));
    EXPECT_EQ(rec.page(2), (std::vector<std::string>{"HEAD 2", "b", "END"}));
    EXPECT_EQ(closings, 2);

    // Built with false, the sink counts lines without keeping them.
    reports::RecordingSink counted(false);
    counted.line("HEAD 1");
    counted.line("a");
    counted.line("END");
    EXPECT_EQ(counted.line_count(), 3u);
    EXPECT_TRUE(counted.recorded().empty());
}

// The pager counts the rows of a page: row() lines and rows counted ahead, not the
// heading's, the closing's or other plain lines; each page starts from the count given.
TEST(ReportSink, PagerCountsThePagesRows) {
    reports::RecordingSink rec;
    // Both callbacks use row(), but only the heading's row is counted.
    reports::Pager pg(rec, [](reports::Pager& p) { p.row("HEAD"); }, [](reports::Pager& p) { p.row("END"); });
    pg.count_from(1);
    pg.start();
    EXPECT_EQ(pg.rows(), 2);  // the heading's own row() counts on top of the start
    pg.line("plain");
    pg.row("a");
    pg.count_ahead(2);
    // Worked count: count_from(1) plus the heading's row gives 2. The plain line adds nothing,
    // row("a") adds 1 and count_ahead(2) adds 2, so the total is 5.
    EXPECT_EQ(pg.rows(), 5);
    pg.next_page();
    // A new page restarts from the count given, plus the heading's row, which gives 2.
    EXPECT_EQ(pg.rows(), 2);
    pg.row("b");
    EXPECT_EQ(pg.rows(), 3);
    pg.finish();
    EXPECT_EQ(rec.page(1), (std::vector<std::string>{"HEAD", "plain", "a", "END"}));
    EXPECT_EQ(rec.page(2), (std::vector<std::string>{"HEAD", "b", "END"}));
}

}  // namespace
