// Approvals of late-paid delivery notes on the virtual screen with real tables: the
// decision grid (written on F10, not on Esc), the list for signature against a golden
// text, and the import into the ledger.
#include <filesystem>

#include "documents_fixture.h"
#include "os/paths.h"

using namespace doctest;
namespace key = screen::key;

namespace {

// Builds the blank lead-in of a wrapped reason line in the expected list.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The exchange directory xdir is where the decision grid writes, while the import works on the
// copy in the data directory; both hold the same four requests after SetUp.
class AppTest : public DocumentsTest {
protected:
    void SetUp() override {
        xdir = dir.path() + "/xchg";
        setup_rows.push_back({"_DIRBG_CBL", xdir});
        DocumentsTest::SetUp();
        add("RELASI", {{"RELASI", "C03"}, {"NAMA", "TOKO TIGA"}, {"KOTA", "BOGOR"}, {"TEMPO", "20"}, {"TEMPO2", "5"}},
            {"RELASI"});
        // SJ-001 is due on 31-03 and paid on 01-04; its PIUT+ row carries the mark that the import
        // replaces.
        add_piutang({{"RELASI", "C03"}, {"NOTA", "SJ-001"}, {"TANGGAL", "20240301"}, {"TEMPO", "20240331"},
                     {"DEBET", "1500000"}, {"FORM", "PIUT+"}, {"JURNAL", "TITIP TAGIH"}});
        add_piutang({{"RELASI", "C03"}, {"NOTA", "SJ-001"}, {"TANGGAL", "20240401"}, {"KREDIT", "1500000"},
                     {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C03"}, {"NOTA", "SJ-002"}, {"TANGGAL", "20240302"}, {"TEMPO", "20240401"},
                     {"DEBET", "700000"}, {"FORM", "PIUT+"}, {"JURNAL", "LAMA"}});
        // TX-002 has an invoice but no due date, and it never begins with the list and import key
        // 's'.
        add_piutang({{"RELASI", "C03"}, {"NOTA", "TX-002"}, {"TANGGAL", "20240302"}, {"DEBET", "1"}, {"FORM", "PIUT+"}});
        std::filesystem::create_directories(xdir);
        // Each directory gets its own KIRIMAPP with identical rows, so a test can tell which copy
        // a program changed.
        for (const std::string& d : {data, xdir + "/"}) {
            books::create_table(d, documents::kirimapp_layout());
            // The reason is longer than 50 characters, so the list puts the first 50 on the line
            // and wraps the rest ("SISA ALASAN") onto a line of its own.
            request(d, "SJ-001", "BG-77", "20240420", std::string(50, 'A') + "SISA ALASAN", false);
            request(d, "TX-002", "BG-78", "20240420", "LIBUR", true);
            request(d, "SJ-002", "BG-79", "20240405", "TERLAMBAT", true);
            // Lower-case and without any ledger row, to show that the key matches regardless of
            // case and that a note without an invoice is printed with empty dates.
            request(d, "sj-009", "BG-80", "20240405", "TANPA NOTA", true);
        }
    }
    // Appends through KIRIMAPP.NTX so the index stays in step with the rows; the record is
    // released once its fields are written.
    void request(const std::string& d, const std::string& nota, const std::string& giro, const std::string& tg,
                 const std::string& ket, bool approved) {
        storage::Workspace w;
        auto& a = w.use(d + "KIRIMAPP.DBF");
        a.set_index(d + "KIRIMAPP.NTX");
        a.append_blank();
        a.put("FORM", "PIUT+");
        a.put("NOMOR", nota);
        a.put("NO_GIRO", giro);
        a.put("TG_GIRO", *storage::Date::from_dtos(tg));
        a.put("KET", ket);
        a.put("APPROVAL", approved);
        a.unlock_record();
    }
    std::vector<std::string> decisions(const std::string& d) {
        std::vector<std::string> v;
        storage::Workspace w;
        auto& a = w.use(d + "KIRIMAPP.DBF");
        // No index is set, so rows come back in append order, the order the expected vectors use.
        for (a.go_top(); !a.eof(); a.skip()) v.push_back(data::trim(a.str("NOMOR")) + (a.logical("APPROVAL") ? "=Y" : "=T"));
        return v;
    }
    std::string jurnal(const std::string& nota, const std::string& form = "PIUT+") {
        for (auto& r : live("PIUTANG"))
            if (r["NOTA"] == nota && r["FORM"] == form) return r["JURNAL"];
        // Distinguishes a missing row from a row whose JURNAL is empty.
        return "<none>";
    }
    std::string xdir;
};

TEST_F(AppTest, DecisionsAreWrittenOnF10AndNotOnEsc) {
    // The grid is open only when the program codes include EDP; the next test shows that ACC
    // leaves both copies untouched.
    data::g().MKODEP = "M EDP";
    // Esc: the first line turned over, nothing written.
    login("ADM", "adm");
    keys({key::Enter, key::Enter, key::Esc});
    documents::KAPP();
    EXPECT_EQ(decisions(xdir + "/"), (std::vector<std::string>{"SJ-001=T", "TX-002=Y", "SJ-002=Y", "sj-009=Y"}));
    // F10: lines one and two turned over, every line written.
    login("ADM", "adm");
    keys({key::Enter, key::Enter, key::Enter, key::F10});
    documents::KAPP();
    EXPECT_EQ(decisions(xdir + "/"), (std::vector<std::string>{"SJ-001=Y", "TX-002=T", "SJ-002=Y", "sj-009=Y"}));
    // The table of the data directory was not touched.
    EXPECT_EQ(decisions(data), (std::vector<std::string>{"SJ-001=T", "TX-002=Y", "SJ-002=Y", "sj-009=Y"}));
}

TEST_F(AppTest, DecisionNeedsEdpAmongTheProgramCodes) {
    data::g().MKODEP = "M ACC";
    documents::KAPP();
    EXPECT_EQ(decisions(xdir + "/"), (std::vector<std::string>{"SJ-001=T", "TX-002=Y", "SJ-002=Y", "sj-009=Y"}));
}

// The key 's' takes SJ-001, SJ-002 and sj-009, whatever the case and whatever their approval, and
// leaves out TX-002.
TEST_F(AppTest, ListForSignatureOfTheNotesBeginningWithTheKey) {
    keys({'s'});
    keys({'C'});
    text("app");
    keys({key::Enter});
    text("C:\\KELUAR");
    keys({key::Enter});
    text("Y");
    keys({'B'});
    documents::CAPP();
    const std::string rule(177, '=');
    // SJ-001: 30 days to the due date, the giro 20 days after it, standard 20 + 5 days,
    // late 30 + 20 - 25 = 25 days.
    const std::string want =
        "PENGAJUAN APPROVAL SURAT JALAN TERLAMBAT BAYAR\r\n" + rule + "\r\n" +
        "NO APP NOMOR NOTA   TANGGAL    TG TEMPO   HARI       NILAI NO. GIRO        TG GIRO    HARI  STD SLSH "
        "NAMA RELASI               ALASAN TERLAMBAT\r\n" +
        rule + "\r\n" + " 1     SJ-001       01-03-2024 31-03-2024   30   1,500,000 BG-77           20-04-2024  -20   25   25 " +
        "TOKO TIGA                 " + std::string(50, 'A') + "\r\n" + sp(127) + "SISA ALASAN\r\n" +
        // SJ-002: 30 + 4 - 25 = 9.
        " 2     SJ-002       02-03-2024 01-04-2024   30     700,000 BG-79           05-04-2024   -4   25    9 " +
        "TOKO TIGA                 TERLAMBAT\r\n\r\n" +
        // sj-009 has no invoice: no dates, no days.
        " 3     sj-009         -  -       -  -        0           0 BG-80           05-04-2024    0    0    0 " +
        "                          TANPA NOTA\r\n\r\n";
    // The DOS path typed into the form is mapped to a local file.
    const std::string got = slurp(os::to_local("C:\\KELUAR\\app"));
    // Only the head is compared exactly, because the place, date and signature lines that follow
    // are checked with find.
    EXPECT_EQ(got.substr(0, want.size()), want) << got;
    EXPECT_NE(got.find("Jakarta, 15-03-2024\r\n"), std::string::npos);
    EXPECT_NE(got.find("(    AAO       )"), std::string::npos);
}

TEST_F(AppTest, ImportWritesTheLedgerAndRemovesOnlyTheNotesOfTheKey) {
    // 'Y' answers the question and 's' is the key: approved notes that begin with it are written
    // to the ledger and their requests are removed.
    keys({'Y', 's', key::Enter});
    documents::IAPP();
    EXPECT_TRUE(saw24("proses approval SUKSES"));
    // SJ-001 is not approved: its request stays and its invoice keeps its mark.
    EXPECT_EQ(jurnal("SJ-001"), "TITIP TAGIH");
    // The payment row of SJ-001 keeps its empty JURNAL; only PIUT+ rows are marked.
    EXPECT_EQ(jurnal("SJ-001", "PIUT-"), "");
    EXPECT_EQ(jurnal("SJ-002"), "SUDAH APPROVAL");
    // TX-002 is approved but outside the key, so its invoice is left as it was.
    EXPECT_EQ(jurnal("TX-002"), "");
    // sj-009 was approved but has no invoice: passed by and removed with the others.
    EXPECT_EQ(decisions(data), (std::vector<std::string>{"SJ-001=T", "TX-002=Y"}));

    // Decided later and imported again: now it is taken in.
    {
        storage::Workspace w;
        auto& a = w.use(data + "KIRIMAPP.DBF");
        a.set_index(data + "KIRIMAPP.NTX");
        // Through the index the first row is SJ-001, the one still open after the first import.
        a.go_top();
        a.lock_record();
        a.put("APPROVAL", true);
        a.unlock_record();
    }
    keys({'Y', 's', key::Enter});
    documents::IAPP();
    EXPECT_EQ(jurnal("SJ-001"), "SUDAH APPROVAL");
    EXPECT_EQ(decisions(data), (std::vector<std::string>{"TX-002=Y"}));
}

TEST_F(AppTest, ImportWithoutAKeyOrAnswerChangesNothing) {
    // An empty key makes the import refuse; the following 'T' declines the question, and neither
    // run writes the ledger or removes a request.
    keys({'Y', key::Enter, key::Enter});
    documents::IAPP();
    EXPECT_TRUE(saw24("Proses GAGAL, No. awal SJ harus diisi"));
    keys({'T'});
    documents::IAPP();
    EXPECT_EQ(jurnal("SJ-002"), "LAMA");
    EXPECT_EQ(decisions(data).size(), 4u);
}

}  // namespace
