/*
 * Scripted tests for the interactive setup editors. Each test queues keystrokes and typed text,
 * then calls an editor entry point (ENVIRONMENT, CARIDIR2, GANTIDIR, ISISAVER) that consumes them.
 * Afterwards it checks the SETUP and LOGSETUP tables, the shared run state from g() and the
 * screens captured on the way. on_present callbacks snapshot the terminal at each redraw, so a
 * form's layout can be checked once the run is over. Keys must be queued before the entry point
 * runs, because the editor reads them while it runs.
 */
#include <filesystem>

#include "maintenance_fixture.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "shell/setup_editors.h"

using namespace shell;
using namespace data;
using namespace maint;
namespace fs = std::filesystem;
namespace key = screen::key;

namespace {

// Builds the SETUP key for company slot n, zero-padded to two digits: 7 gives the prefix followed
// by "07", and 13 gives the prefix followed by "13".
std::string slot_key(int n) {
    return kSetSlotPrefix + (n < 10 ? "0" : "") + std::to_string(n);
}

// Dereferences the optional without a check, so only valid calendar dates may be passed.
storage::Date ymd(int y, int m, int d) { return *storage::Date::from_ymd(y, m, d); }

class EditorsTest : public MaintTest {
protected:
    void SetUp() override {
        MaintTest::SetUp();
        // Overwrite mode: typed characters replace the field's existing text instead of pushing it
        // right, and the scripted edits below depend on that.
        screen::set_insert_mode(false);
    }
    // Maps each live SETUP key to its KET value; deleted rows are skipped, and if a key repeats,
    // the later row wins.
    std::map<std::string, std::string> setup() {
        std::map<std::string, std::string> m;
        for (const auto& r : rows_of(data + "SETUP.DBF"))
            if (!r.deleted) m[r["SETUP"]] = r["KET"];
        return m;
    }
    // Tables built here are indexed on their key field (SETUP, LOGEDPATH) so the editors can seek
    // them.
    void make_setup(const Rows& rows) { make_table(data, "SETUP", setup_fields(), rows, {{"SETUP.NTX", "SETUP"}}); }
    void make_logsetup(const Rows& rows) {
        make_table(data, "LOGSETUP", logsetup_fields(), rows, {{"LOGSETUP.NTX", "LOGEDPATH"}});
    }
};

// ---------------------------------------------------------------------------------
// Company form

TEST_F(EditorsTest, CompanyFormOnAnEmptySetupWritesTheThirteenSlotsAndTheDate) {
    make_setup({});
    // Two directory records; only the first matches the ledger directory typed below, so only its
    // LOGEDDATE should change.
    make_logsetup({{"MASTER2\\", "20240201", "T", ""}, {"OTHER", "20240101", "F", ""}});
    g().SEARCHPATH = ";EXTRA";
    std::string form_screen;
    // Keeps the first screen on which the company name prompt appears on row 6, before any typing
    // changes it.
    on_present([&] {
        if (vs.term->text(6).find("Nama Perusahaan   :") != std::string::npos && form_screen.empty())
            form_screen = vs.term->dump_text();
    });
    login();
    text("PT MAJU");
    keys({key::Enter});
    text("Jl Merdeka 1");
    // The two extra Enters pass over fields that are left empty.
    keys({key::Enter, key::Enter, key::Enter});
    text("Budi");
    keys({key::Enter});
    text("Ani");
    keys({key::Enter});
    text("c:\\piut");
    keys({key::Enter});
    // Lower-case input is stored upper-case, as slots 9 and 13 show below.
    text("master2\\");
    keys({key::Enter});
    text("01032024");              // the last field: the read ends
    keys({'T'});                   // not right: back to the form
    // PgDn ends the form again and 'Y' confirms the save.
    keys({key::PgDn, 'Y'});
    ENVIRONMENT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Apakah data sudah benar (Y/T) :"));

    auto m = setup();
    // 13 slots plus the master-date row: every slot is written even when it is left empty, such as
    // slot 7.
    EXPECT_EQ(m.size(), 14u);
    for (int n = 1; n <= 13; ++n) EXPECT_EQ(m.count(slot_key(n)), 1u) << n;
    EXPECT_EQ(m[slot_key(1)], "PT MAJU");
    EXPECT_EQ(m[slot_key(2)], "Jl Merdeka 1");
    EXPECT_EQ(m[slot_key(5)], "Budi");
    // The form's field order differs from slot numbering: the path typed after "Ani" lands in slot
    // 9.
    EXPECT_EQ(m[slot_key(9)], "C:\\PIUT");
    EXPECT_EQ(m[slot_key(13)], "MASTER2\\");
    EXPECT_EQ(m[slot_key(7)], "");
    EXPECT_EQ(m[kSetMasterDate], "01-03-2024");
    EXPECT_TRUE(storage::integrity_check(data + "SETUP.DBF", {data + "SETUP.NTX"}).empty());

    // The run takes the values.
    const RunState& st = g();
    // Run-state slots are padded to their width: "PT MAJU" (7) plus 28 spaces makes 35. Slot 13
    // gets the data directory prefixed, and "MASTER2\" (8) is padded with 42 spaces to 50.
    EXPECT_EQ(st.STP[1], "PT MAJU" + std::string(28, ' '));
    EXPECT_EQ(st.STP[13], data + "MASTER2\\" + std::string(42, ' '));
    EXPECT_EQ(st.STP14, ymd(2024, 3, 1));
    // The data directory comes first, then the ledger directory, then SEARCHPATH, whose leading
    // semicolon makes the doubled one.
    EXPECT_EQ(st.TABLEPATH, data + ";" + data + "MASTER2\\;;EXTRA");
    // The directory's period record takes the date.
    auto log = rows_of(data + "LOGSETUP.DBF");
    EXPECT_EQ(log[0]["LOGEDDATE"], "20240301");
    EXPECT_EQ(log[1]["LOGEDDATE"], "20240101");
    EXPECT_EQ(ws().current(), nullptr);

    // The form as drawn.
    ASSERT_FALSE(form_screen.empty());
    // Each dumped row takes 81 characters, of which the first 80 are the screen columns.
    auto line = [&](int r) { return form_screen.substr(static_cast<std::size_t>(r) * 81, 80); };
    EXPECT_EQ(line(4).substr(35, 6), "Set Up");
    EXPECT_EQ(line(7).substr(7, 19), "Alamat            :");
    EXPECT_EQ(line(15).substr(7, 19), "Direktori Ledger  :");
    EXPECT_EQ(line(16).substr(7, 19), "Default Direktori :");
    EXPECT_EQ(line(17).substr(7, 19), "Tanggal Proses    :");
}

TEST_F(EditorsTest, CompanyFormRewritesExistingRowsAndAddsMissingSlots) {
    // Rows for slots 1 and 13, the master date, and an unrelated key "X" that must survive
    // untouched.
    make_setup({{slot_key(1), "PT LAMA"}, {slot_key(13), "MASTER\\"}, {kSetMasterDate, "01-01-2024"}, {"X", "y"}});
    make_logsetup({{"MASTER\\", "20231201", "T", ""}});
    std::string field1, field14;
    on_present([&] {
        // Captures the prefilled values once the last field (row 17) is drawn; the field text
        // starts at column 27.
        if (field1.empty() && vs.term->text(17).find("Tanggal Proses") != std::string::npos) {
            field1 = vs.term->text(6).substr(27, 7);
            field14 = vs.term->text(17).substr(27, 10);
        }
    });
    login();
    // Saves without editing, so the existing values are written back as they were.
    keys({key::PgDn, 'Y'});
    ENVIRONMENT();
    EXPECT_EQ(field1, "PT LAMA");
    EXPECT_EQ(field14, "01-01-2024");
    auto m = setup();
    // The 11 missing slots are appended to the four existing rows.
    EXPECT_EQ(m.size(), 15u);
    EXPECT_EQ(m[slot_key(1)], "PT LAMA");
    EXPECT_EQ(m[slot_key(13)], "MASTER\\");
    EXPECT_EQ(m[slot_key(12)], "");
    EXPECT_EQ(m[kSetMasterDate], "01-01-2024");
    EXPECT_EQ(m["X"], "y");
    // The directory record that matches slot 13 takes the master date, reformatted from DD-MM-YYYY
    // to YYYYMMDD.
    EXPECT_EQ(rows_of(data + "LOGSETUP.DBF")[0]["LOGEDDATE"], "20240101");

    // Esc leaves without writing; a user below level 5 does not get in.
    login();
    text("PT BARU");
    keys({key::Esc});
    ENVIRONMENT();
    EXPECT_EQ(setup()[slot_key(1)], "PT LAMA");
    // Enter dismisses the refusal message.
    login("LOW");
    keys({key::Enter});
    ENVIRONMENT();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_FALSE(vs.term->exhausted());
}

// ---------------------------------------------------------------------------------
// Change of directory

class GantiDirTest : public EditorsTest {
protected:
    void SetUp() override {
        EditorsTest::SetUp();
        // MASTER is in the log and on disk; GONE is logged but its folder is never created, which
        // drives the "salah (2)" case.
        make_logsetup({{"MASTER", "20240301", "T", ""}, {"GONE", "20230101", "F", ""}});
        for (const char* d : {"MASTER", "NEW", "EMPTYP", "ARSIP"}) fs::create_directories(data + d);
        // MASTER's ledger date is not what the check returns, since the logged date wins. NEW,
        // which is not logged, supplies 2023-12-05. EMPTYP's ledger date is blank, and ARSIP has
        // no ledger at all.
        ledger(data + "MASTER", "20240305");
        ledger(data + "NEW", "20231205");
        ledger(data + "EMPTYP", "");
        // Slot 13 as loaded: the data directory plus "MASTER\" padded to 50 columns.
        g().STP[13] = data + "MASTER\\" + std::string(43, ' ');
        g().STP14 = ymd(2024, 3, 15);
        g().SEARCHPATH = ";EXTRA";
    }
    static void ledger(const std::string& dir, const std::string& tanggal) {
        make_table(dir, "PIUTANG", {{"RELASI", 'C', 9, 0}, {"TANGGAL", 'D', 8, 0}}, {{"A001", tanggal}, {"A002", "20200101"}});
    }
};

TEST_F(GantiDirTest, DirectoryCheckCases) {
    // CARIDIR2 expects the directory log to be open and indexed before it is called.
    ASSERT_TRUE(BUKAFILE(kLogsetupFile) && SETINDEX(kLogsetupFile));
    struct Case {
        std::string typed;
        std::vector<int> keys;  // lookup keys and the key that ends a message
        bool ok;
        std::string dir;        // the field afterwards (trimmed)
        storage::Date date;     // the date afterwards
        std::string message;
    };
    const storage::Date start = ymd(2024, 3, 15);
    // A logged directory takes its LOGEDDATE (MASTER gives 2024-03-01). An unlogged directory with
    // a dated ledger takes that date (NEW), and one without a ledger passes with the date
    // unchanged (ARSIP). A "?" opens a lookup: Enter picks an entry, and Esc fails with the field
    // left as typed. GONE typed gives message 2, but GONE picked from the lookup gives message 1.
    const Case cases[] = {
        {"", {}, false, "", start, ""},
        {"MASTER", {}, true, "MASTER", ymd(2024, 3, 1), ""},
        {"GONE", {key::Enter}, false, "GONE", start, "Direktori salah (2)...."},
        {"NEW", {}, true, "NEW", ymd(2023, 12, 5), ""},
        {"EMPTYP", {key::Enter}, false, "EMPTYP", start, "Direktori salah (3)...."},
        {"ARSIP", {}, true, "ARSIP", start, ""},
        {"NOPE", {key::Enter}, false, "NOPE", start, "Direktori NOPE tidak ada...."},
        {"MAS?", {key::Enter}, true, "MASTER", ymd(2024, 3, 1), ""},
        {"GO?", {key::Enter, key::Enter}, false, "GONE", start, "Direktori salah (1)...."},
        {"?", {key::Esc}, false, "?", start, ""},
    };
    for (const auto& c : cases) {
        // Clears the shown messages so saw24 sees only this case's output.
        shown24.clear();
        keys(c.keys);
        std::string dir = c.typed;
        storage::Date date = start;
        EXPECT_EQ(CARIDIR2(dir, date), c.ok) << c.typed;
        EXPECT_EQ(shellcore::trimmed(dir), c.dir) << c.typed;
        EXPECT_EQ(date, c.date) << c.typed;
        if (!c.message.empty()) {
            EXPECT_TRUE(saw24(c.message)) << c.typed;
        }
        // Each case must consume exactly its own keys, or the next case would read the leftovers.
        EXPECT_TRUE(vs.term->script_empty()) << c.typed;
    }
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(GantiDirTest, AMissingDirectoryIsRefusedAndAnotherTaken) {
    std::string field;
    on_present([&] {
        // Records the directory field as first drawn, before any typing.
        if (field.empty() && vs.term->text(12).find(" GANTI DIREKTORI ") != std::string::npos)
            field = vs.term->text(15).substr(22, 35);
    });
    text("nope");
    keys({key::Enter});  // refused
    // The second Enter dismisses the "tidak ada" message; Home and Ctrl-Y then clear the field
    // before "new" is typed.
    keys({key::Enter});  // the message
    keys({key::Home, key::CtrlY});
    text("new");
    keys({key::Enter});
    EXPECT_TRUE(GANTIDIR());
    // The field opens with the current directory, without the data prefix and the trailing
    // backslash, padded to 35.
    EXPECT_EQ(field, "MASTER" + std::string(29, ' '));
    EXPECT_TRUE(saw24("Direktori NOPE tidak ada...."));
    EXPECT_FALSE(vs.term->exhausted());
    const RunState& st = g();
    // After a change, slot 13 holds the data directory and the name as typed, unpadded.
    EXPECT_EQ(st.STP[13], data + "NEW");
    EXPECT_EQ(st.STP14, ymd(2023, 12, 5));
    EXPECT_EQ(st.TABLEPATH, shellcore::trimmed(data) + ";" + data + "NEW;EXTRA");
    EXPECT_EQ(ws().current(), nullptr);

    // Esc changes nothing.
    keys({key::Esc});
    // GANTIDIR returns true on Esc as well; only the unchanged slot shows that nothing was taken.
    EXPECT_TRUE(GANTIDIR());
    EXPECT_EQ(g().STP[13], data + "NEW");
}

// ---------------------------------------------------------------------------------
// Screen-saver settings

TEST_F(EditorsTest, ScreenSaverSettingsAreStoredOnlyFromLevelSix) {
    struct Case {
        std::string level;
        bool stored;
    };
    // Levels are given as text: "5" and " " do not store, while "6" and "9" do.
    const Case cases[] = {{"5", false}, {"6", true}, {"9", true}, {" ", false}};
    for (const auto& c : cases) {
        // Each case starts from a fresh SETUP table holding only MENIT and X.
        fs::remove(data + "SETUP.DBF");
        fs::remove(data + "SETUP.NTX");
        make_setup({{"MENIT", "1"}, {"X", "y"}});
        g().MLEVEL = c.level;
        g().CSAVER = "PEGAWAI";
        g().NMENIT = 1;
        keys({key::CtrlY});
        text("selamat pagi");
        keys({key::Enter});
        // Typed over the minutes field in overwrite mode, "0250" reads as 2.50 minutes.
        text("0250");
        ISISAVER();
        EXPECT_TRUE(vs.term->script_empty()) << c.level;
        // The run state takes the upper-cased text and the minutes at every level; only storing
        // depends on the level.
        EXPECT_EQ(g().CSAVER, "SELAMAT PAGI") << c.level;
        EXPECT_DOUBLE_EQ(g().NMENIT, 2.5) << c.level;
        auto m = setup();
        if (c.stored) {
            EXPECT_EQ(m["SAVER"], "SELAMAT PAGI") << c.level;
            EXPECT_EQ(m["MENIT"], "2.50") << c.level;
            // SAVER is appended and MENIT is rewritten as "2.50", with X kept: three rows.
            EXPECT_EQ(m.size(), 3u) << c.level;
        } else {
            EXPECT_EQ(m.count("SAVER"), 0u) << c.level;
            EXPECT_EQ(m["MENIT"], "1") << c.level;
        }
    }
    // Esc keeps the run's values.
    g().MLEVEL = "9";
    text("xx");
    keys({key::Esc});
    ISISAVER();
    EXPECT_EQ(g().CSAVER, "SELAMAT PAGI");
    EXPECT_EQ(ws().current(), nullptr);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(EditorsTest, DatesInTheMonthOfTheProcessDate) {
    g().STP14 = ymd(2024, 3, 15);
    // A date passes only if its month and year match STP14's: 1 and 31 March pass, while April and
    // March of the year before fail, as does an empty date.
    EXPECT_TRUE(CARITANGGAL(ymd(2024, 3, 1)));
    EXPECT_TRUE(CARITANGGAL(ymd(2024, 3, 31)));
    EXPECT_FALSE(CARITANGGAL(ymd(2024, 4, 1)));
    EXPECT_FALSE(CARITANGGAL(ymd(2023, 3, 15)));
    EXPECT_FALSE(CARITANGGAL(storage::Date{}));
}

}  // namespace
