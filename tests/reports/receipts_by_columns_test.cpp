// Receipts per salesman over user-defined columns: the first matching column only, the
// TOTAL column, the balance, and the continuation page for columns past the twelfth.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/receipts/receipts_by_columns.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Every test starts with the SALES master and the ledger on disk and pl9_open having succeeded on
// t. The March 2024 period of params() decides which ledger rows count as opening balance, as
// sales or as receipts.
class Pl9Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        // S03 has no ledger row, and S09 in the ledger has no master row, so neither comes back
        // from pl9_fill.
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 35}},
                              {{"S01", "ANDI SUTANTO PRATAMA"}, {"S02", "BUDI"}, {"S03", "CICI"}},
                              {{"SALES.NTX", "SALES"}});
        // For S01, February gives an opening balance of 1,000 − 300 = 700. In March N1 sells
        // 2,000, followed by DC, BG and XX receipts. The PIUTP row of 09-03 and the April row add
        // nothing to the figures expected below.
        write_ledger({
            {"C001", "A1", "20240201", "N0", "S01", "", "", "1000.00", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240210", "N0", "S01", "T0", "BG GIRO", "0", "300.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240305", "N1", "S01", "", "", "2000.00", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240306", "N1", "S01", "T1", "DC DISKON", "0", "100.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240307", "N1", "S01", "T2", "BG GIRO", "0", "400.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240308", "N1", "S01", "T3", "XX LAIN", "0", "50.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240309", "N1", "S01", "T4", "BG GIRO", "0", "9.00", "", "", "", "01", "PIUTP"},
            {"C001", "A1", "20240401", "N1", "S01", "T5", "BG GIRO", "0", "8.00", "", "", "", "01", "PIUT-"},
            {"C002", "A1", "20240301", "M1", "S02", "", "", "500.00", "0", "", "", "", "03", "PIUT+"},
            {"C002", "A1", "20240301", "M2", "S09", "", "", "700.00", "0", "", "", "", "01", "PIUT+"},
        });
        ASSERT_TRUE(reports::receipts::pl9_open(t));
    }
    void TearDown() override {
        data::close_all();
        ReportsTest::TearDown();
    }
    reports::receipts::Pl9Params params(std::vector<std::string> cols) {
        reports::receipts::Pl9Params p;
        p.name = "PENERIMAAN";
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        p.columns = std::move(cols);
        return p;
    }
};

TEST(Pl9Split, FirstPartHoldsAtMostTwelveColumns) {
    // Each pair is a column count and the expected first-part size. The count passes through
    // unchanged up to twelve and is capped at twelve beyond that.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {5, 5}, {12, 12}, {13, 12}, {19, 12}};
    for (auto [n, k] : cases) EXPECT_EQ(reports::receipts::pl9_first_part(n), k) << n;
}

TEST_F(Pl9Test, OnePartWithTheBalanceAtTheEnd) {
    const auto p = params({"D", "DC", "BG", "TOTAL"});
    const auto rows = reports::receipts::pl9_fill(t, p);
    ASSERT_EQ(rows.size(), 2u);  // S03 has no row; S09 is not in the master
    reports::RecordingSink rec;
    reports::receipts::pl9_text(t, p, rows, rec);
    ASSERT_EQ(rec.pages(), 1);
    // This is the numeric tail of a salesman line: opening 16 wide, sales 16, four 14-wide columns
    // and a 15-wide balance. With the 26-character code and name part this gives the 129 of the
    // rules.
    auto nums = [](const char* o, const char* s, const char* d, const char* dc, const char* bg, const char* t,
                   const char* b) {
        return ra(o, 16) + ra(s, 16) + ra(d, 14) + ra(dc, 14) + ra(bg, 14) + ra(t, 14) + ra(b, 15);
    };
    // "DC DISKON" lands under D, the first listed column it matches, so DC stays 0. TOTAL is 100 +
    // 400 = 500, leaving out the 50 of XX LAIN. The balance is 700 + 2,000 − 500 = 2,200.
    const std::vector<std::string> want = {
        "PENERIMAAN",
        "Periode : 01-03-2024 s/d 31-03-2024  Relasi : ",
        ch(129, '='),
        "                                   SALDO             NILAI" + sp(6) +
            "Penerimaan Periode 01-03-2024 s/d 31-03-2024",
        "SALES NAMA                         PIUTANG       PENJUALAN" + ch(56, '-') + "          SALDO",
        sp(58) + ra("D", 14) + ra("DC", 14) + ra("BG", 14) + ra("TOTAL", 14),
        ch(129, '='),
        "S01  ANDI SUTANTO PRATAMA " + nums("700", "2,000", "100", "0", "400", "500", "2,200"),
        "S02  BUDI                 " + nums("0", "500", "0", "0", "0", "0", "500"),
        ch(129, '='),
        "              Sub Total : " + nums("700", "2,500", "100", "0", "400", "500", "2,700"),
        "              T O T A L : " + nums("700", "2,500", "100", "0", "400", "500", "2,700"),
        sp(58) + sp(14) + sp(14) + "BILYET GIRO MA" + sp(14),
    };
    // The last expected line holds text only in the BG slot under the columns; the other slots are
    // blank.
    EXPECT_EQ(rec.page(1), want);
}

// Company "01" zeroes the figures of S02, whose only row is company 03, yet S02 is still returned.
// With company "03" and customer C001 one row comes back, although no C001 row is company 03.
TEST_F(Pl9Test, CompanySelectsRowsButTheSalesmanStaysListed) {
    auto p = params({"BG"});
    p.company = "01";
    const auto rows = reports::receipts::pl9_fill(t, p);
    ASSERT_EQ(rows.size(), 2u);
    // The code keeps the width of the 4-character SALES field.
    EXPECT_EQ(rows[1].sales, "S02 ");
    EXPECT_TRUE(rows[1].sold.is_zero());
    p.company = "03";
    p.customer = "C001";
    EXPECT_EQ(reports::receipts::pl9_fill(t, p).size(), 1u);
}

TEST_F(Pl9Test, ColumnsPastTheTwelfthGoOnAContinuationPage) {
    std::vector<std::string> cols;
    // The eleven Q columns match no ledger code, so their cells are all 0. Adding D and BG gives
    // 13 entries, one past the first part.
    for (int i = 1; i <= 11; ++i) cols.push_back("Q" + std::to_string(i));
    cols.push_back("D");
    cols.push_back("BG");
    const auto p = params(cols);
    const auto rows = reports::receipts::pl9_fill(t, p);
    reports::RecordingSink rec;
    reports::receipts::pl9_text(t, p, rows, rec);
    ASSERT_EQ(rec.pages(), 2);
    // The first page carries opening, sales and twelve columns, 26 + 16 + 16 + 12 × 14 = 226 wide,
    // with no balance column.
    EXPECT_EQ(rec.page(1)[2], ch(226, '='));
    std::string zeros;
    for (int i = 0; i < 11; ++i) zeros += ra("0", 14);
    EXPECT_EQ(rec.page(1)[7], "S01  ANDI SUTANTO PRATAMA " + ra("700", 16) + ra("2,000", 16) + zeros + ra("100", 14));
    const auto& c = rec.page(2);
    // The continuation page is 42 wide before the one remaining column and the 15-wide balance.
    EXPECT_EQ(c[2], ch(42 + 14 + 15, '='));
    EXPECT_EQ(c[5], sp(42) + ra("BG", 14) + "        PIUTANG");
    // The 16-wide figure equals the sum of S01's first-part columns, eleven zeros and 100. The
    // balance is still 2,200.
    EXPECT_EQ(c[7], "S01  ANDI SUTANTO PRATAMA " + ra("100", 16) + ra("400", 14) + ra("2,200", 15));
    EXPECT_EQ(c[10], "                T O T A L : " + ra("100", 16) + ra("400", 14) + ra("2,700", 15));
}

}  // namespace
