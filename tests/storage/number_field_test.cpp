// Numeric fields read from the bytes on disk: the usual right-aligned text and the
// shapes other programs leave (left-aligned, a plus sign, fewer decimals, garbage).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/dbf.h"
#include "storage/error.h"
#include "support/tempdir.h"

using namespace storage;

// Each case builds its own one-field table, appends a blank row and overwrites that field's bytes
// in the file directly, then reads the row back; text that is not a number reads as zero at the
// field's scale, so "12,345.00" in N 16.2 gives "0.00".
TEST(NumberField, ReadsEveryShapeOfTheFieldText) {
    testsupport::TempDir dir;
    struct Case {
        int width, decimals;
        const char* text;      // exactly `width` bytes as on disk
        const char* expected;  // value at the field's scale
    };
    const Case cases[] = {
        {16, 2, "         1234.50", "1234.50"},
        {16, 2, "        -1234.50", "-1234.50"},
        {16, 2, "           -0.05", "-0.05"},
        {16, 2, "            0.00", "0.00"},
        {16, 2, "                ", "0.00"},
        {16, 2, "9999999999999.99", "9999999999999.99"},
        {16, 2, "1234.50         ", "1234.50"},   // left-aligned
        {16, 2, "          +12.00", "12.00"},
        {16, 2, "            12.5", "12.50"},     // fewer decimals than the field
        {16, 2, "  99999999999999", "99999999999999.00"},
        {16, 2, "       12,345.00", "0.00"},      // not a number: zero
        {16, 2, "        -  12.00", "0.00"},
        {16, 2, "         12.3x  ", "0.00"},
        {20, 2, "  999999999999999.99", "999999999999999.99"},
        {20, 2, " -999999999999999.99", "-999999999999999.99"},
        {5, 0, "  -12", "-12"},
        {5, 0, "   42", "42"},
        {5, 0, "     ", "0"},
        {5, 0, "-    ", "0"},
        {5, 0, "42   ", "42"},
        {5, 0, "4 2  ", "4"},
        {6, 3, " 1.250", "1.250"},
        {6, 3, "  -.25", "-0.250"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' N " + std::to_string(c.width) + "." + std::to_string(c.decimals));
        // A text of the wrong length would spill into, or fall short of, the field's bytes on
        // disk.
        ASSERT_EQ(std::string(c.text).size(), static_cast<std::size_t>(c.width));
        // A fresh file per case (N1, N2, ...), so no case reads an earlier case's row.
        std::string path = Table::create(dir.file("N" + std::to_string(++n)), {{"NILAI", 'N', c.width, c.decimals}});
        auto t = Table::open(path, true);
        t->append_blank();
        // Offset +1 skips the record's leading byte, which comes before the first field.
        t->file().write_at(t->data_offset(1) + 1, c.text, static_cast<std::size_t>(c.width));
        ASSERT_TRUE(t->read(1));
        Decimal v = t->num(0);
        EXPECT_EQ(v.to_string(), c.expected);
        // The scale follows the field's declared decimals even for blank or rejected text.
        EXPECT_EQ(v.scale(), c.decimals);
    }
}

// The header's decimal count is patched after creation, so each case reads a width-20 field at a
// scale the creator would not write.
TEST(NumberField, WidestFieldsOfEveryScaleReadExactly) {
    // Twenty-digit values and headers declaring up to 19 decimals (written by other
    // programs: our own creator stops at 15).
    testsupport::TempDir dir;
    struct Case {
        int decimals;
        std::string text;      // 20 bytes as on disk
        std::string expected;  // value at the field's scale
    };
    std::vector<Case> cases = {
        {0, "99999999999999999999", "99999999999999999999"},
        {0, " 9223372036854775808", "9223372036854775808"},
        {0, "-9999999999999999999", "-9999999999999999999"},
        {0, "-9223372036854775809", "-9223372036854775809"},
        {0, "                   0", "0"},
        {19, "                  12", "12.0000000000000000000"},
        {19, ".9999999999999999999", "0.9999999999999999999"},
        {18, "0.999999999999999999", "0.999999999999999999"},
        {2, "  999999999999999.99", "999999999999999.99"},
        {2, "99999999999999999.99", "99999999999999999.99"},
        {2, "-9999999999999999.99", "-9999999999999999.99"},
    };
    // The count of nines is 19 - dec before the point and dec after it, so the text is always 20
    // bytes with no padding; at dec 2 that is 17 nines, "." and 2 nines. At dec 19 it starts with
    // "." and the expected string gains a leading "0".
    for (int dec = 1; dec <= 19; ++dec) {
        std::string digits = std::string(static_cast<std::size_t>(std::max(0, 19 - dec)), '9') + "." +
                             std::string(static_cast<std::size_t>(dec), '9');
        std::string text = std::string(20 - digits.size(), ' ') + digits;
        cases.push_back({dec, text, (dec == 19 ? "0" : "") + digits});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "' N 20." + std::to_string(c.decimals));
        ASSERT_EQ(c.text.size(), 20u);
        // Declared as N 20.0; the real decimal count is written into the header below.
        std::string path = Table::create(dir.file("W" + std::to_string(++n)), {{"NILAI", 'N', 20, 0}});
        {
            // Closed at the end of the block, so the reopen below reads the patched header rather
            // than the one it started with.
            auto t = Table::open(path, true);
            t->append_blank();
            t->file().write_at(t->data_offset(1) + 1, c.text.data(), 20);
            const char dec = static_cast<char>(c.decimals);
            // The first field descriptor starts at byte 32 of the file, and byte 17 of it holds
            // the decimal count.
            t->file().write_at(32 + 17, &dec, 1);  // the field's decimal count
        }
        auto t = Table::open(path, true);
        ASSERT_TRUE(t->read(1));
        Decimal v = t->num(0);
        EXPECT_EQ(v.to_string(), c.expected);
        EXPECT_EQ(v.scale(), c.decimals);
    }
}

TEST(NumberField, TwentyDigitValuesWrittenAndReadBack) {
    testsupport::TempDir dir;
    // Three fields of width 20 at scales 0, 2 and 15, so every row tests the widest value at each
    // scale.
    std::string path = Table::create(dir.file("BESAR"), {{"N0", 'N', 20, 0}, {"N2", 'N', 20, 2}, {"N15", 'N', 20, 15}});
    const char* rows[][3] = {
        {"99999999999999999999", "99999999999999999.99", "9999.999999999999999"},
        {"-9999999999999999999", "-9999999999999999.99", "-999.999999999999999"},
        {"9223372036854775808", "92233720368547758.08", "0.000000000000001"},
    };
    {
        auto t = Table::open(path, true);
        for (auto& r : rows) {
            t->append_blank();
            // Values go in through put, so this tests the writing side as well as reading.
            for (int f = 0; f < 3; ++f) t->put(f, *Decimal::parse(r[f]));
            t->write();
        }
        t->append_blank();
        // Twenty-one digits cannot fit a width-20 field, so put throws rather than truncating.
        EXPECT_THROW(t->put(0, *Decimal::parse("100000000000000000000")), Error);  // 21 digits
    }
    // Opened shared, so this reads only what the block above committed and closed.
    auto t = Table::open(path, false);
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(t->read(i + 1));
        for (int f = 0; f < 3; ++f) EXPECT_EQ(t->num(f).to_string(), rows[i][f]) << i << " " << f;
    }
}

TEST(NumberField, AValueNoMantissaHoldsIsAnErrorNamingTheField) {
    testsupport::TempDir dir;
    std::string path = Table::create(dir.file("LEBAR"), {{"NILAI", 'N', 20, 0}});
    {
        auto t = Table::open(path, true);
        t->append_blank();
        t->file().write_at(t->data_offset(1) + 1, "                  12", 20);
        // Forty decimals on a 20-byte field make the value too large to hold, so reading it must
        // fail.
        const char dec = 40;  // a damaged header: forty decimals
        t->file().write_at(32 + 17, &dec, 1);
    }
    auto t = Table::open(path, true);
    ASSERT_TRUE(t->read(1));
    try {
        (void)t->num(0);
        // Reached only when num returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const NumberTooLarge& e) {
        // The message has to say which field failed, here NILAI.
        EXPECT_NE(std::string(e.what()).find("field NILAI"), std::string::npos) << e.what();
    }
}
