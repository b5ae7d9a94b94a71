// The branch sales tables: names of a branch letter's set and the value of a sales
// document, from literal lines and from real tables.
#include "documents_fixture.h"
#include "shell/table_access.h"

using namespace doctest;
using storage::Decimal;

namespace {

TEST(SalesTables, NamesOfABranchSet) {
    EXPECT_EQ(documents::header_table(""), "INVOICE");
    EXPECT_EQ(documents::line_table(""), "KSTOCK");
    EXPECT_EQ(documents::header_table("J"), "StockiJ");
    EXPECT_EQ(documents::line_table("J"), "StockkJ");
    EXPECT_EQ(documents::header_layout("J").indexes.front().file, "StockiJ");
    EXPECT_EQ(documents::line_layout("J").indexes.front().file, "StockkJ2");
    EXPECT_EQ(documents::line_layout("").indexes.front().file, "kStock2");
}

TEST(SalesValue, LinesLessLineAndDocumentDiscountsOneAfterAnother) {
    using L = documents::SalesLine;
    auto line = [](long out, long in, const char* price, double d1 = 0, double d2 = 0) {
        return L{Decimal::from_int(out), Decimal::from_int(in), *Decimal::parse(price), d1, d2};
    };
    struct Case {
        const char* what;
        std::vector<L> lines;
        double h1, h2;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"plain", {line(10, 0, "1000")}, 0, 0, "10000.00"},
        {"quantity in is taken off", {line(10, 3, "1000")}, 0, 0, "7000.00"},
        {"two line discounts, the second on what the first left", {line(10, 0, "1000", 10, 5)}, 0, 0, "8550.00"},
        {"then the two document discounts", {line(10, 0, "1000", 10, 5)}, 10, 5, "7310.25"},
        {"lines summed before the document discount",
         {line(10, 0, "1000"), line(2, 0, "500", 50)}, 20, 0, "8400.00"},
        {"a return is negative", {line(0, 4, "250")}, 0, 0, "-1000.00"},
        {"a free line is worth nothing", {line(5, 0, "1000", 0, 100)}, 0, 0, "0.00"},
        {"rounded to the cent at the end", {line(3, 0, "333.33", 15)}, 0, 0, "849.99"},
        {"no lines", {}, 10, 0, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(documents::document_value(c.lines, c.h1, c.h2).to_string(), c.want) << c.what;
}

class SalesValueTables : public DocumentsTest {};

TEST_F(SalesValueTables, ValueOfADocumentFromItsOwnKindOfLines) {
    header({{"INVOICE", "X-1"}, {"FORM", "JUAL+"}, {"DISCOUNT", "10"}});
    header({{"INVOICE", "X-1"}, {"FORM", "JUAL-"}});
    item({{"INVOICE", "X-1"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"KELUAR", "10"}, {"HARGA", "1000"}, {"DISCOUNT", "10"}});
    item({{"INVOICE", "X-1"}, {"FORM", "JUAL+"}, {"KODE", "B2"}, {"KELUAR", "1"}, {"HARGA", "500"}});
    // A return under the same number is another document.
    item({{"INVOICE", "X-1"}, {"FORM", "JUAL-"}, {"KODE", "A1"}, {"MASUK", "2"}, {"HARGA", "1000"}});
    item({{"INVOICE", "X-10"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"KELUAR", "99"}, {"HARGA", "1000"}});
    ASSERT_TRUE(documents::open_sales(""));
    auto& h = shell::ws().area(documents::kInvoiceAlias);
    auto& k = shell::ws().area(documents::kKartuAlias);
    h.set_order(documents::INVOICE3);
    ASSERT_TRUE(h.seek(shell::pad("X-1", 20) + "JUAL+"));
    // (9000 + 500) less 10%.
    EXPECT_EQ(documents::document_value(h, k).to_string(), "8550.00");
    ASSERT_TRUE(h.seek(shell::pad("X-1", 20) + "JUAL-"));
    EXPECT_EQ(documents::document_value(h, k).to_string(), "-2000.00");
    shell::close_all();
}

}  // namespace
