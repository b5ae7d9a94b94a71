// Duplicate removal in the giro register and the ledger, the per-number duplicate check
// from a date on, and the purge that rewrites GIRO with carried-forward balances: on
// the virtual screen against real tables, with a failed write and a held table.
#include "giro/register_cleanup.h"

#include <filesystem>
#include <map>

#include "giro/actions.h"
#include "books/giro_register.h"
#include "screen/keys.h"
#include "shell/menu.h"
#include "shell/maintenance_fixture.h"
#include "storage/integrity.h"

namespace {

namespace fs = std::filesystem;
namespace key = screen::key;
using maint::Rows;

// A GIRO row from the few fields these tests vary; the rest fixed.
struct G {
    std::string form, nomor, tanggal, debet, kredit = "0";
    std::string tt = "", audit = "20240101", realisasi = "T", kdcb = "SBY", relasi = "C0001";
};
std::vector<std::string> giro_row(const G& g) {
    return {g.form,  g.nomor,  g.kdcb,   g.tt,   g.relasi,      "111001", g.tanggal, g.tanggal, "GIRO BCA",
            g.debet, g.kredit, g.audit, "PT01", "OPR", g.realisasi, "",       g.tanggal};
}

class GrdblTest : public maint::MaintTest {
protected:
    std::string giro_path() const { return data + "GIRO.DBF"; }
    void make_giro(const std::vector<G>& rows, const Rows& extra = {}) {
        Rows r;
        for (const auto& g : rows) r.push_back(giro_row(g));
        for (const auto& e : extra) r.push_back(e);
        maint::make_table(data, "GIRO", maint::giro_fields(), r, maint::giro_indexes());
    }
    std::vector<std::string> index_paths(const std::string& stem) const {
        std::vector<std::string> v;
        for (const auto& [file, k] : stem == "GIRO" ? maint::giro_indexes() : maint::piutang_indexes())
            v.push_back(data + file);
        return v;
    }
    // "*" for a deleted row, then FORM|NOMOR|DEBET|KREDIT (or the fields asked for).
    std::vector<std::string> summary(const std::string& path,
                                     const std::vector<std::string>& fields = {"FORM", "NOMOR", "DEBET", "KREDIT"}) {
        std::vector<std::string> out;
        for (const auto& r : rows_of(path)) {
            std::string s = r.deleted ? "*" : "";
            for (std::size_t i = 0; i < fields.size(); ++i) s += (i ? "|" : "") + r[fields[i]];
            out.push_back(s);
        }
        return out;
    }
    // The balance of each number over the live rows of a GIRO table.
    static std::map<std::string, std::string> balances(const std::vector<Rec>& rows) {
        std::map<std::string, storage::Decimal> sum;
        for (const auto& r : rows) {
            if (r.deleted) continue;
            auto& s = sum.try_emplace(r["NOMOR"], storage::Decimal(0, 2)).first->second;
            s = s + *storage::Decimal::parse(r["DEBET"]) - *storage::Decimal::parse(r["KREDIT"]);
        }
        std::map<std::string, std::string> out;
        for (const auto& [k, v] : sum)
            if (v.int_part() != 0) out[k] = v.to_string();
        return out;
    }
    void expect_indexes_sound(const std::string& table, const std::string& stem) {
        EXPECT_EQ(storage::integrity_check(table, index_paths(stem)), std::vector<std::string>{});
    }
};

// ---- GRDBL -----------------------------------------------------------------------

TEST_F(GrdblTest, GiroDuplicatesLeaveTheFirstOfEqualRows) {
    struct Case {
        const char* what;
        std::vector<G> rows;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"three equal rows leave one",
         {{"GIRO+", "BG1", "20240105", "100"}, {"GIRO+", "BG1", "20240105", "100"}, {"GIRO+", "BG1", "20240105", "100"}},
         {"GIRO+|BG1|100.00|0.00", "*GIRO+|BG1|100.00|0.00", "*GIRO+|BG1|100.00|0.00"}},
        {"rows differing only in REALISASI are equal",
         {{"GIRO+", "BG2", "20240105", "100"}, {.form = "GIRO+", .nomor = "BG2", .tanggal = "20240105", .debet = "100",
                                                 .realisasi = "F"}},
         {"GIRO+|BG2|100.00|0.00", "*GIRO+|BG2|100.00|0.00"}},
        {"rows differing in the amount, the audit date or the receipt stay",
         {{"GIRO-", "BG3", "20240105", "0", "10"},
          {"GIRO-", "BG3", "20240105", "0", "11"},
          {.form = "GIRO-", .nomor = "BG3", .tanggal = "20240105", .debet = "0", .kredit = "10", .audit = "20240102"},
          {.form = "GIRO-", .nomor = "BG3", .tanggal = "20240105", .debet = "0", .kredit = "10", .tt = "A000001"}},
         {"GIRO-|BG3|0.00|10.00", "GIRO-|BG3|0.00|11.00", "GIRO-|BG3|0.00|10.00", "GIRO-|BG3|0.00|10.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_giro(c.rows);
        text("Y");
        giro::GRDBL();
        EXPECT_EQ(summary(giro_path()), c.after);
        expect_indexes_sound(giro_path(), "GIRO");
    }
}

TEST_F(GrdblTest, GiroRowEqualToADeletedOneStaysAndTidakChangesNothing) {
    make_giro({{"GIRO+", "BG1", "20240105", "100"}}, {[] {
                  auto r = giro_row({"GIRO+", "BG1", "20240105", "100"});
                  r[0] = "*" + r[0];
                  return r;
              }()});
    text("T");
    giro::GRDBL();
    text("Y");
    giro::GRDBL();
    EXPECT_EQ(summary(giro_path()), (std::vector<std::string>{"GIRO+|BG1|100.00|0.00", "*GIRO+|BG1|100.00|0.00"}));
    // Esc at the question and "Tidak" leave the table alone.
    make_giro({{"GIRO+", "BG1", "20240105", "100"}, {"GIRO+", "BG1", "20240105", "100"}});
    keys({key::Esc});
    giro::GRDBL();
    text("T");
    giro::GRDBL();
    EXPECT_EQ(summary(giro_path()), (std::vector<std::string>{"GIRO+|BG1|100.00|0.00", "GIRO+|BG1|100.00|0.00"}));
}

// ---- PTDBL -----------------------------------------------------------------------

TEST_F(GrdblTest, LedgerRowsWithoutInvoiceGoAndDuplicatesLeaveTheFirst) {
    auto p = [](const std::string& nota, const std::string& debet, const std::string& tt = "") {
        return std::vector<std::string>{"C0001", "01", "20240105", nota,    "S01", "SBY",   tt,   "",
                                        debet,   "0",  "20240205", "",      "",    "",      "PT01", "OPR",
                                        "PIUT+", "",   "001",      "",      "",    ""};
    };
    maint::make_table(data, "PIUTANG", maint::piutang_fields(),
                      {p("N1", "100"), p("N1", "100"), p("", "50"), p("", "50"), p("N2", "100"), p("N1", "100", "A1"),
                       p("N1", "100")},
                      maint::piutang_indexes());
    text("Y");
    giro::PTDBL();
    EXPECT_EQ(summary(data + "PIUTANG.DBF", {"NOTA", "TT", "DEBET"}),
              (std::vector<std::string>{"N1||100.00", "*N1||100.00", "*||50.00", "*||50.00", "N2||100.00",
                                        "N1|A1|100.00", "*N1||100.00"}));
    expect_indexes_sound(data + "PIUTANG.DBF", "PIUTANG");
}

// ---- CHKGIRO ---------------------------------------------------------------------

TEST_F(GrdblTest, NumberDuplicatesFromTheStartDateOn) {
    make_giro({
        {"GIRO+", "A", "20240301", "500"},  // A: a repeat on the date is removed
        {"GIRO-", "A", "20240305", "0", "100"},
        {.form = "GIRO-", .nomor = "A", .tanggal = "20240305", .debet = "0", .kredit = "100", .audit = "20240306"},
        {"GIRO-", "A", "20240228", "0", "100"},  // before the date: never compared
        {"GIRO-", "A", "20240228", "0", "100"},
        {"GIRO+", "B", "20240210", "300"},  // B: every row before the date: untouched
        {"GIRO+", "B", "20240210", "300"},
        {"GIRO-", "C", "20240310", "0", "70"},  // C: different receipts are different rows
        {.form = "GIRO-", .nomor = "C", .tanggal = "20240310", .debet = "0", .kredit = "70", .tt = "A000002"},
        {"GIRO+", "D", "20240310", "12345678901"},  // D: amounts too wide for ten characters still differ
        {"GIRO+", "D", "20240310", "12345678902"},
    });
    text("01032024");
    text("Y");
    giro::CHKGIRO();
    EXPECT_EQ(summary(giro_path()),
              (std::vector<std::string>{"GIRO+|A|500.00|0.00", "GIRO-|A|0.00|100.00", "*GIRO-|A|0.00|100.00",
                                        "GIRO-|A|0.00|100.00", "GIRO-|A|0.00|100.00", "GIRO+|B|300.00|0.00",
                                        "GIRO+|B|300.00|0.00", "GIRO-|C|0.00|70.00", "GIRO-|C|0.00|70.00",
                                        "GIRO+|D|12345678901.00|0.00", "GIRO+|D|12345678902.00|0.00"}));
    expect_indexes_sound(giro_path(), "GIRO");
    EXPECT_TRUE(saw24("Proses Baca"));
}

TEST_F(GrdblTest, CheckAsksWithTheDateAndEscOrTidakChangeNothing) {
    make_giro({{"GIRO+", "A", "20240315", "500"}, {"GIRO+", "A", "20240315", "500"}});
    std::string question;
    on_present([&] {
        for (int r = 0; r < 25; ++r)
            if (row(r).find(std::string(giro::kChkgiroQuestion)) != std::string::npos) question = row(r);
    });
    keys({key::Esc});
    giro::CHKGIRO();
    EXPECT_TRUE(question.empty());
    keys({key::Enter});  // today, 15-03-2024
    text("T");
    giro::CHKGIRO();
    EXPECT_NE(question.find("Yakin akan melacak data giro double mulai Tgl : 15-03-2024"), std::string::npos);
    EXPECT_EQ(summary(giro_path()), (std::vector<std::string>{"GIRO+|A|500.00|0.00", "GIRO+|A|500.00|0.00"}));
}

// ---- the purge -------------------------------------------------------------------

std::string file_bytes(const std::string& p) { return testsupport::read_file(p); }

const std::vector<G> kPurgeRows = {
    // Used up before the cut-off: nothing is left of it.
    {"GIRO+", "FULL", "20231010", "5000000"},
    {"GIRO-", "FULL", "20231101", "0", "3000000"},
    {"GIRO-", "FULL", "20231201", "0", "2000000"},
    // 1,000,000 left: one carried row.
    {"GIRO+", "PART", "20231010", "3000000"},
    {"GIRO-", "PART", "20231101", "0", "2000000"},
    // Rows on both sides of the cut-off; an empty row after it goes.
    {"GIRO+", "MIX", "20231215", "800"},
    {"GIRO-", "MIX", "20231220", "0", "300"},
    {"GIRO-", "MIX", "20240110", "0", "200"},
    {"GIROC", "MIX", "20240111", "0", "0"},
    // A return note.
    {"RETR+", "RN1", "20231001", "450.50"},
    // Used beyond its amount: the overdraft stays.
    {"GIRO+", "OVER", "20231001", "100"},
    {"GIRO-", "OVER", "20231002", "0", "150"},
    // All after the cut-off: kept whole.
    {"GIRO+", "NEW", "20240201", "900"},
    {"GIRO-", "NEW", "20240202", "0", "900"},
    // Only cents left: settled.
    {"GIRO+", "CENT", "20231001", "100.40"},
    {"GIRO-", "CENT", "20231002", "0", "100"},
};

TEST_F(GrdblTest, PurgeCarriesRemaindersForwardAndKeepsLaterRows) {
    make_giro(kPurgeRows, {[] {
                  auto r = giro_row({"GIRO+", "GONE", "20240301", "999"});
                  r[0] = "*" + r[0];
                  return r;
              }()});
    const std::string before = file_bytes(giro_path());
    const auto balance_before = balances(rows_of(giro_path()));
    // What a run cut short by a crash left behind is cleared first.
    fs::create_directories(data + "GBARU");
    testsupport::write_file(data + "GBARU/GIRO.DBF", "left over");

    const giro::PurgeResult res = giro::PURGE_GIRO(*storage::Date::from_ymd(2024, 1, 1));
    ASSERT_TRUE(res.ok);
    EXPECT_EQ(res.rows_before, 16u);
    EXPECT_EQ(summary(giro_path(), {"FORM", "NOMOR", "TT", "KET", "DEBET", "KREDIT", "AUDIT", "TANGGAL"}),
              (std::vector<std::string>{
                  "GIRO|MIX||GIRO BCA|500.00|0.00|20240101|20231215",
                  "GIRO-|MIX||GIRO BCA|0.00|200.00|20240101|20240110",
                  "GIRO+|NEW||GIRO BCA|900.00|0.00|20240101|20240201",
                  "GIRO-|NEW||GIRO BCA|0.00|900.00|20240101|20240202",
                  "GIRO|OVER||GIRO BCA|0.00|50.00|20240101|20231001",
                  "GIRO|PART||GIRO BCA|1000000.00|0.00|20240101|20231010",
                  "RETR|RN1||GIRO BCA|450.50|0.00|20240101|20231001",
              }));
    EXPECT_EQ(res.rows_after, 7u);
    // The carried row keeps the first row's other fields.
    const auto part = rows_of(giro_path())[5];
    EXPECT_EQ(part["KDCB"], "SBY");
    EXPECT_EQ(part["RELASI"], "C0001");
    EXPECT_EQ(part["ACCOUNT"], "111001");
    EXPECT_EQ(part["TG_TERIMA"], "20231010");
    EXPECT_EQ(part["REALISASI"], "T");
    EXPECT_EQ(part["TG_JURNAL"], "20231010");
    // Every number keeps its balance; the new index files fit the new table.
    EXPECT_EQ(balances(rows_of(giro_path())), balance_before);
    expect_indexes_sound(giro_path(), "GIRO");
    // Another dBASE reader sees the same rows, the carried kinds with their blank.
    int status = -1;
    const std::string out = testsupport::run_python(dir.path(), R"py(
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], raw=True):
    f = {k: v.decode('cp437') for k, v in r.items()}
    print(f['FORM'] + '|' + f['NOMOR'].strip() + '|' + str(float(f['DEBET'])) + '|' + str(float(f['KREDIT'])))
)py", "'" + giro_path() + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "GIRO |MIX|500.0|0.0\nGIRO-|MIX|0.0|200.0\nGIRO+|NEW|900.0|0.0\nGIRO-|NEW|0.0|900.0\n"
                   "GIRO |OVER|0.0|50.0\nGIRO |PART|1000000.0|0.0\nRETR |RN1|450.5|0.0\n");
    // The old table is kept as it was; the work directory is gone.
    EXPECT_EQ(file_bytes(data + "OLDGIRO.DBF"), before);
    EXPECT_FALSE(fs::exists(data + "GBARU"));
    // The register opens as usual and seeks through its indexes.
    ASSERT_TRUE(books::open_giro(books::GIRO1));
    EXPECT_TRUE(data::ws().area("GIRO").seek("GIRO PART"));
    data::close_all();
}

TEST_F(GrdblTest, PurgeScreenAsksForTheRightTheDateAndTheQuestion) {
    make_giro(kPurgeRows);
    const std::string before = file_bytes(giro_path());
    std::vector<std::string> seen;
    on_present([&] {
        for (int r = 8; r <= 14; ++r) seen.push_back(row(r));
    });
    // A user without "\EDP" at level 8 is refused.
    login("LOW");
    keys({key::Enter});  // the refusal's message
    giro::TTPGR();
    EXPECT_EQ(file_bytes(giro_path()), before);
    // Esc at the date, then "T" at the question: nothing changes.
    login();
    keys({key::Esc});
    giro::TTPGR();
    login();
    keys({key::Enter});
    text("T");
    giro::TTPGR();
    EXPECT_EQ(file_bytes(giro_path()), before);
    EXPECT_TRUE(saw24(std::string(giro::kPurgeQuestion)));
    auto shown = [&](const std::string& t) {
        return std::any_of(seen.begin(), seen.end(), [&](const std::string& r) { return r.find(t) != std::string::npos; });
    };
    EXPECT_TRUE(shown("MENGHAPUS DATA GIRO & RETUR YANG SUDAH LUNAS"));
    EXPECT_TRUE(shown("Data yang dihapus sebelum Tanggal"));
    EXPECT_TRUE(shown("Isi Tanggal : 01-01-2024"));
    // "Y" with the default date (1 January of this year) purges.
    login();
    keys({key::Enter});
    text("Y");
    giro::TTPGR();
    EXPECT_EQ(rows_of(giro_path()).size(), 7u);
    expect_indexes_sound(giro_path(), "GIRO");
}

TEST_F(GrdblTest, PurgeThatFailsToWriteLeavesTheRegisterWhole) {
    make_giro(kPurgeRows);
    std::map<std::string, std::string> before;
    for (const auto& e : fs::directory_iterator(data)) before[e.path().filename().string()] = file_bytes(e.path().string());
    // The first write of the new table, one among its rows, the first write of an index
    // file and the last index file's.
    const std::vector<std::pair<std::string, int>> faults = {
        {"GIRO.DBF", 1}, {"GIRO.DBF", 6}, {"GIRO1.NTX", 1}, {"GIRO7.NTX", 2}};
    for (const auto& [file, fail_at] : faults) {
        SCOPED_TRACE(file + " " + std::to_string(fail_at));
        int n = 0;
        storage::set_write_fault_hook([&](const std::string& path, std::size_t bytes) -> std::size_t {
            if (path.find("GBARU/" + file) == std::string::npos) return bytes;  // the file or its temporary
            return ++n == fail_at ? bytes / 2 : bytes;
        });
        keys({key::Enter});  // the failure's message
        EXPECT_FALSE(giro::PURGE_GIRO(*storage::Date::from_ymd(2024, 1, 1)).ok);
        storage::set_write_fault_hook({});
        EXPECT_GE(n, fail_at);
        EXPECT_TRUE(saw24(std::string(giro::kPurgeFailed)));
        std::map<std::string, std::string> after;
        for (const auto& e : fs::directory_iterator(data)) after[e.path().filename().string()] = file_bytes(e.path().string());
        EXPECT_TRUE(after == before) << "the data directory changed";
    }
    // Afterwards the purge runs through.
    EXPECT_TRUE(giro::PURGE_GIRO(*storage::Date::from_ymd(2024, 1, 1)).ok);
    EXPECT_EQ(rows_of(giro_path()).size(), 7u);
}

TEST_F(GrdblTest, PurgeWaitsForTheRegisterAndEscGivesUp) {
    make_giro(kPurgeRows);
    const std::string before = file_bytes(giro_path());
    maint::Holder holder(giro_path());
    keys({key::Esc});
    EXPECT_FALSE(giro::PURGE_GIRO(*storage::Date::from_ymd(2024, 1, 1)).ok);
    EXPECT_EQ(holder.release(), 0);
    EXPECT_TRUE(saw24("Mencoba membuka file, tekan [Esc]=batal...."));
    EXPECT_EQ(file_bytes(giro_path()), before);
    EXPECT_FALSE(fs::exists(data + "GBARU"));
}

// ---- menu wiring -----------------------------------------------------------------

TEST_F(GrdblTest, MenuNamesReachTheRoutines) {
    giro::install_actions();
    for (const char* name : {"GRDBL", "PTDBL", "CHKGIRO", "TTPGR", "GPOT"}) EXPECT_TRUE(shell::action_registered(name));
    // The pop-up's "Giro" entry runs the duplicate removal.
    make_giro({{"GIRO+", "BG1", "20240105", "100"}, {"GIRO+", "BG1", "20240105", "100"}});
    text("Y");
    shell::run_action(shell::Action{"GRDBL", {}, {}});
    EXPECT_EQ(summary(giro_path()), (std::vector<std::string>{"GIRO+|BG1|100.00|0.00", "*GIRO+|BG1|100.00|0.00"}));
    shell::reset_actions();
}

}  // namespace
