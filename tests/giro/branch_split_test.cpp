// Parts of giros and return notes passed to other branches: the free amount, the
// refusals of a cell, the "GIROC"/"RETRC" rows written, a re-save that does not grow
// the register, a shrunk split, the write-off to "KOSONG".
#include "giro/branch_split.h"

#include "giro_fixture.h"

using namespace giro2test;

namespace {

class PclTest : public Giro2Test {
protected:
    void SetUp() override {
        Giro2Test::SetUp();
        // A giro of 10,000,000 of which 2,000,000 was used on a receipt dated before its
        // due date (the use comes first in date order).
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", "BG100"}, {"KDCB", "SBY"}, {"RELASI", "C0001"},
                  {"ACCOUNT", "111001"}, {"TANGGAL", "20240430"}, {"TG_TERIMA", "20240301"},
                  {"KET", "GIRO TOKO MAJU"}, {"DEBET", "10000000"}, {"CODE_ID", "PT01"}, {"REALISASI", "T"}});
        add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG100"}, {"KDCB", "SBY"}, {"TT", "S000001"}, {"RELASI", "C0001"},
                  {"TANGGAL", "20240305"}, {"KREDIT", "2000000"}});
    }
    // The keys of one filled row of the PCL grid: branch, amount, customer, text.
    void pcl_row(const std::string& branch, const std::string& amount, const std::string& relasi = "") {
        text(branch);
        keys({key::Enter});
        text(amount);
        keys({key::Enter});
        if (relasi.empty()) keys({key::Enter});
        text(relasi);
        keys({key::Enter, key::Enter, key::Enter});
    }
    std::vector<std::string> parts(bool with_deleted = false) {
        std::vector<std::string> out;
        for (const auto& r : giro({"FORM", "NOMOR", "KDCB", "RELASI", "KET", "KREDIT", "TANGGAL", "TG_TERIMA", "CODE_ID",
                                   "REALISASI", "JURNAL"},
                                  with_deleted))
            if (r.find("GIROC|") != std::string::npos || r.find("RETRC|") != std::string::npos) out.push_back(r);
        return out;
    }
};

TEST_F(PclTest, PartsUpToTheFreeAmountAreSaved) {
    text("BG100");
    keys({key::Enter});
    pcl_row("B201", "5000000");
    pcl_row("B202", "3000000", "C0002");
    text("B203");
    keys({key::Enter});
    text("1");
    keys({key::Enter, key::Enter});  // refused; the message waits for a key
    keys({key::Esc});                // out of the cell; the row keeps no amount
    keys({key::F10, 'Y'});
    keys({key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Sisa nilai tinggal 0.00"));
    EXPECT_TRUE(saw("8,000,000.00"));   // free before the first part
    EXPECT_TRUE(saw("10,000,000.00"));  // the instrument's amount
    // The receiving branch stops short of the "Saldo :" label on its row.
    EXPECT_TRUE(saw("Penerima : SBY SURABAYA" + std::string(15, ' ') + " Saldo :"));
    EXPECT_EQ(parts(), (std::vector<std::string>{
                           "GIROC|BG100|B201|C0001|GIRO TOKO MAJU|5000000.00|20240315|20240315|PT01|T|U/ Cabang B201",
                           "GIROC|BG100|B202|C0002|GIRO TOKO MAJU|3000000.00|20240315|20240315|PT01|T|U/ Cabang B202"}));
}

TEST_F(PclTest, BranchCellRefusals) {
    // Not in the branch list, then the instrument's own branch: both refused in the cell
    // (it stays open, so the keys that follow edit it again); then a good one.
    text("BG100");
    keys({key::Enter});
    text("B299");
    keys({key::Enter, key::CtrlY});
    text("SBY");
    keys({key::Enter, key::CtrlY});
    pcl_row("B201", "1000");
    keys({key::F10, 'Y', key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(parts(), (std::vector<std::string>{
                           "GIROC|BG100|B201|C0001|GIRO TOKO MAJU|1000.00|20240315|20240315|PT01|T|U/ Cabang B201"}));

    // A number that is not a giro of the group is refused in the number field.
    text("NOPE");
    keys({key::Enter, key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(parts().size(), 1u);
}

TEST_F(PclTest, ResaveKeepsTheRowsAndAShrunkSplitDeletesTheRest) {
    for (const char* b : {"B201", "B202", "B203"})
        add_giro({{"FORM", "GIROC"}, {"NOMOR", "BG100"}, {"KDCB", b}, {"RELASI", "C0001"}, {"KET", "LAMA"},
                  {"KREDIT", "1000000"}, {"TANGGAL", "20240310"}, {"TG_TERIMA", "20240311"}, {"REALISASI", "T"}});
    const std::uint32_t count = reccount(data + "GIRO.DBF");

    // Unchanged: the existing parts do not count against the free amount twice.
    text("BG100");
    keys({key::Enter, key::F10, 'Y', key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("5,000,000.00"));  // 10,000,000 - 2,000,000 - 3 x 1,000,000
    EXPECT_EQ(reccount(data + "GIRO.DBF"), count);
    EXPECT_EQ(parts().size(), 3u);
    EXPECT_EQ(parts()[0], "GIROC|BG100|B201|C0001|LAMA|1000000.00|20240310|20240311|PT01|T|U/ Cabang B201");

    // Two rows removed, the last one raised to the whole free amount plus its own.
    text("BG100");
    keys({key::Enter, key::Del, key::Del, key::Right, key::Right, key::Enter});
    keys({key::CtrlY});
    text("6000000");
    keys({key::Enter, key::F10, 'Y', key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(reccount(data + "GIRO.DBF"), count);
    EXPECT_EQ(parts(), (std::vector<std::string>{
                           "GIROC|BG100|B203|C0001|LAMA|6000000.00|20240310|20240311|PT01|T|U/ Cabang B203"}));
    EXPECT_EQ(parts(true).size(), 3u);
}

TEST_F(PclTest, WriteOffToKosongPickedFromTheBranchList) {
    text("BG100");
    keys({key::Enter});
    text("KOS?");
    keys({key::Enter, key::Enter});  // the pick list opens at "KOSONG"; Enter takes it
    text("8000000");
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::F10, 'Y', key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Nama     Keterangan"));
    EXPECT_EQ(parts(), (std::vector<std::string>{
                           "GIROC|BG100|KOSONG|C0001|GIRO TOKO MAJU|8000000.00|20240315|20240315|PT01|T|GIRO KOSONG"}));
}

TEST_F(PclTest, EscLeavesTheGridWithoutSaving) {
    text("BG100");
    keys({key::Enter});
    pcl_row("B201", "5000000");
    keys({key::F10, 'T'});  // not confirmed: the grid stays
    keys({key::Esc, key::Esc});
    giro::PCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(parts().empty());
}

TEST_F(PclTest, ReturnNoteKeepsItsTextAndTheNoteCustomer) {
    add_giro({{"FORM", "RETR+"}, {"NOMOR", "RT7"}, {"KDCB", "SBY"}, {"RELASI", "C0002"}, {"TANGGAL", "20240301"},
              {"TG_TERIMA", "20240301"}, {"DEBET", "300000"}, {"CODE_ID", "PT02"}, {"REALISASI", "T"}});
    add_giro({{"FORM", "RETR+"}, {"NOMOR", "RT7"}, {"KDCB", "SBY"}, {"RELASI", "C0002"}, {"TANGGAL", "20240302"},
              {"TG_TERIMA", "20240302"}, {"DEBET", "200000"}, {"CODE_ID", "PT02"}, {"REALISASI", "T"}});
    add_giro({{"FORM", "RETR-"}, {"NOMOR", "RT7"}, {"KDCB", "SBY"}, {"TT", "S000002"}, {"KREDIT", "100000"}});
    // A giro number is not a return note.
    text("BG100");
    keys({key::Enter, key::Esc});
    giro::RCL();
    EXPECT_FALSE(vs.term->exhausted());

    text("RT7");
    keys({key::Enter});
    text("B201");
    keys({key::Enter});
    text("500000");
    keys({key::Enter, key::Enter});  // too much: 400,000 free
    keys({key::CtrlY});
    text("400000");
    keys({key::Enter});
    text("TITIP");
    keys({key::Enter, key::F10, 'Y', key::Esc});
    giro::RCL();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Sisa nilai tinggal 400,000.00"));
    EXPECT_TRUE(saw("500,000.00"));  // the sum of the "RETR+" rows
    EXPECT_EQ(parts(), (std::vector<std::string>{
                           "RETRC|RT7|B201|C0002|TITIP|400000.00|20240315|20240315|PT02|T|U/ Cabang B201"}));
}

}  // namespace
