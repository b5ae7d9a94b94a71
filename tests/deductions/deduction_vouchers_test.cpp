// Deduction vouchers on the virtual screen: entry with its invoice checks and the counter
// number taken at save, the printed-once voucher print, and the resets of printed marks.
#include <set>

#include "deductions/deduction_vouchers.h"
#include "deductions_fixture.h"
#include "support/race.h"

using namespace ded2test;
namespace key = screen::key;

namespace {

using BptTest = VoucherTest;

TEST_F(BptTest, NewVoucherTakesTheNextNumberAfterTheInvoiceChecks) {
    head("P", "", "DB");
    text("INV-1");  // already has a DB voucher
    keys({key::Enter, key::Enter});
    text("INV-9");  // another branch
    keys({key::Enter, key::Enter});
    text("NOPE ");  // no invoice: refused without a message
    keys({key::Enter});
    text("INV-2");
    keys({key::Enter});
    text("10");  // rate: the amount becomes 25,000.00
    keys({key::Enter, key::Enter});
    text("PROMO");
    keys({key::Enter});
    keys({key::Enter});  // "yakin data bpt akan disimpan": ya
    keys({key::Enter});  // "Nomor BPT : BPP0000042"
    keys({key::Esc});
    record_screens();
    deductions::BPT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("NOTA INV-1 - DB, sudah dipakai di nomor BPP0000007"));
    EXPECT_TRUE(saw("kode cabang tidak sama"));
    EXPECT_TRUE(saw("Nomor BPT : BPP0000042"));
    EXPECT_EQ(vouchers(), (std::vector<std::string>{
                              "BPP0000007|P|20240310|INV-1|DB|2.00|20000.00|LISTING FEE|F|20240310|ADM",
                              "BPP0000042|P|20240315|INV-2|DB|10.00|25000.00|PROMO|F|20240315|KRD"}));
    EXPECT_EQ(setup_value("DBPTP"), "BPP0000042");
}

// Two workstations save a new voucher each at the same instant: two vouchers under two
// numbers, each told its own.
TEST_F(BptTest, TwoWorkstationsSavingNewVouchersAtOnceGetDistinctNumbers) {
    add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-3"}, {"KDCB", "P"}, {"TANGGAL", "20240302"}, {"DEBET", "100000"},
                 {"FORM", "PIUT+"}});
    const char* notas[] = {"INV-2", "INV-3"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_screen("yakin data bpt akan disimpan", together);
        head("P", "", "DB");
        text(notas[i]);
        keys({key::Enter});
        text("10");
        keys({key::Enter, key::Enter});
        text("PROMO");
        keys({key::Enter});
        keys({key::Enter});  // ya
        deductions::BPT1();  // the keys run out: Esc leaves
        for (int n : {42, 43})
            if (saw("Nomor BPT : BPP00000" + std::to_string(n))) return n;
        return 0;
    });
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), (std::set<int>{42, 43}));
    ASSERT_EQ(vouchers().size(), 3u);
    std::set<std::string> numbers, notes;
    for (const auto& v : vouchers()) {
        numbers.insert(v.substr(0, 10));
        notes.insert(v.substr(22, 5));
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"BPP0000007", "BPP0000042", "BPP0000043"}));
    EXPECT_EQ(notes, (std::set<std::string>{"INV-1", "INV-2", "INV-3"}));
    EXPECT_EQ(setup_value("DBPTP"), "BPP0000043");
}

// An empty branch ends the entry at once, on a fresh form and after a voucher was
// entered (the branch is cleared).
TEST_F(BptTest, AnEmptyBranchEndsTheEntry) {
    keys({key::Enter});
    deductions::BPT1();
    EXPECT_FALSE(vs.term->exhausted());

    text("P");
    keys({key::Enter, key::Up, key::CtrlY, key::Enter});
    deductions::BPT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(vouchers().size(), 1u);
}

TEST_F(BptTest, MissingCounterStopsTheSave) {
    add("SETUP", {{"SETUP", "CABANGJ"}, {"KET", "J        JAKARTA"}}, {"SETUP"});
    head("J", "", "DB");
    text("INV-9");
    keys({key::Enter, key::Enter});
    text("5000");
    keys({key::Enter, key::Enter});
    keys({key::Enter, key::Enter});  // ya; the refusal
    keys({key::Esc, key::Esc});
    record_screens();
    deductions::BPT1();
    EXPECT_TRUE(saw("Setup Nomerator DBPTJ belum dibuat, Hubungi Admin"));
    EXPECT_EQ(vouchers().size(), 1u);
}

TEST_F(BptTest, PrintedVoucherIsShownButNotSavedUntilItsMarkIsReset) {
    voucher("BPP0000008", "INV-2", "DB", "0", "5000", true);
    // Loaded, changed and refused.
    head("P", "BPP0000008", "DB");
    keys({key::Enter, key::Enter});
    text("7500");
    keys({key::Enter, key::Enter});
    keys({key::Enter});  // " BPT : BPP0000008 pernah dicetak"
    keys({key::Esc});
    record_screens();
    deductions::BPT1();
    EXPECT_TRUE(saw(" BPT : BPP0000008 pernah dicetak"));
    EXPECT_EQ(field_of("POTT_BPT", "NOMOR", "BPP0000008", "NILAI"), "5000.00");

    // Reset by a user holding \EDP: the mark goes.
    data::g().MKODEP = data::pad("M \\EDP", 50);
    text("BPP0000008");  // ten characters end the box
    text("Y");
    keys({key::Esc});
    deductions::BPT9();
    EXPECT_EQ(field_of("POTT_BPT", "NOMOR", "BPP0000008", "CETAK"), "F");

    // Saved now; an amount of zero then deletes it.
    head("P", "BPP0000008", "DB");
    keys({key::Enter, key::Enter});
    text("7500");
    keys({key::Enter, key::Enter, key::Enter});
    head("P", "BPP0000008", "DB");
    keys({key::Enter, key::Enter});
    text("0");
    keys({key::Enter, key::Enter, key::Enter, key::Esc});
    deductions::BPT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(vouchers().size(), 1u);
    EXPECT_EQ(rows("POTT_BPT").size(), 2u);
}

TEST_F(BptTest, ResetsNeedTheRightAndClearTheReceiptMark) {
    data::g().MKODEP = data::pad("M", 50);
    deductions::BPT90();  // no right: the entry just ends
    EXPECT_EQ(field_of("TT_HDR", "TT", "A000005", "CETAK"), "T");
    data::g().MKODEP = data::pad("M \\EDP", 50);
    text("P");
    keys({key::Enter});
    text("A000005");
    text("Y");
    keys({key::Esc});
    deductions::BPT90();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(field_of("TT_HDR", "TT", "A000005", "CETAK"), "F");
}

TEST_F(BptTest, VoucherPrintGoesToThePrinterOnce) {
    text("BPP0000007");
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // to the printer
    text("BPP0000007");
    keys({key::Right, key::Enter, key::Enter, key::Esc});  // "pernah dicetak"; out of the choice
    keys({key::Esc});
    record_screens();
    deductions::BPT2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(field_of("POTT_BPT", "NOMOR", "BPP0000007", "CETAK"), "T");
    EXPECT_TRUE(saw("pernah dicetak"));
    std::string got;
    for (std::string::size_type p = 0, q; p < printed().size(); p = q + 1) {
        q = printed().find('\n', p);
        if (q == std::string::npos) q = printed().size();
        std::string l = printed().substr(p, q - p);
        got += (l.rfind(std::string(10, ' '), 0) == 0 ? l.substr(10) : l) + "\n";
    }
    const std::string sp44(44, ' ');
    const std::string want =
        " PT. BINA TAMRA            B P T                   F-MK-003\n"
        " ISO 9001                                         Revisi 00\n"
        "\n" + sp44 + "NO : BPP0000007\n"
        "\n"
        " SJ/INV : INV-1 - DB\n"
        " JUMLAH : Rp.      20,000.00\n"
        " HURUF  : # dua puluh ribu rupiah#\n"
        "          ------------------------\n"
        "\n"
        " NOTES  : LISTING FEE\n"
        "\n" + std::string(34, ' ') + "BANDUNG,10-03-2024\n"
        "\n"
        "  DiSETUJUI       BAGIAN PENAGIHAN            DITERIMA OLEH\n"
        "\n\n\n\n\n"
        "(           )    (                )             (TOKO SATU)\n"
        "\n"
        "   Distribusi :\n"
        "   Asli : lampiran pelunasan\n"
        "   Tembusan 1 : untuk toko\n"
        "   Tembusan 2 : arsip cabang\n"
        "\n"
        "NOTE : BPT dianggap sah jika nama terang tandatangan\n"
        "       dan distampel toko ada\n"
        "\n"
        " Tgl. Cetak : 15-03-2024 12:34:56 KRD<FF>\n";
    EXPECT_NE(got.find(want), std::string::npos) << got;
}

}  // namespace
