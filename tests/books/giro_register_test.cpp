// The giro register: layout, kinds and the balance of an instrument.
#include "books/giro_register.h"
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

}  // namespace
