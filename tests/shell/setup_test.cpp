/*
 * Tests of settings loading and of the SETUP/LOGSETUP helpers. LOADSETUP reads company slots,
 * extra directories, this workstation's margins, the screen saver and the sync flag from SETUP,
 * and the default period record from LOGSETUP, into the shared run state from g(). It also builds
 * the search paths and deletes temporaries left by dead runs. The tests check that state, the
 * tables afterwards, and that every work area is closed again. Further tests drive the row readers
 * and writers against an open SETUP area, and the pure helpers that pack the 35-character period
 * text, derive the margin key and compute the process date.
 */
#include <algorithm>
#include <filesystem>

#include "shell/calendar_words.h"
#include "shell/load_setup.h"
#include "data/counters.h"
#include "shell_fixture.h"
#include "storage/dbf.h"
#include "storage/journal.h"
#include "support/process.h"

using namespace shell;
using namespace data;
using namespace shellcore;
namespace fs = std::filesystem;

namespace {

// Zero-pads n to two digits after the slot prefix, so 9 gives "09".
std::string slot(int n) {
    std::string s = std::to_string(n);
    return kSetSlotPrefix + (n < 10 ? "0" : "") + s;
}

// Limit date, process date and the three day limits as stored.
const std::string kBudgetFuture = "30-04-202401-03-2024    7  3     12";  // limit after today (15-03-2024)
// Here the second day limit "3 " and the third "5 " sit left-aligned in their 2-column fields;
// loading rewrites them as " 3" and " 5".
const std::string kBudgetPast = "01-01-202401-03-2024    7 3      5 ";   // limit before today, sloppy numbers

class SetupTest : public ShellCoreTest {
protected:
    void make_setup(Rows rows) { make_table(data, "SETUP", setup_fields(), rows, {{"SETUP.NTX", "SETUP"}}); }
    void make_logsetup(Rows rows) {
        make_table(data, "LOGSETUP", logsetup_fields(), rows, {{"LOGSETUP.NTX", "LOGEDPATH"}});
    }
    // The standard fixture: every STP slot, two extra directories, this workstation's
    // margins, the screen saver, and a period whose default record is not the first.
    void standard_fixture(const std::string& budget = kBudgetFuture) {
        // The margin value splits into four 5-column numbers (left, right, top, bottom), then two
        // 2-column line counts: " 1.50", " 2.25", " 0.50", " 1.00", "60", "66". Slot 1's
        // surrounding spaces are trimmed on load.
        Rows rows = {
            {slot(1), "  PT. SUMBER MAKMUR  "},
            {slot(2), "Jl. Raya 1"},
            {slot(3), "Surabaya"},
            {slot(4), "Telp 123"},
            {slot(5), "Budi"},
            {slot(6), "Ani"},
            {slot(7), "X7"},
            {slot(8), "X8"},
            {slot(9), "ABCDE"},  // longer than the slot's 3 columns: kept whole
            {slot(10), "C:\\PIUT"},
            {slot(11), "Sidoarjo"},
            {slot(12), "X12"},
            {slot(13), "MASTER\\"},
            {kDirPrefix + "1", " EXTRA1 "},
            {kDirPrefix + "2", "EXTRA2"},
            {kMarginPrefix + "WORKSTATI", " 1.50 2.25 0.50 1.006066"},
            {"SAVER", "  SELAMAT  "},
            {"MENIT", "2.5"},
        };
        make_setup(rows);
        // The "T" in the third field marks the default record. It is second in index order, so the
        // loader must choose by that flag rather than take the first row.
        make_logsetup({{"2023", "20231201", "F", "01-01-203001-12-2023    1  1      1"},
                       {"2024", "20240301", "T", budget}});
    }
};

TEST_F(SetupTest, LoadingFillsTheRunState) {
    standard_fixture();
    // Only the first nine characters, "WORKSTATI", are compared with the margin row's key.
    set_workstation_name("WORKSTATION-PANJANG");  // matched on its first 9 characters
    ASSERT_TRUE(LOADSETUP());
    const RunState& s = g();
    // Column widths of slots 1 to 13, with index 0 unused; slot 9 is skipped because a longer
    // stored value is kept whole.
    const int widths[14] = {0, 35, 35, 35, 35, 15, 15, 10, 10, 3, 50, 50, 50, 50};
    for (int i = 1; i <= 12; ++i) {
        if (i == 9) continue;
        EXPECT_EQ(s.STP[static_cast<std::size_t>(i)].size(), static_cast<std::size_t>(widths[i])) << "slot " << i;
    }
    // Leading spaces are trimmed before padding: 17 characters plus 18 spaces.
    EXPECT_EQ(s.STP[1], "PT. SUMBER MAKMUR" + std::string(18, ' '));
    EXPECT_EQ(s.STP[9], "ABCDE");
    // Slot 13 gets the data directory prefixed, then "MASTER\" (7) plus 43 spaces to reach 50.
    EXPECT_EQ(s.STP[13], data + "MASTER\\" + std::string(43, ' '));
    // STP14 is today, 15-03-2024, and not either date of the period record.
    EXPECT_EQ(s.STP14, *storage::Date::from_ymd(2024, 3, 15));
    // Each extra directory row is trimmed and prefixed with ';', in key order.
    EXPECT_EQ(s.SEARCHPATH, ";EXTRA1;EXTRA2");
    // The data directory, then the master directory, then SEARCHPATH with its leading ';', which
    // gives ";;".
    EXPECT_EQ(s.TABLEPATH, data + ";" + data + "MASTER\\;;EXTRA1;EXTRA2");
    EXPECT_DOUBLE_EQ(s.NLEFTMARGIN, 1.5);
    EXPECT_DOUBLE_EQ(s.NRIGHTMARGIN, 2.25);
    EXPECT_DOUBLE_EQ(s.NTOPMARGIN, 0.5);
    EXPECT_DOUBLE_EQ(s.NBOTTOMMARGIN, 1.0);
    EXPECT_EQ(s.NBARISLAND, 60);
    EXPECT_EQ(s.NBARISPORT, 66);
    EXPECT_EQ(s.CSAVER, "SELAMAT");
    EXPECT_DOUBLE_EQ(s.NMENIT, 2.5);
    // The default record (not the first in index order).
    EXPECT_EQ(s.ZTGLBATAS, *storage::Date::from_ymd(2024, 4, 30));
    EXPECT_EQ(s.ZTGPROSES, *storage::Date::from_ymd(2024, 3, 1));
    EXPECT_EQ(s.ZHARIBATAS, " 7");
    EXPECT_EQ(s.ZHARICETAK, " 3");
    EXPECT_EQ(s.ZBATASTT, "12");
    // All tables are closed afterwards.
    EXPECT_EQ(ws().current(), nullptr);
    EXPECT_EQ(ws().find("Setup"), nullptr);
}

TEST_F(SetupTest, WithoutRowsForTheWorkstationOrSaverDefaultsApply) {
    // The margin row is keyed to another workstation name, so it is not used, and there are no
    // SAVER or MENIT rows.
    make_setup({{slot(1), "PT"}, {kMarginPrefix + "KASIR-02", " 9.00 9.00 9.00 9.009999"}});
    make_logsetup({{"2024", "20240301", "T", kBudgetFuture}});
    g().CSAVER = "lama";
    g().NMENIT = 7;
    g().NLEFTMARGIN = 3;
    ASSERT_TRUE(LOADSETUP());
    const RunState& s = g();
    // Values set before the load are overwritten with defaults: margins 0, 45 landscape and 70
    // portrait lines, and saver "PEGAWAI" for 1 minute.
    EXPECT_EQ(s.NLEFTMARGIN, 0);
    EXPECT_EQ(s.NRIGHTMARGIN, 0);
    EXPECT_EQ(s.NTOPMARGIN, 0);
    EXPECT_EQ(s.NBOTTOMMARGIN, 0);
    EXPECT_EQ(s.NBARISLAND, 45);
    EXPECT_EQ(s.NBARISPORT, 70);
    EXPECT_EQ(s.CSAVER, "PEGAWAI");
    EXPECT_EQ(s.NMENIT, 1);
    EXPECT_EQ(s.STP[2], std::string(35, ' '));
    // Missing slots come back blank at full width; slot 13 is still prefixed with the data
    // directory.
    EXPECT_EQ(s.STP[13], data + std::string(50, ' '));
    EXPECT_EQ(s.SEARCHPATH, "");
}

TEST_F(SetupTest, ALimitDateInThePastIsMovedToTodayInTheTableOnly) {
    standard_fixture(kBudgetPast);
    ASSERT_TRUE(LOADSETUP());
    // The run keeps the stored limit; the day limits are read back as rewritten.
    EXPECT_EQ(g().ZTGLBATAS, *storage::Date::from_ymd(2024, 1, 1));
    EXPECT_EQ(g().ZTGPROSES, *storage::Date::from_ymd(2024, 3, 1));
    EXPECT_EQ(g().ZHARIBATAS, " 7");
    EXPECT_EQ(g().ZHARICETAK, " 3");
    // "5 " from the stored text comes back right-aligned as " 5".
    EXPECT_EQ(g().ZBATASTT, " 5");

    storage::Workspace w;
    storage::WorkArea& a = w.use(data + "LOGSETUP.DBF");
    a.go_to(2);
    // Expected rewrite: today as the limit, the process date kept, and all three day limits
    // right-aligned.
    const std::string want = "15-03-2024" "01-03-2024" "   " " 7" " " " 3" "     " " 5";
    ASSERT_EQ(want.size(), 35u);
    EXPECT_EQ(std::string(a.raw("BUDGET")), want);
    a.go_to(1);
    // The non-default record 1 is left as it was.
    EXPECT_EQ(std::string(a.raw("BUDGET")), "01-01-203001-12-2023    1  1      1");
    // The record was unlocked again.
    w.close_all();
    auto other = storage::Table::open(data + "LOGSETUP.DBF", false);
    // A fresh open of the table can lock record 2 here, which shows LOADSETUP released its lock.
    EXPECT_TRUE(other->try_lock_record(2));
}

TEST_F(SetupTest, AnEmptyProcessDateIsRefused) {
    // The first pass has a default record with a blank process date; the second has no record
    // marked "T" at all. Both must fail the same way.
    for (const Rows& log : {Rows{{"2024", "20240301", "T", "30-04-2024  -  -        7  3     12"}},
                            Rows{{"2024", "20240301", "F", kBudgetFuture}}}) {
        // The files are removed so each pass builds its tables from scratch.
        fs::remove(data + "LOGSETUP.DBF");
        fs::remove(data + "LOGSETUP.NTX");
        fs::remove(data + "SETUP.DBF");
        fs::remove(data + "SETUP.NTX");
        make_setup({{slot(1), "PT"}});
        make_logsetup(log);
        shown24.clear();
        std::string alert_text;
        vs.term->on_present([&] {
            std::string d = vs.term->dump_text();
            if (d.find("Tanggal proses kosong..................") != std::string::npos) alert_text = "seen";
        });
        // Enter dismisses the alert.
        keys({screen::key::Enter});
        EXPECT_FALSE(LOADSETUP());
        EXPECT_EQ(alert_text, "seen");
        // Even on failure, no work area remains open.
        EXPECT_EQ(ws().current(), nullptr);
    }
}

TEST_F(SetupTest, AMissingSettingsTableStopsTheLoading) {
    make_logsetup({{"2024", "20240301", "T", kBudgetFuture}});
    keys({screen::key::Enter});
    EXPECT_FALSE(LOADSETUP());
    EXPECT_TRUE(saw24("File setup tidak ditemukan"));
    EXPECT_EQ(ws().current(), nullptr);
}

TEST_F(SetupTest, TablesAreFoundThroughTheMasterDirectoryAfterLoading) {
    standard_fixture();
    fs::create_directories(data + "MASTER");
    // RELASI exists only under MASTER, not in the data directory.
    make_table(data + "MASTER", "RELASI", {{"RELASI", 'C', 9, 0}}, {{"R001"}});
    ASSERT_TRUE(LOADSETUP());
    // A lower-case name is found through the TABLEPATH built by the load.
    ASSERT_TRUE(BUKAFILE("relasi", false, 5));
    EXPECT_EQ(ws().current()->str("RELASI"), "R001     ");
}

TEST_F(SetupTest, DeletedSettingsRowsAreInvisibleUntilRecalled) {
    // A leading "*" in fixture rows makes a deleted record. The deleted slot-1 and SAVER rows are
    // ignored, leaving a blank slot and the default saver.
    make_setup({{"*" + slot(1), "HAPUS"}, {"*SAVER", "X"}, {"NOTTP", "P000123"}});
    make_logsetup({{"2024", "20240301", "T", kBudgetFuture}});
    ASSERT_TRUE(LOADSETUP());
    EXPECT_EQ(g().STP[1], std::string(35, ' '));
    EXPECT_EQ(g().CSAVER, "PEGAWAI");

    storage::Workspace w;
    storage::WorkArea& a = w.use(data + "SETUP.DBF", {}, true);
    // Shows deleted rows so the first record, the deleted slot-1 row, can be reached and recalled.
    w.set_hide_deleted(false);
    a.go_to(1);
    a.recall();
    a.flush();
    w.close_all();
    ASSERT_TRUE(LOADSETUP());
    // After the recall the row counts again: "HAPUS" padded to 35.
    EXPECT_EQ(g().STP[1], "HAPUS" + std::string(30, ' '));
}

TEST_F(SetupTest, ReadersAndWritersOfSettingsRows) {
    make_setup({{"CABANGP", "P     PUSAT"}, {"CABANGS", "S     SBY"}, {"CABANGX", "X"}, {"NOTTP", "P000123"},
                {"NOTTS", "S000900"}});
    ASSERT_TRUE(BUKAFILE("setup", false, 5, "Setup"));
    ASSERT_TRUE(SETINDEX("setup"));
    // A second area on the same table, aliased "other", becomes current; the helpers below must
    // leave it selected.
    ASSERT_TRUE(BUKAFILE("setup", false, 5, "other"));  // the caller's own area stays selected

    // Family rows are all keys beginning with the prefix, with keys padded to the 10-column key
    // field and values given as the raw field.
    auto fam = SETUP_FAMILY("CABANG");
    ASSERT_EQ(fam.size(), 3u);
    EXPECT_EQ(fam[0].first, "CABANGP   ");
    EXPECT_EQ(fam[1].second.substr(0, 9), "S     SBY");
    // SETUP_VALUE trims the value; SETUP_RAW keeps the 60-column field and gives nullopt for a
    // missing key, where SETUP_VALUE gives "".
    EXPECT_EQ(SETUP_VALUE("NOTTS"), "S000900");
    EXPECT_EQ(SETUP_RAW("NOTTS")->size(), 60u);
    EXPECT_EQ(SETUP_RAW("NOTTJ"), std::nullopt);
    EXPECT_EQ(SETUP_VALUE("NOTTJ"), "");
    EXPECT_EQ(ws().current()->alias(), "OTHER");

    // Counters: appended when missing, raised only. A number typed short is read as the
    // counter reads it (S9 is number 9): it never lowers the counter, though as text it
    // sorts after S000901.
    EXPECT_TRUE(SETUP_COUNTER("NOTTJ", "J000001", kReceiptNumber));
    // P000122 is below the stored P000123, so NOTTP is left as it was.
    EXPECT_TRUE(SETUP_COUNTER("NOTTP", "P000122", kReceiptNumber));
    EXPECT_TRUE(SETUP_COUNTER("NOTTS", "S000901", kReceiptNumber));
    // "S9" reads as number 9, below 901, so NOTTS stays S000901.
    EXPECT_TRUE(SETUP_COUNTER("NOTTS", "S9", kReceiptNumber));
    EXPECT_EQ(SETUP_VALUE("NOTTJ"), "J000001");
    EXPECT_EQ(SETUP_VALUE("NOTTP"), "P000123");
    EXPECT_EQ(SETUP_VALUE("NOTTS"), "S000901");
    // A plain value: replaced in place or appended; a key that merely begins like
    // another is its own row.
    EXPECT_TRUE(SETUP_PUT("CABANG", "kosong"));
    EXPECT_TRUE(SETUP_PUT("CABANGP", "P     PUSAT BARU"));
    EXPECT_EQ(SETUP_VALUE("CABANGP"), "P     PUSAT BARU");
    EXPECT_EQ(SETUP_FAMILY("CABANG").size(), 4u);
    // Five starting rows plus the appended NOTTJ and CABANG make seven.
    EXPECT_EQ(ws().area("Setup").reccount(), 7u);
    EXPECT_EQ(ws().current()->alias(), "OTHER");
}

TEST(SetupBudget, PacksAndUnpacksThePeriod) {
    // parse_budget splits the 35 characters by position, and format_budget reassembles them
    // exactly.
    Budget b = parse_budget(kBudgetFuture);
    EXPECT_EQ(b.limit, *storage::Date::from_ymd(2024, 4, 30));
    EXPECT_EQ(b.process, *storage::Date::from_ymd(2024, 3, 1));
    EXPECT_EQ(b.hari_batas, " 7");
    EXPECT_EQ(b.hari_cetak, " 3");
    EXPECT_EQ(b.batas_tt, "12");
    EXPECT_EQ(format_budget(b.limit, b.process, b.hari_batas, b.hari_cetak, b.batas_tt), kBudgetFuture);
    // Empty or odd day texts come back as right-aligned numbers; too wide as "**".
    EXPECT_EQ(format_budget({}, b.process, "", "7 ", "123"), "  -  -    01-03-2024    0  7     **");
    // An empty text yields empty dates.
    Budget e = parse_budget("");
    EXPECT_TRUE(e.limit.empty());
    EXPECT_TRUE(e.process.empty());
}

TEST_F(SetupTest, ProcessDateIsTheLastDayOfTheLimitMonth) {
    g().ZTGLBATAS = *storage::Date::from_ymd(2024, 2, 10);
    storage::Date d;
    // A limit of 10-02-2024 gives 29-02-2024, the last day of February in a leap year.
    EXPECT_TRUE(ISITGLPROSES(d));
    EXPECT_EQ(d, *storage::Date::from_ymd(2024, 2, 29));
}

TEST_F(SetupTest, MarginKeyUsesTheFirstNineCharactersOfTheWorkstation) {
    set_workstation_name("ABCDEFGHIJKL");
    // A prefix byte followed by at most nine characters; shorter names are not padded.
    EXPECT_EQ(margin_key(), "\xEE" "ABCDEFGHI");
    set_workstation_name("PC1");
    EXPECT_EQ(margin_key(), "\xEE" "PC1");
}

}  // namespace

TEST_F(SetupTest, TheSyncRowTurnsTheCommitSyncsOffAndOnlyWhenItSaysT) {
    struct Case {
        const char* value;  // nullptr: no row
        bool durable;
    };
    // Only "T", compared after trimming and regardless of case, turns syncs off; no row, "Y" and
    // "" all keep them on.
    const Case cases[] = {{nullptr, true}, {"Y", true}, {"T", false}, {" t ", false}, {"", true}};
    for (const auto& c : cases) {
        Rows rows = {{slot(1), "PT"}};
        if (c.value) rows.push_back({kDurableKey, c.value});
        make_setup(rows);
        make_logsetup({{"2024", "20240301", "T", kBudgetFuture}});
        // Each case starts from the opposite setting, so the load is seen to set it in either
        // direction.
        storage::set_durable(!c.durable);
        ASSERT_TRUE(LOADSETUP());
        EXPECT_EQ(storage::durable(), c.durable) << (c.value ? c.value : "no row");
    }
    // Restores syncing for the tests that follow.
    storage::set_durable(true);
}

TEST_F(SetupTest, StartUpRemovesTheTemporariesNobodyHolds) {
    standard_fixture();
    // Left by runs that died: a table rewrite, an index build, a sort run.
    for (const char* n : {"GIRO.DBF.4242.tmp", "PIUTANG1.NTX.tmp4242", "PIUTANG1.NTX.run0.4242.tmp"})
        testsupport::write_file(data + n, "x");
    // Being written by a live run elsewhere: it holds a lock on the file.
    testsupport::write_file(data + "TT_DTL.DBF.777.tmp", "x");
    // The child signals on held once it holds its lock, then waits on done. The lock is therefore
    // in place during LOADSETUP and released only after the check.
    testsupport::Channel held, done;
    pid_t writer = testsupport::spawn([&] {
        storage::File f(data + "TT_DTL.DBF.777.tmp");
        f.lock(storage::kUseLockOffset, 1, true);
        held.send();
        done.recv();
        return 0;
    });
    held.recv();
    // Not ours: kept.
    testsupport::write_file(data + "NOTES.TMP", "x");
    ASSERT_TRUE(LOADSETUP());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string n = e.path().filename().string();
        if (n.find("tmp") != std::string::npos || n.find("TMP") != std::string::npos) left.push_back(n);
    }
    std::sort(left.begin(), left.end());
    // The three temporaries of dead runs are deleted. The locked file and NOTES.TMP, which fits
    // none of the temporary name patterns, remain.
    EXPECT_EQ(left, (std::vector<std::string>{"NOTES.TMP", "TT_DTL.DBF.777.tmp"}));
    done.send();
    // The child must exit with status 0 once done is sent.
    EXPECT_EQ(testsupport::wait_exit(writer), 0);
}
