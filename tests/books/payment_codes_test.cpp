// Payment-code rules: classes, form columns, settings rows, register kinds, numbering.
#include "books/payment_codes.h"
#include "ledger/ledger_fixture.h"

using namespace ledgertest;
using books::FormColumn;

namespace {

// The fixture writes the SETUP rows and opens them with their index, so every test reads the same
// settings.
class PaycodeTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // An FD row's value starts with the class digit and is followed by the name; the
        // ISINOMORBS row counts by being present although its value is empty; a MAXDCSB_ value is
        // a kind character, a blank and a number.
        setup({{FD("BS"), "1GIRO DALAM KOTA"},
               {FD("CS"), "2CASH"},
               {FD("DB"), "4DISKON"},
               {FD("DK"), "4DISKON KHUSUS"},
               {FD("XX"), " TANPA KELAS"},
               {"ISINOMORBS", ""},
               {"KHUSUS_DK", "M"},
               {"KHUSUS_DK", "TK"},
               {"MAXDCSB_DB", "% 10"},
               {"MAXDCSB_DC", "+ 50000"},
               {"MAXDCSB_DX", "x 1"},
               {"MAXITT", "25"}});
        ASSERT_TRUE(data::BUKAFILE("SETUP", false, 5, "Setup"));
        ASSERT_TRUE(data::SETINDEX("SETUP"));
    }
};

TEST_F(PaycodeTest, ClassDigitsAndNames) {
    EXPECT_EQ(books::class_digit("BS"), '1');
    EXPECT_EQ(books::class_digit("CS"), '2');
    EXPECT_EQ(books::class_digit("DB"), '4');
    // '7' is the fallback both when there is no row (ZZ) and when the value's first character is a
    // blank (XX).
    EXPECT_EQ(books::class_digit("ZZ"), '7');  // no row
    EXPECT_EQ(books::class_digit("XX"), '7');  // no digit
    EXPECT_TRUE(books::code_exists("DB"));
    // Only a full two-character code matches: a single letter or blanks do not.
    EXPECT_FALSE(books::code_exists("D"));
    EXPECT_FALSE(books::code_exists("  "));
    // The name is the rest of the value after the digit and comes back with trailing blanks.
    EXPECT_EQ(books::code_name("BS"), "GIRO DALAM KOTA  ");
    auto list = books::code_list();
    ASSERT_EQ(list.size(), 5u);
    // A list entry is the code padded to ten characters followed by the raw value, giving one
    // entry for each of the five FD rows.
    EXPECT_EQ(list[0].substr(0, 13), "BS        1GI");
}

TEST_F(PaycodeTest, FormColumnsByTheFixedSets) {
    // Codes outside the named sets, here DM, DZ and C2, are expected to fall to Cost even though
    // they share a first letter with other sets.
    const std::vector<std::pair<const char*, FormColumn>> cases = {
        {"CL", FormColumn::Cash},     {"CS", FormColumn::Cash},     {"BL", FormColumn::Giro},
        {"BS", FormColumn::Giro},     {"BT", FormColumn::Transfer}, {"BC", FormColumn::Cost},
        {"RB", FormColumn::Return},   {"RX", FormColumn::Return},   {"DB", FormColumn::Discount},
        {"DU", FormColumn::Discount}, {"DO", FormColumn::Discount}, {"DP", FormColumn::Tax},
        {"D2", FormColumn::Tax},      {"FS", FormColumn::FS},       {"FB", FormColumn::FB},
        {"DM", FormColumn::Cost},     {"DZ", FormColumn::Cost},     {"C2", FormColumn::Cost},
    };
    // Streaming the code names the case that failed.
    for (const auto& [code, col] : cases) EXPECT_EQ(books::form_column(code), col) << code;
}

TEST_F(PaycodeTest, SettingsRowsOfACode) {
    EXPECT_TRUE(books::ISINOMOR("BS"));
    EXPECT_FALSE(books::ISINOMOR("DB"));
    // KHUSUS_: a type beginning with one of the values; codes without rows are free.
    EXPECT_TRUE(books::khusus_allows("DK", "MT"));
    EXPECT_TRUE(books::khusus_allows("DK", "TK"));
    EXPECT_FALSE(books::khusus_allows("DK", "GR"));
    EXPECT_TRUE(books::khusus_allows("DB", "GR"));
    // MAXDC: branch's first two characters, "_" and the code.
    auto pct = books::MAXDC("SBY", "DB");
    ASSERT_TRUE(pct);
    EXPECT_EQ(pct->kind, '%');
    EXPECT_EQ(pct->limit(storage::Decimal(123456789, 2)), storage::Decimal(12345679, 2));
    auto plus = books::MAXDC("SBY", "DC");
    ASSERT_TRUE(plus);
    // With '+' the limit is the configured 50,000.00 itself: an amount of 1.00 gives 50,000.00,
    // not 50,001.00.
    EXPECT_EQ(plus->limit(storage::Decimal(100, 2)), storage::Decimal(5000000, 2));
    EXPECT_FALSE(books::MAXDC("MLG", "DB"));
    // MLG has no MAXDCML_DB row, and the DX row's kind 'x' is not one the rule accepts, so both
    // give no limit.
    EXPECT_FALSE(books::MAXDC("SBY", "DX"));
    EXPECT_EQ(books::MAXITT(), 25);
}

TEST_F(PaycodeTest, RegisterKindsAConsumedNumberMustMatch) {
    struct Case {
        const char* code;
        const char* form;
        const char* ket;
        const char* refusal;  // nullptr: accepted
        bool alert;
    };
    // KET must start with the kind of register the code uses: CSHO for CS, TRSO or GIRO for BT and
    // BC, GIRO for BS. RB needs a RETR+ form and RB in KET, DB needs "VOUCHER DB", and DV takes
    // any voucher; only the cash and bank refusals carry an alert.
    const std::vector<Case> cases = {
        {"CS", "GIRO+", "CSHO KAS", nullptr, false},
        {"CL", "GIRO+", "GIRO BCA", "bukan untuk CASH", true},
        {"BT", "GIRO+", "TRSO BCA", nullptr, false},
        {"BC", "GIRO+", "GIRO BCA", nullptr, false},
        {"BT", "GIRO+", "CSHO", "bukan untuk BT / BC", true},
        {"BS", "GIRO+", "GIRO BNI", nullptr, false},
        {"BL", "GIRO+", "TRSO BNI", "bukan untuk BS / BL", true},
        {"RB", "RETR+", "RB RETUR", nullptr, false},
        {"RB", "GIRO+", "RB RETUR", "bukan retur", false},
        {"RB", "RETRL", "RX RETUR", "bukan untuk retur RB", false},
        {"DV", "GIRO+", "VOUCHER LAIN", nullptr, false},
        {"DB", "GIRO+", "VOUCHER DB", nullptr, false},
        {"DB", "GIRO+", "VOUCHER DC", "bukan untuk potongan DB", false},
        {"DB", "GIRO+", "GIRO BCA", "bukan untuk potongan", false},
    };
    for (const auto& c : cases) {
        auto r = books::kind_refusal(c.code, c.form, c.ket);
        if (!c.refusal) {
            EXPECT_FALSE(r) << c.code << " " << c.ket;
        } else {
            ASSERT_TRUE(r) << c.code << " " << c.ket;
            EXPECT_EQ(r->text, c.refusal);
            EXPECT_EQ(r->alert, c.alert) << c.code;
        }
    }
    // use_kind gives the form that consumes a number: RETR- for a return code and GIRO- for a bank
    // code.
    EXPECT_EQ(books::use_kind("RB"), "RETR-");
    EXPECT_EQ(books::use_kind("BT"), "GIRO-");
}

}  // namespace
