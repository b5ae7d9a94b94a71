// The cost journal: lines built from the configured customers' credits, the transfer
// into the general ledger's jurnal.dbf (re-run in place, refusals, a failed append), the
// marks in the grid and the print.
#include <algorithm>
#include <set>

#include "deductions/cost_journal.h"
#include "deductions_fixture.h"
#include "storage/file.h"
#include "storage/integrity.h"

using namespace ded2test;
namespace key = screen::key;

namespace {

using storage::FieldDef;

// Builds n blanks for the column gaps in the expected print.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class TpopTest : public Ded2Test {
protected:
    void SetUp() override {
        Ded2Test::SetUp();
        // C01: cost account 6101 on centre CC01 for "DB" credits; C02: every credit.
        setup_rows.push_back({"GC01", "CC01     6101       DB"});
        setup_rows.push_back({"GC02", "CC02     6102"});
        setup_rows.push_back({"POP_GC0", "1101"});
        masters();
        shellcore::make_table(data, "MASTACC",
                              {{"ACCOUNT", 'C', 10, 0}, {"DESCRIP", 'C', 30, 0}, {"NORMAL", 'C', 1, 0},
                               {"KELOMPOK", 'C', 10, 0}},
                              {{"6101", "BIAYA PROMOSI", "D", "BIAYA"}, {"1101", "PIUTANG DAGANG", "D", "AKTIVA"}},
                              {{"MASTACC1.NTX", "ACCOUNT"}});
        shellcore::make_table(data, "MASTCOS", shell::mastcos_fields(), {{"CC01", "PEMASARAN"}},
                              {{"MASTCOS.NTX", "KODE"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240301"}, {"DEBET", "500000"}, {"FORM", "PIUT+"}});
        // The "DB 2.00" credit in March is picked for C01; the CS credit has the wrong code, and
        // the April DB credit falls outside a 1–31 March range.
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240305"}, {"KREDIT", "100000"},
                     {"KTR", "DB 2.00"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240306"}, {"KREDIT", "50000"},
                     {"KTR", "CS"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "INV-1"}, {"TANGGAL", "20240401"}, {"KREDIT", "7000"},
                     {"KTR", "DB"}, {"FORM", "PIUT-"}});
        // C02 takes any credit code, so this RT credit makes the second pair of lines and brings
        // the total to 130,000.50.
        add_piutang({{"RELASI", "C02"}, {"NOTA", "INV-2"}, {"TANGGAL", "20240310"}, {"KREDIT", "30000.50"},
                     {"KTR", "RT"}, {"FORM", "PIUT-"}});
        // This is the folder the form's "C:\GL" is expected to reach.
        gl = dir.path() + "/drive/C/GL/";
        std::filesystem::create_directories(gl);
        std::vector<FieldDef> f{{"NOMOR", 'C', 15, 0},   {"TANGGAL", 'D', 8, 0},  {"REFERS", 'C', 20, 0},
                                {"ACCOUNT", 'C', 10, 0}, {"KODE", 'C', 6, 0},     {"PRODUK_ID", 'C', 2, 0},
                                {"DESCRIP", 'C', 50, 0}, {"DEBET", 'N', 16, 2},   {"KREDIT", 'N', 16, 2},
                                {"TGINPUT", 'D', 8, 0},  {"URUTAN", 'C', 3, 0},   {"CODE_ID", 'C', 4, 0},
                                {"OPERATOR", 'C', 10, 0}, {"SIMPAN", 'D', 8, 0},  {"POSTED", 'L', 1, 0}};
        // Two rows of another journal, JU.01, let the tests check that a transfer leaves them
        // alone; the seven index files are the ones indexes_sound verifies.
        shellcore::make_table(gl, "JURNAL", f, {{"JU.01", "20240229", "X", "9999", "", "", "OTHER", "5"},
                                                {"JU.01", "20240229", "X", "9998", "", "", "OTHER", "0", "5"}},
                              {{"JURNAL1.NTX", "NOMOR"},
                               {"JURNAL2.NTX", "ACCOUNT"},
                               {"JURNAL3.NTX", "DTOS(TANGGAL)"},
                               {"JURNAL4.NTX", "REFERS"},
                               {"JURNAL5.NTX", "KODE"},
                               {"JURNAL6.NTX", "CODE_ID"},
                               {"JURNAL7.NTX", "NOMOR+URUTAN"}});
        // MNIK becomes the operator column, KRD, of every written row.
        data::g().MNIK = data::pad("KRD", 10);
    }
    // The dates are typed as ddmmyyyy, and the path is padded to the field's 40 characters.
    void form(const std::string& glpath, const std::string& from = "01032024", const std::string& to = "31032024") {
        text(from);
        text(to);
        text(data::pad(glpath, 40));
    }
    // Journal rows: number|date|ref|account|centre|product|text|debit|credit|input|pos|company|nik|saved|deleted
    std::vector<std::string> journal() {
        std::vector<std::string> v;
        storage::Workspace w;
        // A separate workspace that shows deleted rows lets a deleted journal row appear in the
        // list with a trailing "|*" instead of vanishing.
        w.set_hide_deleted(false);
        storage::WorkArea& a = w.use(gl + "JURNAL.DBF");
        for (a.go_top(); !a.eof(); a.skip()) {
            std::string s;
            for (int i = 0; i < 14; ++i) s += (i ? "|" : "") + pttest::field_text(a, i);
            v.push_back(s + (a.deleted() ? "|*" : ""));
        }
        w.close_all();
        return v;
    }
    bool indexes_sound() {
        std::vector<std::string> ix;
        for (int i = 1; i <= 7; ++i) ix.push_back(gl + "JURNAL" + std::to_string(i) + ".NTX");
        // An empty problem list from the integrity check means all seven indexes agree with the
        // table.
        return storage::integrity_check(gl + "JURNAL.DBF", ix).empty();
    }
    std::string gl;
    const std::string others0 = "JU.01|20240229|X|9999|||OTHER|5.00|0.00||||||";
};

// Each customer gives a debit to its cost account on its centre, carrying the invoice and the
// customer's name, followed by a matching credit to 1101; the date is the range's end, and URUTAN
// counts 1 to 4 through the journal.
const std::vector<std::string> kWritten = {
    "POP.01-31032024|20240331|INV-1|6101|CC01|01|TOKO SATU|100000.00|0.00|20240315|1|0|KRD|20240315",
    "POP.01-31032024|20240331||1101|||PIUTANG|0.00|100000.00|20240315|2|0|KRD|20240315",
    "POP.01-31032024|20240331|INV-2|6102|CC02|01|TOKO DUA|30000.50|0.00|20240315|3|0|KRD|20240315",
    "POP.01-31032024|20240331||1101|||PIUTANG|0.00|30000.50|20240315|4|0|KRD|20240315",
};

TEST_F(TpopTest, JournalNumberCarriesBothDays) {
    // The number is "POP.", the start's day, "-" and the end as ddmmyyyy: 1 to 31 March 2024 gives
    // POP.01-31032024.
    EXPECT_EQ(deductions::pop_journal_number(*storage::Date::from_dtos("20240301"), *storage::Date::from_dtos("20240331")),
              "POP.01-31032024");
}

TEST_F(TpopTest, TransferAppendsTheJournalAndARerunRewritesItInPlace) {
    const std::size_t before = journal().size();
    form("C:\\GL");
    keys({key::F10, key::Enter});  // "transfer berhasil"
    form("C:\\GL");
    // The second run finds its four rows (130,000.50) under the same number, and Y rewrites them,
    // so the row count must not grow.
    keys({key::F10, 'Y', key::Enter, key::Esc});  // overwrite: yes
    record_screens();
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Jurnal POP.01-31032024 sudah ada: 4 baris, 130,000.50. Timpa (Y/T)"));
    EXPECT_TRUE(saw("transfer berhasil"));
    std::vector<std::string> j = journal();
    ASSERT_EQ(j.size(), before + 4);  // the second run did not add rows
    EXPECT_EQ(std::vector<std::string>(j.begin() + 2, j.end()), kWritten);
    EXPECT_EQ(j[0].substr(0, 6), "JU.01|");  // rows of other journals untouched
    EXPECT_TRUE(indexes_sound());
}

// Two ranges that share their days give one journal number: the second transfer shows
// what the general ledger holds under it and writes nothing unless the clerk says Y.
TEST_F(TpopTest, AJournalNumberAlreadyThereIsOverwrittenOnlyOnY) {
    form("C:\\GL");
    keys({key::F10, key::Enter});
    // Only the start's day enters the number, so 1 February and 1 March both give "01".
    form("C:\\GL", "01022024", "31032024");  // February too: the same number
    keys({key::Del, key::Down, key::Del});  // the first customer's lines marked
    // Answering T keeps both the old journal and the grid, so the lines marked in the second grid
    // are never written.
    keys({key::F10, 'T'});                               // not overwritten: the grid stays
    keys({key::Esc, key::Esc});
    record_screens();
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Jurnal POP.01-31032024 sudah ada: 4 baris, 130,000.50. Timpa (Y/T)"));
    std::vector<std::string> j = journal();
    ASSERT_EQ(j.size(), 6u);
    // Still the two JU.01 rows plus the first run's four rows, unchanged.
    EXPECT_EQ(std::vector<std::string>(j.begin() + 2, j.end()), kWritten);
    EXPECT_TRUE(indexes_sound());
}

// A customer whose "POP_" key is missing would give a credit line without account: the
// transfer is refused naming the key, and nothing is written.
TEST_F(TpopTest, AMissingCreditAccountKeyRefusesTheTransfer) {
    // masters() rebuilds the setup table from setup_rows, so erasing the key and calling it again
    // removes POP_GC0 from the data.
    setup_rows.erase(std::remove_if(setup_rows.begin(), setup_rows.end(),
                                    [](const auto& r) { return r[0] == "POP_GC0"; }),
                     setup_rows.end());
    masters();
    form("C:\\GL");
    keys({key::F10, key::Enter, key::Esc, key::Esc});
    record_screens();
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Setup POP_GC0 belum dibuat, jurnal tidak ditransfer"));
    EXPECT_FALSE(saw("transfer berhasil"));
    // Only the two JU.01 rows remain.
    EXPECT_EQ(journal().size(), 2u);
}

// The time at the top right runs while the grid waits for a key.
TEST_F(TpopTest, TheClockRunsInTheGrid) {
    form("C:\\GL");
    // The grid waits three seconds for a key, long enough for the clock at column 71 to be redrawn
    // with at least three different times, one of them the fixture's 12:34:58.
    pause(std::chrono::milliseconds(3000));
    keys({key::Esc, key::Esc});
    record_screens();
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    std::set<std::string> shown;
    for (const auto& scr : screens)
        if (scr.find("= JURNAL BIAYA POP =") != std::string::npos) shown.insert(scr.substr(71, 8));
    EXPECT_GE(shown.size(), 3u);
    EXPECT_TRUE(shown.count("12:34:58")) << *shown.begin();
}

TEST_F(TpopTest, MarkedDebitMakesTheJournalUnbalancedUntilItsCreditIsMarkedToo) {
    form("C:\\GL");
    // Marking only INV-1's debit line leaves its credit line unmatched and the transfer is
    // refused; once its credit line is marked too, only INV-2's pair is written, renumbered 1 and
    // 2.
    keys({key::Del, key::F10, key::Enter});  // "Jurnal tidak balance" / Exit; back on the first row
    keys({key::Down, key::Del, key::F10, key::Enter});
    keys({key::Esc});
    record_screens();
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Jurnal tidak balance"));
    EXPECT_TRUE(saw("Del) Recall"));
    std::vector<std::string> j = journal();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[2], "POP.01-31032024|20240331|INV-2|6102|CC02|01|TOKO DUA|30000.50|0.00|20240315|1|0|KRD|20240315");
    EXPECT_EQ(j[3], "POP.01-31032024|20240331||1101|||PIUTANG|0.00|30000.50|20240315|2|0|KRD|20240315");
}

TEST_F(TpopTest, MissingJournalTableAndAnEmptyRange) {
    // The first run names the folder that lacks Jurnal.dbf; the second, with a January 2023 range,
    // finds no credits, still reports success and writes nothing.
    form("C:\\NOPE");
    keys({key::F10, key::Enter, key::Esc});
    form("C:\\GL", "01012023", "31012023");  // no credits: an empty grid
    keys({key::F10, key::Enter, key::Esc});
    record_screens();
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Jurnal.dbf tidak ada di C:\\NOPE"));
    EXPECT_TRUE(saw("transfer berhasil"));
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(TpopTest, FailedAppendIsReportedNotCalledASuccess) {
    form("C:\\GL");
    keys({key::F10, key::Enter, key::Enter, key::Enter, key::Esc, key::Esc});
    // The hook reports zero bytes written for JURNAL.DBF and full writes elsewhere; it is cleared
    // right after the run so later tests write normally.
    storage::set_write_fault_hook([](const std::string& path, std::size_t n) -> std::size_t {
        return path.find("JURNAL.DBF") != std::string::npos ? 0 : n;
    });
    record_screens();
    deductions::TPOP();
    storage::set_write_fault_hook({});
    // The rows are written when the save commits: that is where it fails, and says so.
    EXPECT_TRUE(saw24("Data tidak disimpan"));
    EXPECT_FALSE(saw("transfer berhasil"));
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(TpopTest, PrintListsEveryLineWithTheAccountNamesAndTotals) {
    form("C:\\GL");
    // A marked line still belongs in the print.
    keys({key::Del});  // a marked line is printed too
    keys({key::F5, key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Esc, key::Esc});
    deductions::TPOP();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string rule(175, '=');
    // 6102 has no MASTACC row, so its name column is blank; only debit lines show a cost centre,
    // and the totals row sums both columns to 130,000.50.
    const std::string want =
        "JURNAL BIAYA POP\n"
        "Periode : 01-03-2024 s/d 31-03-2024\n" + rule + "\n" +
        "NOMOR           NO. REFFERENSI       TANGGAL    ACCOUNT    NAMA ACCOUNT                   C ID KETERANGAN"
        "                                       DEBET             KREDIT CC\n" + rule + "\n" +
        "POP.01-31032024 INV-1                31-03-2024 6101       BIAYA PROMOSI                  0    TOKO SATU" +
        sp(35) + "100,000.00" + sp(15) + "0.00 CC01\n" +
        "POP.01-31032024                      31-03-2024 1101       PIUTANG DAGANG                 0    PIUTANG" +
        sp(43) + "0.00" + sp(9) + "100,000.00\n" +
        "POP.01-31032024 INV-2                31-03-2024 6102" + sp(38) + "0    TOKO DUA" + sp(37) + "30,000.50" + sp(15) +
        "0.00 CC02\n" +
        "POP.01-31032024                      31-03-2024 1101       PIUTANG DAGANG                 0    PIUTANG" +
        sp(43) + "0.00" + sp(10) + "30,000.50\n" + rule + "\n" +
        std::string(118, ' ') + "** JUMLAH **         130,000.50         130,000.50\n";
    std::string got = printed();
    // The engine's left margin of ten blanks off every line.
    std::string plain, line;
    for (char c : got) {
        if (c == '\n') {
            // Ten blanks are stripped only from lines that begin with them; other lines are kept
            // as they are.
            plain += (line.rfind(std::string(10, ' '), 0) == 0 ? line.substr(10) : line) + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    EXPECT_NE(plain.find(want), std::string::npos) << plain;
}

}  // namespace
