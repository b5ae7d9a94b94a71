// Giro revisions between offices: the rows of a giro copied into the other office's
// revision tables with the revised amount and due date, and the import of revision
// tables over the local register by pairing.
#include "giro/giro_revisions.h"

#include <filesystem>

#include "giro_fixture.h"
#include "os/paths.h"

using namespace giro2test;

namespace {

class IgrTest : public Giro2Test {
protected:
    // Revision tables in an original-style directory, with index files of their names.
    std::string revision_tables(const std::string& original_dir, const Rows& gr = {}, const Rows& pi = {},
                                const Rows& rl = {}) {
        const std::string local = os::to_local(original_dir);
        std::filesystem::create_directories(local);
        shellcore::make_table(local, "RLT_GR", books::giro_layout().fields, gr, {{"RLT_GR.NTX", "NOMOR+FORM"}});
        shellcore::make_table(local, "RLT_PI", books::giro_pi_layout().fields, pi, {{"RLT_PI.NTX", "NOMOR"}});
        shellcore::make_table(local, "RLT_RL", books::giro_rl_layout().fields, rl, {{"RLT_RL.NTX", "NOMOR"}});
        return local + "/";
    }
    void giro_rows() {
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", "BG001"}, {"KDCB", "SBY"}, {"RELASI", "C0001"}, {"TANGGAL", "20240420"},
                  {"TG_TERIMA", "20240301"}, {"DEBET", "1000000"}, {"REALISASI", "T"}});
        add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG001"}, {"KDCB", "SBY"}, {"TT", "S000001"}, {"TANGGAL", "20240305"},
                  {"KREDIT", "400000"}, {"JURNAL", "INV1"}});
        add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG001"}, {"KDCB", "SBY"}, {"TT", "S000002"}, {"TANGGAL", "20240306"},
                  {"KREDIT", "600000"}, {"JURNAL", "INV2"}});
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", "BG002"}, {"KDCB", "SBY"}, {"TANGGAL", "20240421"}, {"DEBET", "5"}});
        add_giro_pi({{"NOMOR", "BG001"}, {"PRO_IN", "PRO-1"}, {"RELASI", "C0001"}, {"NILAI_PRO", "500000"}});
        add_giro_pi({{"NOMOR", "BG002"}, {"PRO_IN", "PRO-2"}, {"RELASI", "C0002"}, {"NILAI_PRO", "5"}});
        add_giro_rl({{"NOMOR", "BG001"}, {"RELASI", "C0001"}, {"NILAI", "1000000"}});
    }
    const std::vector<std::string> shape = {"FORM", "NOMOR", "TT", "TANGGAL", "DEBET", "KREDIT", "JURNAL"};
};

TEST_F(IgrTest, RevisionCopiesEveryRowAndRevisesTheReceivedOne) {
    giro_rows();
    const std::string dir = revision_tables("d:\\data\\dtjkt", {{"GIRO+", "OLD"}}, {{"OLD", "PRO-X"}}, {{"OLD"}});
    login("ADM", "adm");
    text("B203");
    keys({key::Enter, key::Enter});  // the branch's directory is offered
    keys({'y'});                     // old rows away
    text("BG001");
    keys({key::Enter});
    text("1500000");
    keys({key::Enter});
    text("30042024");
    keys({'y'});
    // An unknown number, then the same giro once more with another amount.
    text("NOPE");
    keys({key::Enter, key::Enter, key::CtrlY});
    text("BG001");
    keys({key::Enter});
    text("1600000");
    keys({key::Enter, key::Enter, 'y'});
    keys({key::Esc, key::Esc});
    giro::IGR1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24(std::string(giro::kNumberUnknown)));

    // A revision sent twice replaces its first copy.
    EXPECT_EQ(rows_of(dir + "RLT_GR.DBF", shape),
              (std::vector<std::string>{"GIRO+|BG001||20240430|1600000.00|0.00|",
                                        "GIRO-|BG001|S000001|20240305|0.00|400000.00|INV1",
                                        "GIRO-|BG001|S000002|20240306|0.00|600000.00|INV2"}));
    EXPECT_EQ(rows_of(dir + "RLT_PI.DBF", {"NOMOR", "PRO_IN", "RELASI", "NILAI_PRO"}),
              (std::vector<std::string>{"BG001|PRO-1|C0001|500000.00"}));
    EXPECT_EQ(rows_of(dir + "RLT_RL.DBF", {"NOMOR", "RELASI", "NILAI"}),
              (std::vector<std::string>{"BG001|C0001|1000000.00"}));
    EXPECT_EQ(giro(shape), (std::vector<std::string>{"GIRO+|BG001||20240430|1600000.00|0.00|",
                                                     "GIRO-|BG001|S000001|20240305|0.00|400000.00|INV1",
                                                     "GIRO-|BG001|S000002|20240306|0.00|600000.00|INV2",
                                                     "GIRO+|BG002||20240421|5.00|0.00|"}));
}

TEST_F(IgrTest, RevisionRefusals) {
    giro_rows();
    const std::string dir = revision_tables("d:\\data\\dtjkt");
    const auto before = giro(shape);
    // Without the right.
    login("KASIR", "ksr");
    keys({key::Enter});
    giro::IGR1();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    // A branch not in the list, then an empty directory, then Esc.
    login("ADM", "adm");
    text("B299");
    keys({key::Enter, key::CtrlY});
    text("B201");  // no default directory
    keys({key::Enter, key::Enter, key::Esc});
    giro::IGR1();
    EXPECT_FALSE(vs.term->exhausted());
    // A directory without the revision tables: the open fails, all is closed.
    login("ADM", "adm");
    text("B201");
    keys({key::Enter});
    text("d:\\data\\nothing");
    keys({key::Enter});
    keys(std::vector<int>(6, key::Enter));  // whatever the failed open asks
    giro::IGR1();
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
    EXPECT_EQ(giro(shape), before);
    EXPECT_TRUE(rows_of(dir + "RLT_GR.DBF", shape).empty());
}

// Rows pair on number, kind, branch and receipt: the sender's rows overwrite their own
// copies, and the receiving office's rows made on its own receipts stay as they are.
TEST_F(IgrTest, ImportPairsEachGroupWithTheRowsOfItsOwnReceipts) {
    giro_rows();
    add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG001"}, {"KDCB", "MLG"}, {"TT", "M000003"}, {"KREDIT", "1"}});
    add_giro({{"FORM", "GIRO0"}, {"NOMOR", "BG001"}, {"KDCB", "MLG"}, {"TT", "M000004"}, {"KREDIT", "2"}});
    add_giro_pi({{"NOMOR", "BG001"}, {"PRO_IN", "PRO-3"}, {"RELASI", "C0001"}, {"NILAI_PRO", "1"}});
    // FORM NOMOR KDCB TT RELASI ACCOUNT TANGGAL TG_TERIMA KET DEBET KREDIT
    const Rows sent = {{"GIRO+", "BG001", "SBY", "", "C0001", "", "20240501", "20240301", "", "1200000", "0"},
                       {"GIRO-", "BG001", "SBY", "S000001", "C0001", "", "20240305", "", "", "0", "150"},
                       {"GIRO-", "BG001", "SBY", "S000002", "C0001", "", "20240306", "", "", "0", "250"},
                       {"GIRO-", "BG001", "SBY", "S000007", "C0001", "", "20240307", "", "", "0", "50"},
                       {"GIRO+", "BG009", "JKT", "", "C0002", "", "20240510", "20240310", "", "900", "0"}};
    std::string dir = revision_tables(std::string(giro::kRevisionImportDir), sent,
                                      {{"BG001", "PRO-9", "C0001", "1200000"}}, {{"BG009", "C0002", "900"}});
    const std::uint32_t count = reccount(data + "GIRO.DBF");

    keys({'T'});
    giro::IGR2();
    EXPECT_EQ(reccount(dir + "RLT_GR.DBF"), 5u);

    const std::vector<std::string> want = {"GIRO+|BG001||20240501|1200000.00|0.00|",
                                           "GIRO-|BG001|S000001|20240305|0.00|150.00|",
                                           "GIRO-|BG001|S000002|20240306|0.00|250.00|",
                                           "GIRO+|BG002||20240421|5.00|0.00|",
                                           "GIRO-|BG001|M000003||0.00|1.00|",
                                           "GIRO0|BG001|M000004||0.00|2.00|",
                                           "GIRO-|BG001|S000007|20240307|0.00|50.00|",
                                           "GIRO+|BG009||20240510|900.00|0.00|"};
    // The same package imported twice leaves what once did.
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            dir = revision_tables(std::string(giro::kRevisionImportDir), sent,
                                  {{"BG001", "PRO-9", "C0001", "1200000"}}, {{"BG009", "C0002", "900"}});
        keys({'Y', key::Enter});
        giro::IGR2();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw24(std::string(giro::kRevisionImported)));
        EXPECT_EQ(giro(shape), want) << round;
        EXPECT_EQ(reccount(data + "GIRO.DBF"), count + 2) << round;
    }
    EXPECT_EQ(giro({"NOMOR", "KDCB"})[7], "BG009|JKT");
    EXPECT_EQ(giro({"NOMOR", "KDCB"})[4], "BG001|MLG");
    EXPECT_EQ(rows_of(data + "GIRO_PI.DBF", {"NOMOR", "PRO_IN", "NILAI_PRO"}),
              (std::vector<std::string>{"BG001|PRO-9|1200000.00", "BG002|PRO-2|5.00"}));
    EXPECT_EQ(rows_of(data + "GIRO_RL.DBF", {"NOMOR", "RELASI", "NILAI"}),
              (std::vector<std::string>{"BG001|C0001|1000000.00", "BG009|C0002|900.00"}));
    for (const char* t : {"RLT_GR.DBF", "RLT_PI.DBF", "RLT_RL.DBF"}) EXPECT_EQ(reccount(dir + t), 0u) << t;
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

}  // namespace
