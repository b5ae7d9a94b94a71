/*
 * Exercises the reindex screen and the ledger repair routines against real table and index files
 * in a temporary data directory and a master directory below it. Helpers build rows, tables and
 * byte snapshots of files, and the ReindTest fixture adds the master directory to the base
 * maintenance fixture. Each test scripts the operator's keys first and then runs the screen
 * routine, or calls INDEX_LIST and REINDEKS directly with rows it has selected itself. Fault hooks
 * on writes and renames, and child processes killed with SIGKILL, check that a failed or
 * interrupted rebuild leaves either the old set of files or the new one. The repair tests then
 * compare changed fields row by row.
 */
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "maintenance_fixture.h"
#include "screen/keys.h"
#include "shell/actions.h"
#include "shell/menu.h"
#include "shell/reindex.h"
#include "storage/ntx.h"
#include "storage/replace.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace shell;
using namespace data;

using namespace maint;
namespace fs = std::filesystem;
using screen::key::Down;
using screen::key::Enter;
using screen::key::Esc;
using screen::key::Up;

namespace {

// A ledger row from the fields that matter here (the rest blank).
std::vector<std::string> prow(const std::string& relasi, const std::string& tipe, const std::string& tanggal,
                              const std::string& nota, const std::string& sales, const std::string& kdcb,
                              const std::string& tt, const std::string& ktr, const std::string& debet,
                              const std::string& kredit, const std::string& nomor, const std::string& form,
                              const std::string& tempo = "", const std::string& code_id = "") {
    // Twenty-two slots, so every field of the ledger row has a place. Slots 12, 13, 15 and 17 to
    // 21 stay empty; tempo and code_id default to empty too.
    std::vector<std::string> r(22);
    r[0] = relasi;
    r[1] = tipe;
    r[2] = tanggal;
    r[3] = nota;
    r[4] = sales;
    r[5] = kdcb;
    r[6] = tt;
    r[7] = ktr;
    r[8] = debet;
    r[9] = kredit;
    r[10] = tempo;
    r[11] = nomor;
    // code_id and form go to slots 14 and 16, after nomor in slot 11, so the argument order is not
    // the slot order.
    r[14] = code_id;
    r[16] = form;
    return r;
}

std::vector<std::string> grow(const std::string& form, const std::string& nomor, const std::string& kdcb,
                              const std::string& tt, const std::string& debet, const std::string& kredit,
                              const std::string& jurnal = "") {
    // A seventeen-field giro row. Slots 6 and 7 always get the fixed date 20240301 and slot 14
    // always gets "T", so the callers only vary the columns the giro tests look at.
    std::vector<std::string> r(17);
    r[0] = form;
    r[1] = nomor;
    r[2] = kdcb;
    r[3] = tt;
    r[6] = "20240301";
    r[7] = "20240301";
    r[9] = debet;
    r[10] = kredit;
    r[14] = "T";
    r[15] = jurnal;
    return r;
}

// The key half of each pair is ignored; only the file names are kept. dir must end in a separator
// because it is prefixed by plain concatenation.
std::vector<std::string> paths(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& ix) {
    std::vector<std::string> out;
    for (const auto& [f, k] : ix) out.push_back(dir + f);
    return out;
}

// Reads the key expression stored in an index file's header, which is how the tests tell a stale
// index (built on NOTA, say) from a rebuilt one.
std::string key_of(const std::string& ntx) { return storage::NtxIndex::open(ntx)->header().key_expr; }

class ReindTest : public MaintTest {
protected:
    std::string master;
    void SetUp() override {
        MaintTest::SetUp();
        // data ends in a separator, so master is a subdirectory of the data directory. That is why
        // the copy and restore code below treats MASTER specially.
        master = data + "MASTER/";
        fs::create_directories(master);
        // The tests expect tables made in master to be listed and rebuilt there, with this slot
        // holding the master path.
        g().STP[13] = master;
    }
    // 10 ledger rows, two of them deleted, with stale index files built on wrong keys.
    void ledger_fixture() {
        Rows rows;
        for (int i = 0; i < 10; ++i) {
            std::string n = std::to_string(i);
            // The date suffix i % 9 + 1 runs 1 to 9 and wraps back to 1 for i = 9. Even rows get
            // PIUT+ and odd rows PIUT-.
            auto r = prow("C" + n, "T1", "2024030" + std::to_string(i % 9 + 1), "INV" + n, "S1", "JKT", "000000" + n,
                          "BL", "100.00", "0", "", i % 2 ? "PIUT-" : "PIUT+");
            // A leading "*" on the first field makes the row a deleted one. Rows 3 and 7 are
            // deleted, so a pack leaves 8 of the 10.
            if (i == 3 || i == 7) r[0] = "*" + r[0];
            rows.push_back(r);
        }
        // Only two index files exist, built on NOTA and SALES, so a rebuild both replaces them and
        // creates the ledger's other indexes.
        make_table(data, "PIUTANG", piutang_fields(), rows, {{"PIUTANG1.NTX", "NOTA"}, {"PIUTANG7.NTX", "SALES"}});
    }
};

// ---------------------------------------------------------------------------------
// Progress

TEST_F(ReindTest, ProgressNeverDividesByZeroAndEndsAtFiftyCells) {
    struct Case {
        std::uint32_t total;
        int half_cells;   // after total / 2 steps
        std::string end;  // percentage text at the end
    };
    // Each case gives the cell count expected halfway through. For total 10, after 5 steps the bar
    // shows 5 * 50 / 10 = 25 cells. For 51, after 25 steps it shows 25 * 50 / 51 = 24.5, truncated
    // to 24. For 1, no step is taken, so it shows 0. For 0 the bar stays empty and the percentage
    // reads "  0 %".
    const Case cases[] = {{0, 0, "  0 %"}, {1, 0, "100 %"}, {10, 25, "100 %"}, {49, 24, "100 %"},
                          {50, 25, "100 %"}, {51, 24, "100 %"}, {1000, 25, "100 %"}};
    for (const auto& c : cases) {
        screen::scr().clear();
        set_index_progress_total(c.total);
        g().JC = 0;
        // XC is set from the total as the program's callers do: 1000 / 50 = 20. For totals under
        // 50 it is 0.
        g().XC = static_cast<long>(c.total / 50);
        JINDEX("PIUTANG1");
        EXPECT_NE(row(9).find("File Index: PIUTANG1"), std::string::npos);
        // The title "File Index: PIUTANG1" is 20 characters long and is centred on column 39, so
        // it starts at 39 - 10 = 29.
        EXPECT_EQ(row(9).find("File Index: PIUTANG1"), static_cast<std::size_t>(39 - 20 / 2));
        auto cells = [&] {
            const std::string r18 = row(18);
            return std::count(r18.begin(), r18.end(), '\xB0');
        };
        // The first half of the steps must all return true, whatever the total.
        for (std::uint32_t i = 0; i < c.total / 2; ++i) EXPECT_TRUE(FINDEX());
        EXPECT_EQ(cells(), c.half_cells) << c.total;
        for (std::uint32_t i = c.total / 2; i < c.total; ++i) FINDEX();
        // Once every step is done the bar is full at 50 cells, except for total 0, where nothing
        // was drawn.
        EXPECT_EQ(cells(), c.total ? 50 : 0) << c.total;
        EXPECT_EQ(row(13).substr(20, 29), "Persen        : " + std::string(8, ' ') + c.end) << c.total;
        // JC counts the FINDEX calls, so it ends equal to the total.
        EXPECT_EQ(g().JC, static_cast<long>(c.total));
    }
    // These checks run after the loop and read the screen left by the last case, total 1000, hence
    // the comma-grouped "1,000".
    EXPECT_EQ(row(11).substr(20, 34), "Jumlah record :       1,000 record");
    EXPECT_EQ(row(12).substr(20, 34), "Proses        :       1,000 record");
    EXPECT_EQ(row(17).substr(17, 5), " 0 % ");
    EXPECT_EQ(row(17).substr(58, 6), " 100 %");
    EXPECT_EQ(screen::scr().at(18, 16).attr, screen::parse_attr("gr*+/bg"));
}

// ---------------------------------------------------------------------------------
// The index screen

TEST_F(ReindTest, ListShowsWhereEachTableIsAndEscLeavesWithoutAQuestion) {
    ledger_fixture();
    make_table(master, "TT_HDR", tt_hdr_fields(), {{"JKT", "0000001", "20240301", "", "ADM", "T"}});
    std::vector<std::string> snapshots;
    // Only screens whose row 6 carries the list header are kept as snapshots. Row 24 is recorded
    // whenever it changes, so that saw24 can later find any message shown there.
    vs.term->on_present([&] {
        if (vs.term->text(6).find("Ind Nama File           Byte Tg. Update Jam") != std::string::npos)
            snapshots.push_back(vs.term->dump_text());
        std::string r = vs.term->text(24);
        if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
    });
    login();
    // The cursor starts on the first table. Three Downs reach the fourth, PIUTANG, which starts
    // checked, and the space bar unchecks it.
    keys({Down, Down, Down, ' '});          // PIUTANG off
    // 3 + 15 Downs move the cursor to index 18, the 19th table. With twelve rows shown, rows 9 to
    // 20, the list must scroll to keep it in view.
    for (int i = 0; i < 15; ++i) keys({Down});  // scrolls: the current row is the 19th table
    keys({Esc});
    INDEK();
    ASSERT_GE(snapshots.size(), 2u);
    // dump_text lays out each screen row as 80 characters plus a newline, so row r starts at r *
    // 81.
    auto line = [&](std::size_t snap, int r) { return snapshots[snap].substr(static_cast<std::size_t>(r) * 81, 80); };
    // First drawing: the first twelve tables.
    const std::string first = line(0, 9);
    EXPECT_EQ(first.substr(16, 16), "[ ] LOGSETUP.DBF");
    // The first drawing comes before the space bar, so PIUTANG on row 12 still shows its check
    // mark.
    EXPECT_EQ(line(0, 12).substr(16, 4), "[\xFB] ");
    EXPECT_EQ(line(0, 12).substr(20, 11), "PIUTANG.DBF");
    const auto size = fs::file_size(data + "PIUTANG.DBF");
    std::string sz = std::to_string(size);
    // The size field is 13 wide, made of a space, eleven right-aligned characters and a space. The
    // last three digits of the size therefore sit at offsets 9 to 11.
    EXPECT_EQ(line(0, 12).substr(32, 13).find(sz.substr(sz.size() - 3)), 9u);  // right-aligned in " 999,999,999 "
    EXPECT_EQ(line(0, 12).substr(45, 10).size(), 10u);
    // A date in the date column has '-' at column 47, and the time has ':' at column 58.
    EXPECT_EQ(line(0, 12)[47], '-');
    EXPECT_EQ(line(0, 12)[58], ':');
    EXPECT_EQ(line(0, 16).substr(20, 10), "TT_HDR.DBF");  // found in the master directory
    EXPECT_EQ(line(0, 16)[47], '-');
    EXPECT_EQ(line(0, 13).substr(20, 8), "GIRO.DBF");  // found nowhere: size 0, no date
    // A table found in neither directory shows size 0 and a blank date and time.
    EXPECT_EQ(line(0, 13).substr(32, 24), "           0            ");
    // Last drawing: scrolled so that the current (19th) table is on the last row.
    EXPECT_EQ(line(snapshots.size() - 1, 20).substr(20, 12), "POTT_DTL.DBF");
    // After scrolling, the 19th table is on row 20, so row 9 shows the 19 - 12 + 1 = 8th table,
    // TT_HDR, which was on row 16 before.
    EXPECT_EQ(line(snapshots.size() - 1, 9).substr(20, 10), "TT_HDR.DBF");
    // Esc leaves without the confirmation question ever reaching row 24.
    EXPECT_FALSE(saw24("Proses ini akan mengindex"));
    // Nothing rebuilt: the stale index keeps its wrong key.
    EXPECT_EQ(key_of(data + "PIUTANG1.NTX"), "NOTA");
    EXPECT_FALSE(vs.term->exhausted());
}

TEST_F(ReindTest, SelectedTablesArePackedAndEveryIndexRebuilt) {
    ledger_fixture();
    make_table(data, "GIRO", giro_fields(), {});                               // empty table
    // A lower-case name that differs only in case from GIRO1.NTX. It is expected to be gone after
    // GIRO is rebuilt.
    testsupport::write_file(data + "giro1.ntx", "stale copy in another case");  // goes away
    Rows hdr;
    for (int i = 0; i < 120; ++i) hdr.push_back({"JKT", std::to_string(1000000 + i), "20240301", "", "ADM", "T"});
    make_table(master, "TT_HDR", tt_hdr_fields(), hdr);
    // SETUP has one deleted row out of three, so a pack leaves 2.
    make_table(data, "SETUP", setup_fields(), {{"*OLD", "x"}, {"B", "2"}, {"A", "1"}});
    make_table(data, "LOGSETUP", logsetup_fields(), {{"*X", "", "F", ""}, {"2024", "20240301", "T", ""}},
               {{"LOGSETUP.NTX", "LOGEDPATH"}});

    login();
    // F2 checks every table and F3 clears them all, so only the tables toggled below are selected.
    keys({screen::key::F2, screen::key::F3});  // all, then none
    keys({Down, Down, Down, ' '});            // PIUTANG
    keys({Down, ' '});                        // GIRO
    keys({Down, Down, Down, ' '});            // TT_HDR
    keys({Down, Down, Down, Down});
    // The cursor is at index 11 after the four Downs. One more Down and eleven Ups bring it to 12
    // - 11 = 1, the second table, SETUP.
    keys({Down, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, Up, ' '});  // SETUP
    // Enter starts the run and 'y' answers the confirmation question.
    keys({Enter, 'y'});
    INDEK();
    EXPECT_TRUE(saw24("Proses ini akan mengindex kembali database, Proses (Y/T)"));
    EXPECT_FALSE(vs.term->exhausted());

    // PIUTANG: packed, eight index files on the right keys, all sound.
    EXPECT_EQ(rows_of(data + "PIUTANG.DBF").size(), 8u);
    for (const auto& [f, k] : piutang_indexes()) {
        ASSERT_TRUE(fs::exists(data + f)) << f;
        EXPECT_EQ(key_of(data + f), k) << f;
    }
    // integrity_check returns a list of problems, so an empty result means the table agrees with
    // every index passed to it.
    EXPECT_TRUE(storage::integrity_check(data + "PIUTANG.DBF", paths(data, piutang_indexes())).empty());
    // GIRO: empty, seven files.
    for (const auto& [f, k] : giro_indexes()) EXPECT_EQ(key_of(data + f), k) << f;
    EXPECT_TRUE(storage::integrity_check(data + "GIRO.DBF", paths(data, giro_indexes())).empty());
    EXPECT_FALSE(fs::exists(data + "giro1.ntx"));
    // TT_HDR: written beside the table, in the master directory.
    EXPECT_TRUE(storage::integrity_check(master + "TT_HDR.DBF", {master + "TT_HDR1.NTX", master + "TT_HDR2.NTX"}).empty());
    // The indexes of a table in the master directory are written next to it and never into the
    // data directory.
    EXPECT_FALSE(fs::exists(data + "TT_HDR1.NTX"));
    // SETUP: packed and indexed.
    EXPECT_EQ(rows_of(data + "SETUP.DBF").size(), 2u);
    EXPECT_EQ(key_of(data + "SETUP.NTX"), "Setup");
    EXPECT_TRUE(storage::integrity_check(data + "SETUP.DBF", {data + "SETUP.NTX"}).empty());
    // Not selected: LOGSETUP keeps its deleted row; absent tables get no files.
    EXPECT_EQ(rows_of(data + "LOGSETUP.DBF").size(), 2u);
    EXPECT_FALSE(fs::exists(data + "GIRO_PI1.NTX"));
    EXPECT_FALSE(fs::exists(data + "TRANSAK1.NTX"));
    // No work area is left current once the screen returns.
    EXPECT_EQ(ws().current(), nullptr);
}

TEST_F(ReindTest, WithNothingSelectedYesRebuildsNothing) {
    ledger_fixture();
    login();
    // F3 clears every check, then Enter and 'Y' confirm a run over an empty selection.
    keys({screen::key::F3, Enter, 'Y'});
    INDEK();
    // Nothing was packed, since both deleted rows are still counted, and no missing index was
    // created.
    EXPECT_EQ(rows_of(data + "PIUTANG.DBF").size(), 10u);
    EXPECT_EQ(key_of(data + "PIUTANG1.NTX"), "NOTA");
    EXPECT_FALSE(fs::exists(data + "PIUTANG2.NTX"));
}

TEST_F(ReindTest, RefusedLoginShowsNoList) {
    ledger_fixture();
    // The level check comes before any password, so the key scripted next only dismisses the
    // refusal message.
    login("LOW");  // level 3, the index needs 7
    text("  ");      // the password is not asked: the refusal takes a key
    keys({Enter, 'Y'});
    INDEK();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_EQ(key_of(data + "PIUTANG1.NTX"), "NOTA");
    // The list header never reaches row 6.
    EXPECT_EQ(row(6).find("Ind Nama File"), std::string::npos);
}

TEST_F(ReindTest, ATableHeldByAnotherProcessIsSkippedAndTheOthersRebuilt) {
    ledger_fixture();
    make_table(data, "GIRO", giro_fields(), {grow("GIRO+", "G1", "JKT", "", "10", "0")});
    // Holder keeps PIUTANG.DBF in use from another process for the length of the run. release
    // returns 0 when that process ends normally.
    Holder h(data + "PIUTANG.DBF");
    login();
    // PIUTANG is the fourth table and GIRO the fifth. Each is checked with the space bar, then
    // Enter and 'Y' start the run.
    keys({screen::key::F3, Down, Down, Down, ' ', Down, ' ', Enter, 'Y'});  // PIUTANG and GIRO
    keys({Enter});  // the message naming the skipped table
    INDEK();
    EXPECT_EQ(h.release(), 0);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Tidak diindex: PIUTANG.DBF (dipakai)"));
    EXPECT_EQ(rows_of(data + "PIUTANG.DBF").size(), 10u);
    EXPECT_EQ(key_of(data + "PIUTANG1.NTX"), "NOTA");
    // One table being in use does not stop the rebuild of the next one.
    EXPECT_TRUE(storage::integrity_check(data + "GIRO.DBF", paths(data, giro_indexes())).empty());
}

TEST_F(ReindTest, AFailedPackOrBuildLeavesTheOldFilesWhole) {
    ledger_fixture();
    make_table(data, "GIRO", giro_fields(), {grow("GIRO+", "G1", "JKT", "", "10", "0")});
    // Every write to a new file of the ledger (the packed table, a new index) fails.
    storage::set_write_fault_hook([](const std::string& path, std::size_t n) -> std::size_t {
        const std::string name = fs::path(path).filename().string();
        return name.rfind("PIUTANG", 0) == 0 && name.find("tmp") != std::string::npos ? 0 : n;
    });
    std::vector<IndexRow> rows = INDEX_LIST();
    // The screen is bypassed: rows come from INDEX_LIST and the selection is set directly on them.
    for (auto& r : rows) r.selected = r.table->file == "PIUTANG.DBF" || r.table->file == "GIRO.DBF";
    // This key dismisses the failure message that REINDEKS shows.
    keys({Enter});
    // REINDEKS returns the files of the tables it did not rebuild. GIRO is rebuilt despite
    // PIUTANG's failure.
    EXPECT_EQ(REINDEKS(rows), std::vector<std::string>{"PIUTANG.DBF"});
    // The hook is global, so it is cleared before any check, which also stops it from reaching
    // later tests.
    storage::set_write_fault_hook({});
    EXPECT_TRUE(saw24("Tidak diindex: PIUTANG.DBF (gagal: Ruang disk penuh)"));
    EXPECT_EQ(rows_of(data + "PIUTANG.DBF").size(), 10u);
    EXPECT_EQ(key_of(data + "PIUTANG1.NTX"), "NOTA");
    // The old table and both stale indexes are still consistent with each other.
    EXPECT_TRUE(storage::integrity_check(data + "PIUTANG.DBF", {data + "PIUTANG1.NTX", data + "PIUTANG7.NTX"}).empty());
    EXPECT_TRUE(storage::integrity_check(data + "GIRO.DBF", paths(data, giro_indexes())).empty());
    for (const auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

namespace {
// Reads the whole file in binary mode, so the snapshots compare exact bytes.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}
}  // namespace

TEST_F(ReindTest, AnIndexThatFailsToBuildLeavesTheTableAndEveryIndexAsTheyWere) {
    ledger_fixture();  // PIUTANG7.NTX exists, on a stale key
    std::map<std::string, std::string> before;
    // A snapshot by file name. Comparing two such maps also catches files that were added or
    // removed.
    for (const auto& e : fs::directory_iterator(data)) before[e.path().filename().string()] = read_bytes(e.path());
    storage::set_write_fault_hook([](const std::string& path, std::size_t n) -> std::size_t {
        const std::string name = fs::path(path).filename().string();
        // Only the work file of the last ledger index, named PIUTANG7.NTX with an upper-case TMP
        // part, fails. The pack and the other index builds succeed first.
        return name.rfind("PIUTANG7.NTX", 0) == 0 && name.find("TMP") != std::string::npos ? 0 : n;
    });
    std::vector<IndexRow> rows = INDEX_LIST();
    for (auto& r : rows) r.selected = r.table->file == "PIUTANG.DBF";
    keys({Enter});
    EXPECT_EQ(REINDEKS(rows), std::vector<std::string>{"PIUTANG.DBF"});
    storage::set_write_fault_hook({});
    EXPECT_TRUE(saw24("Tidak diindex: PIUTANG.DBF (gagal: Ruang disk penuh)"));
    // The pack and the seven indexes built aside are dropped with the failed one: the
    // table never meets indexes of another generation.
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(data)) after[e.path().filename().string()] = read_bytes(e.path());
    // Every file in the directory, the stale PIUTANG7.NTX included, is byte for byte as before,
    // and no new file remains.
    EXPECT_EQ(after, before);
}

namespace {

// A table of many rows written in batches (a row per transaction would take long).
void make_large_table(const std::string& dir, const std::string& name, const std::vector<storage::FieldDef>& fields,
                      const Rows& rows) {
    // Table::create returns the path that the work area then opens.
    const std::string path = storage::Table::create(dir + name, fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    {
        // All rows go in under one Batch. flush must come before commit so that the committed
        // batch holds every appended row.
        storage::Batch batch;
        for (const auto& row : rows) shellcore::append_text_row(a, row);
        a.flush();
        batch.commit();
    }
    // Closing all areas releases the files before the tests copy or rebuild them.
    w.close_all();
}

// The bytes of every table and index file of the directories, by directory and name.
std::map<std::string, std::string> table_files(const std::vector<std::string>& dirs) {
    std::map<std::string, std::string> m;
    for (const auto& d : dirs)
        for (const auto& e : fs::directory_iterator(d)) {
            const std::string ext = e.path().extension().string();
            // Only upper-case .NTX and .DBF names count, so work files and journal state are left
            // out. Keys carry the directory, so the same name in two directories stays apart.
            if (e.is_regular_file() && (ext == ".NTX" || ext == ".DBF")) m[d + e.path().filename().string()] = read_bytes(e.path());
        }
    return m;
}

}  // namespace

// Tables large enough (over 16,384 live rows) for their keys to be worked out on several
// threads, rebuilt side by side, give the very bytes of the same tables rebuilt one at a
// time, and show the same progress windows; a failed write of one table's rebuild, at
// its first, middle or last write, leaves that table's old files and reports it, and
// the others are rebuilt whole.
TEST_F(ReindTest, TablesRebuiltSideBySideMatchThemRebuiltAloneAndAFailedWriteStaysWithItsTable) {
    Rows ledger, giro, hdr;
    for (int i = 0; i < 17000; ++i) {
        // Customers, notes, sales codes and receipts repeat with different periods (613, 7919, 11,
        // 977), so keys have many duplicates in mixed order.
        const std::string n = std::to_string(i % 7919), d = std::to_string(10 + i % 19);
        auto r = prow("C" + std::to_string(i % 613), "T" + std::to_string(i % 5), "202403" + d, "INV" + n,
                      "S" + std::to_string(i % 11), i % 3 ? "JKT" : "SBY", std::to_string(1000000 + i % 977), "BL",
                      std::to_string(i % 1000) + ".50", "0", "", i % 2 ? "PIUT-" : "PIUT+");
        // Rows with i % 97 == 5 are deleted: 176 of the 17,000, which leaves 16,824 live rows,
        // above the 16,384 the test needs.
        if (i % 97 == 5) r[0] = "*" + r[0];
        ledger.push_back(r);
    }
    for (int i = 0; i < 16800; ++i) {
        auto r = grow(i % 4 ? "GIRO-" : "GIRO+", "G" + std::to_string(i % 3001), i % 2 ? "JKT" : "SBY",
                      std::to_string(2000000 + i % 1301), std::to_string(i % 500), "0", "J" + std::to_string(i % 37));
        // Rows with i % 89 == 3 are deleted: 189 of the 16,800, which leaves 16,611 live rows.
        if (i % 89 == 3) r[0] = "*" + r[0];
        giro.push_back(r);
    }
    // 37 and 300 share no factor, so (i * 37) % 300 gives each number from 1000000 to 1000299
    // once, in shuffled order.
    for (int i = 0; i < 300; ++i) hdr.push_back({"JKT", std::to_string(1000000 + (i * 37) % 300), "20240301", "", "ADM", "T"});
    make_large_table(data, "PIUTANG", piutang_fields(), ledger);
    make_large_table(data, "GIRO", giro_fields(), giro);
    make_large_table(master, "TT_HDR", tt_hdr_fields(), hdr);
    // copy_dir is given the directories without their trailing separator.
    const std::string dir = data.substr(0, data.size() - 1), mdir = master.substr(0, master.size() - 1);
    testsupport::TempDir saved;
    testsupport::copy_dir(dir, saved.path());
    testsupport::copy_dir(mdir, saved.path() + "/MASTER");
    // The saved copy of the data directory already holds MASTER. The live MASTER is removed and
    // then copied again, so that only the saved files are found there afterwards.
    auto restore = [&] {
        testsupport::copy_dir(saved.path(), dir);
        fs::remove_all(dir + "/MASTER");
        testsupport::copy_dir(saved.path() + "/MASTER", mdir);
    };
    const std::vector<std::string> all = {"PIUTANG.DBF", "GIRO.DBF", "TT_HDR.DBF"};
    auto selecting = [](const std::vector<std::string>& files) {
        std::vector<IndexRow> rows = INDEX_LIST();
        for (auto& r : rows) r.selected = std::find(files.begin(), files.end(), r.table->file) != files.end();
        return rows;
    };
    const auto before = table_files({data, master});

    // First every table is rebuilt alone, one REINDEKS call each, which gives the reference bytes
    // for the joint run.
    for (const auto& f : all) EXPECT_TRUE(REINDEKS(selecting({f})).empty()) << f;
    const auto alone = table_files({data, master});
    // The rebuild must change something, or comparing against it would prove nothing.
    ASSERT_NE(alone, before);
    EXPECT_TRUE(storage::integrity_check(data + "PIUTANG.DBF", paths(data, piutang_indexes())).empty());
    EXPECT_TRUE(storage::integrity_check(data + "GIRO.DBF", paths(data, giro_indexes())).empty());

    restore();
    int giro_writes = 0;
    // This hook only counts GIRO's writes and lets them through. The count gives the fault points
    // for the last part of the test.
    storage::set_write_fault_hook([&](const std::string& path, std::size_t n) -> std::size_t {
        if (fs::path(path).filename().string().rfind("GIRO", 0) == 0) ++giro_writes;
        return n;
    });
    std::vector<std::string> titles;  // of the progress windows, as presented
    on_present([&] {
        const std::string r = vs.term->text(9);
        const auto at = r.find("File Index: ");
        // The title is read from just after "File Index: " up to the next space, for example
        // "GIRO1". A new entry is added only when it differs from the last one.
        const std::string t = at == std::string::npos ? "" : r.substr(at + 12, r.find(' ', at + 12) - at - 12);
        if (!t.empty() && (titles.empty() || titles.back() != t)) titles.push_back(t);
    });
    EXPECT_TRUE(REINDEKS(selecting(all)).empty());
    on_present([] {});
    storage::set_write_fault_hook({});
    // All three tables rebuilt in one call must give exactly the bytes of the separate runs.
    EXPECT_EQ(table_files({data, master}), alone);
    // More than 8 writes keeps 1, the middle write and the last write distinct as fault points
    // below.
    ASSERT_GT(giro_writes, 8);
    // Every window of each table, in the order of its indexes, the tables' windows one
    // table after another as when each is rebuilt alone.
    std::vector<std::string> want_order;
    for (const auto& t : INDEX_TABLES())
        if (std::find(all.begin(), all.end(), t.file) != all.end()) {
            std::string names;
            for (const auto& ix : t.indexes) names += ix.first + " ";
            want_order.push_back(names);
        }
    std::vector<std::string> got_order;
    for (const auto& t : titles) {
        // Trailing digits are stripped to get the table, so "GIRO3" groups under "GIRO".
        // Consecutive titles of one table are joined into one string.
        const std::string table = t.substr(0, t.find_last_not_of("0123456789") + 1);
        if (got_order.empty() || got_order.back().rfind(table, 0) != 0) got_order.push_back("");
        got_order.back() += t + " ";
    }
    // Both lists are sorted, so the order of the tables does not matter, but the order of the
    // windows within each table still has to match.
    std::sort(want_order.begin(), want_order.end());
    std::sort(got_order.begin(), got_order.end());
    EXPECT_EQ(got_order, want_order);

    for (const int fail_at : {1, giro_writes / 2, giro_writes}) {
        restore();
        int seen = 0;
        storage::set_write_fault_hook([&](const std::string& path, std::size_t n) -> std::size_t {
            // Only the fail_at-th GIRO write reports 0 bytes. seen counts across all GIRO files,
            // so the three runs fail early, midway and at the very end.
            return fs::path(path).filename().string().rfind("GIRO", 0) == 0 && ++seen == fail_at ? 0 : n;
        });
        shown24.clear();
        keys({Enter});
        EXPECT_EQ(REINDEKS(selecting(all)), std::vector<std::string>{"GIRO.DBF"}) << fail_at;
        storage::set_write_fault_hook({});
        EXPECT_TRUE(saw24("Tidak diindex: GIRO.DBF (gagal: Ruang disk penuh)")) << fail_at;
        // GIRO's files as they were, the others' as when rebuilt alone.
        auto giros = [](const std::map<std::string, std::string>& m, bool giro) {
            std::map<std::string, std::string> out;
            for (const auto& [name, bytes] : m)
                if ((fs::path(name).filename().string().rfind("GIRO", 0) == 0) == giro) out[name] = bytes;
            return out;
        };
        const auto got = table_files({data, master});
        EXPECT_TRUE(giros(got, true) == giros(before, true)) << "failing write " << fail_at;
        EXPECT_TRUE(giros(got, false) == giros(alone, false)) << "failing write " << fail_at;
        for (const auto& d : {dir, mdir})
            for (const auto& e : fs::directory_iterator(d)) {
                const std::string n = e.path().filename().string();
                EXPECT_TRUE(n.find("tmp") == std::string::npos && n.find("TMP") == std::string::npos) << n;
            }
        // Stops after the first failing fault point so that one fault does not repeat its failures
        // three times.
        if (HasFailure()) break;
    }
}

// ---------------------------------------------------------------------------------
// Repairs

TEST_F(ReindTest, RecekCopiesTheInvoiceHeadIntoItsRowsForOneCustomer) {
    // A001's invoices are INV1 and INV2, each with a head row (PIUT+) and a payment row (PIUT-)
    // whose TIPE or SALES differs from its head. A0012 and B001 have rows of the same kind.
    make_table(data, "PIUTANG", piutang_fields(),
               {
                   prow("A001", "T1", "20240301", "INV1", "S1", "JKT", "", "", "100", "0", "", "PIUT+"),
                   prow("A001", "XX", "20240305", "INV1", "S9", "JKT", "0000001", "BL", "0", "40", "G1", "PIUT-"),
                   prow("A001", "T2", "20240302", "INV2", "S2", "JKT", "", "", "50", "0", "", "PIUT+"),
                   prow("A001", "T9", "20240306", "INV2", "S2", "JKT", "0000002", "CL", "0", "50", "", "PIUT-"),
                   prow("A0012", "T1", "20240301", "INV1", "S1", "JKT", "", "", "100", "0", "", "PIUT+"),
                   prow("A0012", "ZZ", "20240307", "INV1", "S7", "JKT", "0000003", "CL", "0", "10", "", "PIUT-"),
                   prow("B001", "T1", "20240301", "INV5", "S1", "JKT", "", "", "100", "0", "", "PIUT+"),
                   prow("B001", "ZZ", "20240307", "INV5", "S7", "JKT", "0000003", "CL", "0", "10", "", "PIUT-"),
               },
               piutang_indexes());
    keys({'y'});
    // The code is typed in lower case, yet A001's rows are the ones changed.
    text("a001");
    keys({Enter, Enter});
    RECEK();
    EXPECT_TRUE(saw24(".......sedang proses recek........"));
    EXPECT_TRUE(saw24(".........proses recek selesai........"));
    EXPECT_FALSE(vs.term->exhausted());
    auto r = rows_of(data + "PIUTANG.DBF");
    // The payment row takes SALES S1 and TIPE T1 from the head row of INV1.
    EXPECT_EQ(r[1]["SALES"], "S1");
    EXPECT_EQ(r[1]["TIPE"], "T1");
    EXPECT_EQ(r[3]["TIPE"], "T2");
    // A0012 starts with A001 but is left alone, so customers match on the whole code.
    EXPECT_EQ(r[5]["SALES"], "S7");  // another customer whose code begins the same
    EXPECT_EQ(r[7]["TIPE"], "ZZ");
    EXPECT_TRUE(storage::integrity_check(data + "PIUTANG.DBF", paths(data, piutang_indexes())).empty());

    // "T" answers the question: nothing is opened or changed.
    keys({'T'});
    RECEK();
    EXPECT_EQ(ws().current(), nullptr);
}

TEST_F(ReindTest, BranchOfACustomerFallsBackFromTwoLettersToOneToTheFirstBranch) {
    // SETUP keys are "CABANG" followed by one or two letters, and the value starts with the branch
    // code.
    make_table(data, "SETUP", setup_fields(),
               {{"CABANGJK", "JKT01   Jakarta"}, {"CABANGB", "BDG     Bandung"}, {"CABANGAB", "ABX     Ambon"}},
               {{"SETUP.NTX", "SETUP"}});
    ASSERT_TRUE(BUKAFILE("SETUP", false, 5, kSetupAlias));
    ASSERT_TRUE(SETINDEX("SETUP"));
    const std::pair<std::string, std::string> cases[] = {
        {"JK0001", "JKT01 "}, {"BX0001", "BDG   "}, {"ZZ0001", "ABX   "}, {"", "ABX   "}};
    for (const auto& [code, branch] : cases) EXPECT_EQ(TENTUKANCABANG(code), branch) << code;
    close_all();
    fs::remove(data + "SETUP.DBF");
    fs::remove(data + "SETUP.NTX");
    make_table(data, "SETUP", setup_fields(), {{"X", "y"}}, {{"SETUP.NTX", "SETUP"}});
    ASSERT_TRUE(BUKAFILE("SETUP", false, 5, kSetupAlias) && SETINDEX("SETUP"));
    // With no CABANG record at all, the result is six spaces.
    EXPECT_EQ(TENTUKANCABANG("JK0001"), "      ");
}

TEST_F(ReindTest, RowsWithoutACustomerAreRepairedOrDropped) {
    make_table(data, "SETUP", setup_fields(), {{"CABANGA0", "JKT01   Jakarta"}, {"CABANGB", "BDG     Bandung"}},
               {{"SETUP.NTX", "SETUP"}});
    make_table(data, "PIUTANG", piutang_fields(),
               {
                   prow("", "", "20240305", "", "", "JKT", "1", "CL", "0", "10", "", "PIUT-"),       // no invoice
                   prow("", "", "20240305", "INV1", "", "JKT", "1", "CL", "0", "0", "", "PIUT-"),    // no amount
                   prow("", "", "20240305", "INV1", "", "JKT", "2", "CL", "0", "30", "", "PIUT-"),   // repaired
                   prow("A001", "T1", "20240301", "INV1", "S1", "", "", "", "100", "0", "", "PIUT+"),  // no branch
                   prow("", "", "20240305", "INV9", "", "JKT", "3", "CL", "0", "5", "", "PIUT-"),    // nobody's
                   prow("B001", "T1", "20240301", "INV2", "S1", "", "", "", "100", "0", "", "PIUT+"),  // no branch
               },
               piutang_indexes());
    // 'Y' answers the question and Enter dismisses the closing message.
    keys({'Y', Enter});
    RECEK__();
    EXPECT_FALSE(vs.term->exhausted());
    auto r = rows_of(data + "PIUTANG.DBF");
    // Still six rows: the bad ones are marked deleted, not packed away.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_TRUE(r[0].deleted);
    EXPECT_TRUE(r[1].deleted);
    EXPECT_FALSE(r[2].deleted);
    // Row 2 takes RELASI, SALES and TIPE from INV1's head row (row 3) and keeps its own KDCB.
    EXPECT_EQ(r[2]["RELASI"], "A001");
    EXPECT_EQ(r[2]["SALES"], "S1");
    EXPECT_EQ(r[2]["TIPE"], "T1");
    EXPECT_EQ(r[2]["KDCB"], "JKT");
    // A001 has no branch. CABANGA0 matches its first two letters, so KDCB becomes JKT01.
    EXPECT_EQ(r[3]["KDCB"], "JKT01");
    EXPECT_TRUE(r[4].deleted);
    // B001 has no CABANGB0, so it falls back to CABANGB and gets BDG.
    EXPECT_EQ(r[5]["KDCB"], "BDG");
    EXPECT_TRUE(storage::integrity_check(data + "PIUTANG.DBF", paths(data, piutang_indexes())).empty());
}

TEST_F(ReindTest, Recek2RebuildsTheUseRowsOfReceiptsAndLeavesGiroPlusAlone) {
    // The operator code is padded to ten characters. The OPERATOR field of the rebuilt rows is
    // checked as "ADM".
    g().MNIK = "ADM       ";
    make_table(data, "PIUTANG", piutang_fields(),
               {
                   prow("A001", "T1", "20240301", "INV1", "S1", "JKT", "", "", "100", "0", "", "PIUT+"),
                   prow("A001", "T1", "20240310", "INV1", "S1", "JKT", "0000001", "BL giro", "0", "100", "G1", "PIUT-",
                        "", "P1"),
                   prow("A001", "T1", "20240311", "INV2", "S1", "JKT", "0000001", "RT retur", "0", "50", "R1", "PIUT-"),
                   prow("A001", "T1", "20240311", "INV3", "S1", "JKT", "0000001", "CL kas", "0", "0", "K1", "PIUT-"),
                   prow("A001", "T1", "20240311", "INV3", "S1", "JKT", "0000001", "DB potongan", "0", "5", "V1",
                        "PIUT-"),
                   prow("A001", "T1", "20240311", "", "S1", "JKT", "0000001", "CL kas", "0", "5", "K1", "PIUT-"),
               },
               piutang_indexes());
    make_table(data, "GIRO", giro_fields(),
               {
                   grow("GIRO+", "G1", "JKT", "", "1000", "0"),
                   grow("GIRO+", "G2", "JKT", "0000001", "500", "0"),  // a received giro under the receipt's number
                   grow("GIRO-", "G1", "JKT", "0000001", "0", "999", "OLD"),  // stale use row
                   grow("GIROC", "G1", "JKT", "", "0", "10"),
                   grow("GIRO-", "G1", "JKT", "0000009", "0", "7", "INVX"),  // another receipt
               },
               giro_indexes());
    keys({'Y', Enter});
    RECEK2();
    EXPECT_FALSE(vs.term->exhausted());
    auto r = rows_of(data + "GIRO.DBF");
    // Five rows plus two appended ones: a GIRO- row for G1 and a RETR- row for R1.
    ASSERT_EQ(r.size(), 7u);
    for (int i : {0, 1, 3, 4}) EXPECT_FALSE(r[static_cast<std::size_t>(i)].deleted) << i;
    // Only the old GIRO- row of receipt 0000001 is deleted. GIRO+ rows, GIROC rows and the use row
    // of receipt 0000009 are kept.
    EXPECT_TRUE(r[2].deleted);
    EXPECT_EQ(r[0]["DEBET"], "1000.00");
    EXPECT_EQ(r[1]["FORM"], "GIRO+");
    const auto& g1 = r[5];
    EXPECT_EQ(g1["FORM"], "GIRO-");
    EXPECT_EQ(g1["NOMOR"], "G1");
    EXPECT_EQ(g1["KDCB"], "JKT");
    EXPECT_EQ(g1["TT"], "0000001");
    EXPECT_EQ(g1["RELASI"], "A001");
    // The earliest date among the receipt's rows is 20240310 (the others are 20240311), and it is
    // used for the return row too.
    EXPECT_EQ(g1["TANGGAL"], "20240310");  // the receipt's first date
    EXPECT_EQ(g1["TG_TERIMA"], "20240310");
    // KET takes "BL", the leading code of the receipt row's KTR "BL giro".
    EXPECT_EQ(g1["KET"], "BL");
    EXPECT_EQ(g1["DEBET"], "0.00");  // as the receipt writer writes it
    EXPECT_EQ(g1["KREDIT"], "100.00");
    EXPECT_EQ(g1["AUDIT"], "20240315");
    EXPECT_EQ(g1["CODE_ID"], "P1");
    // JURNAL holds the invoice the receipt row paid, here INV1.
    EXPECT_EQ(g1["JURNAL"], "INV1");
    EXPECT_EQ(g1["OPERATOR"], "ADM");
    const auto& r1 = r[6];
    EXPECT_EQ(r1["FORM"], "RETR-");
    EXPECT_EQ(r1["NOMOR"], "R1");
    EXPECT_EQ(r1["TANGGAL"], "20240310");
    EXPECT_EQ(r1["KREDIT"], "50.00");
    EXPECT_EQ(r1["JURNAL"], "INV2");
    EXPECT_TRUE(storage::integrity_check(data + "GIRO.DBF", paths(data, giro_indexes())).empty());

    // Run again: the same rows, not twice as many.
    keys({'Y', Enter});
    RECEK2();
    auto again = rows_of(data + "GIRO.DBF");
    // The second run deletes the rows the first run appended and appends them again, so the live
    // count stays 7 - 1 = 6.
    EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const Rec& x) { return !x.deleted; }), 6);
}

TEST_F(ReindTest, DueDatesOfInvoicesOfGroupsOfKindS) {
    // G1 is of kind S, while G10 and G2 are of kind D. G10 starts with G1, which checks that group
    // codes match exactly.
    make_table(data, "OTL_GRP", {{"KODE", 'C', 6, 0}, {"NAMA", 'C', 30, 0}, {"KOTA", 'C', 20, 0}, {"JENIS", 'C', 1, 0}},
               {{"G1", "GRUP SATU", "JKT", "S"}, {"G10", "GRUP X", "JKT", "D"}, {"G2", "GRUP DUA", "BDG", "D"}},
               {{"OTL_GRP.NTX", "KODE"}});
    make_table(data, "OTL_MBR", {{"MEMBER", 'C', 9, 0}, {"KODE", 'C', 6, 0}},
               {{"C001", "G10"}, {"A001", "G1"}, {"B001", "G2"}}, {{"OTL_MBR.NTX", "KODE"}});
    make_table(data, "PIUTANG", piutang_fields(),
               {
                   prow("A001", "T1", "20070331", "INV1", "S1", "JKT", "", "", "100", "0", "", "PIUT+", "20070415"),
                   prow("A001", "T1", "20070401", "INV2", "S1", "JKT", "", "", "100", "0", "", "PIUT+", "20070415"),
                   prow("A001", "T1", "20080101", "INV2", "S1", "JKT", "1", "CL", "0", "100", "", "PIUT-", "20080101"),
                   prow("A0011", "T1", "20080101", "INV3", "S1", "JKT", "", "", "100", "0", "", "PIUT+", "20080101"),
                   prow("B001", "T1", "20080101", "INV4", "S1", "JKT", "", "", "100", "0", "", "PIUT+", "20080101"),
                   prow("C001", "T1", "20080101", "INV5", "S1", "JKT", "", "", "100", "0", "", "PIUT+", "20080101"),
               },
               piutang_indexes());
    keys({'Y', Enter});
    RECEK_2();
    EXPECT_FALSE(vs.term->exhausted());
    auto r = rows_of(data + "PIUTANG.DBF");
    // Only A001's PIUT+ invoice dated 20070401 gets a new due date. The one dated 20070331, the
    // PIUT- row, A0011 (not a member) and the customers of kind D groups keep their own.
    const char* want[] = {"20070415", "20070531", "20080101", "20080101", "20080101", "20080101"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r[i]["TEMPO"], want[i]) << i;
}

}  // namespace

namespace {

TEST_F(ReindTest, MaintenanceEntriesOfTheMenuRunTheirRoutines) {
    // The actions are installed into a registry that persists between tests, so reset_actions at
    // the end undoes this.
    install_actions();
    for (const char* n : {"INDEK", "RECEK", "ENVIRONMENT", "GANTIDIR", "COPRO", "STK1E"})
        EXPECT_TRUE(action_registered(n)) << n;
    // "Receck" from the menu tree: the question, answered "T".
    const Action* receck = nullptr;
    for (const auto& pad : main_menu())
        for (const auto& item : pad.items)
            if (item.prompts.front() == "Receck") receck = &item.actions.front();
    ASSERT_NE(receck, nullptr);
    keys({'T'});
    run_action(*receck);
    EXPECT_TRUE(saw24("yakin data akan direceck (Y/T)"));
    // The entry runs the real routine: it asks its question rather than showing the kNotAvailable
    // message.
    EXPECT_FALSE(saw24(std::string(kNotAvailable)));
    reset_actions();
}

}  // namespace

TEST_F(ReindTest, APackAndRebuildKilledAtAnyRenameOrWriteLeavesTheOldSetOrTheNew) {
    ledger_fixture();
    const std::string dir = data.substr(0, data.size() - 1);
    std::vector<IndexRow> rows = INDEX_LIST();
    for (auto& r : rows) r.selected = r.table->file == "PIUTANG.DBF";
    // The table and index files as the next program sees them (leftovers separately).
    auto files = [&] {
        std::map<std::string, std::string> m;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string n = e.path().filename().string();
            // "PIUTANG.DBF" has 11 characters and "PIUTANG1.NTX" to "PIUTANG9.NTX" have 12. Longer
            // work-file names are left out.
            if (n.rfind("PIUTANG", 0) == 0 && (n.size() == 11 || n.size() == 12)) m[n] = read_bytes(e.path());
        }
        return m;
    };
    auto leftovers = [&] {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string n = e.path().filename().string();
            // Any other dot file or .tmp/.TMP name is a leftover.
            if (n == ".piutang-journal.state") continue;  // the directory's journal state: kept for good
            if (n.find(".tmp") != std::string::npos || n.find(".TMP") != std::string::npos || n[0] == '.') v.push_back(n);
        }
        return v;
    };
    testsupport::TempDir saved;
    testsupport::copy_dir(dir, saved.path());
    const auto before = files();
    int renames = 0;
    // A first clean run counts the renames and writes that the later runs are killed at.
    storage::set_rename_hook([&](const std::string&, const std::string&) { ++renames; });
    keys({Enter});
    const int writes = testsupport::count_writes([&] { EXPECT_TRUE(REINDEKS(rows).empty()); });
    storage::set_rename_hook({});
    const auto after = files();
    ASSERT_NE(before, after);
    std::size_t n_indexes = 0;
    for (const auto& t : INDEX_TABLES())
        if (t.file == "PIUTANG.DBF") n_indexes = t.indexes.size();
    // One rename for the packed table plus one for each of its indexes.
    ASSERT_EQ(renames, 1 + static_cast<int>(n_indexes));

    struct Kill {
        bool at_rename;
        int n;
    };
    std::vector<Kill> kills;
    for (int n = 1; n <= renames; ++n) kills.push_back({true, n});
    // Every rename and every write becomes a kill point, each tried on a fresh copy of the
    // directory.
    for (int n = 1; n <= writes; ++n) kills.push_back({false, n});
    for (const Kill& k : kills) {
        testsupport::copy_dir(saved.path(), dir);
        pid_t child = testsupport::spawn([&] {
            int seen = 0;
            if (k.at_rename)
                storage::set_rename_hook([&](const std::string&, const std::string&) {
                    // The process is killed inside the hook, before the n-th rename can run.
                    if (++seen == k.n) ::raise(SIGKILL);
                });
            else
                storage::set_write_fault_hook([&](const std::string&, std::size_t b) -> std::size_t {
                    if (++seen == k.n) ::raise(SIGKILL);
                    return b;
                });
            keys({Enter});
            REINDEKS(rows);
            return 0;
        });
        const std::string what = (k.at_rename ? "rename " : "write ") + std::to_string(k.n);
        // wait_exit reports death by a signal as the negated signal number.
        EXPECT_EQ(testsupport::wait_exit(child), -SIGKILL) << what;
        // The next program's start-up.
        storage::remove_stale_temporaries(dir);
        const auto got = files();
        EXPECT_TRUE(got == before || got == after) << what;
        // Once the first rename was reached, the swap is always finished.
        if (k.at_rename) {
            // Even a kill before the first rename ends with the new set after start-up. The test
            // demands that once renaming begins, the swap is finished.
            EXPECT_TRUE(got == after) << what;
        }
        // After start-up only the journal state may remain among dot and temporary files.
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << what;
        if (HasFailure()) break;
    }
}

// Rebuilds killed at several moments, in the data directory (PIUTANG) and the master
// one (TT_HDR): the clean-up the start-up runs leaves no work file of ours in either.
TEST_F(ReindTest, WorkFilesOfKilledRebuildsAreGoneAfterTheStartUpCleanUp) {
    ledger_fixture();
    Rows hdr;
    // 200 header rows give the master table enough writes for kills to fall inside its rebuild
    // too.
    for (int i = 0; i < 200; ++i) hdr.push_back({"JKT", std::to_string(1000000 + i), "20240301", "", "ADM", "T"});
    make_table(master, "TT_HDR", tt_hdr_fields(), hdr);
    const std::string dir = data.substr(0, data.size() - 1), mdir = master.substr(0, master.size() - 1);
    testsupport::TempDir saved;
    testsupport::copy_dir(dir, saved.path());
    testsupport::copy_dir(mdir, saved.path() + "/MASTER");
    std::vector<IndexRow> rows = INDEX_LIST();
    for (auto& r : rows) r.selected = r.table->file == "PIUTANG.DBF" || r.table->file == "TT_HDR.DBF";
    keys({Enter});
    const int writes = testsupport::count_writes([&] { EXPECT_TRUE(REINDEKS(rows).empty()); });
    auto ours = [](const std::string& d) {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(d)) {
            std::string n = e.path().filename().string();
            // Names are lower-cased so that work files are found in either case.
            for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (n == ".piutang-journal.state") continue;  // the directory's journal state: kept for good
            if (n.find(".tmp") != std::string::npos || n.rfind(".piutang-", 0) == 0) v.push_back(n);
        }
        return v;
    };
    int left_behind = 0;
    // Five kill points spread over the full write count, the last one three writes before the end.
    for (int n : {writes / 10, writes / 3, writes / 2, 2 * writes / 3, writes - 3}) {
        testsupport::copy_dir(saved.path(), dir);
        fs::remove_all(dir + "/MASTER");
        testsupport::copy_dir(saved.path() + "/MASTER", mdir);
        pid_t child = testsupport::spawn([&] {
            int seen = 0;
            storage::set_write_fault_hook([&](const std::string&, std::size_t b) -> std::size_t {
                if (++seen == n) ::raise(SIGKILL);
                return b;
            });
            keys({Enter});
            REINDEKS(rows);
            return 0;
        });
        ASSERT_EQ(testsupport::wait_exit(child), -SIGKILL) << n;
        // Counted before the clean-up, so the final check can show that the kills left something
        // to clean.
        left_behind += static_cast<int>(ours(dir).size() + ours(mdir).size());
        // The fixture's clean-up stands in for the start-up one, in both directories.
        remove_leftovers();
        EXPECT_EQ(ours(dir), std::vector<std::string>{}) << "killed at write " << n;
        EXPECT_EQ(ours(mdir), std::vector<std::string>{}) << "killed at write " << n;
        // The master table was rebuilt whole or not touched.
        if (fs::exists(master + "TT_HDR1.NTX")) {
            EXPECT_TRUE(storage::integrity_check(master + "TT_HDR.DBF", {master + "TT_HDR1.NTX", master + "TT_HDR2.NTX"}).empty())
                << n;
        }
    }
    // Without leftovers the empty-directory checks above would prove nothing.
    EXPECT_GT(left_behind, 0);  // the kills did leave work files to clean
}
