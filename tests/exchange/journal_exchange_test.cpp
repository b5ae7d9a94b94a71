// The exchange entries on the virtual screen: a journal sent and a number refused, the
// emergency delete, clearing and importing returns through the SETUP directory.
#include <filesystem>

#include "exchange/giro_exchange.h"
#include "exchange/journal_exchange.h"
#include "ledger/ledger_fixture.h"
#include "shell/lookups.h"
#include "shell/menu.h"
#include "data/table_access.h"
#include "support/file_bytes.h"

namespace {

using ledgertest::LedgerTest;
using shellcore::make_table;
namespace key = screen::key;

// Reads a table's record count through a workspace of its own. Used after the clearing entries J3
// and RT3, where a count of 0 shows the exchange file was emptied.
std::uint32_t reccount_of(const std::string& path) {
    storage::Workspace w;
    return w.use(path, "X").reccount();
}

class ExchangeScreenTest : public LedgerTest {
protected:
    // The base fixture comes first. record_screens then captures every screen drawn, so saw() can
    // check the messages. The exchange directory must exist before setup() points the SETUP
    // entries at it.
    void SetUp() override {
        LedgerTest::SetUp();
        record_screens();
        kirim = dir.path() + "/kirim";
        std::filesystem::create_directories(kirim);
        // CABANGP holds the branch code "P" padded to 9, a name padded to 20, then "111001".
        // _DIRKRMTT and _DIRBG_CBL both name the same directory, so the journal and giro exchange
        // files are written and read in one place.
        setup({{"CABANGP", data::pad("P", 9) + data::pad("PUSAT", 20) + "111001"},
               {"_DIRKRMTT", kirim},
               {"_DIRBG_CBL", kirim}});
    }
    // Exchange directory under the fixture's temporary directory, made fresh in each SetUp.
    std::string kirim;
};

// Builds one ledger row: customer C0001 at index 0, type 01 at 1, date 10 March 2024 at 2, branch
// P at 5, credit at 9, form last. Callers use it as a one-row table, or take [0] to append a
// single row.
shellcore::Rows journal(const std::string& nota, const std::string& tt, const std::string& form, const std::string& kredit) {
    return {{"C0001", "01", "20240310", nota, "S1", "P", tt, "D", "0", kredit, "", "", "", "", "", "", form}};
}

// JB00002 exists only as a PIUT+ row, so J1 refuses it and writes nothing. JB00001 is a PIUT0 row,
// so it is sent after Y, with its credit of 10. J3 then empties the exchange file.
TEST_F(ExchangeScreenTest, SendsAJournalAndRefusesAnUnknownNumber) {
    shellcore::Rows rows = journal("INV1", "JB00001", "PIUT0", "10");
    rows.push_back(journal("INV1", "JB00002", "PIUT+", "0")[0]);
    table(books::piutang_layout(), rows);
    make_table(kirim, "KirimJB", books::piutang_layout().fields, {}, {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});

    // Branch code first; every J1 run below starts from this field.
    text("P");
    keys({key::Enter});
    text("JB00002");                 // a full field ends the read
    keys({key::Enter, key::Esc});    // refused (no PIUT0 rows), the message waits
    // J1 consumes the keys queued above, in order.
    exchange::J1();
    EXPECT_TRUE(saw(std::string(exchange::kJbMissing)));
    // After the refusal the exchange file still has no rows.
    EXPECT_TRUE(rows_of_file(kirim + "/KIRIMJB.DBF", {"TT"}).empty());

    text("P");
    keys({key::Enter});
    text("JB00001");
    keys({'Y', key::Esc});
    exchange::J1();
    EXPECT_TRUE(saw("Yakin Jurnal Balik akan dikirimkan (Y/T)"));
    EXPECT_EQ(rows_of_file(kirim + "/KIRIMJB.DBF", {"TT", "NOTA", "KREDIT"}),
              (std::vector<std::string>{"JB00001|INV1|10.00"}));
    // J1 finished inside the scripted keys instead of waiting for more input.
    EXPECT_FALSE(vs.term->exhausted());

    // J3 asks before clearing; the Y here confirms it.
    keys({'Y'});
    exchange::J3();
    EXPECT_EQ(reccount_of(kirim + "/KIRIMJB.DBF"), 0u);
}

// "?" in the number opens the lookup of the branch's ledger rows at the text before it;
// the journal chosen is the one sent. Esc in the lookup leaves the field to be typed.
TEST_F(ExchangeScreenTest, AQuestionMarkLooksTheJournalUp) {
    // JA00005 sits on branch Q and matches neither the "JB" prefix nor branch P. So the lookup
    // list holds JB00007 and JB00009, and Down moves from the first to the second.
    shellcore::Rows rows = journal("INV1", "JA00005", "PIUT0", "3");
    rows.push_back(journal("INV2", "JB00007", "PIUT0", "70")[0]);
    rows.push_back(journal("INV3", "JB00009", "PIUT0", "90")[0]);
    rows[0][5] = "Q";  // another branch
    table(books::piutang_layout(), rows);
    make_table(kirim, "KirimJB", books::piutang_layout().fields, {}, {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});

    text("P");
    keys({key::Enter});
    text("JB?");
    keys({key::Enter, key::Esc});  // the lookup, then Esc: nothing chosen
    text("JB?");
    keys({key::Enter, key::Down, key::Enter});  // JB00007, then JB00009
    keys({'Y', key::Esc});
    exchange::J1();
    EXPECT_TRUE(saw("NO.TT"));
    EXPECT_FALSE(vs.term->exhausted());
    // Only the row finally chosen reaches the file, carrying its branch code.
    EXPECT_EQ(rows_of_file(kirim + "/KIRIMJB.DBF", {"KDCB", "TT", "NOTA", "KREDIT"}),
              (std::vector<std::string>{"P|JB00009|INV3|90.00"}));
}

// The received file holds INV0, which has no invoice in the ledger, and JB00001 with credit 50
// against the ledger's 5. Keys: branch, Y to the question, Enter past the INV0 message, Enter to
// overwrite. The ledger ends with its JB00001 row replaced and nothing added for INV0.
TEST_F(ExchangeScreenTest, JournalImportShowsBothSidesAndAsksPerRun) {
    shellcore::Rows live = journal("INV1", "", "PIUT+", "0");
    live.push_back(journal("INV1", "JB00001", "PIUT0", "5")[0]);
    table(books::piutang_layout(), live);
    shellcore::Rows sent = journal("INV0", "JB00000", "PIUT0", "9");
    sent.push_back(journal("INV1", "JB00001", "PIUT0", "50")[0]);
    make_table(kirim, "KirimJB", books::piutang_layout().fields, sent, {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
    text("P");
    keys({key::Enter, 'Y', key::Enter, key::Enter});
    exchange::J4();
    EXPECT_TRUE(saw("Surat Jalan No : INV0 belum terdaftar, Esc) Batal"));
    EXPECT_TRUE(saw("No. JB : JB00001 u/ Sj : INV1 sudah ditransfer, tekan [Enter] ditimpa"));
    EXPECT_TRUE(saw("Data yg telah ada"));
    EXPECT_EQ(rows_of("PIUTANG", {"TT", "FORM", "KREDIT"}),
              (std::vector<std::string>{"|PIUT+|0.00", "JB00001|PIUT0|50.00"}));
    EXPECT_FALSE(vs.term->exhausted());
}

// A received file of another layout, or with rows that are no reverse journal, is
// refused with its message before anything is written: the data directory stays byte
// for byte as it was. The same rows in a sound file are then taken.
TEST_F(ExchangeScreenTest, JournalImportRefusesFilesThatAreNoReverseJournals) {
    shellcore::Rows live = journal("INV1", "", "PIUT+", "0");
    table(books::piutang_layout(), live);
    // Snapshot of every file in the data directory, taken before each case and compared after it.
    auto bytes = [&] { return testsupport::files_of(data); };
    const auto& all = books::piutang_layout().fields;
    // Only the first 10 field definitions, so the field-count check fails before any row is read.
    std::vector<storage::FieldDef> ten(all.begin(), all.begin() + 10);
    std::vector<storage::FieldDef> swapped = all;
    // Swapping both the definitions and the values keeps each row's content but moves RELASI off
    // field 1, which the message reports.
    std::swap(swapped[0], swapped[1]);
    shellcore::Rows swapped_rows = journal("INV1", "JB00001", "PIUT0", "1000");
    std::swap(swapped_rows[0][0], swapped_rows[0][1]);
    struct Case {
        const char* what;
        std::vector<storage::FieldDef> fields;
        shellcore::Rows rows;
        bool layout;  // refused when opened (an alert); else after the question
        std::string message;
        int count = -1;  // the header's record count set to this, the rows left as they are
    };
    shellcore::Rows bad_date = journal("INV1", "JB00001", "PIUT0", "1000");
    bad_date[0][2] = "20260230";  // made impossible on disk below
    shellcore::Rows mixed = journal("INV1", "JB00001", "PIUT0", "1000");
    // Row 2 has a blank FORM and row 3 is a PIUT+ row. The message names the first bad row and
    // counts the others: "dan 1 baris lain".
    mixed.push_back(journal("INV1", "JB00001", "", "1000")[0]);
    mixed.push_back(journal("INV1", "JB00002", "PIUT+", "1000")[0]);
    shellcore::Rows four = journal("INV1", "JB00001", "PIUT0", "1000");
    // Four distinct rows under one invoice, the three added ones with a credit of 1.
    for (const char* tt : {"JB00002", "JB00003", "JB00004"}) four.push_back(journal("INV1", tt, "PIUT0", "1")[0]);
    shellcore::Rows doubled = four;
    // Eight rows: row 5 repeats row 1 and rows 6–8 repeat rows 2–4, hence "dan 3 baris lain".
    doubled.insert(doubled.end(), four.begin(), four.end());
    shellcore::Rows blank_key = journal("INV1", "JB00001", "PIUT0", "1000");
    // Row 2 has a blank invoice and row 3 a blank number. The expected message names row 3's TT
    // and counts row 2 as the other.
    blank_key.push_back(journal("", "JB00002", "PIUT0", "5")[0]);
    blank_key.push_back(journal("INV1", "", "PIUT0", "5")[0]);
    const std::vector<Case> cases = {
        {"ten fields", ten, {{"C0001", "01", "20240310", "INV1", "S1", "P", "JB00001", "D", "0", "1000"}}, true,
         "jumlah field 10, seharusnya 22"},
        {"customer and type swapped", swapped, swapped_rows, true, "field ke-1: TIPE C 2, seharusnya RELASI C 9"},
        {"a date that is no day", all, bad_date, false,
         "KirimJB baris 1 field TANGGAL '20260231' bukan tanggal, import dibatalkan"},
        {"rows of no kind and of another kind", all, mixed, false,
         "KirimJB baris 2 field FORM '' bukan Jurnal Balik (dan 1 baris lain), import"},
        {"a count of 1 over 4 rows", all, four, false, "File rusak: KirimJB (jumlah record di header 1, di file 4)", 1},
        {"a count of 9 over 4 rows", all, four, false, "File rusak: KirimJB (jumlah record di header 9, di file 4)", 9},
        {"every row twice", all, doubled, false, "KirimJB baris 5 sama dengan baris 1 (dan 3 baris lain)"},
        {"a blank invoice and number", all, blank_key, false,
         "KirimJB baris 3 field TT kosong (dan 1 baris lain), import dibatalkan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_table(kirim, "KirimJB", c.fields, c.rows, {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
        // Comparing rows against bad_date singles out that case. Its date is written straight into
        // the file after the table is built.
        if (c.rows == bad_date) testsupport::poke_field(kirim + "/KIRIMJB.DBF", 1, "TANGGAL", "20260231");
        // Only the header's count changes; the four rows on disk stay as they are.
        if (c.count >= 0) testsupport::poke_count(kirim + "/KIRIMJB.DBF", static_cast<std::uint32_t>(c.count));
        const auto before = bytes();
        screens.clear();
        // Layout and count faults are refused on opening, before the branch form, so one Enter
        // answers the alert. The other cases get through the branch and the question first.
        if (c.layout || c.count >= 0) {
            keys({key::Enter});  // the alert, or the refusal before the form
        } else {
            text("P");
            keys({key::Enter, 'Y', key::Enter});  // the refusal waits for a key
        }
        exchange::J4();
        EXPECT_FALSE(vs.term->exhausted());
        if (c.layout) {
            EXPECT_TRUE(saw("Struktur file KirimJB tidak sesuai"));
        }
        EXPECT_TRUE(saw(c.message));
        // A refusal writes nothing anywhere in the data directory.
        EXPECT_TRUE(bytes() == before);
    }
    // The first row alone is a sound journal: taken.
    make_table(kirim, "KirimJB", all, journal("INV1", "JB00001", "PIUT0", "1000"), {{"KIRIMJB.NTX", "KDCB+TT+NOTA"}});
    // The same first row in a sound file now goes in after the branch and Y.
    text("P");
    keys({key::Enter, 'Y', key::Enter});
    exchange::J4();
    EXPECT_EQ(rows_of("PIUTANG", {"TT", "FORM", "KREDIT"}),
              (std::vector<std::string>{"|PIUT+|0.00", "JB00001|PIUT0|1000.00"}));
}

// RT4 imports the received RETRL row into GIRO beside the existing RETR+ row. RT3 empties the
// exchange file. RT5 deletes by number: RT-9 is declined with T, so the number is asked again, and
// RT-2 is removed after Y.
TEST_F(ExchangeScreenTest, ReturnsAreClearedImportedAndDeletedByNumber) {
    table(books::giro_layout(), {{"RETR+", "RT-1", "P", "T1", "C0001", "", "", "", "", "40", "0"}});
    make_table(kirim, "KirimGr", books::giro_layout().fields,
               {{"RETRL", "RT-2", "P", "T2", "C0002", "", "", "", "", "25", "0"}},
               {{"KIRIMGR.NTX", "FORM+NOMOR+KDCB+TT"}});
    // Y confirms the import; Enter answers "Tekan sembarang tombol".
    keys({'Y', key::Enter});
    exchange::RT4();
    EXPECT_TRUE(saw("Tekan sembarang tombol"));
    EXPECT_EQ(rows_of("GIRO", {"FORM", "NOMOR", "DEBET"}),
              (std::vector<std::string>{"RETR+|RT-1|40.00", "RETRL|RT-2|25.00"}));

    keys({'Y'});
    exchange::RT3();
    EXPECT_EQ(reccount_of(kirim + "/KIRIMGR.DBF"), 0u);

    text("RT-9");
    keys({key::Enter, 'T'});  // not confirmed: asked again
    text("RT-2");
    keys({key::Enter, 'Y'});
    exchange::RT5();
    EXPECT_TRUE(saw("masukkan nomor yang akan dihapus :"));
    // Only the row numbered RT-2 is gone; RT-1 stays.
    EXPECT_EQ(rows_of("GIRO", {"NOMOR"}), (std::vector<std::string>{"RT-1"}));
    EXPECT_FALSE(vs.term->exhausted());
}

// BG-1 has a GIRO+ row on branch SBY and a GIROC row on branch P. The stored exchange row is GIROL
// on branch P with debit 100 and REALISASI true. The giro's customer split line is copied to
// KRGR_RL.
TEST_F(ExchangeScreenTest, GiroChosenOnTheFormIsListedAndStored) {
    table(books::giro_layout(), {{"GIRO+", "BG-1", "SBY", "T1", "C0001", "", "20240301", "", "", "100", "0"},
                              {"GIROC", "BG-1", "P", "T2", "C0001", "", "20240301", "", "", "0", "100"}});
    table(books::giro_rl_layout(), {{"BG-1", "C0001", "100"}});
    make_table(kirim, "KirimGr", books::giro_layout().fields, {}, {{"KIRIMGR.NTX", "FORM+NOMOR+KDCB+TT"}});
    make_table(kirim, "KrGr_rl", books::giro_rl_layout().fields, {}, {{"KRGR_RL.NTX", "NOMOR"}});
    text("P");
    keys({key::Enter});
    text("BG-1");
    // F4 prints the list (to the monitor here), then F10 stores it.
    keys({key::Enter, key::F4, 'M', key::Esc, 'B', key::F10, 'Y', key::Enter, key::Esc});
    exchange::BG1();
    EXPECT_TRUE(saw("Data Giro U/ Cabang Lain"));
    EXPECT_TRUE(saw("Cetak Laporan DAFTAR GIRO U/ CABANG LAIN"));
    EXPECT_TRUE(saw("Kd. Cabang : P"));
    EXPECT_TRUE(saw("Proses transfer berhasil"));
    EXPECT_EQ(rows_of_file(kirim + "/KIRIMGR.DBF", {"FORM", "NOMOR", "KDCB", "DEBET", "KREDIT", "REALISASI"}),
              (std::vector<std::string>{"GIROL|BG-1|P|100.00|0.00|T"}));
    // The split line keeps its number and customer in the outgoing split file.
    EXPECT_EQ(rows_of_file(kirim + "/KRGR_RL.DBF", {"NOMOR", "RELASI"}), (std::vector<std::string>{"BG-1|C0001"}));
    EXPECT_FALSE(vs.term->exhausted());
}

// A received GIROL row for BG-1 carries no customer, and its single split line gives all 100 to
// C0001. In the grid the first line's amount becomes 70 and a second line gives C0002 30. After
// F10, GIRO_RL holds both lines in place of the single one.
TEST_F(ExchangeScreenTest, SplitOfAReceivedGiroIsEnteredInTheGrid) {
    table(books::giro_layout(), {{"GIROL", "BG-1", "P", "T1", "", "", "", "", "", "100", "0"}});
    table(books::giro_pi_layout(), {});
    table(books::giro_rl_layout(), {{"BG-1", "C0001", "100"}});
    // Customer names come from this table; TOKO MAJU appears on the form for C0001.
    make_table(data, "RELASI", shell::relasi_fields(), {{"C0001", "TOKO MAJU"}, {"C0002", "UD JAYA"}},
               {{"RELASI.NTX", "RELASI"}});
    text("BG-1");
    keys({key::Enter});
    // First row: amount 70; second row: C0002 with 30; then save.
    keys({key::Right, key::Right, key::Enter});
    text("70");
    keys({key::Enter});
    text("C0002");
    keys({key::Enter});
    text("30");
    keys({key::Enter, key::F10});
    exchange::BG5();
    EXPECT_TRUE(saw("-= ISI DATA RELASI =-"));
    EXPECT_TRUE(saw("TOKO MAJU"));
    // The two lines add up to the giro's 100.
    EXPECT_EQ(rows_of("GIRO_RL", {"NOMOR", "RELASI", "NILAI"}),
              (std::vector<std::string>{"BG-1|C0001|70.00", "BG-1|C0002|30.00"}));
    EXPECT_FALSE(vs.term->exhausted());
}

}  // namespace
