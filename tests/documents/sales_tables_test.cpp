// The branch sales tables: names of a branch letter's set and the value of a sales
// document, from literal lines and from real tables.
#include "documents_fixture.h"
#include "data/table_access.h"

using namespace doctest;
using storage::Decimal;

namespace {

TEST(SalesTables, NamesOfABranchSet) {
    EXPECT_EQ(books::header_table(""), "INVOICE");
    EXPECT_EQ(books::line_table(""), "KSTOCK");
    EXPECT_EQ(books::header_table("J"), "StockiJ");
    EXPECT_EQ(books::line_table("J"), "StockkJ");
    EXPECT_EQ(books::header_layout("J").indexes.front().file, "StockiJ");
    EXPECT_EQ(books::line_layout("J").indexes.front().file, "StockkJ2");
    EXPECT_EQ(books::line_layout("").indexes.front().file, "kStock2");
}

// Each line is worth (out − in) × price, less its first discount, then less its second discount on
// what the first left. Lines are summed before the two document discounts are taken in the same
// way. For example, 10 × 1000 = 10000, less 10% is 9000, less 5% is 8550; then less 10% is 7695,
// less 5% is 7310.25.
TEST(SalesValue, LinesLessLineAndDocumentDiscountsOneAfterAnother) {
    using L = books::SalesLine;
    // Every string is parsed and dereferenced unchecked, so each must be a valid decimal; d1 and
    // d2 default to no discount.
    auto line = [](long out, long in, const char* price, const char* d1 = "0", const char* d2 = "0") {
        return L{Decimal::from_int(out), Decimal::from_int(in), *Decimal::parse(price), *Decimal::parse(d1),
                 *Decimal::parse(d2)};
    };
    struct Case {
        const char* what;
        std::vector<L> lines;
        const char *h1, *h2;
        const char* want;
    };
    // In the summed case the second line is 2 × 500 = 1000, less 50% is 500; with the first line
    // that is 10500, less 20% is 8400.
    const std::vector<Case> cases = {
        {"plain", {line(10, 0, "1000")}, "0", "0", "10000"},
        {"quantity in is taken off", {line(10, 3, "1000")}, "0", "0", "7000"},
        {"two line discounts, the second on what the first left", {line(10, 0, "1000", "10", "5")}, "0", "0", "8550"},
        {"then the two document discounts", {line(10, 0, "1000", "10", "5")}, "10", "5", "7310.25"},
        {"lines summed before the document discount",
         {line(10, 0, "1000"), line(2, 0, "500", "50")}, "20", "0", "8400"},
        {"a return is negative", {line(0, 4, "250")}, "0", "0", "-1000"},
        {"a free line is worth nothing", {line(5, 0, "1000", "0", "100")}, "0", "0", "0"},
        {"kept exact, not rounded to the cent", {line(3, 0, "333.33", "15")}, "0", "0", "849.9915"},
        {"a half cent stays a half cent", {line(1, 0, "21.90", "65")}, "0", "0", "7.665"},
        {"four discounts with decimals, exact",
         {line(7, 0, "1234567.89", "2.5", "1.25")}, "0.75", "3.33", "7983199.29396168206015625"},
        {"no lines", {}, "10", "0", "0"},
    };
    // The value is computed again for the message, so a failure shows the case name beside the
    // actual value as text.
    for (const auto& c : cases)
        EXPECT_EQ(books::document_value(c.lines, *Decimal::parse(c.h1), *Decimal::parse(c.h2)),
                  *Decimal::parse(c.want))
            << c.what << ": " << books::document_value(c.lines, *Decimal::parse(c.h1), *Decimal::parse(c.h2)).to_string();
}

class SalesValueTables : public DocumentsTest {};

TEST_F(SalesValueTables, ValueOfADocumentFromItsOwnKindOfLines) {
    // The header's DISCOUNT is the document discount; the line's DISCOUNT below is a line
    // discount.
    header({{"INVOICE", "X-1"}, {"FORM", "JUAL+"}, {"DISCOUNT", "10"}});
    header({{"INVOICE", "X-1"}, {"FORM", "JUAL-"}});
    item({{"INVOICE", "X-1"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"KELUAR", "10"}, {"HARGA", "1000"}, {"DISCOUNT", "10"}});
    item({{"INVOICE", "X-1"}, {"FORM", "JUAL+"}, {"KODE", "B2"}, {"KELUAR", "1"}, {"HARGA", "500"}});
    // A return under the same number is another document.
    item({{"INVOICE", "X-1"}, {"FORM", "JUAL-"}, {"KODE", "A1"}, {"MASUK", "2"}, {"HARGA", "1000"}});
    // This number begins with "X-1", so if it were counted its 99 × 1000 would show in either
    // value below.
    item({{"INVOICE", "X-10"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"KELUAR", "99"}, {"HARGA", "1000"}});
    ASSERT_TRUE(books::open_sales(""));
    auto& h = data::ws().area(books::kInvoiceAlias);
    auto& k = data::ws().area(books::kKartuAlias);
    // In this order the seek key is the number padded to 20 characters followed by the form.
    h.set_order(books::INVOICE3);
    ASSERT_TRUE(h.seek(data::pad("X-1", 20) + "JUAL+"));
    // (9000 + 500) less 10%.
    EXPECT_EQ(books::document_value(h, k), Decimal::from_int(8550));
    ASSERT_TRUE(h.seek(data::pad("X-1", 20) + "JUAL-"));
    // The JUAL- header has no discount, so its value is −(2 × 1000).
    EXPECT_EQ(books::document_value(h, k), Decimal::from_int(-2000));
    // Closing every area leaves the next test with none open.
    data::close_all();
}

}  // namespace
