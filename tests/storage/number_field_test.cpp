// Numeric fields read from the bytes on disk: the usual right-aligned text and the
// shapes other programs leave (left-aligned, a plus sign, fewer decimals, garbage).
#include <gtest/gtest.h>

#include <string>

#include "storage/dbf.h"
#include "support/tempdir.h"

using namespace storage;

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
        ASSERT_EQ(std::string(c.text).size(), static_cast<std::size_t>(c.width));
        std::string path = Table::create(dir.file("N" + std::to_string(++n)), {{"NILAI", 'N', c.width, c.decimals}});
        auto t = Table::open(path, true);
        t->append_blank();
        t->file().write_at(t->data_offset(1) + 1, c.text, static_cast<std::size_t>(c.width));
        ASSERT_TRUE(t->read(1));
        Decimal v = t->num(0);
        EXPECT_EQ(v.to_string(), c.expected);
        EXPECT_EQ(v.scale(), c.decimals);
    }
}
