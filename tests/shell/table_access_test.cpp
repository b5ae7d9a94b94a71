#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <filesystem>
#include <fstream>

#include "os/host.h"
#include "shell_fixture.h"
#include "support/process.h"
#include "storage/error.h"
#include "storage/file.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "shell/messages.h"

using namespace shell;
using namespace data;
using namespace shellcore;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::vector<storage::FieldDef> kFields = {{"KODE", 'C', 4, 0}, {"NAMA", 'C', 10, 0}};

const char* const kOpenNotice = "Mencoba membuka file, tekan [Esc]=batal....";

// A child process that opens the table (exclusive or shared, optionally locking record 1),
// says so through a pipe and holds it for `hold` of real time.
pid_t hold_in_child(const std::string& path, bool exclusive, bool lock_first, std::chrono::milliseconds hold) {
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        int rc = 0;
        try {
            auto t = storage::Table::open(path, exclusive);
            if (lock_first && !t->try_lock_record(1)) rc = 3;
            char c = 'x';
            if (write(p[1], &c, 1) != 1) rc = 4;
            std::this_thread::sleep_for(hold);
            t.reset();
        } catch (...) {
            rc = 2;
        }
        _exit(rc);
    }
    close(p[1]);
    char c = 0;
    if (read(p[0], &c, 1) != 1) ADD_FAILURE() << "child did not start";
    close(p[0]);
    return pid;
}

int wait_child(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class TablesTest : public ShellCoreTest {
protected:
    // A table of codes under the ledger's name, indexed under a name of its own: the
    // ledger's index names are kept for the ledger's keys.
    std::string make_piutang() {
        return make_table(data, "PIUTANG", kFields, {{"A1", "SATU"}, {"B2", "DUA"}}, {{"PIUTKODE.NTX", "KODE"}});
    }
};

// ---------------------------------------------------------------------------------
// Search path

TEST_F(TablesTest, BareNamesAreFoundAlongTheSearchPathInAnyCase) {
    fs::create_directories(dir.path() + "/data/Master");
    fs::create_directories(dir.path() + "/extra");
    make_table(dir.path() + "/data/Master", "RELASI", kFields, {{"R1", "TOKO"}}, {{"RELASI.NTX", "KODE"}});
    make_table(dir.path() + "/extra", "TIPE", kFields, {{"T1", "TIPE"}});
    // Data directory, the master-data directory written the original way, an extra one.
    g().TABLEPATH = data + ";" + data + "MASTER\\;;" + dir.path() + "/extra";

    ASSERT_TRUE(BUKAFILE("relasi", false, 5));
    ASSERT_TRUE(SETINDEX("Relasi"));
    EXPECT_EQ(ws().current()->alias(), "RELASI");
    EXPECT_EQ(ws().current()->index_count(), 1);
    EXPECT_TRUE(ws().current()->seek("R1"));
    ASSERT_TRUE(BUKAFILE("Tipe", false, 5, "jenis"));
    EXPECT_EQ(ws().current()->alias(), "JENIS");
    EXPECT_EQ(ws().current()->str("NAMA"), "TIPE      ");

    EXPECT_EQ(find_table_file("nothere"), std::nullopt);
    EXPECT_EQ(find_table_file("relasi", ".ntx").value_or(""), dir.path() + "/data/Master/RELASI.NTX");
}

TEST_F(TablesTest, DirectoryArgumentOpensThatFileOnly) {
    fs::create_directories(dir.path() + "/drive/C/EXP");
    make_table(dir.path() + "/drive/C/EXP", "KIRIM", kFields, {{"K1", "X"}});
    make_table(data, "KIRIM", kFields, {});
    ASSERT_TRUE(BUKAFILE("kirim", false, 5, "", "  C:\\exp  "));
    EXPECT_EQ(ws().current()->reccount(), 1u);
    ws().close_all();
    // Without the directory the data directory's copy is the one found.
    ASSERT_TRUE(BUKAFILE("kirim", false, 5));
    EXPECT_EQ(ws().current()->reccount(), 0u);
}

// ---------------------------------------------------------------------------------
// BUKAFILE

TEST_F(TablesTest, MissingTableIsReportedAndGivesFalse) {
    make_piutang();
    keys({screen::key::Enter});
    const std::string before = screen::scr().row_text(24);
    EXPECT_FALSE(BUKAFILE("GIRO", false, 5));
    EXPECT_TRUE(saw24("File GIRO tidak ditemukan"));
    EXPECT_EQ(screen::scr().row_text(24), before);
    EXPECT_EQ(ws().current(), nullptr);

    // A missing index file likewise.
    ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
    keys({screen::key::Enter});
    EXPECT_FALSE(SETINDEX("PIUTANG9"));
    EXPECT_TRUE(saw24("File PIUTANG9 tidak ditemukan"));
}

// An index file named in the table of tables must hold the key given there; case,
// blanks and "field->" aside. Names the table of tables does not know take any key.
TEST_F(TablesTest, AnIndexOfAnotherKeyUnderAKnownNameIsRefused) {
    const std::vector<storage::FieldDef> fields = {{"NOTA", 'C', 20, 0}, {"FORM", 'C', 5, 0}, {"RELASI", 'C', 9, 0}};
    struct Case {
        const char* file;
        const char* key;
        bool taken;
    } cases[] = {
        {"PIUTANG3.NTX", "NOTA+FORM", true},
        {"PIUTANG3.NTX", "nota + form", true},
        {"PIUTANG3.NTX", "field->NOTA+FORM", true},
        {"PIUTANG3.NTX", "RELASI+NOTA", false},
        {"PIUTANG3.NTX", "NOTA", false},
        {"Piutang3.ntx", "FORM+NOTA", false},
        {"PIUTANGX.NTX", "RELASI", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.key);
        ws().close_all();
        for (const auto& e : fs::directory_iterator(data)) fs::remove(e.path());
        make_table(data, "PIUTANG", fields, {{"N1", "PIUT+", "C01"}}, {{c.file, c.key}});
        ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
        shown24.clear();
        if (!c.taken) keys({screen::key::Enter});
        const std::string stem = std::string(c.file).substr(0, std::string(c.file).size() - 4);
        EXPECT_EQ(SETINDEX(stem), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(saw24("Index PIUTANG3.NTX bukan untuk kunci NOTA+FORM, jalankan Proses > Index"));
        }
        EXPECT_TRUE(vs.term->script_empty());
    }
}

TEST_F(TablesTest, CorruptTableIsReportedAndGivesFalse) {
    std::ofstream(data + "RUSAK.DBF") << "not a table";
    keys({screen::key::Enter});
    EXPECT_FALSE(BUKAFILE("rusak", false, 5));
    EXPECT_TRUE(saw24("File rusak tidak dapat dibuka"));
}

TEST_F(TablesTest, WaitsForAnotherProcessHoldingTheTableExclusively) {
    const std::string path = make_piutang();
    pid_t child = hold_in_child(path, true, false, 1500ms);
    real_time_slices();
    pause(100s);  // virtual time enough for many attempts; each slice costs 20 ms of real time
    const screen::Region before = screen::scr().save_all();

    const bool ok = BUKAFILE("PIUTANG", false, 1);
    EXPECT_EQ(wait_child(child), 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ws().current()->alias(), "PIUTANG");
    ASSERT_FALSE(idle24.empty());
    EXPECT_EQ(idle24.front().second.substr(0, 43), kOpenNotice);
    // The screen is as it was: the notice is gone.
    EXPECT_EQ(screen::scr().save_all().cells, before.cells);
    // It took more than one attempt (more than one second of waiting between them).
    EXPECT_GE(vs.clock->now(), 1000ms);
}

TEST_F(TablesTest, EscGivesUpTheOpen) {
    const std::string path = make_piutang();
    auto holder = storage::Table::open(path, true);  // another open file: conflicts like another process
    real_time_slices(0ms);
    pause(2500ms);
    keys({screen::key::Esc});
    const screen::Region before = screen::scr().save_all();
    EXPECT_FALSE(BUKAFILE("PIUTANG", true, 1));
    EXPECT_EQ(ws().current(), nullptr);
    EXPECT_TRUE(saw24(kOpenNotice));
    EXPECT_EQ(screen::scr().save_all().cells, before.cells);
    // The notice was written once, at column 0, and stayed while the attempts went on.
    for (const auto& [t, row] : idle24) EXPECT_EQ(row.substr(0, 43), kOpenNotice);
}

TEST_F(TablesTest, ZeroSecondsWaitsForAKeyBeforeTryingAgain) {
    const std::string path = make_piutang();
    auto holder = storage::Table::open(path, true);
    std::chrono::milliseconds longest{0};
    screen::scr().set_idle_hook([&](std::chrono::milliseconds idle) {
        longest = std::max(longest, idle);
        // Release the table while the second wait is under way.
        if (vs.clock->now() > 50500ms && idle >= 500ms) holder.reset();
        return 0;
    });
    pause(50s);
    keys({'x'});   // retry: still held
    pause(1s);     // released meanwhile
    keys({'y'});   // retry: opens
    EXPECT_TRUE(BUKAFILE("PIUTANG", false, 0));
    // One wait ran through the whole 50 seconds: no attempt came without a key.
    EXPECT_GE(longest, 49s);
    EXPECT_TRUE(vs.term->script_empty());
}

// ---------------------------------------------------------------------------------
// LOCK_REC

TEST_F(TablesTest, LockWaitsForAnotherProcessAndSaysSoAfterAWhile) {
    const std::string path = make_piutang();
    ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
    ws().current()->go_to(1);
    pid_t child = hold_in_child(path, false, true, 1500ms);
    real_time_slices();
    pause(1000s);

    const bool ok = LOCK_REC(*ws().current());
    EXPECT_EQ(wait_child(child), 0);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ws().current()->table().is_locked(1));
    // The notice came only after the first seconds of waiting, and row 24 is clear again.
    std::chrono::milliseconds first_notice{-1};
    for (const auto& [t, row] : idle24)
        if (row.find(std::string(kLockNotice)) != std::string::npos) {
            first_notice = t;
            break;
        }
    ASSERT_GE(first_notice.count(), 0) << "the notice was never shown";
    EXPECT_GE(first_notice, 3000ms);
    EXPECT_EQ(screen::scr().row_text(24).find(std::string(kLockNotice)), std::string::npos);
}

TEST_F(TablesTest, LockOnAFreeRecordIsImmediateAndAtEndOfFileRefused) {
    make_piutang();
    ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
    storage::WorkArea& a = *ws().current();
    a.go_to(2);
    EXPECT_TRUE(LOCK_REC(a));
    EXPECT_EQ(vs.clock->now(), 0ms);
    a.go_bottom();
    a.skip(1);
    ASSERT_TRUE(a.eof());
    EXPECT_FALSE(LOCK_REC(a));
}

TEST_F(TablesTest, OutsideASaveEscGivesTheWaitUpOnceRowTwentyFourSaysSo) {
    const std::string path = make_piutang();
    ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
    ws().current()->go_to(1);
    pid_t child = hold_in_child(path, false, true, 2000ms);
    pause(5s);  // the notice shows after 3 seconds
    keys({screen::key::Esc});
    EXPECT_FALSE(LOCK_REC(*ws().current()));
    EXPECT_TRUE(saw24(std::string(kLockNotice)));
    EXPECT_FALSE(ws().current()->table().is_locked(1));
    EXPECT_EQ(wait_child(child), 0);
}

// Another workstation holds what a save needs for longer than a save waits: the save
// gives up after the bounded wait, every change of it is rolled back, and the clerk reads
// that the file is in use and to save again.
TEST_F(TablesTest, ASaveGivesUpALockHeldElsewhereAndRollsBackWhole) {
    storage::set_tx_lock_wait_ms(300);
    struct Case {
        const char* name;
        std::function<void(storage::WorkArea&)> other;  // run in the other workstation, then held
        std::function<bool()> save;
    };
    auto change_second = [] {
        storage::WorkArea& a = *ws().current();
        a.go_to(2);
        if (!LOCK_REC(a)) return false;
        a.put("NAMA", "DIUBAH");
        return true;
    };
    auto append_one = [] {
        if (!APP_REC(*ws().current())) return false;
        ws().current()->put("KODE", "C3");
        return true;
    };
    const std::vector<Case> cases = {
        {"the record", [](storage::WorkArea& o) { o.go_to(1); o.lock_record(); },
         [&] {
             if (!append_one()) return false;
             ws().current()->go_to(1);
             return LOCK_REC(*ws().current());
         }},
        {"the append", [](storage::WorkArea& o) { o.table().file().lock(storage::kHeaderLockOffset, 1, true); },
         [&] { return change_second() && append_one(); }},
        {"the index, in the other's save", [](storage::WorkArea& o) {
             new storage::Transaction();  // held to the child's end
             o.append_blank();
             o.put("KODE", "Z9");
             o.flush();
         },
         [&] { return change_second() && ws().current()->seek("A1"); }},
        {"the record, by a step that went on without it", [](storage::WorkArea& o) { o.go_to(1); o.lock_record(); },
         [&] {
             if (!append_one()) return false;
             ws().current()->go_to(1);
             try {
                 LOCK_REC(*ws().current());
             } catch (const std::exception&) {
             }
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_piutang();
        ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
        ASSERT_TRUE(SETINDEX("PIUTKODE"));
        testsupport::Channel ready, done;
        const pid_t other = testsupport::spawn([&] {
            storage::Workspace w;
            storage::WorkArea& o = w.use(path, "O");
            o.set_index(data + "PIUTKODE.NTX");
            c.other(o);
            ready.send();
            done.recv();
            return 0;
        });
        ready.recv();
        shown24.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(shell::SAVE_WHOLE(c.save));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        done.send();
        EXPECT_EQ(testsupport::wait_exit(other), 0);
        EXPECT_TRUE(saw24(std::string(kSaveBusy)));
        reset_workspace();
        storage::Workspace w;
        storage::WorkArea& a = w.use(path, "P");
        std::vector<std::string> rows;
        for (a.go_top(); !a.eof(); a.skip(1)) rows.push_back(trimmed(a.str("KODE")) + " " + trimmed(a.str("NAMA")));
        // (The other's unfinished save is rolled back too, as its process ended.)
        EXPECT_EQ(rows, (std::vector<std::string>{"A1 SATU", "B2 DUA"}));
        w.close_all();
        EXPECT_TRUE(storage::integrity_check(path, {data + "PIUTKODE.NTX"}).empty());
    }
    storage::set_tx_lock_wait_ms(0);
}

// ---------------------------------------------------------------------------------
// APP_REC

TEST_F(TablesTest, AFailureOnAFileDeepInALongDataPathShowsItsCauseOnRow24) {
    // The disk fills while a save writes the directory's state file far down a long data
    // path: row 24 holds the cause, then the file, its path shortened in the middle.
    const std::string dir = "/srv/kantor-pusat/akuntansi/piutang/cabang-surabaya/tahun-2024/DATA";
    keys({screen::key::Enter});
    EXPECT_FALSE(shell::SAVE_WHOLE([&]() -> bool {
        errno = ENOSPC;
        throw storage::io_error("Gagal menulis", dir + "/.piutang-journal.state");
    }));
    EXPECT_TRUE(saw24("Data tidak disimpan: Ruang disk penuh. Gagal menulis .../.piutang-journal.state"));
    // Whatever the path's length: the cause first, the file's name last, on one row.
    for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{40}, dir.size()}) {
        errno = ENOSPC;
        const std::string path = dir.substr(0, dir.size() - cut) + "/PIUTANG.DBF";
        const std::string m = fault_message("Gagal menambah record PIUTANG", storage::io_error("Gagal menulis", path));
        SCOPED_TRACE(m);
        EXPECT_LE(m.size(), 80u);
        EXPECT_EQ(m.rfind("Gagal menambah record PIUTANG: Ruang disk penuh", 0), 0u);
        EXPECT_EQ(m.substr(m.size() - 12), "/PIUTANG.DBF");
    }
}

TEST_F(TablesTest, AppendAddsALockedCurrentRecordKeptInTheIndex) {
    make_piutang();
    ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
    ASSERT_TRUE(SETINDEX("PIUTKODE"));
    storage::WorkArea& a = *ws().current();
    ASSERT_TRUE(APP_REC(a));
    EXPECT_EQ(a.recno(), 3u);
    EXPECT_TRUE(a.table().is_locked(3));
    a.put("KODE", std::string("AA"));
    a.unlock_record();
    EXPECT_TRUE(a.seek("AA"));
    EXPECT_EQ(a.recno(), 3u);
}

TEST_F(TablesTest, AppendThatCannotWriteFailsWithAMessageAndLeavesTheTableWhole) {
    const std::string path = make_piutang();
    const auto size_before = fs::file_size(path);
    ASSERT_TRUE(BUKAFILE("PIUTANG", false, 5));
    storage::WorkArea& a = *ws().current();
    // The disk is full: the write of the new record fails half-way.
    int writes = 0;
    storage::set_write_fault_hook([&writes](const std::string& p, std::size_t n) -> std::size_t {
        if (p.find("PIUTANG.DBF") == std::string::npos) return n;
        return ++writes == 1 ? n / 2 : n;
    });
    keys({screen::key::Enter});
    EXPECT_FALSE(APP_REC(a));
    storage::set_write_fault_hook({});
    EXPECT_TRUE(saw24("Gagal menambah record PIUTANG"));
    EXPECT_EQ(a.reccount(), 2u);
    ws().close_all();
    EXPECT_EQ(fs::file_size(path), size_before);
    storage::Workspace w;
    storage::WorkArea& b = w.use(path);
    b.go_to(1);
    EXPECT_EQ(b.str("KODE"), "A1  ");
    b.go_to(2);
    EXPECT_EQ(b.str("NAMA"), "DUA       ");
}

// ---------------------------------------------------------------------------------
// COPYDATA and BUATFILE

TEST_F(TablesTest, CopyDataCopiesTablesAndIndexesOnlyWithY) {
    const std::string src = dir.path() + "/src", dst1 = dir.path() + "/dst1", dst2 = dir.path() + "/dst2";
    for (const auto& d : {src, dst1, dst2}) fs::create_directories(d);
    for (const char* f : {"PIUTANG.DBF", "PIUTANG1.NTX", "giro.dbf", "CATATAN.TXT"}) std::ofstream(src + "/" + f) << f;
    std::ofstream(dst1 + "/GIRO.DBF") << "old";
    const std::vector<std::string> list = {"PIUTANG.DBF", "PIUTANG1.NTX", "GIRO.DBF", "CATATAN.TXT", "HILANG.DBF"};

    const std::string row24 = screen::scr().row_text(24);
    EXPECT_TRUE(COPYDATA(src, dst1, list, "T"));
    EXPECT_TRUE(fs::exists(dst1 + "/PIUTANG.DBF"));
    EXPECT_FALSE(fs::exists(dst1 + "/PIUTANG1.NTX"));
    EXPECT_FALSE(fs::exists(dst1 + "/CATATAN.TXT"));
    EXPECT_FALSE(fs::exists(dst1 + "/HILANG.DBF"));
    // The existing target (in another case) is overwritten.
    std::ifstream in(dst1 + "/GIRO.DBF");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "giro.dbf");
    EXPECT_EQ(screen::scr().row_text(24), row24);
    EXPECT_TRUE(saw24(("Sedang Copy file PIUTANG.DBF dari " + src + " ke " + dst1).substr(0, 80)));

    EXPECT_TRUE(COPYDATA(src, dst2, list, "Y"));
    EXPECT_TRUE(fs::exists(dst2 + "/PIUTANG1.NTX"));
    EXPECT_FALSE(fs::exists(dst2 + "/CATATAN.TXT"));
}

TEST_F(TablesTest, CopyDataShowsItsMessageInYellowOnBlue) {
    const std::string src = dir.path() + "/src", dst = dir.path() + "/dst";
    fs::create_directories(src);
    fs::create_directories(dst);
    std::ofstream(src + "/A.DBF") << "a";
    int seen = -1;
    vs.term->on_present([&] {
        if (vs.term->text(24).find("Sedang Copy file A.DBF") != std::string::npos) seen = vs.term->attr(24, 0);
    });
    EXPECT_TRUE(COPYDATA(src, dst, {"A.DBF"}, "T"));
    EXPECT_EQ(seen, screen::parse_colour("gr+/b").standard());
}

TEST_F(TablesTest, CopyDataReportsAFailedCopy) {
    const std::string src = dir.path() + "/src";
    fs::create_directories(src);
    std::ofstream(src + "/A.DBF") << "a";
    keys({screen::key::Enter});
    EXPECT_FALSE(COPYDATA(src, dir.path() + "/no/such/dir", {"A.DBF"}, "T"));
    EXPECT_TRUE(saw24("Gagal copy file A.DBF"));
}

TEST_F(TablesTest, BuatFileGivesTheNextFreeNameInTheReportDirectory) {
    // The directory is created when missing.
    EXPECT_EQ(BUATFILE(), data::report_dir() + "\\lap01");
    EXPECT_TRUE(fs::is_directory(os::to_local(data::report_dir())));
    std::ofstream(os::to_local(data::report_dir()) + "/lap01.dbf") << "";
    std::ofstream(os::to_local(data::report_dir()) + "/LAP02.DBF") << "";
    std::ofstream(os::to_local(data::report_dir()) + "/lap04.dbf") << "";
    EXPECT_EQ(BUATFILE(), data::report_dir() + "\\lap03");
    // The name opens as a table once created.
    storage::Table::create(os::to_local(BUATFILE()), kFields);
    EXPECT_EQ(BUATFILE(), data::report_dir() + "\\lap05");
    EXPECT_TRUE(BUKAFILE(data::report_dir() + "\\lap03", false, 5));
}

// The report directory is this program's alone: its many page tables open without a
// look for other processes' unfinished saves; the data directory still gets that look.
TEST_F(TablesTest, OnlyTheOwnReportDirectoryIsPrivate) {
    const std::string own = os::to_local(data::report_dir());
    EXPECT_TRUE(storage::is_private_directory(own));
    EXPECT_FALSE(storage::is_private_directory(dir.path()));
    EXPECT_FALSE(storage::is_private_directory(fs::path(own).parent_path().string()));
}

// Two programs of one account at once: each has its own report work directory, which
// the other's start-up clean-up leaves alone while it runs and removes once it is gone.
TEST_F(TablesTest, EachRunningProgramHasItsOwnReportDirectoryUntilItEnds) {
    const std::string mine = os::to_local(report_dir());
    EXPECT_TRUE(fs::exists(mine + "/" + std::string(kReportLockFile)));
    EXPECT_EQ(report_dir(), report_dir());
    const std::string root = os::to_local(kReportRoot);
    fs::create_directories(root + "/mati-1");  // a program that died: its lock file, no lock
    std::ofstream(root + "/mati-1/" + std::string(kReportLockFile)) << "";
    std::ofstream(root + "/mati-1/I011.txt") << "x";
    fs::create_directories(root + "/lain");  // no lock file: not a program's, left alone

    testsupport::Channel ready, done;
    const pid_t kid = testsupport::spawn([&] {
        const std::string own = os::to_local(report_dir());
        if (own == mine || !fs::exists(mine)) return 1;
        std::ofstream(own + "/X011.DBF") << "x";
        ready.send();
        done.recv();
        return 0;
    });
    ASSERT_GT(kid, 0);
    ready.recv();
    const std::string theirs = root + "/" + os::workstation_name() + "-" + std::to_string(kid);
    EXPECT_TRUE(fs::exists(theirs + "/X011.DBF"));
    EXPECT_FALSE(fs::exists(root + "/mati-1")) << "removed by the other program's start";
    EXPECT_TRUE(fs::exists(root + "/lain"));
    EXPECT_EQ(remove_unheld_report_dirs(), 0);  // both programs hold theirs
    EXPECT_TRUE(fs::exists(theirs + "/X011.DBF"));

    ::kill(kid, SIGKILL);
    EXPECT_EQ(testsupport::wait_exit(kid), -SIGKILL);
    EXPECT_EQ(remove_unheld_report_dirs(), 1);
    EXPECT_FALSE(fs::exists(theirs));
    EXPECT_TRUE(fs::exists(mine + "/" + std::string(kReportLockFile)));
    EXPECT_TRUE(fs::exists(root + "/lain"));
}

}  // namespace
