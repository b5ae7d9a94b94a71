// The head office's import of a branch's period export (made by the export itself from
// generated branch data), its re-import, the layout refusal, the ledger rules of the
// merge and the pre-import check report.
#include "exchange/period_import.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "datagen.h"
#include "exchange/period_export.h"
#include "books/exchange_files.h"
#include "exchange_fixture.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "screen/keys.h"
#include "storage/replace.h"
#include "support/faults.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/run_seed.h"

namespace {

using shellcore::trimmed;
using storage::Date;
namespace fs = std::filesystem;

Date ymd(int y, int m, int d) { return *Date::from_ymd(y, m, d); }

// Every row of a table (deleted ones left out) as its trimmed raw fields, sorted.
std::vector<std::string> records(const std::string& path) {
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "R");
    std::vector<std::string> out;
    for (a.go_top(); !a.eof(); a.skip()) {
        if (a.deleted()) continue;
        std::string r;
        for (int i = 0; i < a.table().field_count(); ++i) r += trimmed(std::string(a.raw(i))) + "|";
        out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A head-office ledger row of the branch SBY of 100.00 (deleted when asked).
void add_ledger_row(storage::WorkArea& p, const char* nota, const char* tt, const char* form, bool deleted = false) {
    ASSERT_TRUE(data::APP_REC(p));
    p.put("NOTA", nota);
    p.put("TT", tt);
    p.put("KDCB", "SBY");
    p.put("FORM", form);
    p.put("KREDIT", storage::Decimal(100, 0));
    if (deleted) p.delete_record();
    p.flush();
    p.unlock_record();
}

class ImporTest : public exchangetest::ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // The branch: generated data, the tables the generator does not write, the export.
        branch = make_office("cabang", 7);
        folder = dir.path() + "/drive/C/EKSPOR";
        fs::create_directories(folder);
        use_office(branch);
        exchangetest::make_table(branch + "/DATA", "POTT_HDR", layout("Ekp09"),
                                 {{"P000001", "SBY", "20240110", "T", "T", "F", "20240110", "ADMIN"}}, indexes("POTT_HDR"));
        exchangetest::make_table(branch + "/DATA", "POTT_DTL", layout("Ekp10"),
                                 {{"P000001", "NOTA-1", "DB", "2.5", "125000", "D", "", "C0001", "TK", "S001", "PT01", "T"},
                                  {"P000001", "NOTA-3", "DC", "0", "5000", "Y", "", "C0003", "TK", "S001", "PT01", "T"}},
                                 indexes("POTT_DTL"));
        exchangetest::make_table(branch + "/DATA", "POTT_BPT", layout("Ekp11"),
                                 {{"B000000001", "SBY", "20240120", "NOTA-1", "DB", "2.5", "125000", "N", "T", "20240120", "ADMIN"}},
                                 indexes("POTT_BPT"));
        exchangetest::make_table(branch + "/DATA", "FREECH1", layout("Ekp061"),
                                 {{"F000000001", "FRCSH", "20240105", "C0001", "1.5", "BUDI", "BM", "NSM", "T"}},
                                 indexes("FREECH1"));
        exchangetest::make_table(branch + "/DATA", "FREECH2", layout("Ekp062"),
                                 {{"F000000001", "SJ-1", "20240101", "1000", "0", "900", "15", "1", "0", "0", "0", "FP1"},
                                  {"F000000001", "SJ-2", "20240102", "2000", "0", "1800", "30", "1", "0", "0", "0", "FP2"}},
                                 indexes("FREECH2"));
        // A giro received twice in the range, with two proforma and one customer split.
        ASSERT_TRUE(books::open_giro());
        for (int d : {2, 3}) {
            auto& g = *data::ws().current();
            ASSERT_TRUE(data::APP_REC(g));
            g.put("FORM", "GIRO+");
            g.put("NOMOR", "X-TWICE");
            g.put("KDCB", "SBY");
            g.put("TANGGAL", ymd(2024, 2, 5));
            g.put("TG_TERIMA", ymd(2024, 1, d));
            g.put("DEBET", storage::Decimal(100000, 2));
            g.flush();
            g.unlock_record();
        }
        data::close_all();
        giro_in_two_parts("X-TWICE", storage::Decimal(50000, 2));
        giro_share("X-TWICE", "C0001", storage::Decimal(100000, 2));
        const std::optional<exchange::EksTables> eks = exchange::eks_open_tables();
        ASSERT_TRUE(eks);
        ASSERT_TRUE(exchange::eks_export(*eks, ymd(2024, 1, 1), ymd(2024, 2, 29), "C:\\EKSPOR"));

        // The head office: other generated data, empty deduction and free-cash tables.
        pusat = make_office("pusat", 9);
        use_office(pusat);
        for (auto [t, f] : {std::pair{"POTT_HDR", "Ekp09"}, {"POTT_DTL", "Ekp10"}, {"POTT_BPT", "Ekp11"},
                            {"FREECH1", "Ekp061"}, {"FREECH2", "Ekp062"}})
            exchangetest::make_table(pusat + "/DATA", t, layout(f), {}, indexes(t));
    }

    static const std::vector<storage::FieldDef>& layout(const char* f) { return *books::period_layout(f); }
    static std::vector<std::pair<std::string, std::string>> indexes(const char* table) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& ix : books::index_defs(table)) out.push_back({ix.file + ".NTX", ix.key});
        return out;
    }
    std::string make_office(const char* name, std::uint64_t seed) {
        datagen::Options o;
        o.dir = dir.path() + "/" + name;
        o.seed = seed;
        o.invoices = 150;
        o.today = ymd(2024, 3, 15);
        datagen::generate(o);
        return o.dir;
    }
    void use_office(const std::string& office) {
        data::close_all();
        data::g().DRVDATA = office + "/";
        data::g().TABLEPATH = office + ";" + office + "/DATA";
    }
    std::string live(const char* t) const { return pusat + "/DATA/" + t + ".DBF"; }
    std::map<std::string, std::vector<std::string>> live_tables() const {
        std::map<std::string, std::vector<std::string>> out;
        for (const char* t : {"PIUTANG", "GIRO", "GIRO_PI", "GIRO_RL", "TT_TN", "TT_HDR", "TT_DTL", "POTT_HDR",
                              "POTT_DTL", "POTT_BPT", "FREECH1", "FREECH2"})
            out[t] = records(live(t));
        return out;
    }

    std::string branch, pusat, folder;
};

TEST_F(ImporTest, ImportMergesTheExportOnceAndAReImportChangesNothing) {
    const auto before = live_tables();
    const auto ekp01 = records(folder + "/EKP01.DBF");
    const auto ekp04 = records(folder + "/EKP04.DBF");
    ASSERT_GT(ekp01.size(), 5u);
    ASSERT_GT(ekp04.size(), 2u);

    exchange::ImportCounts c;
    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR", &c));
    EXPECT_EQ(data::ws().current(), nullptr);
    const auto once = live_tables();
    // Every branch receipt header and payment row is at the head office now.
    for (const char* t : {"PIUTANG", "TT_HDR"}) {
        const auto& rows = once.at(t);
        for (const auto& r : std::string(t) == "PIUTANG" ? ekp01 : ekp04)
            EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), r)) << t << ": " << r;
    }
    // Rows of keys the head office held already were replaced, not added.
    EXPECT_EQ(once.at("PIUTANG").size(),
              before.at("PIUTANG").size() + static_cast<std::size_t>(c.piutang.appended - c.piutang.deleted));
    EXPECT_LE(once.at("PIUTANG").size(), before.at("PIUTANG").size() + ekp01.size());
    EXPECT_GT(c.piutang.appended, 0);
    EXPECT_EQ(once.at("POTT_DTL").size(), 2u);
    EXPECT_EQ(once.at("FREECH2").size(), 2u);
    EXPECT_GT(c.giro.appended, 0);

    // The giro received twice has its splits once.
    auto of_twice = [](const std::vector<std::string>& rows) {
        return std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.starts_with("X-TWICE|"); });
    };
    EXPECT_EQ(of_twice(once.at("GIRO_PI")), 2);
    EXPECT_EQ(of_twice(once.at("GIRO_RL")), 1);

    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR"));
    EXPECT_EQ(live_tables(), once);
}

// Rewrites a received file in another layout (fields by name, values as they are).
void relayout(const std::string& folder, const char* name, const std::vector<storage::FieldDef>& fields) {
    const std::string path = folder + "/" + data::upper(name) + ".DBF";
    const std::string tmp = folder + "/RELAYOUT.DBF";
    {
        storage::Workspace w;
        storage::WorkArea& from = w.use(path, "F");
        storage::WorkArea& to = w.use(storage::Table::create(tmp, fields), "T", true);
        for (from.go_top(); !from.eof(); from.skip()) {
            to.append_blank();
            for (const auto& f : fields) to.put(f.name, from.value(from.field(f.name)));
            to.flush();
        }
        w.close_all();
    }
    fs::remove(path);
    fs::rename(tmp, path);
}

// Offices still on the older files send "Ekp01" with JURNAL C 15 and "Ekp05" with
// KREDIT N 14.2: they import as ours do. A file in a third layout is refused.
TEST_F(ImporTest, TheOlderNarrowLayoutImportsLikeOursAndAThirdIsRefused) {
    const std::string pusat2 = dir.path() + "/pusat2";
    fs::copy(pusat, pusat2, fs::copy_options::recursive);
    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR"));
    const auto ours = live_tables();

    const std::string narrow_folder = dir.path() + "/drive/C/LAMA";
    fs::copy(folder, narrow_folder, fs::copy_options::recursive);
    for (const char* f : {"Ekp01", "Ekp05"}) {
        ASSERT_NE(books::period_layout_narrow(f), nullptr) << f;
        relayout(narrow_folder, f, *books::period_layout_narrow(f));
    }
    EXPECT_EQ(books::period_layout_narrow("Ekp02"), nullptr);
    const std::string keep = pusat;
    pusat = pusat2;
    use_office(pusat2);
    ASSERT_TRUE(exchange::import_branch_data("C:\\LAMA"));
    EXPECT_EQ(live_tables(), ours);

    // "Ekp05" with KREDIT N 12.2 is neither layout.
    auto fields = layout("Ekp05");
    for (auto& f : fields)
        if (std::string(f.name) == "KREDIT") f.length = 12;
    relayout(narrow_folder, "Ekp05", fields);
    const auto before = live_tables();
    keys({screen::key::Enter});  // the refusal
    EXPECT_FALSE(exchange::import_branch_data("C:\\LAMA"));
    EXPECT_TRUE(saw("Struktur file Ekp05 tidak sesuai"));
    EXPECT_TRUE(saw("KREDIT N 12.2"));
    EXPECT_EQ(live_tables(), before);
    pusat = keep;
}

TEST_F(ImporTest, AFolderWithoutTheLedgerFileIsReported) {
    EXPECT_EQ(exchange::missing_export("C:\\NOWHERE"), "Data C:\\NOWHERE\\Ekp01.dbf, tidak ada");
    EXPECT_EQ(exchange::missing_export("C:\\EKSPOR"), "");
}

// The ledger rules on a small export: groups replace the head office's rows of their
// key, "PIUTP" invoices take nothing, an empty salesman comes from the invoice number.
TEST_F(ImporTest, LedgerGroupsReplaceTheirKeyAndSkipInvoicesKeptHere) {
    const auto& L = layout("Ekp01");
    auto row = [](const char* nota, const char* tt, const char* kredit, const char* sales, const char* ktr) {
        return std::vector<std::string>{"C0001", "TK", "20240110", nota, sales, "SBY", tt, ktr, "0", kredit,
                                        "",      "",   "",         "",   "0001", "",  "PIUT-"};
    };
    exchangetest::make_table(folder, "EKP01", L,
                             {row("FJSBY00012345", "Z000001", "10", "S1", "A"),
                              row("FJSBY00012345", "Z000001", "20", "S1", "B"),
                              row("FJSBY01XY9", "Z000002", "5", "", "C"),
                              row("KEPT-HERE", "Z000003", "7", "S1", "D")});
    // The head office already holds three rows of the first key and a "PIUTP" invoice.
    ASSERT_TRUE(books::open_piutang());
    auto& p = *data::ws().current();
    auto add = [&](const char* nota, const char* tt, const char* form) { add_ledger_row(p, nota, tt, form); };
    for (int i = 0; i < 3; ++i) add("FJSBY00012345", "Z000001", "PIUT-");
    add("KEPT-HERE", "", "PIUTP");
    add("KEPT-HERE", "Z000003", "PIUT-");
    data::close_all();

    // The screen of each group as the import showed it.
    std::map<std::string, std::vector<std::string>> shown;
    vs.term->on_present([&] {
        const std::string head = vs.term->text(1);
        const auto at = head.find("Nomor Invoice : ");
        if (at == std::string::npos) return;
        auto& rows = shown[trimmed(head.substr(at + 16))];
        rows.clear();
        for (int r = 1; r <= 14; ++r) rows.push_back(shellcore::trimmed(vs.term->text(r)));
    });
    exchange::ImportCounts c;
    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR", &c));
    vs.term->on_present({});
    EXPECT_EQ(c.piutang_refused, 1);
    // Both sides with their rows and sums; the incoming sum counts the rows refused too.
    ASSERT_TRUE(shown.count("KEPT-HERE"));
    const auto& k = shown["KEPT-HERE"];
    EXPECT_EQ(k[2], trimmed(std::string(exchange::kImportListHeading)));
    EXPECT_EQ(k[4], "Data baru dari perwakilan");
    EXPECT_NE(k[5].find("10-01-2024           7.00 D"), std::string::npos) << k[5];
    EXPECT_EQ(k[6], "Jumlah               7.00");
    EXPECT_EQ(k[8], "Data lama yg telah ditransfer");
    EXPECT_NE(k[9].find("         100.00"), std::string::npos) << k[9];
    EXPECT_EQ(k[10], "Jumlah             100.00");
    const auto& f = shown["FJSBY00012345"];
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(f[7], "Jumlah              30.00");
    EXPECT_EQ(f[9], "Data lama yg telah ditransfer");
    EXPECT_EQ(f[1].substr(0, 10), "==========");
    EXPECT_EQ(f[12].substr(0, 1), "3");  // three rows held here
    EXPECT_EQ(f[13], "Jumlah             300.00");
    std::multiset<std::string> got;
    storage::Workspace w;
    auto& a = w.use(live("PIUTANG"), "P");
    for (a.go_top(); !a.eof(); a.skip()) {
        const std::string nota = trimmed(a.str("NOTA"));
        if (a.deleted() || (nota.rfind("FJSBY", 0) != 0 && nota != "KEPT-HERE") || a.str("TT")[0] != 'Z') continue;
        got.insert(nota + "|" + trimmed(a.str("SALES")) + "|" + a.num("KREDIT").to_string());
    }
    EXPECT_EQ(got, (std::multiset<std::string>{"FJSBY00012345|S1|10.00", "FJSBY00012345|S1|20.00",
                                               "FJSBY01XY9|XY|5.00"}));
}

class CheckTest : public ImporTest {
protected:
    void SetUp() override {
        ImporTest::SetUp();
        // The head office holds exactly the branch's payment rows.
        ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR"));
    }
    static std::string text(const std::vector<std::vector<std::string>>& pages) {
        std::string t;
        for (const auto& p : pages)
            for (const auto& l : p) t += l + "\n";
        return t;
    }
};

TEST_F(CheckTest, NothingDiffersAfterTheImportAndAnEmptyFileGivesNoPage) {
    bool ok = false;
    EXPECT_TRUE(exchange::check_branch_data("C:\\EKSPOR", &ok).empty());
    EXPECT_TRUE(ok);
    exchangetest::make_table(folder, "EKP01", layout("Ekp01"), {});
    EXPECT_TRUE(exchange::check_branch_data("C:\\EKSPOR", &ok).empty());
    EXPECT_TRUE(ok);
}

TEST_F(CheckTest, DifferencesArePrintedPerGroup) {
    // At the head office: one branch row's customer changed, another invoice's rows removed.
    std::vector<std::string> keys;
    {
        storage::Workspace w;
        auto& e = w.use(folder + "/EKP01.DBF", "E");
        for (e.go_top(); !e.eof(); e.skip()) {
            const std::string k = e.str("KDCB") + e.str("TT") + e.str("NOTA");
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
    }
    ASSERT_GE(keys.size(), 2u);
    const std::string changed = trimmed(keys[0].substr(13)), removed = trimmed(keys[1].substr(13));
    storage::Workspace w;
    auto& a = w.use(live("PIUTANG"), "P", true);
    bool first = true;
    for (a.go_top(); !a.eof(); a.skip()) {
        const std::string k = a.str("KDCB") + a.str("TT") + a.str("NOTA");
        if (k == keys[0] && first) {
            a.put("RELASI", "ZZ999");
            first = false;
        } else if (k == keys[1]) {
            a.delete_record();
        }
        a.flush();
    }
    w.close_all();
    ASSERT_FALSE(removed.empty());
    bool ok = false;
    const auto pages = exchange::check_branch_data("C:\\EKSPOR", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][1], "No.  Tanggal            Jumlah Keterangan Sls Tp Nomor Giro      Relasi    NAMA");
    const std::string t = text(pages);
    EXPECT_NE(t.find(", No Inv : " + changed + " Beda pada :\n Relasi Cabang : "), std::string::npos) << t;
    EXPECT_NE(t.find(" --> Relasi Pusat : ZZ999    \n\n"), std::string::npos) << t;
    EXPECT_NE(t.find(", Nomor Invoice : " + removed + "\nData dari perwakilan\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Data belum ditransfer\n"), std::string::npos) << t;
}

}  // namespace

namespace {

// A received date that is no real day refuses the import before anything is merged,
// naming the file, the row and the field; the check report lists such ledger rows. An
// all-blank date is an empty date and imports (the export writes many).
TEST_F(ImporTest, ReceivedDatesThatAreNoRealDayRefuseTheImport) {
    struct Case {
        const char* file;
        std::uint32_t recno;
        const char* field;
        std::string bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"EKP01", 1, "TANGGAL", "20260231", "Ekp01 baris 1 field TANGGAL '20260231' bukan tanggal"},
        {"EKP01", 2, "TANGGAL", "ABCDEFGH", "Ekp01 baris 2 field TANGGAL 'ABCDEFGH' bukan tanggal"},
        {"EKP01", 3, "TEMPO", "00000000", "Ekp01 baris 3 field TEMPO '00000000' bukan tanggal"},
        {"EKP01", 1, "GIRO", std::string(8, '\0'), "Ekp01 baris 1 field GIRO '?\?\?\?\?\?\?\?' bukan tanggal"},
        {"EKP04", 2, "TANGGAL", "2026013 ", "Ekp04 baris 2 field TANGGAL '2026013 ' bukan tanggal"},
        {"EKP02", 1, "TG_TERIMA", "2024 1 5", "Ekp02 baris 1 field TG_TERIMA '2024 1 5' bukan tanggal"},
    };
    const auto before = testsupport::files_of(pusat + "/DATA");
    const std::string bad = dir.path() + "/drive/C/RUSAK";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(bad);
        fs::copy(folder, bad, fs::copy_options::recursive);
        testsupport::poke_field(bad + "/" + c.file + ".DBF", c.recno, c.field, c.bytes);
        screens.clear();
        keys({screen::key::Enter});
        EXPECT_FALSE(exchange::import_branch_data("C:\\RUSAK"));
        EXPECT_TRUE(saw(std::string(c.message) + ", impor dibatalkan"));
        EXPECT_TRUE(testsupport::files_of(pusat + "/DATA") == before);
    }
    // Two bad rows: the first named, the other counted.
    testsupport::poke_field(bad + "/EKP05.DBF", 1, "GIRO", "99999999");
    screens.clear();
    keys({screen::key::Enter});
    EXPECT_FALSE(exchange::import_branch_data("C:\\RUSAK"));
    EXPECT_TRUE(saw("Ekp02 baris 1 field TG_TERIMA '2024 1 5' bukan tanggal (dan 1 baris lain),"));
    EXPECT_TRUE(testsupport::files_of(pusat + "/DATA") == before);

    // The check report lists the ledger file's bad rows first.
    testsupport::poke_field(bad + "/EKP01.DBF", 2, "TANGGAL", "20260231");
    bool ok = false;
    const auto pages = exchange::check_branch_data("C:\\RUSAK", &ok);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(pages.empty());
    ASSERT_GE(pages[0].size(), 4u);
    EXPECT_EQ(pages[0][3], "Ekp01 baris 2 field TANGGAL '20260231' bukan tanggal");
}

// Receipt lines taken in for invoices kept here: rows of one receipt and invoice that
// the export did not write next to each other still make one group.
TEST_F(ImporTest, ReceiptLinesOfOneInvoiceFormOneGroupWhereverTheyStand) {
    exchangetest::make_table(folder, "EKP03", layout("Ekp03"),
                             {{"C0001", "20240110", "N-1", "SBY", "Q000001", "BT", "0", "10"},
                              {"C0001", "20240111", "N-2", "SBY", "Q000001", "BT", "0", "20"},
                              {"C0001", "20240112", "N-1", "SBY", "Q000001", "BT", "0", "30"}});
    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR"));
    std::multiset<std::string> got;
    for (const auto& r : records(live("TT_TN")))
        if (r.find("|Q000001|") != std::string::npos) got.insert(r.substr(0, r.find("|BT|")));
    EXPECT_EQ(got, (std::multiset<std::string>{"C0001|20240110|N-1|SBY|Q000001",
                                               "C0001|20240111|N-2|SBY|Q000001",
                                               "C0001|20240112|N-1|SBY|Q000001"}));
}

// The menu item: the folder proposed from SETUP, the question, the import.
TEST_F(ImporTest, TheFormProposesTheSetupFolderAndImportsAfterYes) {
    ASSERT_TRUE(data::OPEN_SETUP());
    ASSERT_TRUE(data::SETUP_PUT(books::kDirImport, "C:\\EKSPOR"));
    data::close_all();
    const auto before = live_tables();
    keys({screen::key::Enter, 'T'});  // accept the folder, then no
    exchange::IMP();
    EXPECT_TRUE(saw("IMPOR DATA PELUNASAN (dari cabang)"));
    EXPECT_TRUE(saw("C:\\EKSPOR"));
    EXPECT_TRUE(live_tables() == before);

    keys({screen::key::Enter, 'Y'});
    exchange::IMP();
    EXPECT_FALSE(live_tables() == before);
    EXPECT_FALSE(vs.term->exhausted());
}

}  // namespace

namespace {

// Appends copies of rows of a received file: each given row with fields replaced.
void append_rows(const std::string& path, const std::vector<std::pair<std::uint32_t, std::map<std::string, std::string>>>& rows) {
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "A", true);
    for (const auto& [recno, changes] : rows) {
        a.go_to(recno);
        const books::RowImage row = books::take_row(a);
        a.append_blank();
        books::copy_row(row, a);
        for (const auto& [field, value] : changes) {
            // As text of its own width into a field of any type ("" blanks it).
            const int i = a.field(field);
            a.put(i, a.value(i));
            a.table().put_converted(i, storage::FieldDef{"", 'C', static_cast<int>(value.size()), 0}, value);
        }
        a.flush();
    }
    w.close_all();
}

std::uint32_t count_of(const std::string& path) {
    storage::Workspace w;
    return w.use(path, "C").reccount();
}

class DamagedImportTest : public ImporTest {
protected:
    // A copy of the branch's export to damage: its folder in the original style.
    std::string damaged() {
        const std::string bad = dir.path() + "/drive/C/RUSAK";
        fs::remove_all(bad);
        fs::copy(folder, bad, fs::copy_options::recursive);
        return bad;
    }
    // The import refused with the message; the head office's files byte for byte as they were.
    void refused(const std::string& message) {
        const auto before = testsupport::files_of(pusat + "/DATA");
        screens.clear();
        keys({screen::key::Enter});
        EXPECT_FALSE(exchange::import_branch_data("C:\\RUSAK"));
        EXPECT_TRUE(saw(message)) << message;
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(testsupport::files_of(pusat + "/DATA") == before);
    }
};

// A header whose count disagrees with the file's size, either way, or a file with more
// than one byte after its records, is refused before a byte of any table is written.
TEST_F(DamagedImportTest, ACountThatDisagreesWithTheFileRefusesTheImport) {
    const std::uint32_t n = count_of(folder + "/EKP01.DBF");
    ASSERT_GT(n, 10u);
    const std::uint32_t n04 = count_of(folder + "/EKP04.DBF");
    struct Case {
        const char* file;
        std::uint32_t count;
        std::size_t extra;  // bytes added after the end-of-file mark
        std::string message;
    };
    const std::vector<Case> cases = {
        {"EKP01", 10, 0, "File rusak: Ekp01 (jumlah record di header 10, di file " + std::to_string(n) + ")"},
        {"EKP01", n + 3, 0,
         "File rusak: Ekp01 (jumlah record di header " + std::to_string(n + 3) + ", di file " + std::to_string(n) + ")"},
        {"EKP04", n04 - 1, 0,
         "File rusak: Ekp04 (jumlah record di header " + std::to_string(n04 - 1) + ", di file " + std::to_string(n04) + ")"},
        {"EKP01", n, 1, "File rusak: Ekp01 (jumlah record di header " + std::to_string(n) + ", di file " + std::to_string(n) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string bad = damaged();
        testsupport::poke_count(bad + "/" + c.file + ".DBF", c.count);
        if (c.extra) std::ofstream(bad + "/" + c.file + ".DBF", std::ios::app | std::ios::binary) << std::string(c.extra, ' ');
        refused(c.message);
    }
    // The check refuses it too, before any page.
    screens.clear();
    keys({screen::key::Enter});
    bool ok = true;
    testsupport::poke_count(damaged() + "/EKP01.DBF", 10);
    EXPECT_TRUE(exchange::check_branch_data("C:\\RUSAK", &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(saw("File rusak: Ekp01 (jumlah record di header 10"));
}

// Rows that would merge wrongly refuse the import, naming the file and the row: a blank
// key (an export cut off ends in an all-blank row), a branch that is none of ours, a
// header twice, a file with every row twice. The check lists such ledger rows.
TEST_F(DamagedImportTest, BlankForeignAndDoubledRowsRefuseTheImport) {
    const std::uint32_t n01 = count_of(folder + "/EKP01.DBF"), n04 = count_of(folder + "/EKP04.DBF"),
                        n05 = count_of(folder + "/EKP05.DBF");
    std::map<std::string, std::string> blank;
    for (const auto& f : layout("Ekp04")) blank[f.name] = "";
    std::map<std::string, std::string> blank05;
    for (const auto& f : layout("Ekp05")) blank05[f.name] = "";
    std::vector<std::pair<std::uint32_t, std::map<std::string, std::string>>> every01;
    for (std::uint32_t r = 1; r <= n01; ++r) every01.push_back({r, {}});
    struct Case {
        const char* what;
        const char* file;
        std::vector<std::pair<std::uint32_t, std::map<std::string, std::string>>> rows;
        std::string message;
    };
    const std::string r01 = std::to_string(n01 + 1);
    const std::vector<Case> cases = {
        {"an all-blank receipt header", "EKP04", {{1, blank}},
         "Ekp04 baris " + std::to_string(n04 + 1) + " field KDCB kosong, impor dibatalkan"},
        {"an all-blank receipt line", "EKP05", {{1, blank05}},
         "Ekp05 baris " + std::to_string(n05 + 1) + " field KDCB kosong, impor dibatalkan"},
        {"a header twice", "EKP04", {{2, {}}}, "Ekp04 baris " + std::to_string(n04 + 1) + ": kunci"},
        {"branch XYZ", "EKP01", {{1, {{"KDCB", "XYZ"}}}}, "Ekp01 baris " + r01 + " field KDCB 'XYZ' bukan kode cabang"},
        {"branch ../../", "EKP01", {{1, {{"KDCB", "../../"}}}},
         "Ekp01 baris " + r01 + " field KDCB '../../' bukan kode cabang"},
        {"a blank branch", "EKP01", {{1, {{"KDCB", ""}}}}, "Ekp01 baris " + r01 + " field KDCB kosong"},
        // The first pair found is named; the others are counted.
        {"every payment row twice", "EKP01", every01, "(dan " + std::to_string(n01 - 1) + " baris lain), impor dibatalkan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = damaged();
        append_rows(bad + "/" + c.file + ".DBF", c.rows);
        refused(c.message);
    }
    // The check report lists the foreign ledger rows first.
    const std::string bad = damaged();
    append_rows(bad + "/EKP01.DBF", {{1, {{"KDCB", "XYZ"}}}, {2, {{"KDCB", "../../"}}}});
    bool ok = false;
    const auto pages = exchange::check_branch_data("C:\\RUSAK", &ok);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(pages.empty());
    ASSERT_GE(pages[0].size(), 5u);
    EXPECT_EQ(pages[0][3], "Ekp01 baris " + std::to_string(n01 + 2) + " field KDCB '../../' bukan kode cabang");
    EXPECT_EQ(pages[0][4], "Ekp01 baris " + r01 + " field KDCB 'XYZ' bukan kode cabang");
}

// The export is put in the folder whole: only its twelve files and the marker of a whole
// set, nothing of the run's own. A folder without the marker (an export that did not
// end) is refused by the import and the check.
TEST_F(DamagedImportTest, AnExportIsPlacedWholeAndASetWithoutItsMarkerIsRefused) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    std::set<std::string> want = {std::string(books::kPeriodDoneFile)};
    for (const auto& f : books::period_files()) want.insert(data::upper(f.name) + ".DBF");
    EXPECT_EQ(names, want);
    {
        std::ifstream in(folder + "/" + std::string(books::kPeriodDoneFile));
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "Ekp01 " + std::to_string(count_of(folder + "/EKP01.DBF")));
    }

    const std::string bad = damaged();
    fs::remove(bad + "/" + std::string(books::kPeriodDoneFile));
    refused("Eksport di C:\\RUSAK tidak lengkap (Ekp_selesai.txt tidak ada)");
    EXPECT_NE(exchange::missing_export("C:\\RUSAK"), "");
}

// A second import of the same export changes no byte of any table or index: the giro
// rows field by field as the first import left them. (The journal's own files are not
// the tables' and are left aside.)
TEST_F(ImporTest, ASecondImportOfTheSameExportChangesNoByte) {
    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR"));
    const auto once = testsupport::files_of(pusat + "/DATA");
    const auto giro = records(live("GIRO"));
    ASSERT_TRUE(exchange::import_branch_data("C:\\EKSPOR"));
    EXPECT_EQ(records(live("GIRO")), giro);
    const auto twice = testsupport::files_of(pusat + "/DATA");
    int compared = 0;
    for (const auto& [name, bytes] : once) {
        if (name.rfind(".piutang-journal", 0) == 0) continue;
        ++compared;
        ASSERT_TRUE(twice.count(name)) << name;
        EXPECT_TRUE(twice.at(name) == bytes) << name;
    }
    EXPECT_GT(compared, 20);
}

// "Sebelum Impor" with nothing to list says so instead of an empty viewer.
TEST_F(CheckTest, TheCheckWithNothingToListSaysSo) {
    ASSERT_TRUE(data::OPEN_SETUP());
    ASSERT_TRUE(data::SETUP_PUT(books::kDirImport, "C:\\EKSPOR"));
    data::close_all();
    keys({screen::key::Enter, 'Y', screen::key::Enter});
    exchange::SIMP();
    EXPECT_TRUE(saw(std::string(exchange::kCheckNothing)));
    EXPECT_FALSE(saw("1/0"));
    EXPECT_FALSE(vs.term->exhausted());
}

}  // namespace

namespace {

// The import of a ledger file whose groups rewrite, delete, append and refuse rows: the
// head office holds three rows of the first key, one of a receipt whose invoice it keeps
// as "PIUTP", and a deleted row; the branch sends, besides, a "PIUTP" row of a new
// invoice before a payment of it on a later receipt (refused once that row is in).
class LargeImportTest : public ImporTest {
protected:
    void SetUp() override {
        ImporTest::SetUp();
        auto row = [](const char* nota, const char* tt, const char* kredit, const char* sales, const char* form) {
            return std::vector<std::string>{"C0001", "TK", "20240110", nota, sales, "SBY", tt, "K", "0", kredit,
                                            "",      "",   "",         "",   "0001", "",  form};
        };
        exchangetest::make_table(folder, "EKP01", layout("Ekp01"),
                                 {row("FJSBY00012345", "Z000001", "10", "S1", "PIUT-"),
                                  row("FJSBY00012345", "Z000001", "20", "S1", "PIUT-"),
                                  row("FJSBY01XY9", "Z000002", "5", "", "PIUT-"),
                                  row("KEPT-HERE", "Z000003", "7", "S1", "PIUT-"),
                                  row("NEW-KEPT", "Z000004", "8", "S1", "PIUTP"),
                                  row("NEW-KEPT", "Z000005", "9", "S1", "PIUT-")});
        ASSERT_TRUE(books::open_piutang());
        auto& p = *data::ws().current();
        auto add = [&](const char* nota, const char* tt, const char* form, bool deleted) {
            add_ledger_row(p, nota, tt, form, deleted);
        };
        for (int i = 0; i < 3; ++i) add("FJSBY00012345", "Z000001", "PIUT-", false);
        add("FJSBY01XY9", "Z000002", "PIUT-", true);
        add("KEPT-HERE", "", "PIUTP", false);
        add("KEPT-HERE", "Z000003", "PIUT-", false);
        data::close_all();
    }
    void TearDown() override {
        exchange::set_ledger_merge(exchange::LedgerMerge::Auto);
        ImporTest::TearDown();
    }
    std::string data(const std::string& office) const { return office + "/DATA"; }
    static std::vector<testsupport::TableFiles> ledger() {
        testsupport::TableFiles t{"PIUTANG.DBF", {}};
        for (const auto& ix : books::index_defs("PIUTANG")) t.ntx.push_back(ix.file + ".NTX");
        return {t};
    }
    // Imports into a copy of the head office, the ledger merged as `how` says; its ledger's state.
    std::string import_copy(const std::string& name, exchange::LedgerMerge how, exchange::ImportCounts& c) {
        const std::string office = dir.path() + "/" + name;
        fs::copy(pusat, office, fs::copy_options::recursive);
        use_office(office);
        exchange::set_ledger_merge(how);
        EXPECT_TRUE(exchange::import_branch_data("C:\\EKSPOR", &c)) << name;
        EXPECT_EQ(testsupport::integrity(data(office), ledger()), std::vector<std::string>{}) << name;
        return testsupport::snapshot(data(office), ledger());
    }
    std::string ledger_bytes(const std::string& name) const {
        std::ifstream f(data(dir.path() + "/" + name) + "/PIUTANG.DBF", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

}  // namespace

// Held alone with its indexes built anew, the ledger ends as the row-by-row merge ends
// it: the same table, byte for byte, and the same index entries. With the ledger open
// at another workstation the import goes row by row, to the same end.
TEST_F(LargeImportTest, TheLedgerHeldAloneEndsAsTheRowByRowMerge) {
    exchange::ImportCounts keyed, bulk, shared;
    const std::string by_rows = import_copy("keyed", exchange::LedgerMerge::RowByRow, keyed);
    const std::string alone = import_copy("bulk", exchange::LedgerMerge::HeldAlone, bulk);
    std::string elsewhere;
    {
        storage::Workspace other;
        other.use(data(pusat) + "/PIUTANG.DBF", "P");
        elsewhere = import_copy("shared", exchange::LedgerMerge::HeldAlone, shared);
    }
    EXPECT_EQ(keyed.piutang_refused, 2);
    EXPECT_EQ(keyed.piutang.deleted, 2);
    for (const auto* c : {&bulk, &shared}) {
        EXPECT_EQ(c->piutang_refused, keyed.piutang_refused);
        EXPECT_EQ(c->piutang.appended, keyed.piutang.appended);
        EXPECT_EQ(c->piutang.rewritten, keyed.piutang.rewritten);
        EXPECT_EQ(c->piutang.deleted, keyed.piutang.deleted);
        EXPECT_EQ(c->piutang.recalled, keyed.piutang.recalled);
    }
    EXPECT_EQ(alone, by_rows);
    EXPECT_EQ(elsewhere, by_rows);
    EXPECT_EQ(ledger_bytes("bulk"), ledger_bytes("keyed"));
    EXPECT_EQ(ledger_bytes("shared"), ledger_bytes("keyed"));
}

// A write of the import failing, or the process killed at it, from the first write of
// the ledger held alone on (its indexes built aside, put in place, the commit): the
// head office's tables and indexes are as before (or, killed past the commit, as
// after), sound, with no journal left; the files built aside go at the next start-up.
// Every write in the slow tier; otherwise the first of each kind and the last.
TEST_F(LargeImportTest, AFailedOrKilledWriteOfTheLedgerHeldAloneLeavesTheTablesAsBefore) {
    exchange::set_ledger_merge(exchange::LedgerMerge::HeldAlone);
    const std::string live = data(pusat), pristine = dir.path() + "/pristine";
    testsupport::copy_dir(live, pristine);
    std::vector<testsupport::TableFiles> tables;
    for (const char* t : {"PIUTANG", "GIRO", "GIRO_PI", "GIRO_RL", "TT_TN", "TT_HDR", "TT_DTL", "POTT_HDR",
                          "POTT_DTL", "POTT_BPT", "FREECH1", "FREECH2"}) {
        testsupport::TableFiles f{std::string(t) + ".DBF", {}};
        for (const auto& ix : books::index_defs(t)) f.ntx.push_back(data::upper(ix.file) + ".NTX");
        tables.push_back(f);
    }
    auto import = [&] {
        data::close_all();
        use_office(pusat);
        return exchange::import_branch_data("C:\\EKSPOR");
    };
    const std::string before = testsupport::snapshot(live, tables);
    // The indexes are built aside on threads of their own: the hooks count under a lock.
    std::mutex m;
    std::vector<std::string> paths;
    storage::set_write_fault_hook([&](const std::string& path, std::size_t k) {
        std::lock_guard<std::mutex> hold(m);
        paths.push_back(path);
        return k;
    });
    const bool clean = import();
    storage::set_write_fault_hook({});
    ASSERT_TRUE(clean);
    const std::string after = testsupport::snapshot(live, tables);
    ASSERT_NE(before, after);
    std::size_t first = 0;
    while (first < paths.size() && paths[first].find("PIUTANG") == std::string::npos) ++first;
    ASSERT_LT(first, paths.size());
    // The kinds of write: an index built aside, the journal, the ledger, its indexes.
    auto kind = [](const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        if (name.find(".tmp") != std::string::npos) return 0;
        if (name.rfind(storage::kJournalPrefix, 0) == 0) return 1;
        return name == "PIUTANG.DBF" ? 2 : name.rfind("PIUTANG", 0) == 0 ? 3 : 4;
    };
    std::set<int> kinds;
    int runs = 0;
    for (std::size_t n = first + 1; n <= paths.size(); ++n) {
        if (!testsupport::slow_tier() && !kinds.insert(kind(paths[n - 1])).second && n < paths.size()) continue;
        ++runs;
        const std::string at = "write " + std::to_string(n) + " (" + fs::path(paths[n - 1]).filename().string() + ")";
        testsupport::copy_dir(pristine, live);
        std::size_t seen = 0;
        std::string failed_path;
        storage::set_write_fault_hook([&](const std::string& path, std::size_t k) -> std::size_t {
            std::lock_guard<std::mutex> hold(m);
            if (++seen != n) return k;
            failed_path = path;
            return k / 2;
        });
        bool saved = true;
        try {
            saved = import();
        } catch (const std::exception&) {
            saved = false;
        }
        storage::set_write_fault_hook({});
        data::close_all();
        EXPECT_FALSE(saved) << at << " failed (" << failed_path << "), yet the import reported success";
        EXPECT_EQ(testsupport::snapshot(live, tables), before) << at << " failed";
        EXPECT_EQ(testsupport::integrity(live, tables), std::vector<std::string>{}) << at << " failed";
        EXPECT_EQ(testsupport::journal_files(live), 0) << at << " failed";

        testsupport::copy_dir(pristine, live);
        const pid_t child = testsupport::spawn([&] {
            std::atomic<std::size_t> k = 0;
            storage::set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
                if (++k == n) ::raise(SIGKILL);
                return b;
            });
            import();
            return 0;
        });
        EXPECT_EQ(testsupport::wait_exit(child), -SIGKILL) << at;
        const std::string got = testsupport::snapshot(live, tables);
        EXPECT_TRUE(got == before || got == after) << "killed at " << at;
        EXPECT_EQ(testsupport::integrity(live, tables), std::vector<std::string>{}) << "killed at " << at;
        EXPECT_EQ(testsupport::journal_files(live), 0) << "killed at " << at;
        storage::remove_stale_temporaries(live);
        for (const auto& e : fs::directory_iterator(live))
            EXPECT_EQ(e.path().extension().string().find(".tmp"), std::string::npos) << "killed at " << at << ": " << e.path();
        if (HasFailure()) return;
    }
    EXPECT_GE(runs, 6);
}
