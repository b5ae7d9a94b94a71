// Receipts read from a real workbook: the login that makes the importer the run's user,
// receipts cut at changes of the receipt number, the stop at the first empty number,
// numeric giro numbers as text, register rows of other kinds left alone, re-imports
// that replace instead of doubling, and the refusals.
#include "other_branch_fixture.h"

using namespace ledgertest;

namespace {

class ImportTtTest : public TitipTest {
protected:
    void SetUp() override {
        TitipTest::SetUp();
        // A reversing journal's register row under the number of an imported receipt.
        append_rows(data.substr(0, data.size() - 1), giro::giro_layout(),
                    {reg("GIRO0", "BG001", "SBY", "S000100", "C001", "20240312", "JURNAL", "0", "1000", "")});
        book = workbook("tt.xlsx", R"(
d = datetime.datetime
ws.append(["RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "CABANG", "TT", "ID", "", "JUMLAH", "TEMPO", "NOMOR", "TG GIRO", "", "CODE", "", "", "PAJAK"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000100", "BS", None, 300000, d(2024, 3, 31), 123456, d(2024, 3, 25), None, "A01", None, None, "P0001"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV004", "S1", "SBY", "S000100", "DB", None, 5000, None, None, None, None, "A01"])
ws.append(["C002", "TK", d(2024, 3, 21), "INV002", "S1", "SBY", "S000101", "RB", None, 20000, None, "RB002", d(2024, 3, 10), None, "B02"])
ws.append(["C001", "TK", d(2024, 3, 22), "INV001", "S1", "SBY", "S000100", "BS", None, 250000.5, None, 123456, d(2024, 3, 26), None, "A01"])
ws.append(["C001", "TK", d(2024, 3, 23), "INV001", "S1", "SBY", None, "BS", None, 1, None, None, None, None, "A01"])
ws.append(["C001", "TK", d(2024, 3, 23), "INV001", "S1", "SBY", "S000999", "BS", None, 2, None, None, None, None, "A01"])
)");
    }
    void run_import(const std::string& path, int answer = 'Y') {
        text("ADM");
        keys({k::Enter});
        text("adm");
        keys({k::Enter});
        text(path);
        keys({k::Enter, answer, k::Esc});
        ledger::IMPORTT();
        EXPECT_FALSE(vs.term->exhausted());
    }
    std::string book;
};

const std::vector<std::string> kDtl = {"KDCB", "TT", "CODE_ID", "NOTA", "ID", "KTR", "NOMOR", "GIRO", "KREDIT", "URUT"};
const std::vector<std::string> kGiro = {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "KET",
                                        "DEBET", "KREDIT", "AUDIT", "CODE_ID", "JURNAL", "OPERATOR"};

TEST_F(ImportTtTest, ReceiptsAreSavedAsTheEntrySavesThemAndAReimportReplacesInsteadOfDoubling) {
    shell::g().MNIK = ledger::pad("KASIR", 10);
    shell::g().PERWAKILAN = "M";
    shell::g().MCAB = "M";
    run_import(book);
    EXPECT_TRUE(saw("IMPORT TT DARI EXCELL"));
    EXPECT_TRUE(saw("TRANSFER TT DARI EXCELL"));
    // The importer is the run's user from now on.
    EXPECT_EQ(trimmed(shell::g().MNIK), "ADM");
    EXPECT_EQ(trimmed(shell::g().MNAMAK), "ADMIN");
    EXPECT_EQ(shell::g().MLEVEL, "9");
    // ...with the importer's branch and rights, not the previous user's.
    EXPECT_EQ(shell::g().PERWAKILAN, "P");
    EXPECT_EQ(shell::g().MCAB, "P");
    EXPECT_EQ(trimmed(shell::g().PROGKODE), "M L I \\EDP");
    EXPECT_EQ(trimmed(shell::g().MKODEP), "M L I \\EDP");
    EXPECT_EQ(trimmed(shell::g().MDEPT), "EDP");

    // S000100 came twice: the later block (one line) was saved over the earlier one; the
    // row after the empty number was never read.
    const std::vector<std::string> dtl = {"SBY|S000100|A01|INV001|BS||123456|20240326|250000.50|1",
                                          "SBY|S000101|B02|INV002|RB||RB002|20240310|20000.00|1"};
    EXPECT_EQ(rows_of("TT_DTL", kDtl), dtl);
    const std::vector<std::string> hdr = {"SBY|S000100|20240322|20240315|ADM|F", "SBY|S000101|20240321|20240315|ADM|F"};
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL", "CECKING", "OPERATOR", "CETAK"}), hdr);
    auto used = [&] {
        std::vector<std::string> out;
        for (const auto& r : rows_of("GIRO", kGiro))
            if (r.find("|SBY|S0001") != std::string::npos) out.push_back(r);
        return out;
    };
    const std::vector<std::string> reg_rows = {
        "GIRO0|BG001|SBY|S000100|C001|20240312|20240312|JURNAL|0.00|1000.00||A01||",
        "GIRO-|123456|SBY|S000100|C001|20240322|20240322||0.00|250000.50|20240315|A01|INV001|ADM",
        "RETR-|RB002|SBY|S000101|C002|20240321|20240321||0.00|20000.00|20240315|B02|INV002|ADM"};
    EXPECT_EQ(used(), reg_rows);
    // The ledger is not touched; the counter goes past the highest imported number.
    EXPECT_EQ(reccount("PIUTANG"), 7u);
    shell::BUKAFILE("SETUP", false, 5, "Setup");
    shell::SETINDEX("SETUP");
    EXPECT_EQ(shell::SETUP_VALUE("NOTTSBY"), "S000101");
    shell::close_all();

    const auto n_dtl = reccount("TT_DTL"), n_giro = reccount("GIRO"), n_hdr = reccount("TT_HDR");
    run_import(book);
    EXPECT_EQ(rows_of("TT_DTL", kDtl), dtl);
    EXPECT_EQ(rows_of("TT_HDR", {"KDCB", "TT", "TANGGAL", "CECKING", "OPERATOR", "CETAK"}), hdr);
    EXPECT_EQ(used(), reg_rows);
    EXPECT_EQ(reccount("TT_DTL"), n_dtl);
    EXPECT_EQ(reccount("GIRO"), n_giro);
    EXPECT_EQ(reccount("TT_HDR"), n_hdr);
}

// Printed and posted receipts are refused by name and keep their lines; the others of the
// sheet are saved, and a counter already past the imported numbers stays where it is.
TEST_F(ImportTtTest, PrintedOrPostedReceiptsAreRefusedByNameAndTheOthersSaved) {
    // S000010 has a posted line in the fixture's ledger; S000020 is printed.
    table(ledger::tt_hdr_layout(), {{"SBY", "S000010", "20240310", "20240310", "KASIR", "T"},
                                    {"SBY", "S000020", "20240311", "20240311", "KASIR", "T"}});
    table(ledger::tt_dtl_layout(), {{"SBY", "S000010", "A01", "INV001", "BS", "", "BG001", "", "100000", "1"},
                                    {"SBY", "S000020", "A01", "INV004", "CS", "", "CS001", "", "50000", "1"}});
    const std::string sheet = workbook("printed.xlsx", R"(
d = datetime.datetime
ws.append(["RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "CABANG", "TT", "ID"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000010", "DB", None, 7000, None, None, None, None, "A01"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV004", "S1", "SBY", "S000020", "DB", None, 8000, None, None, None, None, "A01"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV004", "S1", "SBY", "S000030", "DB", None, 9000, None, None, None, None, "A01"])
)");
    setup_rows.back() = {"NOTTSBY", "S000050"};
    write_setup();
    // Each refusal waits for a key.
    text("ADM");
    keys({k::Enter});
    text("adm");
    keys({k::Enter});
    text(sheet);
    keys({k::Enter, 'Y', k::Enter, k::Enter, k::Esc});
    ledger::IMPORTT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("TT S000010 sudah dicetak/diposting, tidak diimport"));
    EXPECT_TRUE(saw24("TT S000020 sudah dicetak/diposting, tidak diimport"));
    const std::vector<std::string> dtl = {"SBY|S000010|A01|INV001|BS||BG001||100000.00|1",
                                          "SBY|S000020|A01|INV004|CS||CS001||50000.00|1",
                                          "SBY|S000030|A01|INV004|DB||||9000.00|1"};
    EXPECT_EQ(rows_of("TT_DTL", kDtl), dtl);
    EXPECT_EQ(rows_of("TT_HDR", {"TT", "TANGGAL", "CETAK"}),
              (std::vector<std::string>{"S000010|20240310|T", "S000020|20240311|T", "S000030|20240320|F"}));
    shell::BUKAFILE("SETUP", false, 5, "Setup");
    shell::SETINDEX("SETUP");
    EXPECT_EQ(shell::SETUP_VALUE("NOTTSBY"), "S000050");
    shell::close_all();
}

TEST_F(ImportTtTest, AMissingFileAUserWithoutTheRightAndANoLeaveTheTablesAlone) {
    const auto n_dtl = reccount("TT_DTL"), n_giro = reccount("GIRO");
    run_import(dir.path() + "/tidakada.xlsx", k::Enter);
    EXPECT_TRUE(saw(dir.path() + "/tidakada.xlsx tidak ketemu"));

    seen.clear();
    run_import(book, 'T');
    EXPECT_TRUE(saw("TRANSFER TT DARI EXCELL"));

    // A user without "\EDP" does not get the box.
    seen.clear();
    shell::g().MNIK = ledger::pad("KASIR", 10);
    text("CLERK");
    keys({k::Enter, k::Enter});
    ledger::IMPORTT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_FALSE(saw("IMPORT TT DARI EXCELL"));
    EXPECT_EQ(trimmed(shell::g().MNIK), "KASIR");

    EXPECT_EQ(reccount("TT_DTL"), n_dtl);
    EXPECT_EQ(reccount("GIRO"), n_giro);
    EXPECT_EQ(reccount("TT_HDR"), 0u);
}

}  // namespace
