// A giro whose remainder went forward, by the year-end closing or by the register purge,
// is still taken by receipt entry: its remainder is shown and used, and its balance is
// right afterwards.
#include "exchange/period_closing.h"
#include "books/sales_tables.h"
#include "exchange/cross_branch_documents.h"
#include "giro/register_cleanup.h"
#include "ledger/collection_lists.h"
#include "ledger/receipt_fixture.h"

using namespace ledgertest;

namespace {

class CarriedGiroTest : public ReceiptTest {
protected:
    // Receipt S000042 paying INV001 with 300,000 of BG001; the panel seen on the giro line.
    void pay_with_bg001() {
        screen::scr().set_idle_hook([this](std::chrono::milliseconds) {
            panel = vs.term->text(21);
            return 0;
        });
        text("SBY");
        keys({k::Enter, k::Enter, k::Enter});
        for (const char* c : {"INV001"}) {
            text(c);
            keys({k::Enter});
        }
        text("BS");
        text("BG001");
        keys({k::Enter});
        text("300000");
        keys({k::Enter});
        text("GIRO BCA");
        keys({k::Enter, k::Up});
        pause(std::chrono::milliseconds(200));
        keys({k::F10});
        text("Y");
        keys({k::Esc});
        ledger::LN();
        screen::scr().set_idle_hook({});
        EXPECT_FALSE(vs.term->exhausted());
    }
    storage::Decimal bg001_balance() {
        EXPECT_TRUE(books::open_giro(books::GIRO2));
        const storage::Decimal b = books::note_balance(data::pad("BG001", books::kNomorWidth));
        data::close_all();
        return b;
    }
    std::string panel;
    const storage::Date cutoff = *storage::Date::from_ymd(2024, 3, 12);
};

TEST_F(CarriedGiroTest, AfterTheYearEndClosing) {
    ledger::create_tagihan_table(data);
    for (const auto* l : {&books::cr_doc1_layout(), &books::cr_doc2_layout(), &books::cr_doc4_layout()})
        table(*l, {});
    data::g().STP[13] = data;
    data::g().DRVDATA = dir.path() + "/";
    ASSERT_TRUE(exchange::year_end_purge(cutoff));
    // BG001: 500,000 less 100,000 before the cut-off, carried as its first row's kind.
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "KET", "DEBET", "KREDIT"})[0], "GIRO+|BG001|GIRO BCA|400000.00|0.00");
    EXPECT_EQ(bg001_balance(), storage::Decimal(39900000, 2));

    pay_with_bg001();
    EXPECT_FALSE(saw("Nomor belum didata"));
    EXPECT_NE(panel.find("     99,000.00"), std::string::npos) << panel;
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"}).back(), "GIRO-|BG001|S000042|300000.00");
    EXPECT_EQ(bg001_balance(), storage::Decimal(9900000, 2));
}

TEST_F(CarriedGiroTest, AfterTheRegisterPurge) {
    ASSERT_TRUE(giro::PURGE_GIRO(cutoff).ok);
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "KET", "DEBET", "KREDIT"})[0], "GIRO|BG001|GIRO BCA|400000.00|0.00");
    EXPECT_EQ(bg001_balance(), storage::Decimal(39900000, 2));

    pay_with_bg001();
    EXPECT_FALSE(saw("Nomor belum didata"));
    EXPECT_FALSE(saw("bukan untuk BS / BL"));
    EXPECT_NE(panel.find("     99,000.00"), std::string::npos) << panel;
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"}).back(), "GIRO-|BG001|S000042|300000.00");
    EXPECT_EQ(bg001_balance(), storage::Decimal(9900000, 2));
}

}  // namespace
