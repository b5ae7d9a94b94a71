// Receipts read from a real workbook: the login that makes the importer the run's user,
// receipts cut at changes of the receipt number, the stop at the first empty number,
// numeric giro numbers as text, register rows of other kinds left alone, re-imports
// that replace instead of doubling, and the refusals.
#include "other_branch_fixture.h"
#include "support/file_bytes.h"

using namespace ledgertest;

namespace {

class ImportTtTest : public TitipTest {
protected:
    void SetUp() override {
        TitipTest::SetUp();
        // A reversing journal's register row under the number of an imported receipt.
        append_rows(data.substr(0, data.size() - 1), books::giro_layout(),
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
    // Logs in and imports the sheet; with "Y" each of `refusals` messages and the closing
    // summary take a key.
    void run_import(const std::string& path, int answer = 'Y', std::size_t refusals = 0) {
        text("ADM");
        keys({k::Enter});
        text("adm");
        keys({k::Enter});
        text(path);
        keys({k::Enter, answer});
        if (answer == 'Y')
            for (std::size_t i = 0; i <= refusals; ++i) keys({k::Enter});
        keys({k::Esc});
        ledger::IMPORTT();
        EXPECT_FALSE(vs.term->exhausted());
    }
    std::string book;
};

const std::vector<std::string> kDtl = {"KDCB", "TT", "CODE_ID", "NOTA", "ID", "KTR", "NOMOR", "GIRO", "KREDIT", "URUT"};
const std::vector<std::string> kGiro = {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "KET",
                                        "DEBET", "KREDIT", "AUDIT", "CODE_ID", "JURNAL", "OPERATOR"};

TEST_F(ImportTtTest, ReceiptsAreSavedAsTheEntrySavesThemAndAReimportReplacesInsteadOfDoubling) {
    data::g().MNIK = data::pad("KASIR", 10);
    data::g().PERWAKILAN = "M";
    data::g().MCAB = "M";
    run_import(book);
    EXPECT_TRUE(saw("IMPORT TT DARI EXCELL"));
    EXPECT_TRUE(saw("TRANSFER TT DARI EXCELL"));
    // The importer is the run's user from now on.
    EXPECT_EQ(trimmed(data::g().MNIK), "ADM");
    EXPECT_EQ(trimmed(data::g().MNAMAK), "ADMIN");
    EXPECT_EQ(data::g().MLEVEL, "9");
    // ...with the importer's branch and rights, not the previous user's.
    EXPECT_EQ(data::g().PERWAKILAN, "P");
    EXPECT_EQ(data::g().MCAB, "P");
    EXPECT_EQ(trimmed(data::g().PROGKODE), "M L I \\EDP");
    EXPECT_EQ(trimmed(data::g().MKODEP), "M L I \\EDP");
    EXPECT_EQ(trimmed(data::g().MDEPT), "EDP");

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
    // Neither the ledger nor the receipt counter is touched.
    EXPECT_TRUE(saw24("Import selesai: 3 TT disimpan, 0 TT ditolak"));  // S000100 twice
    EXPECT_EQ(reccount("PIUTANG"), 7u);
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000041");
    data::close_all();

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
// sheet are saved.
TEST_F(ImportTtTest, PrintedOrPostedReceiptsAreRefusedByNameAndTheOthersSaved) {
    // S000010 has a posted line in the fixture's ledger; S000020 is printed.
    table(books::tt_hdr_layout(), {{"SBY", "S000010", "20240310", "20240310", "KASIR", "T"},
                                    {"SBY", "S000020", "20240311", "20240311", "KASIR", "T"}});
    table(books::tt_dtl_layout(), {{"SBY", "S000010", "A01", "INV001", "BS", "", "BG001", "", "100000", "1"},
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
    keys({k::Enter, 'Y', k::Enter, k::Enter, k::Enter, k::Esc});
    ledger::IMPORTT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("TT S000010 sudah dicetak/diposting, tidak diimport"));
    EXPECT_TRUE(saw24("Import selesai: 1 TT disimpan, 2 TT ditolak"));
    EXPECT_TRUE(saw24("TT S000020 sudah dicetak/diposting, tidak diimport"));
    const std::vector<std::string> dtl = {"SBY|S000010|A01|INV001|BS||BG001||100000.00|1",
                                          "SBY|S000020|A01|INV004|CS||CS001||50000.00|1",
                                          "SBY|S000030|A01|INV004|DB||||9000.00|1"};
    EXPECT_EQ(rows_of("TT_DTL", kDtl), dtl);
    EXPECT_EQ(rows_of("TT_HDR", {"TT", "TANGGAL", "CETAK"}),
              (std::vector<std::string>{"S000010|20240310|T", "S000020|20240311|T", "S000030|20240320|F"}));
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000050");
    data::close_all();
}

TEST_F(ImportTtTest, AMissingFileAUserWithoutTheRightAndANoLeaveTheTablesAlone) {
    const auto n_dtl = reccount("TT_DTL"), n_giro = reccount("GIRO");
    run_import(dir.path() + "/tidakada.xlsx", k::Enter);
    EXPECT_TRUE(saw(dir.path() + "/tidakada.xlsx tidak ketemu"));

    clear();
    run_import(book, 'T');
    EXPECT_TRUE(saw("TRANSFER TT DARI EXCELL"));

    // A user without "\EDP" does not get the box.
    clear();
    data::g().MNIK = data::pad("KASIR", 10);
    text("CLERK");
    keys({k::Enter, k::Enter});
    ledger::IMPORTT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_FALSE(saw("IMPORT TT DARI EXCELL"));
    EXPECT_EQ(trimmed(data::g().MNIK), "KASIR");

    EXPECT_EQ(reccount("TT_DTL"), n_dtl);
    EXPECT_EQ(reccount("GIRO"), n_giro);
    EXPECT_EQ(reccount("TT_HDR"), 0u);
}

// Every row is checked before its receipt is saved: a bad date, amount or code refuses
// the whole receipt with a message naming the sheet row and column, leaves its tables as
// they were, and the other receipts are saved.
TEST_F(ImportTtTest, BadRowsRefuseTheirReceiptByRowAndColumnAndTheOthersAreSaved) {
    // S000200 is already saved; the sheet brings it back with a bad amount.
    table(books::tt_hdr_layout(), {{"SBY", "S000200", "20240310", "20240310", "KASIR", "F"}});
    table(books::tt_dtl_layout(), {{"SBY", "S000200", "A01", "INV001", "BS", "", "BG001", "", "100000", "1"}});
    append_rows(data.substr(0, data.size() - 1), books::giro_layout(),
                {reg("GIRO-", "BG001", "SBY", "S000200", "C001", "20240310", "", "0", "100000", "")});

    struct Case {
        const char* tt;
        const char* row;  // Python: the values of columns A..O after the receipt number
        const char* message;
    };
    // Columns: A relasi, C tanggal, D nota, F cabang, G TT, H kode, J jumlah, L nomor, M tgl giro, O kode perusahaan.
    const std::vector<Case> bad = {
        {"S000200", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000200", "BS", None, "abc")",
         "baris {} kolom J jumlah 'abc' bukan angka"},
        {"S000202", R"("C001", "TK", "31-02-2026", "INV001", "S1", "SBY", "S000202", "DB", None, 1000)",
         "baris {} kolom C tanggal '31-02-2026' bukan tanggal"},
        {"S000203", R"("C001", "TK", "29-02-2025", "INV001", "S1", "SBY", "S000203", "DB", None, 1000)",
         "baris {} kolom C tanggal '29-02-2025' bukan tanggal"},
        {"S000204", R"("C001", "TK", "kemarin", "INV001", "S1", "SBY", "S000204", "DB", None, 1000)",
         "baris {} kolom C tanggal 'kemarin' bukan tanggal"},
        {"S000205", R"("C001", "TK", None, "INV001", "S1", "SBY", "S000205", "DB", None, 1000)",
         "baris {} kolom C tanggal kosong"},
        {"S000206", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000206", "DB", None, "12.34.56")",
         "baris {} kolom J jumlah '12.34.56' bukan angka"},
        {"S000207", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000207", "DB", None, -500000)",
         "baris {} kolom J jumlah -500000.00 negatif"},
        {"S000208", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000208", "BS", None, 1000, None, "BG9", "32-01-2024")",
         "baris {} kolom M tgl giro '32-01-2024' bukan tanggal"},
        {"S000209", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000209", None, None, 1000)",
         "baris {} kolom H kode bayar kosong"},
        {"S0002100", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S0002100", "DB", None, 1000)",
         "baris {} kolom G nomor TT 'S0002100' terlalu panjang"},
        {"S000211", R"("C0000000001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000211", "DB", None, 1000)",
         "baris {} kolom A relasi 'C0000000001' terlalu panjang"},
        {"S000212", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000212", "DB", None, 100000000000000)",
         "baris {} kolom J jumlah 100000000000000.00 terlalu besar"},
        {"S000213", R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000213", "DB", None, True)",
         "baris {} kolom J jumlah '1' bukan angka"},
    };
    // A receipt of two rows whose second row is bad, and the good receipts around them.
    std::string body = "d = datetime.datetime\nws.append([\"RELASI\"])\n";
    body += R"(ws.append(["C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000201", "BS", None, 100000, None, 777, d(2024, 3, 25), None, "A01"]))" "\n";
    int row = 3;
    std::vector<std::string> messages;
    for (const Case& c : bad) {
        body += std::string("ws.append([") + c.row + "])\n";
        std::string m = c.message;
        m.replace(m.find("{}"), 2, std::to_string(row++));
        messages.push_back("TT " + std::string(c.tt) + " ditolak: " + m);
    }
    body += R"(ws.append(["C002", "TK", d(2024, 3, 21), "INV002", "S1", "SBY", "S000214", "DB", None, 5000, None, None, None, None, "B02"]))" "\n";
    body += R"(ws.append(["C002", "TK", d(2024, 3, 21), "INV002", "S1", "SBY", "S000214", "RB", None, 7000, None, None, "1-2-24", None, "B02"]))" "\n";
    row += 2;  // S000214, good: "1-2-24" is 01-02-2024
    body += R"(ws.append(["C002", "TK", d(2024, 3, 22), "INV002", "S1", "SBY", "S000215", "DB", None, "1,250,000.50", None, None, None, None, "B02"]))" "\n";
    // The same two-row receipt with its second row bad: nothing of it is saved.
    body += R"(ws.append(["C002", "TK", d(2024, 3, 22), "INV002", "S1", "SBY", "S000216", "DB", None, 3000, None, None, None, None, "B02"]))" "\n";
    body += R"(ws.append(["C002", "TK", d(2024, 3, 22), "INV002", "S1", "SBY", "S000216", "DB", None, "-", None, None, None, None, "B02"]))" "\n";
    messages.push_back("TT S000216 ditolak: baris " + std::to_string(row + 2) + " kolom J jumlah '-' bukan angka");
    const std::string path = workbook("bad.xlsx", body);

    run_import(path, 'Y', messages.size());
    for (const auto& m : messages) EXPECT_TRUE(saw24(m)) << m;
    EXPECT_TRUE(saw24("Import selesai: 3 TT disimpan, " + std::to_string(messages.size()) + " TT ditolak"));

    // The refused S000200 keeps its line, header and register row; the good receipts are saved.
    EXPECT_EQ(rows_of("TT_DTL", kDtl),
              (std::vector<std::string>{"SBY|S000200|A01|INV001|BS||BG001||100000.00|1",
                                        "SBY|S000201|A01|INV001|BS||777|20240325|100000.00|1",
                                        "SBY|S000214|B02|INV002|DB||||5000.00|1",
                                        "SBY|S000214|B02|INV002|RB|||20240201|7000.00|2",
                                        "SBY|S000215|B02|INV002|DB||||1250000.50|1"}));
    EXPECT_EQ(rows_of("TT_HDR", {"TT", "TANGGAL"}),
              (std::vector<std::string>{"S000200|20240310", "S000201|20240320", "S000214|20240321",
                                        "S000215|20240322"}));
    std::vector<std::string> reg;
    for (const auto& r : rows_of("GIRO", {"FORM", "NOMOR", "TT", "KREDIT"}))
        if (r.find("|S0002") != std::string::npos) reg.push_back(r);
    EXPECT_EQ(reg, (std::vector<std::string>{"GIRO-|BG001|S000200|100000.00", "GIRO-|777|S000201|100000.00"}));
}

// A receipt is saved with its lines or not at all: a line that cannot be read as it stands
// (a formula without its stored result, a sheet cut short of its amount column, a
// character the tables' code page lacks, a giro number the sheet cannot hold exactly, a
// date of the spreadsheet's false 29-02-1900 or of a year nobody means, an amount too big
// for the field) refuses its receipt by row and column, and nothing of it is saved.
TEST_F(ImportTtTest, ALineThatCannotBeReadRefusesItsReceiptAndNothingIsSaved) {
    struct Case {
        const char* tt;       // as the refusal names the receipt
        const char* python;   // the statements writing sheet row {}: ws.append(...) and cell settings
        const char* message;  // the fault, with {} for the row
    };
    const std::string good = R"("C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", )";
    const std::vector<Case> cases = {
        {"S000400", R"(ws.append([GOOD "S000400", "DB", None, "=2*500"]))", "baris {} kolom J jumlah rumus tanpa nilai"},
        {"S000401", R"(ws.append([GOOD "S000401"]))", "baris {} kolom J jumlah kosong"},
        {"S000402", R"(ws.append([GOOD "S000402", "DB"]))", "baris {} kolom J jumlah kosong"},
        {"S?00403", R"(ws.append([GOOD "S\uff1900403", "DB", None, 1000]))",
         "baris {} kolom G nomor TT karakter U+FF19 tak dikenal"},
        {"S000404", R"(ws.append(["C\uff10\uff10\uff11", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000404", "DB", None, 1000]))",
         "baris {} kolom A relasi karakter U+FF10 tak dikenal"},
        {"S000405", R"(ws.append([GOOD "S000405", "BS", None, 1000, None, 1e25]))",
         "baris {} kolom L nomor giro '1E+25' bukan angka pasti"},
        {"S000406", R"(ws.append([GOOD "S000406", "DB", None, 1000])
ws.cell(ws.max_row, 3).value = 60
ws.cell(ws.max_row, 3).number_format = "dd-mm-yyyy")",
         "baris {} kolom C tanggal '60' bukan tanggal"},
        {"S000407", R"(ws.append([GOOD "S000407", "DB", None, 1000])
ws.cell(ws.max_row, 3).value = 1
ws.cell(ws.max_row, 3).number_format = "dd-mm-yyyy")",
         "baris {} kolom C tanggal 01-01-1900 di luar tahun 1980-2099"},
        {"S000408", R"(ws.append([GOOD "S000408", "BS", None, 1000, None, "BG1", d(2100, 1, 1)]))",
         "baris {} kolom M tgl giro 01-01-2100 di luar tahun 1980-2099"},
        {"S000409", R"(ws.append(["C001", "TK", "31-12-1979", "INV001", "S1", "SBY", "S000409", "DB", None, 1000]))",
         "baris {} kolom C tanggal 31-12-1979 di luar tahun 1980-2099"},
        {"S000410", R"(ws.append([GOOD "S000410", "DB", None, 12345678901234.56]))",
         "baris {} kolom J jumlah 12345678901234.56 terlalu besar"},
        {"S000411", R"(ws.append([GOOD "S000411", "DB", None, 0]))", "baris {} kolom J jumlah 0, TT tanpa rincian"},
        {"S000412", R"(ws.append(["C001", "TK", d(2024, 3, 20), None, "S1", "SBY", "S000412", "DB", None, 1000]))",
         "baris {} kolom D nota kosong"},
        {"=?", R"(ws.append([GOOD '="S000413"']))", "baris {} kolom G nomor TT rumus tanpa nilai"},
    };
    // S000400 is saved already: its bad re-import leaves it as it was.
    table(books::tt_hdr_layout(), {{"SBY", "S000400", "20240310", "20240310", "KASIR", "F"}});
    table(books::tt_dtl_layout(), {{"SBY", "S000400", "A01", "INV001", "BS", "", "BG001", "", "100000", "1"}});
    std::string body = "d = datetime.datetime\nws.append([\"RELASI\"])\n";
    std::vector<std::string> messages;
    int row = 2;
    for (const Case& c : cases) {
        std::string py = c.python;
        if (auto at = py.find("GOOD "); at != std::string::npos) py.replace(at, 5, good);
        body += py + "\n";
        std::string m = c.message;
        m.replace(m.find("{}"), 2, std::to_string(row++));
        messages.push_back("TT " + std::string(c.tt) + " ditolak: " + m);
    }
    // A receipt whose second line is cut short: its good first line is not saved either.
    body += "ws.append([" + good + R"("S000414", "DB", None, 1000]))" + "\n";
    body += "ws.append([" + good + R"("S000414", "DB"]))" + "\n";
    messages.push_back("TT S000414 ditolak: baris " + std::to_string(row + 1) + " kolom J jumlah kosong");
    const std::string path = workbook("unreadable.xlsx", body);

    const auto before = testsupport::files_of(data);
    run_import(path, 'Y', messages.size());
    for (const auto& m : messages) EXPECT_TRUE(saw24(m)) << m;
    EXPECT_TRUE(saw24("Import selesai: 0 TT disimpan, " + std::to_string(messages.size()) + " TT ditolak"));
    EXPECT_TRUE(testsupport::files_of(data) == before);
}

// A sheet whose every receipt is refused leaves every table byte for byte as it was.
TEST_F(ImportTtTest, ASheetOfRefusedReceiptsLeavesTheTablesByteForByte) {
    const std::string path = workbook("allbad.xlsx", R"(
d = datetime.datetime
ws.append(["RELASI"])
ws.append(["C001", "TK", "31-02-2026", "INV001", "S1", "SBY", "S000300", "DB", None, 1000])
ws.append(["C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000301", "DB", None, -1])
ws.append(["C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S000302", "DB", None, "abc"])
)");
    auto snapshot = [&] { return testsupport::files_of(data); };
    const auto before = snapshot();
    run_import(path, 'Y', 3);
    EXPECT_TRUE(saw24("TT S000300 ditolak: baris 2 kolom C tanggal '31-02-2026' bukan tanggal"));
    EXPECT_TRUE(saw24("Import selesai: 0 TT disimpan, 3 TT ditolak"));
    EXPECT_TRUE(snapshot() == before);
}

// The import leaves the branch's receipt counter alone: an imported high number does not
// use the counter up, and the clerk's next new receipt takes the next free number.
TEST_F(ImportTtTest, TheCounterIsLeftAloneAndANewReceiptTakesTheNextFreeNumber) {
    const std::string path = workbook("high.xlsx", R"(
d = datetime.datetime
ws.append(["RELASI"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV001", "S1", "SBY", "S999999", "DB", None, 1000, None, None, None, None, "A01"])
ws.append(["C001", "TK", d(2024, 3, 20), "INV004", "S1", "SBY", "S000050", "DB", None, 2000, None, None, None, None, "A01"])
)");
    run_import(path);
    EXPECT_TRUE(saw24("Import selesai: 2 TT disimpan, 0 TT ditolak"));
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000041");
    data::close_all();

    // A clerk's new receipt: offered and saved as S000042, never "used up".
    shown24.clear();
    text("SBY");
    keys({k::Enter, k::Enter, k::Enter});
    entry_line("INV002", "DB", "", "3000", "BARU");
    keys({k::F10});
    text("Y");
    keys({k::Esc});
    ledger::LN();
    EXPECT_FALSE(saw24("Setup Nomerator NOTTSBY sudah habis, Hubungi Admin"));
    EXPECT_EQ(rows_of("TT_DTL", {"TT", "NOTA", "KREDIT"}),
              (std::vector<std::string>{"S999999|INV001|1000.00", "S000050|INV004|2000.00", "S000042|INV002|3000.00"}));
    data::BUKAFILE("SETUP", false, 5, "Setup");
    data::SETINDEX("SETUP");
    EXPECT_EQ(data::SETUP_VALUE("NOTTSBY"), "S000042");
    data::close_all();
}

}  // namespace
