// Workstations on different machines sharing one data directory: process numbers that
// collide, and the directory's state file found damaged.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "storage/error.h"
#include "storage/journal.h"
#include "storage/ntx.h"
#include "storage/replace.h"
#include "storage/workarea.h"
#include "support/faults.h"
#include "support/machines.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::Channel;
using testsupport::TempDir;
using testsupport::wait_exit;

namespace {

// A write hook: at the first write to a table or index, tells `paused` and waits for
// `go`; killed at the `die_at`-th such write.
WriteFaultHook pause_then_die(Channel& paused, Channel& go, int die_at) {
    return [&paused, &go, die_at, n = 0](const std::string& path, std::size_t b) mutable -> std::size_t {
        if (path.find(".DBF") == std::string::npos && path.find(".NTX") == std::string::npos) return b;
        if (++n == 1) {
            paused.send();
            go.recv();
        }
        if (n == die_at) ::raise(SIGKILL);
        return b;
    };
}

}  // namespace

namespace {

// A (process 2 of its machine, working in `a_dir`) is half way through writing its save
// when B (process 2 of another, in `b_dir`: the same directory, maybe seen through
// another mount) saves in the same directory; A then dies. Checked in `dir`.
void one_process_number_on_two_machines(const std::string& dir, const std::string& a_dir, const std::string& b_dir) {
    testsupport::make_keyed_table(dir);
    Table::create(dir + "/U", {{"K", 'C', 5, 0}, {"V", 'N', 8, 0}});
    set_durable(false);
    Channel paused, go;
    pid_t a = testsupport::spawn_in_pid_namespace([&] {
        if (::getpid() != 2) return 3;
        set_write_fault_hook(pause_then_die(paused, go, 3));
        testsupport::save_keyed_rows(a_dir, "T", "T1.NTX", {"A1", "A2"}, true);
        return 0;
    });
    paused.recv();
    pid_t b = testsupport::spawn_in_pid_namespace([&] {
        if (::getpid() != 2) return 3;
        testsupport::save_keyed_rows(b_dir, "U", "", {"B1"}, false);
        // A's live journal is left alone, and B's own has a name of its own.
        return testsupport::journal_files(b_dir) == 1 ? 0 : 4;
    });
    EXPECT_EQ(wait_exit(b), 0);
    go.send();
    EXPECT_EQ(wait_exit(a), -SIGKILL);
    // A's save rolled back from its own journal (by B's machine, here); B's there.
    EXPECT_EQ(testsupport::keyed_rows(b_dir), (std::vector<std::string>{"K1=1", "K2=2", "K3=3", "K4=4", "K5=5"}));
    EXPECT_EQ(testsupport::integrity(dir, testsupport::kKeyedTable), std::vector<std::string>{});
    EXPECT_EQ(Table::open(dir + "/U", false)->refresh_count(), 1u);
    EXPECT_EQ(testsupport::journal_files(dir), 0);
    set_durable(true);
}

}  // namespace

TEST(Machines, TwoWorkstationsWithOneProcessNumberKeepEachTheirOwnJournal) {
    // I3: a writer is known alive by its locks, never its process number.
    const std::string missing = testsupport::pid_namespaces_missing();
    if (!missing.empty()) GTEST_SKIP() << "two workstations with one process number not tried: " << missing;
    TempDir dir;
    one_process_number_on_two_machines(dir.path(), dir.path(), dir.path());
}

TEST(Machines, TwoMachinesThroughTheShareKeepEachTheirOwnJournal) {
    // I3: a writer is known alive by its locks, never its process number.
    // The same through two mounts of the directory: no cache and no shared memory between
    // them (a mapping of the state file is refused there), locks kept on the backing files.
    std::string missing = testsupport::fuse_missing();
    if (missing.empty()) missing = testsupport::pid_namespaces_missing();
    if (!missing.empty()) GTEST_SKIP() << "two machines through a share not tried: " << missing;
    TempDir dir, points;
    testsupport::SharedMount m1(dir.path(), points.file("m1")), m2(dir.path(), points.file("m2"));
    ASSERT_TRUE(m1.mounted() && m2.mounted()) << "the share could not be mounted";
    one_process_number_on_two_machines(dir.path(), m1.path(), m2.path());
}

TEST(Machines, AKeySavedThroughOneMountIsFoundAtOnceThroughTheOther) {
    // I7: what another machine saved is seen at the next read.
    // Handles opened through one mount before another machine saves through the other:
    // a step inside the leaf they read before, a seek, and a walk of the table by the
    // index all see the new key at once (nothing of the index is cached between the
    // mounts, and nothing memory-mapped: the share refuses that).
    std::string missing = testsupport::fuse_missing();
    if (!missing.empty()) GTEST_SKIP() << "two machines through a share not tried: " << missing;
    TempDir dir, points;
    testsupport::make_keyed_table(dir.path());
    testsupport::SharedMount m1(dir.path(), points.file("m1")), m2(dir.path(), points.file("m2"));
    ASSERT_TRUE(m1.mounted() && m2.mounted()) << "the share could not be mounted";
    set_durable(false);
    auto ix = NtxIndex::open(m1.path() + "/T1.NTX");
    Workspace ws;
    WorkArea& t = ws.use(m1.path() + "/T");
    t.set_index(m1.path() + "/T1.NTX");
    const auto k = [&t] {
        const std::string v = t.str("K");
        return v.substr(0, v.find(' '));
    };
    const std::vector<std::pair<std::string, std::string>> saves = {{"K2", "K2A"}, {"K2A", "K2B"}};
    for (const auto& [before, key] : saves) {
        ASSERT_TRUE(ix->seek(before, false));
        ASSERT_TRUE(t.seek(before));
        const pid_t other = testsupport::spawn([&] {
            testsupport::save_keyed_rows(m2.path(), "T", "T1.NTX", {key}, false);
            return 0;
        });
        ASSERT_EQ(wait_exit(other), 0);
        ASSERT_TRUE(ix->next()) << key;
        EXPECT_EQ(ix->current().key, key + std::string(5 - key.size(), ' '));
        t.skip();
        EXPECT_EQ(k(), key);
        auto fresh = NtxIndex::open(m2.path() + "/T1.NTX");
        EXPECT_TRUE(fresh->seek(key, false));
        EXPECT_TRUE(ix->seek(key, false));
    }
    std::vector<std::string> walked;
    for (t.go_top(); !t.eof(); t.skip()) walked.push_back(k());
    EXPECT_EQ(walked, (std::vector<std::string>{"K1", "K2", "K2A", "K2B", "K3", "K4", "K5"}));
    ws.close_all();
    ix.reset();
    EXPECT_EQ(testsupport::integrity(dir.path(), testsupport::kKeyedTable), std::vector<std::string>{});
    set_durable(true);
}

TEST(Machines, ADamagedStateFileIsWrittenAnewAndNoSaveIsLost) {
    // I2: the flags of dead writers lost with a damaged state file are found by listing.
    // A workstation keeps the table open; another dies in the middle of its save; the
    // state file is then damaged (the dead writer's flag with it). The first one's next
    // save neither crashes nor builds on the half save, and nothing committed goes.
    struct Damage {
        const char* what;
        std::function<void(const std::string&)> apply;
    };
    const std::vector<Damage> damages = {
        {"cut to 0 bytes", [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
        {"cut to 100 bytes", [](const std::string& p) { std::filesystem::resize_file(p, 100); }},
        {"zeroed", [](const std::string& p) { testsupport::write_file(p, std::string(4096, '\0')); }},
        {"garbage",
         [](const std::string& p) {
             std::mt19937 rng(38);
             std::string g(4096, ' ');
             for (auto& c : g) c = static_cast<char>(rng());
             testsupport::write_file(p, g);
         }},
    };
    set_durable(false);
    for (const auto& dmg : damages) {
        TempDir dir;
        testsupport::make_keyed_table(dir.path());
        Channel opened, go;
        pid_t w = testsupport::spawn([&] {
            Workspace ws;
            WorkArea& t = ws.use(dir.file("T"));
            t.set_index(dir.file("T1.NTX"));
            t.go_to(1);
            opened.send();
            go.recv();
            // Saved through the handle kept open since before the damage.
            {
                Transaction tx;
                t.append_blank();
                t.put("K", "W1");
                t.put("V", 7);
                t.unlock_record();
                tx.commit();
            }
            for (std::uint32_t r = 1; r <= 6; ++r) {
                t.go_to(r);
                if (t.recno() != r) return 4;
            }
            return 0;
        });
        opened.recv();
        Channel paused, cont;
        pid_t x = testsupport::spawn([&] {
            set_write_fault_hook(pause_then_die(paused, cont, 3));
            testsupport::save_keyed_rows(dir.path(), "T", "T1.NTX", {"X1"}, true);
            return 0;
        });
        paused.recv();
        cont.send();
        EXPECT_EQ(wait_exit(x), -SIGKILL) << dmg.what;
        dmg.apply(dir.file(".piutang-journal.state"));
        go.send();
        EXPECT_EQ(wait_exit(w), 0) << dmg.what;
        EXPECT_EQ(testsupport::keyed_rows(dir.path()),
                  (std::vector<std::string>{"K1=1", "K2=2", "K3=3", "K4=4", "K5=5", "W1=7"}))
            << dmg.what;
        EXPECT_EQ(testsupport::integrity(dir.path(), testsupport::kKeyedTable), std::vector<std::string>{}) << dmg.what;
        const std::string state = testsupport::read_file(dir.file(".piutang-journal.state"));
        EXPECT_EQ(state.size(), 4096u) << dmg.what;
        EXPECT_EQ(state.substr(0, 8), "PTSTATE2") << dmg.what;
        EXPECT_EQ(testsupport::journal_files(dir.path()), 0) << dmg.what;
    }
    set_durable(true);
}

TEST(Machines, AJournalOrSwapLeftAfterAnOpenListedTheDirectoryIsStillFound) {
    // I15: opens use a listing of the directory again only while nothing left there since.
    // A workstation opens the table (listing the directory); on another machine a save
    // dies half way (its journal left) or a swap of the table dies after writing its
    // intent record, and a third workstation's save there lowers the dead writer's flag
    // (nothing of its own to roll back). The first one's next open still rolls the save
    // back or finishes the swap.
    std::string missing = testsupport::fuse_missing();
    if (!missing.empty()) GTEST_SKIP() << "two machines through a share not tried: " << missing;
    set_durable(false);
    for (const bool swap : {false, true}) {
        const char* what = swap ? "swap" : "save";
        TempDir dir, points;
        testsupport::make_keyed_table(dir.path());
        Table::create(dir.file("U"), {{"K", 'C', 5, 0}});
        testsupport::SharedMount m1(dir.path(), points.file("m1")), m2(dir.path(), points.file("m2"));
        ASSERT_TRUE(m1.mounted() && m2.mounted()) << "the share could not be mounted";
        {
            Workspace ws;
            ws.use(m1.path() + "/T").set_index(m1.path() + "/T1.NTX");
        }
        Channel opened, go;
        const pid_t other = testsupport::spawn([&] {
            Workspace ws;
            WorkArea& u = ws.use(m2.path() + "/U");
            opened.send();
            go.recv();
            Transaction tx;
            u.append_blank();
            u.put("K", "B1");
            u.unlock_record();
            tx.commit();
            return 0;
        });
        opened.recv();
        const pid_t dying = testsupport::spawn([&] {
            const std::string d = m2.path();
            if (!swap) {
                set_write_fault_hook([](const std::string& path, std::size_t b) -> std::size_t {
                    if (path.find(".DBF") != std::string::npos || path.find(".NTX") != std::string::npos)
                        ::raise(SIGKILL);
                    return b;
                });
                testsupport::save_keyed_rows(d, "T", "T1.NTX", {"K9"}, true);
                return 0;
            }
            std::filesystem::copy_file(d + "/T.DBF", d + "/T2.DBF");
            {
                Workspace ws;
                WorkArea& t = ws.use(d + "/T2");
                t.append_blank();
                t.put("K", "K9");
                t.put("V", 9);
                t.create_index(d + "/T2X", "K");
            }
            set_rename_hook([](const std::string&, const std::string&) { ::raise(SIGKILL); });
            Replacement r(d, "Index ulang");
            r.rename(d + "/T2.DBF", d + "/T.DBF");
            r.rename(d + "/T2X.NTX", d + "/T1.NTX");
            r.run();
            return 0;
        });
        EXPECT_EQ(wait_exit(dying), -SIGKILL) << what;
        if (swap) {
            go.send();
            EXPECT_EQ(wait_exit(other), 0) << what;
        }
        std::vector<std::string> want = {"K1=1", "K2=2", "K3=3", "K4=4", "K5=5"};
        if (swap) want.push_back("K9=9");
        EXPECT_EQ(testsupport::keyed_rows(m1.path()), want) << what;
        if (!swap) {
            go.send();
            EXPECT_EQ(wait_exit(other), 0) << what;
        }
        int intents = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(kIntentPrefix, 0) == 0) ++intents;
        EXPECT_EQ(intents, 0) << what;
        EXPECT_EQ(testsupport::journal_files(dir.path()), 0) << what;
        EXPECT_EQ(testsupport::integrity(dir.path(), testsupport::kKeyedTable), std::vector<std::string>{}) << what;
    }
    set_durable(true);
}
