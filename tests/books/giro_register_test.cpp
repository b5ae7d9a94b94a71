// The giro register: layout, kinds and the balance of an instrument.
#include "books/areas.h"
#include "books/giro_register.h"
#include "books/receipts.h"
#include "ledger/ledger_fixture.h"

using namespace ledgertest;

namespace {

class RegisterTest : public LedgerTest {};

// FORM NOMOR KDCB TT RELASI ACCOUNT TANGGAL TG_TERIMA KET DEBET KREDIT
std::vector<std::string> g(const char* form, const char* nomor, const char* kdcb, const char* tt, const char* debet,
                           const char* kredit) {
    return {form, nomor, kdcb, tt, "C001", "", "20240301", "20240301", "GIRO BCA", debet, kredit};
}

TEST_F(RegisterTest, BalanceOfAnInstrumentOverAllItsKindsLeavingOutOneReceipt) {
    table(books::giro_layout(), {g("GIRO+", "BG1", "", "", "1000000", "0"),
                              g("GIRO-", "BG1", "SBY", "S000001", "0", "400000"),
                              g("GIRO-", "BG1", "SBY", "S000002", "0", "600000"),
                              g("GIRO+", "BG10", "", "", "5", "0"),
                              g("GIROC", "BG2", "MLG", "", "0", "70"),
                              g("GIRO+", "BG2", "", "", "100", "0"),
                              g("GIRO0", "BG1", "SBY", "S000002", "0", "50")});
    ASSERT_TRUE(books::open_giro(books::GIRO1));
    EXPECT_EQ(books::note_balance("BG1"), storage::Decimal(-5000, 2));
    // Leaving out a receipt's own use rows, not the journal row under the same number.
    EXPECT_EQ(books::note_balance("BG1", books::receipt_key("SBY", "S000002")), storage::Decimal(59995000, 2));
    EXPECT_EQ(books::note_balance("BG2"), storage::Decimal(3000, 2));
    EXPECT_EQ(books::note_balance("BG10"), storage::Decimal(500, 2));
    EXPECT_EQ(data::ws().current()->order(), 1);
    EXPECT_TRUE(books::is_return_kind("RETRL"));
    EXPECT_FALSE(books::is_return_kind("GIRO+"));
}

// The register row of a number comes back as a value; the caller's order and place in
// the register stay where they were, past the end too.
TEST_F(RegisterTest, NoteRowFoundWithoutMovingTheRegister) {
    table(books::giro_layout(), {g("GIRO-", "BG1", "SBY", "S000001", "0", "400000"),
                              g("GIRO+", "BG1", "", "", "1000000", "0"),
                              g("GIRO ", "BG7", "", "", "30", "0"),
                              g("GIROC", "BG9", "MLG", "", "0", "70")});
    storage::WorkArea* giro = books::open_area(books::giro_layout(), books::GIRO1);
    ASSERT_NE(giro, nullptr);
    giro->set_order(books::GIRO3);
    giro->go_to(4);
    const std::optional<books::NoteRow> bg1 = books::find_note(*giro, "BG1");
    ASSERT_TRUE(bg1);
    EXPECT_EQ(bg1->recno, 2u);
    EXPECT_EQ(bg1->form, "GIRO+");
    EXPECT_EQ(bg1->relasi, "C001     ");
    EXPECT_EQ(bg1->tanggal, *storage::Date::from_ymd(2024, 3, 1));
    EXPECT_EQ(giro->order(), books::GIRO3);
    EXPECT_EQ(giro->recno(), 4u);
    // The balance a purge carried stands for the number; a hand-over alone does not.
    giro->go_bottom();
    giro->skip();
    ASSERT_TRUE(giro->eof());
    const std::optional<books::NoteRow> bg7 = books::find_note(*giro, "BG7");
    ASSERT_TRUE(bg7);
    EXPECT_EQ(bg7->recno, 3u);
    EXPECT_FALSE(books::find_note(*giro, "BG9"));
    EXPECT_FALSE(books::find_note(*giro, "BG"));
    EXPECT_TRUE(giro->eof());
    EXPECT_EQ(giro->order(), books::GIRO3);
}

}  // namespace
