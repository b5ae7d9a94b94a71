// Workstations that keep their tables open all day: a writer killed in the middle of
// a save while others go on appending and replacing and a reader walks an index. After
// every kill, every save anyone committed is there and whole, none of the dead writer's
// unfinished one is, and every index is sound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/faults.h"
#include "support/machines.h"
#include "support/process.h"
#include "support/run_seed.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::spawn;
using testsupport::TempDir;
using testsupport::wait_exit;

namespace {

constexpr int kSlots = 8;

// The counters live in `cdir`: the ledger's directory, or another one (a save then
// writes to two directories).
void make_tables(const std::string& dir, const std::string& cdir) {
    std::filesystem::create_directories(cdir);
    Table::create(dir + "/LEDGER", {{"W", 'C', 3, 0}, {"N", 'N', 8, 0}, {"PART", 'C', 1, 0}, {"AMT", 'N', 12, 2}});
    Table::create(cdir + "/COUNTER", {{"W", 'C', 3, 0}, {"N", 'N', 8, 0}});
    Workspace ws;
    WorkArea& c = ws.use(cdir + "/COUNTER");
    for (int i = 0; i < kSlots; ++i) {
        c.append_blank();
        c.put("W", "---");
    }
    WorkArea& l = ws.use(dir + "/LEDGER");
    l.create_index(dir + "/LEDGER1", "W+STR(N,8)+PART");
    l.create_index(dir + "/LEDGER2", "PART+W");
    ws.close_all();
}

std::string writer_name(int id) {
    const char* d = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return std::string{'W', d[id / 36 % 36], d[id % 36]};
}

bool stopped(const std::string& dir) { return std::filesystem::exists(dir + "/STOP"); }

// What a writer's save number n does. Whole: a transaction appending rows a and b of
// n, marking the previous whole save's row a as c (a key change) and writing n into the
// writer's counter row. With `mixed`, every fourth save only changes rows (the last row
// a's amount, outside every key, and the counter row) in a transaction, and every fourth
// is two single changes outside any transaction: a row s of n appended, then the
// counter row written.
enum class SaveKind { Whole, ChangeOnly, Single };
SaveKind kind_of(int n, bool mixed) {
    if (!mixed || n % 4 == 1 || n % 4 == 2) return SaveKind::Whole;
    return n % 4 == 3 ? SaveKind::ChangeOnly : SaveKind::Single;
}

// One workstation saving until told to stop (its tables in `dir`, its log and the stop
// file in `logs`). Every committed save is logged (its number) after the commit.
int run_writer(const std::string& dir, const std::string& cdir, const std::string& logs, int id, int slot,
               int kill_at, bool mixed) {
    int k = 0;
    if (kill_at > 0) {
        set_write_fault_hook([&k, kill_at](const std::string&, std::size_t b) -> std::size_t {
            if (++k == kill_at) ::raise(SIGKILL);
            return b;
        });
    }
    const std::string name = writer_name(id);
    const int log = ::open((logs + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    Workspace ws;
    WorkArea& l = ws.use(dir + "/LEDGER");
    l.set_index(dir + "/LEDGER1.NTX");
    l.set_index(dir + "/LEDGER2.NTX");
    WorkArea& c = ws.use(cdir + "/COUNTER");
    std::uint32_t prev_a = 0;
    const auto write_counter = [&](int n) {
        c.go_to(static_cast<std::uint32_t>(slot));
        c.lock_record();
        c.put("W", name);
        c.put("N", n);
        c.unlock_record();
    };
    const auto log_save = [&](int n) {
        const std::string line = std::to_string(n) + "\n";
        return ::write(log, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    for (int n = 1; !stopped(logs); ++n) {
        const SaveKind kind = kind_of(n, mixed);
        if (kind == SaveKind::Single) {
            l.append_blank();
            l.put("W", name);
            l.put("N", n);
            l.put("PART", "s");
            l.unlock_record();
            write_counter(n);
        } else if (kind == SaveKind::ChangeOnly) {
            Transaction tx;
            l.go_to(prev_a);
            l.lock_record();
            l.put("AMT", Decimal(n * 100 + 2, 2));
            l.unlock_record();
            write_counter(n);
            ws.flush_all();
            tx.commit();
        }
        if (kind != SaveKind::Whole) {
            if (!log_save(n)) return 3;
            continue;
        }
        Transaction tx;
        l.append_blank();
        const std::uint32_t a = l.recno();
        l.put("W", name);
        l.put("N", n);
        l.put("PART", "a");
        l.put("AMT", Decimal(n * 100 + 1, 2));
        l.unlock_record();
        l.append_blank();
        l.put("W", name);
        l.put("N", n);
        l.put("PART", "b");
        l.unlock_record();
        if (prev_a) {
            l.go_to(prev_a);
            l.lock_record();
            l.put("PART", "c");
            l.unlock_record();
        }
        write_counter(n);
        ws.flush_all();
        tx.commit();
        if (!log_save(n)) return 3;
        prev_a = a;
    }
    ::close(log);
    return 0;
}

// Walks the first index again and again: every entry's record is in the table and
// carries that key. The entry and its record are read one after the other, so a save
// committed in between (a row's key changed) can show them apart once; the same
// mismatch met again on the next walk is a fault (each row's key changes once).
// Returns the number of walks, or -1 at a fault.
int run_reader(const std::string& dir, const std::string& logs) {
    auto t = Table::open(dir + "/LEDGER", false);
    auto ix = NtxIndex::open(dir + "/LEDGER1.NTX");
    int walks = 0;
    std::set<std::pair<std::uint32_t, std::string>> apart, apart_before;
    while (!stopped(logs)) {
        apart.clear();
        for (bool ok = ix->first(); ok; ok = ix->next()) {
            const NtxEntry& e = ix->current();
            if (t->read(e.recno) && t->str(0) + t->str(1) + t->str(2) == e.key) continue;
            if (apart_before.count({e.recno, e.key})) return -1;
            apart.insert({e.recno, e.key});
        }
        apart_before.swap(apart);
        ++walks;
    }
    return walks;
}

std::vector<int> logged(const std::string& dir, int id) {
    std::vector<int> v;
    const std::string text = testsupport::read_file(dir + "/" + writer_name(id) + ".log");
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;
        v.push_back(std::stoi(text.substr(at, nl - at)));
        at = nl + 1;
    }
    return v;
}

struct Totals {
    int kills = 0;
    long committed = 0;
};

// How a run is set up.
struct Setup {
    bool two_dirs = false;  // the counters in a directory of their own
    bool mixed = false;     // saves that only change rows, and single changes (kind_of)
    // The writers on two "machines": each its own mount of the directory through the
    // share's pass-through and its own PID namespace, taken in turn.
    bool machines = false;
    // 0: the dead writer killed at a random write; otherwise at write 1 in the first
    // round, and this many writes later in each next one.
    int kill_step = 0;
};

// Why the writers cannot run on two machines here, or empty.
std::string machines_missing() {
    std::string missing = testsupport::fuse_missing();
    if (missing.empty()) missing = testsupport::pid_namespaces_missing();
    return missing;
}

// Rows of one writer's save n: what must be there.
std::multiset<std::string> parts_of(const std::vector<int>& ns, std::size_t k, bool mixed) {
    const int n = ns[k];
    const SaveKind kind = kind_of(n, mixed);
    if (kind == SaveKind::ChangeOnly) return {};
    if (kind == SaveKind::Single) return {"s"};
    bool later_whole = false;
    for (std::size_t j = k + 1; j < ns.size(); ++j) later_whole = later_whole || kind_of(ns[j], mixed) == SaveKind::Whole;
    return later_whole ? std::multiset<std::string>{"b", "c"} : std::multiset<std::string>{"a", "b"};
}

// Rounds of: `steady` writers and a reader started with the tables open, one more
// writer killed at a random write of its saves; the others go on a while, then stop.
void run_rounds(int rounds, int steady, unsigned seed, Totals& totals, Setup setup = {}) {
    TempDir dir, points;
    const std::string cdir = setup.two_dirs ? dir.file("counters") : dir.path();
    make_tables(dir.path(), cdir);
    // Where each machine sees the directory, and how its processes start.
    std::vector<std::unique_ptr<testsupport::SharedMount>> mounts;
    std::string at[2] = {dir.path(), dir.path()};
    if (setup.machines)
        for (int m = 0; m < 2; ++m) {
            // A dead writer's slot lock goes last: its record, header and index locks
            // are free before anyone can see that it died.
            mounts.push_back(std::make_unique<testsupport::SharedMount>(dir.path(), points.file(m ? "m2" : "m1"),
                                                                        ".piutang-journal.state:40"));
            ASSERT_TRUE(mounts.back()->mounted()) << "the share could not be mounted";
            at[m] = mounts.back()->path();
        }
    const auto counters_at = [&](int m) { return setup.two_dirs ? at[m] + "/counters" : at[m]; };
    const auto start = [&](auto f) {
        return setup.machines ? testsupport::spawn_in_pid_namespace(std::move(f)) : spawn(std::move(f));
    };
    set_durable(false);  // the same writes; power loss is not what this tries
    std::mt19937 rng(seed);
    std::map<int, std::vector<int>> saves;  // writer id -> its committed save numbers
    std::set<int> victims;
    int next_id = 0;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(dir.file("STOP"));
        std::vector<pid_t> others;
        std::vector<int> ids;
        for (int i = 0; i < steady; ++i) {
            const int id = next_id++;
            ids.push_back(id);
            const int m = (i + round) % 2;
            others.push_back(start([&, id, i, m] {
                return run_writer(at[m], counters_at(m), dir.path(), id, i + 1, 0, setup.mixed);
            }));
        }
        pid_t reader = start([&] { return run_reader(at[round % 2], dir.path()) >= 0 ? 0 : 1; });
        const int victim_id = next_id++;
        ids.push_back(victim_id);
        victims.insert(victim_id);
        const int kill_at = setup.kill_step > 0 ? 1 + round * setup.kill_step
                                                : std::uniform_int_distribution<int>(1, 400)(rng);
        const int vm = (steady + round) % 2;
        pid_t victim = start([&] {
            return run_writer(at[vm], counters_at(vm), dir.path(), victim_id, steady + 1, kill_at, setup.mixed);
        });
        const int victim_exit = wait_exit(victim);
        if (victim_exit != -SIGKILL) testsupport::write_file(dir.file("STOP"), "");
        ASSERT_EQ(victim_exit, -SIGKILL) << "round " << round << " (killed at write " << kill_at << ")";
        ++totals.kills;
        // The others go on over what the dead writer left.
        const std::size_t floor = logged(dir.path(), ids[0]).size();
        for (int i = 0; i < 200 && logged(dir.path(), ids[0]).size() < floor + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        testsupport::write_file(dir.file("STOP"), "");
        for (pid_t p : others) EXPECT_EQ(wait_exit(p), 0) << "round " << round;
        EXPECT_EQ(wait_exit(reader), 0) << "round " << round << ": the reader saw an entry without its record";

        for (int id : ids) saves[id] = logged(dir.path(), id);
        // Every row belongs to a committed save, and every committed save is whole.
        auto t = Table::open(dir.file("LEDGER"), false);
        std::map<std::pair<std::string, int>, std::multiset<std::string>> rows;
        std::map<std::pair<std::string, int>, Decimal> amount_of_a;
        const std::uint32_t count = t->refresh_count();
        for (std::uint32_t r = 1; r <= count; ++r) {
            t->read(r, true);
            const std::pair<std::string, int> key{t->str(0), static_cast<int>(t->num(1).int_part())};
            rows[key].insert(t->str(2));
            if (t->str(2) == "a") amount_of_a[key] = t->num(3);
        }
        long expected_rows = 0;
        for (const auto& [id, ns] : saves) {
            int last_whole = 0, last_change = 0;
            for (std::size_t k = 0; k < ns.size(); ++k) {
                const auto want = parts_of(ns, k, setup.mixed);
                const auto it = rows.find({writer_name(id), ns[k]});
                if (kind_of(ns[k], setup.mixed) == SaveKind::Whole) last_whole = ns[k];
                if (kind_of(ns[k], setup.mixed) == SaveKind::ChangeOnly) last_change = ns[k];
                if (want.empty()) {
                    EXPECT_EQ(it, rows.end()) << "round " << round << ": rows under a save that only changed rows";
                    continue;
                }
                ASSERT_NE(it, rows.end()) << "round " << round << ": save " << ns[k] << " of " << writer_name(id)
                                          << " committed, then lost";
                EXPECT_EQ(it->second, want) << "round " << round << ": save " << ns[k] << " of " << writer_name(id);
                expected_rows += static_cast<long>(want.size());
            }
            if (last_whole > 0) {
                const int n = last_change > last_whole ? last_change : last_whole;
                const Decimal want(n * 100 + (n == last_whole ? 1 : 2), 2);
                EXPECT_EQ(amount_of_a[std::make_pair(writer_name(id), last_whole)], want)
                    << "round " << round << ": the last change of " << writer_name(id) << "'s row a";
            }
            // A dead writer's single change may have gone in without being logged.
            const int next = ns.empty() ? 1 : ns.back() + 1;
            if (victims.count(id) && kind_of(next, setup.mixed) == SaveKind::Single) {
                const auto it = rows.find({writer_name(id), next});
                if (it != rows.end()) {
                    EXPECT_EQ(it->second, std::multiset<std::string>{"s"}) << "round " << round;
                    expected_rows += 1;
                }
            }
        }
        EXPECT_EQ(static_cast<long>(count), expected_rows)
            << "round " << round << ": rows of a save nobody committed (the dead writer's)";
        auto c = Table::open(cdir + "/COUNTER", false);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto& ns = saves[ids[i]];
            c->read(static_cast<std::uint32_t>(i + 1));
            const int last = ns.empty() ? 0 : ns.back();
            const bool single_next = ids[i] == victim_id && kind_of(last + 1, setup.mixed) == SaveKind::Single;
            if (c->str(0) != writer_name(ids[i])) {
                EXPECT_TRUE(ns.empty()) << "round " << round << ": a committed counter lost";
                continue;
            }
            const auto got = c->num(1).int_part();
            EXPECT_TRUE(got == last || (single_next && got == last + 1)) << "round " << round << ": counter " << got;
        }
        EXPECT_EQ(integrity_check(dir.file("LEDGER.DBF"), {dir.file("LEDGER1.NTX"), dir.file("LEDGER2.NTX")}),
                  std::vector<std::string>{})
            << "round " << round;
        if (::testing::Test::HasFailure()) break;
    }
    for (const auto& [id, ns] : saves) totals.committed += static_cast<long>(ns.size());
    set_durable(true);
}

}  // namespace

TEST(Workstations, AWriterKilledInASaveWhileOthersKeepTheirTablesOpenLosesNoCommittedSave) {
    // I5: a rollback restores only its own save's growth.
    Totals totals;
    run_rounds(6, 2, 26, totals);
    EXPECT_EQ(totals.kills, 6);
    EXPECT_GT(totals.committed, 6);
}

TEST(Workstations, AWriterKilledInASaveOverTwoDirectoriesLeavesNeitherHalf) {
    // I4: one commit point for every directory of a save.
    // Each save's ledger rows here and its counter in the other directory.
    Totals totals;
    run_rounds(6, 2, 27, totals, {.two_dirs = true});
    EXPECT_EQ(totals.kills, 6);
    EXPECT_GT(totals.committed, 6);
}

TEST(Workstations, SavesThatOnlyChangeRowsAndSingleChangesNeverCutWhatOthersCommitted) {
    // I5: a rollback restores only its own save's growth.
    // A rolled-back save that appended nothing cuts nothing: the rows others appended and
    // committed meanwhile stay, whole.
    Totals totals;
    run_rounds(8, 3, 28, totals, {.mixed = true});
    EXPECT_EQ(totals.kills, 8);
    EXPECT_GT(totals.committed, 8);
}

TEST(Workstations, WritersOnTwoMachinesSharingTheDirectoryLoseNoCommittedSaveWhenOneIsKilled) {
    // I13: no save built on what a dying writer's rollback puts back.
    // The file server lets go of a dead writer's locks one file at a time: a record,
    // header or index lock may go before its slot's in the state file. Whoever takes it
    // then waits for the rollback rather than build on what the rollback puts back.
    const std::string missing = machines_missing();
    if (!missing.empty()) GTEST_SKIP() << "workstations on two machines not tried: " << missing;
    Totals totals;
    run_rounds(5, 3, 29, totals, {.mixed = true, .machines = true});
    run_rounds(6, 3, 30, totals, {.two_dirs = true, .mixed = true, .machines = true, .kill_step = 7});
    std::printf("kills: %d, committed saves checked: %ld\n", totals.kills, totals.committed);
    EXPECT_EQ(totals.kills, 11);
    EXPECT_GT(totals.committed, 11);
}

// The long run, in the slow tier (PIUTANG_SLOW_TESTS=1): several writers, many kills
// (PIUTANG_SLOW_KILLS, 60 by default so that a full run stays short; 300 or more by hand),
// a new seed each run (PIUTANG_TEST_SEED repeats one), with saves over one directory and
// over two, and saves that only change rows and single changes.
TEST(Workstations, SlowTierManyWritersHundredsOfKills) {
    // I4: whole or absent, whatever process is killed when.
    if (!testsupport::slow_tier()) GTEST_SKIP() << "set PIUTANG_SLOW_TESTS=1 for the slow tier";
    const unsigned seed = testsupport::run_seed();
    const char* k = std::getenv("PIUTANG_SLOW_KILLS");
    const int kills = k && std::atoi(k) > 0 ? std::atoi(k) : 60;
    Totals totals;
    run_rounds(kills, 3, seed, totals);
    run_rounds(kills, 3, seed + 1, totals, {.two_dirs = true});
    run_rounds(kills, 3, seed + 2, totals, {.mixed = true});
    const int expected = 3 * kills;
    std::printf("kills: %d, committed saves: %ld\n", totals.kills, totals.committed);
    RecordProperty("kills", totals.kills);
    RecordProperty("committed", static_cast<int>(totals.committed));
    EXPECT_EQ(totals.kills, expected);
}

// The same over two machines, long (PIUTANG_SLOW_KILLS rounds of each kind, 60 by
// default): killed at a random write, and at every write in turn from the first.
TEST(Workstations, SlowTierWritersOnTwoMachinesHundredsOfKills) {
    // I13 and I4, across two machines.
    if (!testsupport::slow_tier()) GTEST_SKIP() << "set PIUTANG_SLOW_TESTS=1 for the slow tier";
    const std::string missing = machines_missing();
    if (!missing.empty()) GTEST_SKIP() << "workstations on two machines not tried: " << missing;
    const unsigned seed = testsupport::run_seed();
    const char* k = std::getenv("PIUTANG_SLOW_KILLS");
    const int kills = k && std::atoi(k) > 0 ? std::atoi(k) : 60;
    Totals totals;
    run_rounds(kills, 3, seed, totals, {.mixed = true, .machines = true});
    run_rounds(kills, 3, seed + 1, totals, {.mixed = true, .machines = true, .kill_step = 1});
    run_rounds(kills, 3, seed + 2, totals, {.two_dirs = true, .machines = true});
    std::printf("kills: %d, committed saves checked: %ld\n", totals.kills, totals.committed);
    RecordProperty("kills", totals.kills);
    RecordProperty("committed", static_cast<int>(totals.committed));
    EXPECT_EQ(totals.kills, 3 * kills);
}
