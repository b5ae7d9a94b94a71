// Saves that write to two directories (the books and an approval directory): whole or
// absent in both whatever write fails or kills, whichever directory the next workstation
// opens first, with one commit point for both.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "storage/error.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/faults.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::Channel;
using testsupport::spawn;
using testsupport::TableFiles;
using testsupport::TempDir;
using testsupport::wait_exit;

namespace {

namespace fs = std::filesystem;

const std::vector<TableFiles> kBooks = {{"PIUTANG.DBF", {"PIUTANG1.NTX", "PIUTANG2.NTX"}}, {"BIG.DBF", {}}};
const std::vector<TableFiles> kMarks = {{"POTT_AP1.DBF", {"POTT_AP1.NTX"}}};

std::string num(int n, int w) {
    std::string s = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(s.size()))), '0') + s;
}

// Books in a, approval marks in b (a directory of its own, as on the server).
void make_dirs(const std::string& a, const std::string& b) {
    fs::create_directories(a);
    fs::create_directories(b);
    Table::create(a + "/PIUTANG", {{"RELASI", 'C', 9, 0}, {"NOTA", 'C', 12, 0}, {"DEBET", 'N', 14, 2}});
    // Rows big enough that a few hundred pass the size at which a save writes out early.
    Table::create(a + "/BIG", {{"NOTE", 'C', 60000, 0}});
    Table::create(b + "/POTT_AP1", {{"NOMOR", 'C', 7, 0}, {"REALISASI", 'L', 1, 0}});
    Workspace ws;
    WorkArea& p = ws.use(a + "/PIUTANG");
    for (int i = 1; i <= 60; ++i) {
        p.append_blank();
        p.put("RELASI", "C" + num(i % 7, 4));
        p.put("NOTA", "INV" + num(i * 37 % 1000, 5));
        p.put("DEBET", 1000 * i);
    }
    p.create_index(a + "/PIUTANG1", "RELASI+NOTA");
    p.create_index(a + "/PIUTANG2", "NOTA");
    WorkArea& m = ws.use(b + "/POTT_AP1");
    for (int i = 1; i <= 30; ++i) {
        m.append_blank();
        m.put("NOMOR", "DPS" + num(i, 4));
        m.put("REALISASI", false);
    }
    m.create_index(b + "/POTT_AP1", "NOMOR");
    ws.close_all();
}

// A realisation: ledger rows in the books (big ones when `big`, so that the save writes
// them out before it reaches the second directory), then the request marked realised
// and a new one added in the approval directory.
bool save_both(const std::string& a, const std::string& b, bool big = false) {
    Workspace ws;
    Transaction tx;
    WorkArea& p = ws.use(a + "/PIUTANG");
    p.set_index(a + "/PIUTANG1.NTX");
    p.set_index(a + "/PIUTANG2.NTX");
    for (int i = 0; i < 2; ++i) {
        p.append_blank();
        p.put("RELASI", "C0003");
        p.put("NOTA", "INV9990" + std::to_string(i));
        p.put("DEBET", -5000 - i);
        p.unlock_record();
    }
    p.go_to(12);
    p.lock_record();
    p.put("NOTA", "INV77777");
    p.unlock_record();
    if (big) {
        WorkArea& g = ws.use(a + "/BIG");
        for (int i = 0; i < 300; ++i) {
            g.append_blank();
            g.put("NOTE", std::string(59990, static_cast<char>('a' + i % 26)) + num(i, 5));
            g.unlock_record();
        }
    }
    WorkArea& m = ws.use(b + "/POTT_AP1");
    m.set_index(b + "/POTT_AP1.NTX");
    m.go_to(9);
    m.lock_record();
    m.put("REALISASI", true);
    m.unlock_record();
    m.append_blank();
    m.put("NOMOR", "DPS0031");
    m.unlock_record();
    ws.flush_all();
    tx.commit();
    return true;
}

struct Dirs {
    std::string a, b;
};

// Both directories' rows and keys, the directory opened first being b when b_first (a
// dead writer's save is rolled back, or retired, as each is opened).
std::string state(const Dirs& d, bool b_first) {
    std::string sa, sb;
    if (b_first) sb = testsupport::snapshot(d.b, kMarks);
    sa = testsupport::snapshot(d.a, kBooks);
    if (!b_first) sb = testsupport::snapshot(d.b, kMarks);
    return sa + sb;
}

// Journal files of ours in dir: every one (`any`), or those whose header still counts.
int journal_records(const std::string& dir, bool any) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kJournalPrefix, 0) != 0) continue;
        if (any) {
            ++n;
            continue;
        }
        std::ifstream f(e.path(), std::ios::binary);
        char magic[8] = {};
        f.read(magic, 8);
        const std::string m(magic, 8);
        n += m == "PTJRNL01" || m == "PTSUPER1";
    }
    return n;
}

enum class Left {
    Anything,      // a live writer's journals are there
    NoneCounting,  // this process keeps its own, invalidated, for its next save
    Nothing,       // a dead writer's: every file of them gone once recovered
};

// Looks at both directories from another process, beginning with b when b_first:
// 0 as before, 1 as after, 2 mixed, 3 unsound, 4 a journal or super-journal left over.
int look_from_another_process(const Dirs& d, bool b_first, const std::string& before, const std::string& after,
                              Left left) {
    pid_t p = spawn([&] {
        const std::string got = state(d, b_first);
        if (!testsupport::integrity(d.a, kBooks).empty() || !testsupport::integrity(d.b, kMarks).empty()) return 3;
        const bool any = left == Left::Nothing;
        if (left != Left::Anything && journal_records(d.a, any) + journal_records(d.b, any) != 0) return 4;
        if (got == before) return 0;
        if (got == after) return 1;
        std::fprintf(stderr, "%s\n", got.c_str());
        return 2;
    });
    return wait_exit(p);
}

// A writer in a child process, killed at its nth write.
void kill_at_write(const Dirs& d, int n, bool big) {
    pid_t child = spawn([&] {
        int k = 0;
        set_write_fault_hook([&k, n](const std::string&, std::size_t b) -> std::size_t {
            if (++k == n) ::raise(SIGKILL);
            return b;
        });
        save_both(d.a, d.b, big);
        return 0;
    });
    ASSERT_EQ(wait_exit(child), -SIGKILL) << "write " << n;
}

struct Fixture {
    TempDir base;
    Dirs before{base.file("before/data"), base.file("before/approval")};
    Dirs work{base.file("work/data"), base.file("work/approval")};
    std::string s_before, s_after;
    int writes = 0;
    std::vector<std::string> written;  // the files of the clean save's writes, in order

    explicit Fixture(bool big = false) {
        make_dirs(before.a, before.b);
        reset();
        s_before = state(work, false);
        set_write_fault_hook([this](const std::string& path, std::size_t b) {
            written.push_back(fs::path(path).filename().string());
            return b;
        });
        save_both(work.a, work.b, big);
        set_write_fault_hook({});
        writes = static_cast<int>(written.size());
        s_after = state(work, false);
        reset();
    }
    void reset() {
        testsupport::copy_dir(before.a, work.a);
        testsupport::copy_dir(before.b, work.b);
    }
};

// Every write failed in this process and killed in a child, then looked at from a third
// process beginning with one directory and then with the other.
void every_write(bool big) {
    Fixture f(big);
    ASSERT_NE(f.s_before, f.s_after);
    ASSERT_GT(f.writes, 8);
    const auto first = [&](const std::string& suffix) {
        return std::find_if(f.written.begin(), f.written.end(), [&](const std::string& n) { return n.ends_with(suffix); }) -
               f.written.begin();
    };
    // Written out early: the big rows reach their table before the super-journal exists.
    if (big) {
        EXPECT_LT(first("BIG.DBF"), first(".sjr"));
    }
    for (int n = 1; n <= f.writes; ++n) {
        f.reset();
        int seen = 0;
        set_write_fault_hook([&seen, n](const std::string&, std::size_t k) -> std::size_t {
            return ++seen == n ? k / 2 : k;
        });
        bool saved = true;
        try {
            saved = save_both(f.work.a, f.work.b, big);
        } catch (const Error&) {
            saved = false;
        }
        set_write_fault_hook({});
        EXPECT_FALSE(saved) << "write " << n << " failed, yet the save went through";
        EXPECT_EQ(look_from_another_process(f.work, n % 2 == 1, f.s_before, f.s_after, Left::NoneCounting), 0)
            << "write " << n << " failed";
        for (bool b_first : {false, true}) {
            f.reset();
            kill_at_write(f.work, n, big);
            const int got = look_from_another_process(f.work, b_first, f.s_before, f.s_after, Left::Nothing);
            EXPECT_TRUE(got == 0 || got == 1) << "killed at write " << n << (b_first ? ", approvals opened first" : "")
                                              << ": " << got;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// The writer's commit went through; it is then killed with its journals as it left them.
void commit_then_die(const Dirs& d) {
    Channel done, never;
    pid_t child = spawn([&] {
        save_both(d.a, d.b);
        done.send();
        never.recv();
        return 0;
    });
    done.recv();
    ::kill(child, SIGKILL);
    ASSERT_EQ(wait_exit(child), -SIGKILL);
}

std::string super_journal(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(kJournalPrefix, 0) == 0 && e.path().extension() == ".sjr")
            return e.path().string();
    return {};
}

std::uint64_t fnv(std::uint64_t seed, const std::string& s) {
    std::uint64_t h = 1469598103934665603ull ^ seed;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
std::string le64(std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// A valid super-journal of nonce `nonce` listing the given names (another transaction's
// under the same name).
std::string super_bytes(std::uint64_t nonce, const std::vector<std::string>& members) {
    std::string h = "PTSUPER1" + le64(nonce);
    h += le64(fnv(nonce, h)) + std::string(8, '\0');
    for (const auto& m : members) {
        std::string e(24, '\0');
        e[0] = 5;
        e[4] = static_cast<char>(m.size());
        e += m;
        h += e + le64(fnv(nonce, e));
    }
    return h;
}

}  // namespace

TEST(TwoDirectories, ASaveIsWholeOrAbsentInBothWhateverWriteFailsOrKills) { every_write(false); }

TEST(TwoDirectories, ASaveWrittenOutEarlyInOneDirectoryIsStillWholeOrAbsentInBoth) {
    // Past the write-out size in the books before the approvals are touched: the books'
    // journal counts alone until the super-journal names it.
    every_write(true);
}

TEST(TwoDirectories, ASecondSaveFailingInTheSameProcessPutsBackOnlyItsOwnWrites) {
    // The journals kept from the first save still hold its entries when the second one
    // fails, at whichever write: nothing of the first may be put back.
    Fixture f;
    for (int n = 1; n <= f.writes; ++n) {
        f.reset();
        save_both(f.work.a, f.work.b);
        const std::string first = state(f.work, false);
        int seen = 0;
        set_write_fault_hook([&seen, n](const std::string&, std::size_t k) -> std::size_t {
            return ++seen == n ? k / 2 : k;
        });
        EXPECT_THROW(save_both(f.work.a, f.work.b), Error) << "write " << n;
        set_write_fault_hook({});
        EXPECT_EQ(look_from_another_process(f.work, n % 2 == 0, first, first, Left::NoneCounting), 0)
            << "write " << n << " failed";
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(TwoDirectories, AWriterReachingADirectoryThroughALinkNamesItsJournalsWhereTheyReallyAre) {
    // Killed at its first data write after the super-journal: a workstation that sees the
    // directories without the writer's link still finds the pair and rolls both back.
    Fixture f;
    const auto sjr = std::find_if(f.written.begin(), f.written.end(), [](const std::string& n) { return n.ends_with(".sjr"); });
    ASSERT_NE(sjr, f.written.end());
    const auto data = std::find_if(sjr, f.written.end(), [](const std::string& n) {
        return n.ends_with(".DBF") || n.ends_with(".NTX");
    });
    ASSERT_NE(data, f.written.end());
    const int n = static_cast<int>(data - f.written.begin()) + 1;
    const std::string link = f.base.file("elsewhere/at/approval");
    for (bool b_first : {false, true}) {
        f.reset();
        fs::create_directories(fs::path(link).parent_path());
        fs::create_directory_symlink(f.work.b, link);
        kill_at_write(Dirs{f.work.a, link}, n, false);
        fs::remove(link);
        EXPECT_EQ(look_from_another_process(f.work, b_first, f.s_before, f.s_after, Left::Nothing), 0)
            << (b_first ? "approvals opened first" : "books opened first");
    }
}

TEST(TwoDirectories, AJournalWhoseSuperJournalIsGoneBelongsToACommittedSaveAndIsNotRolledBack) {
    // I4: after the commit point nothing of the save is undone.
    struct Case {
        const char* name;
        std::function<void(const std::string& super, const std::string& journal)> after_death;
    };
    const Case cases[] = {
        {"left as the writer left it", [](const std::string&, const std::string&) {}},
        {"super-journal removed", [](const std::string& s, const std::string&) { fs::remove(s); }},
        {"its name taken by another transaction's", [](const std::string& s, const std::string& j) {
             testsupport::write_file(s, super_bytes(0x1234567, {fs::path(j).filename().string(), "x"}));
         }},
    };
    Fixture f;
    for (const auto& c : cases) {
        for (bool b_first : {false, true}) {
            f.reset();
            commit_then_die(f.work);
            // Its journals still look valid on their own.
            ASSERT_EQ(journal_records(f.work.a, false), 1) << c.name;
            ASSERT_EQ(testsupport::journal_files(f.work.b), 1) << c.name;
            const std::string s = super_journal(f.work.a);
            ASSERT_FALSE(s.empty());
            std::string j;
            for (const auto& e : fs::directory_iterator(f.work.a))
                if (e.path().extension() == ".jrn") j = e.path().string();
            c.after_death(s, j);
            EXPECT_EQ(look_from_another_process(f.work, b_first, f.s_before, f.s_after, Left::Nothing), 1)
                << c.name << (b_first ? ", approvals opened first" : "");
        }
    }
}

TEST(TwoDirectories, ASuperJournalWhoseWriterLivesIsLeftAlone) {
    Fixture f;
    Channel writing, go;
    pid_t writer = spawn([&] {
        // Paused at its first data write: the super-journal and both journals are out.
        set_write_fault_hook(testsupport::pause_at_first_data_write(writing, go));
        save_both(f.work.a, f.work.b);
        return 0;
    });
    writing.recv();
    const std::string s = super_journal(f.work.a);
    EXPECT_FALSE(s.empty());
    const std::string bytes = s.empty() ? std::string() : testsupport::read_file(s);
    EXPECT_EQ(recover_journals(f.work.a), 0);
    EXPECT_EQ(recover_journals(f.work.b), 0);
    // Another workstation opens both directories' tables meanwhile without touching them.
    pid_t reader = spawn([&] {
        for (const auto& [dir, tables] : {std::pair{f.work.b, &kMarks}, std::pair{f.work.a, &kBooks}})
            for (const auto& t : *tables) Table::open(dir + "/" + t.dbf, false);
        return 0;
    });
    EXPECT_EQ(wait_exit(reader), 0);
    EXPECT_EQ(s.empty() ? std::string() : testsupport::read_file(s), bytes);
    EXPECT_EQ(testsupport::journal_files(f.work.a), 1);
    EXPECT_EQ(testsupport::journal_files(f.work.b), 1);
    go.send();
    EXPECT_EQ(wait_exit(writer), 0);
    // The writer is gone; what it left behind is retired, not rolled back.
    EXPECT_EQ(look_from_another_process(f.work, true, f.s_before, f.s_after, Left::Nothing), 1);
}

TEST(TwoDirectories, ATornSuperJournalIsNeverTakenForOne) {
    // I1: a torn journal counts only up to its last whole entry.
    // The super-journal's write lands half its bytes, and the writer is killed at the
    // first write of its rollback.
    Fixture f;
    for (int quarter : {1, 2, 3}) {
        f.reset();
        pid_t child = spawn([&] {
            bool torn = false;
            set_write_fault_hook([&](const std::string& path, std::size_t b) -> std::size_t {
                if (torn) ::raise(SIGKILL);
                if (path.ends_with(".sjr")) {
                    torn = true;
                    return b * static_cast<std::size_t>(quarter) / 4;
                }
                return b;
            });
            try {
                save_both(f.work.a, f.work.b);
            } catch (...) {
            }
            return 3;
        });
        const int rc = wait_exit(child);
        EXPECT_TRUE(rc == -SIGKILL || rc == 3) << quarter;
        EXPECT_FALSE(super_journal(f.work.a).empty()) << quarter;
        EXPECT_EQ(look_from_another_process(f.work, quarter == 2, f.s_before, f.s_after, Left::Nothing), 0) << quarter;
    }
}

TEST(TwoDirectories, TwoProcessesFindingTheSameHotPairRollItBackOnce) {
    // I6: a rollback holds the writers' locks, so one journal is rolled back once.
    Fixture f;
    for (int round = 0; round < 4; ++round) {
        f.reset();
        // Killed at its last data write: both directories written, nothing committed.
        kill_at_write(f.work, f.writes - 1, false);
        ASSERT_FALSE(super_journal(f.work.a).empty());
        Channel go1, go2, r1, r2;
        auto recoverer = [&](Channel& go, Channel& out, bool b_first) {
            return spawn([&, b_first] {
                go.recv();
                int n = 0;
                for (const auto& dir : b_first ? std::vector<std::string>{f.work.b, f.work.a}
                                               : std::vector<std::string>{f.work.a, f.work.b})
                    n += recover_journals(dir);
                out.send(static_cast<char>('0' + n));
                return 0;
            });
        };
        pid_t p = recoverer(go1, r1, false), q = recoverer(go2, r2, true);
        go1.send();
        go2.send();
        const int total = (r1.recv() - '0') + (r2.recv() - '0');
        EXPECT_EQ(wait_exit(p), 0);
        EXPECT_EQ(wait_exit(q), 0);
        EXPECT_EQ(total, 2) << round;  // one journal in each directory, each rolled back once
        EXPECT_EQ(look_from_another_process(f.work, round % 2 == 1, f.s_before, f.s_after, Left::Nothing), 0) << round;
    }
}

TEST(TwoDirectories, ACommitOverTwoDirectoriesHasOneCommitPointAndNoMoreSyncsThanTwoOfOne) {
    // Five files written: the ledger and its two indexes, the approvals' table and index.
    Fixture f;
    set_durable(true);
    save_both(f.work.a, f.work.b);  // journals and super-journal created (directories synced) once
    const std::uint64_t s0 = sync_count();
    save_both(f.work.a, f.work.b);
    // The super-journal, the two journals, the five files and the commit point.
    EXPECT_EQ(sync_count() - s0, 4u + 5u);
    set_durable(false);
}
