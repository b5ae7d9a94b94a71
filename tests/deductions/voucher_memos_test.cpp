// Handover memos of vouchers: entry with its voucher checks, the number taken at save,
// the re-save in place, and the memo print.
#include <algorithm>
#include <set>

#include "deductions/voucher_memos.h"
#include "deductions_fixture.h"
#include "support/race.h"

using namespace ded2test;

namespace {

class MemoTest : public VoucherTest {
protected:
    void SetUp() override {
        VoucherTest::SetUp();
        voucher("BPP0000008", "INV-2", "DB", "0", "5000", false);
        voucher("BPP0000009", "INV-2", "DZ", "0", "7000", false);
        // BPP0000009 is already in memo MMP0000003.
        add("MEMBPT1", {{"NOMOR", "MMP0000003"}, {"CABANG", "P"}, {"TANGGAL", "20240301"}, {"NOTES", "LAMA"}},
            {"membpt11"});
        add("MEMBPT2", {{"CABANG", "P"}, {"NOMOR", "MMP0000003"}, {"NO_BPT", "BPP0000009"}}, {"membpt21", "membpt22"});
    }
    std::vector<std::string> memo_lines() {
        std::vector<std::string> v;
        for (auto& r : live("MEMBPT2")) v.push_back(r["CABANG"] + "|" + r["NOMOR"] + "|" + r["NO_BPT"]);
        return v;
    }
};

TEST_F(MemoTest, EntryChecksVouchersTakesTheNumberAndReSavesInPlace) {
    keys({key::Enter, key::Enter});  // branch P (the user's), new memo
    text("SERAH TERIMA MARET");
    keys({key::Enter});
    // Ten characters fill the cell and end the edit.
    text("BPP0000007");
    text("BPP0000007");  // again: refused, the cell stays open
    keys({key::Enter, key::Esc});
    text("BPP0000009");  // in another memo: refused
    keys({key::Enter, key::Esc});
    text("BPP0000099");  // unknown: refused without a message
    keys({key::Esc});
    text("BPP0000008");
    keys({key::F10, key::Enter, key::Enter});  // Ya; "Nomor MEMO BUKTI POTONG : MMP0000011"
    // Loaded again: the first voucher removed, saved in place.
    keys({key::Enter});
    text("MMP0000011");
    keys({key::Enter});
    keys({key::Del, key::F10, key::Enter});
    keys({key::Esc});
    record_screens();
    deductions::MEMBPT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Potongan BPT BPP0000007 sudah ada diurutan    1"));
    EXPECT_TRUE(saw("Potongan BPT BPP0000009 sudah pernah diajukan dg Nomor MMP0000003"));
    EXPECT_TRUE(saw("Nomor MEMO BUKTI POTONG : MMP0000011"));
    EXPECT_EQ(memo_lines(), (std::vector<std::string>{"P|MMP0000003|BPP0000009", "P|MMP0000011|BPP0000008"}));
    EXPECT_EQ(rows("MEMBPT2").size(), 3u);  // the removed line's row deleted, not a new one added
    EXPECT_EQ(field_of("MEMBPT1", "NOMOR", "MMP0000011", "NOTES"), "SERAH TERIMA MARET");
    EXPECT_EQ(field_of("MEMBPT1", "NOMOR", "MMP0000011", "OPERATOR"), "KRD");
    EXPECT_EQ(setup_value("MBPTP"), "MMP0000011");
}

// Two workstations save a new memo each at the same instant: two memos under two
// numbers, each with its own voucher, and each told its number.
TEST_F(MemoTest, TwoWorkstationsSavingNewMemosAtOnceGetDistinctNumbers) {
    const char* bpts[] = {"BPP0000007", "BPP0000008"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_screen("Yakin data akan disimpan", together);
        keys({key::Enter, key::Enter});  // branch P, new memo
        text("MEMO " + std::to_string(i));
        keys({key::Enter});
        text(bpts[i]);
        keys({key::F10, key::Enter});  // Ya
        deductions::MEMBPT();  // the keys run out: Esc leaves
        for (int n : {11, 12})
            if (saw("Nomor MEMO BUKTI POTONG : MMP00000" + std::to_string(n))) return n;
        return 0;
    });
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), (std::set<int>{11, 12}));
    auto lines = memo_lines();
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "P|MMP0000003|BPP0000009");
    // Each memo holds one voucher, and both vouchers are kept.
    EXPECT_EQ(lines[1].substr(0, 13), "P|MMP0000011|");
    EXPECT_EQ(lines[2].substr(0, 13), "P|MMP0000012|");
    EXPECT_EQ((std::set<std::string>{lines[1].substr(13), lines[2].substr(13)}),
              (std::set<std::string>{"BPP0000007", "BPP0000008"}));
    EXPECT_EQ(setup_value("MBPTP"), "MMP0000012");
}

// A new memo saved without a voucher gets no number and says so; nothing is stored and
// the counter stays.
TEST_F(MemoTest, ANewMemoWithoutVouchersSaysNoNumberWasMade) {
    const std::string counter = setup_value("MBPTP");
    keys({key::Enter, key::Enter});  // branch P, new memo
    text("KOSONG");
    keys({key::Enter});
    keys({key::F10, key::Enter, key::Enter});  // Ya; the message
    keys({key::Esc, key::Esc});
    record_screens();
    deductions::MEMBPT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("nomor tidak terbentuk"));
    EXPECT_EQ(rows("MEMBPT1").size(), 1u);
    EXPECT_EQ(memo_lines(), (std::vector<std::string>{"P|MMP0000003|BPP0000009"}));
    EXPECT_EQ(setup_value("MBPTP"), counter);
}

TEST_F(MemoTest, PrintListsTheMemosVouchers) {
    keys({key::Enter});
    text("MMP0000003");
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Esc});
    deductions::CMEMBPT();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(93, '-');
    const std::string want = std::string(75, ' ') + "NOMOR : MMP0000003\n" +
                             "Kepada : Bag. Pengiriman" + std::string(49, ' ') + "TANGGAL : 01-03-2024\n\n" +
                             "Mohon diproses lebih lanjut Bukti Potongan Piuatang, seperti tercantum dibawah ini :\n" +
                             rule + "\n" +
                             "NO. NO. BPT    TG. BPT    NO. SJ           RELASI                                       NILAI\n" +
                             rule + "\n" +
                             "  1 BPP0000009 10-03-2024 INV-2            TOKO DUA" + std::string(27, ' ') +
                             "       7,000.00\n"
                             "Keterangan : LAMA\n" +
                             rule + "\n";
    std::string got;
    const std::string all = printed();
    for (std::string::size_type p = 0, q; p < all.size(); p = q + 1) {
        q = all.find('\n', p);
        if (q == std::string::npos) q = all.size();
        std::string l = all.substr(p, q - p);
        got += (l.rfind(std::string(10, ' '), 0) == 0 ? l.substr(10) : l) + "\n";
    }
    EXPECT_NE(got.find(want), std::string::npos) << got;
}

}  // namespace

namespace {

TEST_F(MemoTest, PrintedMemoIsShownButF10DoesNothing) {
    add("MEMBPT1", {{"NOMOR", "MMP0000004"}, {"CABANG", "P"}, {"TANGGAL", "20240302"}, {"CETAK", "T"}}, {"membpt11"});
    add("MEMBPT2", {{"CABANG", "P"}, {"NOMOR", "MMP0000004"}, {"NO_BPT", "BPP0000008"}}, {"membpt21", "membpt22"});
    keys({key::Enter});
    text("MMP0000004");
    keys({key::Enter});
    keys({key::Del, key::F10, key::Esc, key::Esc});
    record_screens();
    deductions::MEMBPT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_FALSE(saw("Yakin data akan disimpan"));
    EXPECT_TRUE(saw("BPP0000008"));
    EXPECT_EQ(memo_lines(), (std::vector<std::string>{"P|MMP0000003|BPP0000009", "P|MMP0000004|BPP0000008"}));
}

}  // namespace
