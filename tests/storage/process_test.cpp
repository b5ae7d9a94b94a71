// Several real processes on one table: sharing conflicts, record locks, concurrent
// appends with open indexes, and a kill in the middle of a pack.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

using testsupport::Channel;
using testsupport::spawn;
using testsupport::wait_exit;

ErrorKind open_error(const std::string& path, bool exclusive) {
    try {
        Table::open(path, exclusive);
    } catch (const Error& e) {
        return e.kind();
    }
    return ErrorKind::Usage;  // stands for "opened"
}

}  // namespace

TEST(Process, ExclusiveAndSharedOpensWaitForEachOther) {
    TempDir dir;
    std::string path = Table::create(dir.file("SHARE"), {{"A", 'C', 4, 0}});
    for (bool child_exclusive : {true, false}) {
        Channel ready, go;
        pid_t child = spawn([&] {
            auto t = Table::open(path, child_exclusive);
            ready.send();
            go.recv();
            return 0;  // closes on exit
        });
        ready.recv();
        // The conflicting open fails with a sharing error, not "missing" or an I/O error.
        EXPECT_EQ(open_error(path, !child_exclusive), ErrorKind::Sharing);
        if (child_exclusive) {
            EXPECT_EQ(open_error(path, true), ErrorKind::Sharing);
        }
        // Retry as the open routine does: it succeeds once the other side lets go.
        go.send();
        int tries = 0;
        std::unique_ptr<Table> t;
        while (!t) {
            try {
                t = Table::open(path, !child_exclusive);
            } catch (const Error& e) {
                ASSERT_EQ(e.kind(), ErrorKind::Sharing);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ASSERT_LT(++tries, 2000);
            }
        }
        EXPECT_EQ(wait_exit(child), 0);
    }
}

TEST(Process, RecordLockBlocksAnotherProcessUntilReleased) {
    TempDir dir;
    std::string path = Table::create(dir.file("LOCKS"), {{"A", 'C', 8, 0}});
    {
        Workspace ws;
        WorkArea& a = ws.use(path);
        a.append_blank();
        a.put("A", "start");
        a.append_blank();
        a.unlock_all();
    }
    Channel ready, go;
    pid_t child = spawn([&] {
        Workspace ws;
        WorkArea& a = ws.use(path);
        a.go_to(1);
        if (!a.try_lock_record()) return 1;
        ready.send();
        go.recv();
        a.put("A", "child");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        a.unlock_record();  // writes, then releases
        return 0;
    });
    ready.recv();
    Workspace ws;
    WorkArea& a = ws.use(path);
    a.go_to(1);
    EXPECT_FALSE(a.try_lock_record());
    a.go_to(2);
    EXPECT_TRUE(a.try_lock_record());  // another record is free
    a.unlock_record();
    a.go_to(1);
    go.send();
    a.lock_record();  // waits for the child
    EXPECT_EQ(a.str("A"), "child   ");  // and sees its change
    a.unlock_record();
    EXPECT_EQ(wait_exit(child), 0);
}

TEST(Process, EightProcessesAppendWithOpenIndexes) {
    TempDir dir;
    std::string path = Table::create(dir.file("APP"), {{"RELASI", 'C', 9, 0}, {"NOTA", 'C', 10, 0}, {"DEBET", 'N', 12, 2}});
    {
        Workspace ws;
        WorkArea& a = ws.use(path);
        a.create_index(dir.file("APP1"), "RELASI+NOTA");
        a.create_index(dir.file("APP2"), "NOTA");
    }
    const int kProcs = 8, kEach = 10000;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p)
        kids.push_back(spawn([&, p] {
            Workspace ws;
            WorkArea& a = ws.use(path);
            a.set_index(dir.file("APP1"));
            a.set_index(dir.file("APP2"));
            // Half of them append as an import does, a hundred rows per commit; the
            // others as clerks do, each row its own commit.
            std::unique_ptr<Batch> batch;
            if (p % 2) batch = std::make_unique<Batch>(100);
            for (int i = 0; i < kEach; ++i) {
                a.append_blank();
                a.put("RELASI", "P" + std::to_string(p));
                a.put("NOTA", std::to_string(i));
                a.put("DEBET", i);
                a.unlock_record();
            }
            if (batch) batch->commit();
            return 0;
        }));
    for (pid_t k : kids) EXPECT_EQ(wait_exit(k), 0);
    Workspace ws;
    WorkArea& a = ws.use(path);
    EXPECT_EQ(a.reccount(), static_cast<std::uint32_t>(kProcs * kEach));
    std::set<std::string> seen;
    for (a.go_top(); !a.eof(); a.skip()) seen.insert(a.str("RELASI") + a.str("NOTA"));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcs * kEach));
    ws.close_all();
    auto problems = integrity_check(path, {dir.file("APP1.NTX"), dir.file("APP2.NTX")});
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << (problems.empty() ? "" : problems[0]);
}

TEST(Process, KillDuringPackLeavesOldOrNewTableWhole) {
    // I12: a whole-file replacement is old or new.
    TempDir dir;
    std::string path = Table::create(dir.file("PACKME"), {{"N", 'N', 8, 0}, {"PAD", 'C', 60, 0}});
    const std::uint32_t kRows = 20000;
    {
        Workspace ws;
        WorkArea& a = ws.use(path, "", true);
        for (std::uint32_t i = 1; i <= kRows; ++i) {
            a.append_blank();
            a.put("N", static_cast<long long>(i));
            a.put("PAD", std::string(60, static_cast<char>('a' + i % 26)));
            if (i % 3 == 0) a.delete_record();
        }
    }
    const std::uint32_t kLive = kRows - kRows / 3;
    int saw_old = 0, saw_new = 0;
    for (int delay_ms : {1, 5, 15, 30, 60, 120, 400}) {
        Channel started;
        pid_t child = spawn([&] {
            // Slow writes so that the kill lands inside the pack.
            set_write_fault_hook([](const std::string&, std::size_t n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return n;
            });
            Workspace ws;
            WorkArea& a = ws.use(path, "", true);
            started.send();
            a.pack();
            return 0;
        });
        started.recv();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ::kill(child, SIGKILL);
        wait_exit(child);
        auto t = Table::open(path, true);
        std::uint32_t n = t->refresh_count();
        ASSERT_TRUE(n == kRows || n == kLive) << "after " << delay_ms << " ms: " << n << " records";
        // Every record whole and in order.
        std::uint32_t expect = 0;
        for (std::uint32_t r = 1; r <= n; ++r) {
            ASSERT_TRUE(t->read(r, true));
            ++expect;
            if (n == kLive && expect % 3 == 0) ++expect;
            ASSERT_EQ(t->num(0), Decimal::from_int(expect)) << "record " << r;
            ASSERT_EQ(t->str(1), std::string(60, static_cast<char>('a' + expect % 26)));
        }
        t.reset();
        EXPECT_TRUE(integrity_check(path, {}).empty());
        (n == kRows ? saw_old : saw_new)++;
        if (n == kLive) break;  // packed: nothing left to interrupt
    }
    EXPECT_GT(saw_old, 0);  // at least one kill landed inside the pack
    EXPECT_GT(saw_old + saw_new, 0);
}
