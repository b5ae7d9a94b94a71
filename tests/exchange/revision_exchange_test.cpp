// Revisions of an invoice's ledger rows between offices through KirimPT.
#include "exchange/revision_exchange.h"

#include <algorithm>
#include <filesystem>

#include "ledger/ledger_fixture.h"
#include "screen/keys.h"
#include "data/table_access.h"

namespace {

using ledgertest::Rows;

// Each test gets a "kirim/" folder inside its temporary directory, with the _DIRBG_CBL setting
// pointed at it and an empty KIRIMPT table indexed on NOTA+FORM, so every send, import and clear
// works on that one file.
class RtcTest : public ledgertest::LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // The trailing slash is required because file paths are made by plain concatenation, as in
        // xdir + "KIRIMPT.DBF".
        xdir = dir.path() + "/kirim/";
        std::filesystem::create_directories(xdir);
        setup({{"_DIRBG_CBL", xdir}});
        ledgertest::make_table(xdir, "KIRIMPT", books::piutang_layout().fields, {}, {{"KIRIMPT.NTX", "NOTA+FORM"}});
    }
    // Builds a full ledger record in field order with every other field fixed, so rows differ only
    // in invoice number, form, debit, credit and office.
    static std::vector<std::string> row(const std::string& nota, const std::string& form, const std::string& debet,
                                        const std::string& kredit, const std::string& ktr = "") {
        return {"R01", "01", "20240301", nota, "S1", "P", "", ktr, debet, kredit, "", "", "", "", "", "", form};
    }
    // Rows come back as "|"-joined fields with amounts shown to two decimals; an empty KTR leaves
    // a trailing "|", as in "INV1|PIUT+|100.00|0.00|".
    std::vector<std::string> kirim() { return rows_of_file(xdir + "KIRIMPT.DBF", {"NOTA", "FORM", "DEBET", "KREDIT", "KTR"}); }
    std::vector<std::string> piutang() { return rows_of("PIUTANG", {"NOTA", "FORM", "DEBET", "KREDIT", "KTR", "JURNAL"}); }
    std::string xdir;
};

// INV1 has three rows and is sent twice, yet KIRIMPT ends with those three rows only once, so a
// second send of an invoice replaces its earlier set instead of adding to it.
TEST_F(RtcTest, SendingStoresAllRowsOfTheInvoiceOnceAndRefusesAnUnknownOne) {
    table(books::piutang_layout(), {row("INV1", "PIUT+", "100", "0"), row("INV2", "PIUT+", "50", "0"),
                                   row("INV1", "PIUT-", "0", "40"), row("INV1", "PIUT0", "0", "10")});
    EXPECT_EQ(exchange::revision_dir(), xdir);
    ASSERT_TRUE(books::open_piutang(books::PIUTANG3));
    ASSERT_TRUE(exchange::send_revision(*data::ws().find("PIUTANG"), xdir, "INV1"));
    ASSERT_TRUE(exchange::send_revision(*data::ws().find("PIUTANG"), xdir, "INV1"));  // twice: still one set
    ASSERT_TRUE(exchange::send_revision(*data::ws().find("PIUTANG"), xdir, "INV2"));
    EXPECT_FALSE(exchange::send_revision(*data::ws().find("PIUTANG"), xdir, "NONE"));
    EXPECT_TRUE(saw24("Piutang tidak terdaftar"));
    data::close_all();
    auto k = kirim();
    // Sorted because the test does not check the order of records in the file.
    std::sort(k.begin(), k.end());
    EXPECT_EQ(k, (std::vector<std::string>{"INV1|PIUT+|100.00|0.00|", "INV1|PIUT-|0.00|40.00|",
                                           "INV1|PIUT0|0.00|10.00|", "INV2|PIUT+|50.00|0.00|"}));
}

// Only INV1 and INV3 are in the sent file, so INV9 must come through untouched.
TEST_F(RtcTest, ImportMakesEachInvoiceExactlyTheSentRows) {
    // This office holds 6 rows of INV1 (one with a journal mark) and 1 of INV9; INV3 is new.
    table(books::piutang_layout(),
          {row("INV1", "PIUT+", "100", "0"), row("INV1", "PIUT-", "0", "10"), row("INV1", "PIUT-", "0", "20"),
           row("INV9", "PIUT+", "70", "0"), row("INV1", "PIUT-", "0", "30"), row("INV1", "PIUT0", "0", "5"),
           row("INV1", "PIUTP", "1", "0")});
    ledgertest::make_table(xdir, "KIRIMPT", books::piutang_layout().fields,
                           {row("INV1", "PIUT+", "100", "0", "baru"), row("INV1", "PIUT-", "0", "15", "baru"),
                            row("INV1", "PIUT-", "0", "25", "baru"), row("INV1", "PIUT0", "0", "7", "baru"),
                            row("INV3", "PIUT+", "300", "0", "baru")},
                           {{"KIRIMPT.NTX", "NOTA+FORM"}});
    books::MergeCounts c;
    ASSERT_TRUE(exchange::import_revisions(xdir, &c));
    auto p = piutang();
    std::vector<std::string> inv1, inv3, inv9;
    // rfind(prefix, 0) == 0 is a starts-with test; any row that is neither INV1 nor INV3 lands in
    // inv9.
    for (const auto& r : p) (r.rfind("INV1", 0) == 0 ? inv1 : r.rfind("INV3", 0) == 0 ? inv3 : inv9).push_back(r);
    std::sort(inv1.begin(), inv1.end());
    EXPECT_EQ(inv1, (std::vector<std::string>{"INV1|PIUT+|100.00|0.00|baru|", "INV1|PIUT-|0.00|15.00|baru|",
                                              "INV1|PIUT-|0.00|25.00|baru|", "INV1|PIUT0|0.00|7.00|baru|"}));
    EXPECT_EQ(inv3, (std::vector<std::string>{"INV3|PIUT+|300.00|0.00|baru|"}));
    EXPECT_EQ(inv9, (std::vector<std::string>{"INV9|PIUT+|70.00|0.00||"}));
    // INV1 goes from 6 local rows to 4 sent ones and only 2 are counted as deleted, so the other 4
    // are reused rather than deleted and appended again.
    EXPECT_EQ(c.deleted, 2);
    // INV3's single row is the only append, since it had no local rows to reuse.
    EXPECT_EQ(c.appended, 1);
}

TEST_F(RtcTest, ClearingEmptiesTheFileTheSenderWrites) {
    table(books::piutang_layout(), {row("INV1", "PIUT+", "100", "0")});
    ASSERT_TRUE(books::open_piutang(books::PIUTANG3));
    // Sends into revision_dir(), the folder that RV3 empties, so the test checks that the sender
    // and the clearer use the same file.
    ASSERT_TRUE(exchange::send_revision(*data::ws().find("PIUTANG"), exchange::revision_dir(), "INV1"));
    data::close_all();
    ASSERT_EQ(kirim().size(), 1u);
    // Queued before RV3 runs, to answer its confirmation prompt.
    keys({'Y'});
    exchange::RV3();
    EXPECT_TRUE(kirim().empty());
    EXPECT_EQ(rows_of_file(xdir + "KIRIMPT.DBF", {"NOTA"}, true).size(), 0u);  // packed
}

// PIUTANG is never opened here, so RV1 must open the ledger itself before it looks up the typed
// number.
TEST_F(RtcTest, ScreenSendsTheTypedInvoiceAndRefusesAnUnknownNumber) {
    table(books::piutang_layout(), {row("INV1", "PIUT+", "100", "0"), row("INV2", "PIUT+", "50", "0")});
    text("NOPE");
    keys({screen::key::Enter, ' '});                  // refused, key after the message
    keys({screen::key::CtrlY});                      // clear the field
    text("INV2");
    keys({screen::key::Enter, 'Y', screen::key::Esc});
    exchange::RV1();
    EXPECT_EQ(kirim(), (std::vector<std::string>{"INV2|PIUT+|50.00|0.00|"}));
}

}  // namespace
