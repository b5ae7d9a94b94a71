// Ledger and receipt tables: layouts, index files, the balance of an invoice.
#include "books/receipts.h"
#include "ledger/ledger_fixture.h"
#include "storage/integrity.h"

using namespace ledgertest;

namespace {

class TablesTest : public LedgerTest {};

// Both table sets are created first so every opener below finds its file and index files; each
// opener is expected to make its table the current area with the requested index as the
// controlling order.
TEST_F(TablesTest, CreatedTablesOpenWithEveryIndexAndTheLayoutOfTheLedger) {
    books::create_ledger_tables(data);
    books::create_giro_tables(data);
    ASSERT_TRUE(books::open_piutang(books::PIUTANG4));
    storage::WorkArea& p = *data::ws().current();
    EXPECT_EQ(p.alias(), "PIUTANG");
    // PIUTANG carries eight index files, and order 4 is the one keyed on KDCB+TT+FORM.
    EXPECT_EQ(p.index_count(), 8);
    EXPECT_EQ(p.order(), 4);
    EXPECT_EQ(p.index(4).header().key_expr, "KDCB+TT+FORM");
    const auto& f = p.table().fields();
    // The ledger has 22 fields: TT at position 6 is 7 wide, and KREDIT at position 9 is 16 wide
    // with 2 decimals.
    ASSERT_EQ(f.size(), 22u);
    EXPECT_EQ(f[6].name, "TT");
    EXPECT_EQ(f[6].length, 7);
    EXPECT_EQ(f[9].name, "KREDIT");
    EXPECT_EQ(f[9].length, 16);
    EXPECT_EQ(f[9].decimals, 2);
    ASSERT_TRUE(books::open_tt_dtl(books::TT_DTL3));
    EXPECT_EQ(data::ws().current()->index(3).header().key_expr, "KDCB+TT+CODE_ID+NOTA");
    ASSERT_TRUE(books::open_tt_hdr());
    ASSERT_TRUE(books::open_tt_tn());
    ASSERT_TRUE(books::open_giro(books::GIRO3));
    EXPECT_EQ(data::ws().current()->index_count(), 7);
    // The giro register opened at GIRO3 has seven index files; the fifth keys on the first four
    // characters of FORM, then NOMOR, then the date as a string.
    EXPECT_EQ(data::ws().current()->index(5).header().key_expr, "Left(FORM,4)+NOMOR+dtos(tanggal)");
    ASSERT_TRUE(books::open_giro_rl(books::GIRO_RL2));
    ASSERT_TRUE(books::open_giro_pi());
}

TEST_F(TablesTest, AMissingIndexFileClosesTheTableAgain) {
    books::create_ledger_tables(data);
    // With one of the index files gone, the open must fail and must not leave a half-open PIUTANG
    // area behind.
    std::filesystem::remove(data + "PIUTANG7.NTX");
    EXPECT_FALSE(books::open_piutang());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(TablesTest, InvoiceBalanceSumsEveryRowOfTheInvoiceAndKeepsThePosition) {
    // RELASI TIPE TANGGAL NOTA SALES KDCB TT KTR DEBET KREDIT ... FORM (17th)
    auto row = [](const char* rel, const char* nota, const char* debet, const char* kredit, const char* form) {
        // Each row fills the columns in the order of the comment above, with blanks up to FORM as
        // the 17th value.
        return std::vector<std::string>{rel, "TK", "20240301", nota, "S1", "SBY", "", "", debet, kredit,
                                        "", "", "", "", "", "", form};
    };
    // INV1 has a 1000.00 debit and a 300.00 credit for C001, plus a 700.00 credit for C002, so its
    // sums are 1000/1000 and its balance is 0 across customers; INV10 stays apart at 99.00, so the
    // number must match exactly, not as a prefix.
    table(books::piutang_layout(), {row("C001", "INV1", "1000.00", "0", "PIUT+"),
                                   row("C001", "INV2", "250.00", "0", "PIUT+"),
                                   row("C001", "INV1", "0", "300.00", "PIUT-"),
                                   row("C002", "INV1", "0", "700.00", "PIUT-"),
                                   row("C001", "INV10", "99.00", "0", "PIUT+")});
    ASSERT_TRUE(books::open_piutang(books::PIUTANG1));
    storage::WorkArea& p = *data::ws().current();
    // The area is moved to record 2 under order 1 so the checks at the end can show that the
    // balance calls restore both.
    p.go_to(2);
    EXPECT_EQ(books::invoice_balance("INV1"), storage::Decimal(0, 2));
    auto s = books::invoice_sums("INV1");
    EXPECT_EQ(s.debet, storage::Decimal(100000, 2));
    EXPECT_EQ(s.kredit, storage::Decimal(100000, 2));
    EXPECT_EQ(books::invoice_balance("INV10"), storage::Decimal(9900, 2));
    // An invoice with no rows gives zero rather than failing.
    EXPECT_EQ(books::invoice_balance("NONE"), storage::Decimal(0, 2));
    EXPECT_EQ(p.order(), 1);
    EXPECT_EQ(p.recno(), 2u);
    // A seek on the invoice index by number alone lands on the invoice row.
    p.set_order(books::PIUTANG3);
    ASSERT_TRUE(p.seek(data::pad("INV1", 20)));
    EXPECT_EQ(p.str("FORM"), "PIUT+");
}

TEST_F(TablesTest, TheOpenerTakesAFolderAndOpensATableWithoutIndexSharedOrExclusive) {
    const std::string other = data + "OTHER/";
    std::filesystem::create_directories(other);
    books::create_ledger_tables(other);
    // With a folder the index files come from it too.
    ASSERT_TRUE(books::open_table("TT_HDR", {"TT_HDR1", "TT_HDR2"}, 2, "H", other));
    storage::WorkArea& h = data::ws().area("H");
    EXPECT_EQ(h.index_count(), 2);
    EXPECT_EQ(h.order(), 2);
    EXPECT_EQ(std::filesystem::path(h.table().path()).parent_path(), std::filesystem::path(other).parent_path());

    ASSERT_TRUE(books::open_unindexed("TT_DTL", books::Access::Exclusive, "D", other));
    storage::WorkArea& d = data::ws().area("D");
    EXPECT_EQ(d.index_count(), 0);
    EXPECT_TRUE(d.table().exclusive());
    // With an empty alias the area is expected under the table's own name.
    ASSERT_TRUE(books::open_unindexed("TT_TN", books::Access::Shared, {}, other));
    EXPECT_FALSE(data::ws().area("TT_TN").table().exclusive());
    // Not there: false, nothing left open.
    keys({screen::key::Enter});
    EXPECT_FALSE(books::open_unindexed("NOSUCH", books::Access::Shared, "N", other));
    EXPECT_EQ(data::ws().find("N"), nullptr);
}

TEST_F(TablesTest, TheReceiptHeaderIsSavedWithoutMovingTheSelection) {
    books::create_ledger_tables(data);
    ASSERT_TRUE(books::open_tt_hdr(books::TT_HDR2));
    ASSERT_TRUE(books::open_piutang());
    const storage::Date day = storage::Date::from_ymd(2024, 3, 1).value();
    // The header is written through the TT_HDR area although PIUTANG, opened last, is current; the
    // current area and TT_HDR's order must come back unchanged.
    ASSERT_TRUE(books::save_receipt_header(data::ws().area("TT_HDR"), "SBY", "0000001", day, day, "ADM"));
    EXPECT_EQ(data::ws().current()->alias(), "PIUTANG");
    EXPECT_EQ(data::ws().area("TT_HDR").order(), books::TT_HDR2);
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL", "OPERATOR"}),
              (std::vector<std::string>{"SBY|0000001|20240301|ADM"}));
}

}  // namespace
