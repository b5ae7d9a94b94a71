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

// One workstation saving until told to stop: each save appends rows a and b of its
// number, marks the previous save's row a as c (a key change) and writes its number
// into its counter row. Every committed save is logged (its number) after the commit.
int run_writer(const std::string& dir, const std::string& cdir, int id, int slot, int kill_at) {
    int k = 0;
    if (kill_at > 0) {
        set_write_fault_hook([&k, kill_at](const std::string&, std::size_t b) -> std::size_t {
            if (++k == kill_at) ::raise(SIGKILL);
            return b;
        });
    }
    const std::string name = writer_name(id);
    const int log = ::open((dir + "/" + name + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    Workspace ws;
    WorkArea& l = ws.use(dir + "/LEDGER");
    l.set_index(dir + "/LEDGER1.NTX");
    l.set_index(dir + "/LEDGER2.NTX");
    WorkArea& c = ws.use(cdir + "/COUNTER");
    std::uint32_t prev_a = 0;
    for (int n = 1; !stopped(dir); ++n) {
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
        c.go_to(static_cast<std::uint32_t>(slot));
        c.lock_record();
        c.put("W", name);
        c.put("N", n);
        c.unlock_record();
        ws.flush_all();
        tx.commit();
        const std::string line = std::to_string(n) + "\n";
        if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
        prev_a = a;
    }
    ::close(log);
    return 0;
}

// Walks the first index again and again: every entry's record is in the table and
// carries that key. Returns the number of walks, or -1 at the first mismatch.
int run_reader(const std::string& dir) {
    auto t = Table::open(dir + "/LEDGER", false);
    auto ix = NtxIndex::open(dir + "/LEDGER1.NTX");
    int walks = 0;
    while (!stopped(dir)) {
        for (bool ok = ix->first(); ok; ok = ix->next()) {
            const NtxEntry& e = ix->current();
            if (!t->read(e.recno)) return -1;
            if (t->str(0) + t->str(1) + t->str(2) != e.key) return -1;
        }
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

// Rounds of: `steady` writers and a reader started with the tables open, one more
// writer killed at a random write of its saves; the others go on a while, then stop.
// `two_dirs`: the counters in a directory of their own.
void run_rounds(int rounds, int steady, unsigned seed, Totals& totals, bool two_dirs = false) {
    TempDir dir;
    const std::string cdir = two_dirs ? dir.file("counters") : dir.path();
    make_tables(dir.path(), cdir);
    set_durable(false);  // the same writes; power loss is not what this tries
    std::mt19937 rng(seed);
    std::map<int, std::vector<int>> saves;  // writer id -> its committed save numbers
    int next_id = 0;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(dir.file("STOP"));
        std::vector<pid_t> others;
        std::vector<int> ids;
        for (int i = 0; i < steady; ++i) {
            const int id = next_id++;
            ids.push_back(id);
            others.push_back(spawn([&, id, i] { return run_writer(dir.path(), cdir, id, i + 1, 0); }));
        }
        pid_t reader = spawn([&] { return run_reader(dir.path()) >= 0 ? 0 : 1; });
        const int victim_id = next_id++;
        ids.push_back(victim_id);
        const int kill_at = std::uniform_int_distribution<int>(1, 400)(rng);
        pid_t victim = spawn([&] { return run_writer(dir.path(), cdir, victim_id, steady + 1, kill_at); });
        const int victim_exit = wait_exit(victim);
        if (victim_exit != -SIGKILL) testsupport::write_file(dir.file("STOP"), "");
        ASSERT_EQ(victim_exit, -SIGKILL) << "round " << round;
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
        const std::uint32_t count = t->refresh_count();
        for (std::uint32_t r = 1; r <= count; ++r) {
            t->read(r, true);
            rows[{t->str(0), static_cast<int>(t->num(1).int_part())}].insert(t->str(2));
        }
        long expected_rows = 0;
        for (const auto& [id, ns] : saves) {
            for (std::size_t k = 0; k < ns.size(); ++k) {
                const bool last = k + 1 == ns.size();
                const auto it = rows.find({writer_name(id), ns[k]});
                ASSERT_NE(it, rows.end()) << "round " << round << ": save " << ns[k] << " of " << writer_name(id)
                                          << " committed, then lost";
                EXPECT_EQ(it->second, (last ? std::multiset<std::string>{"a", "b"} : std::multiset<std::string>{"b", "c"}))
                    << "round " << round << ": save " << ns[k] << " of " << writer_name(id);
                expected_rows += 2;
            }
        }
        EXPECT_EQ(static_cast<long>(count), expected_rows)
            << "round " << round << ": rows of a save nobody committed (the dead writer's)";
        auto c = Table::open(cdir + "/COUNTER", false);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto& ns = saves[ids[i]];
            c->read(static_cast<std::uint32_t>(i + 1));
            if (ns.empty()) {
                EXPECT_NE(c->str(0), writer_name(ids[i])) << "round " << round << ": a counter nobody committed";
                continue;
            }
            EXPECT_EQ(c->str(0), writer_name(ids[i])) << "round " << round;
            EXPECT_EQ(c->num(1).int_part(), ns.back()) << "round " << round;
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
    Totals totals;
    run_rounds(6, 2, 26, totals);
    EXPECT_EQ(totals.kills, 6);
    EXPECT_GT(totals.committed, 6);
}

TEST(Workstations, AWriterKilledInASaveOverTwoDirectoriesLeavesNeitherHalf) {
    // Each save's ledger rows here and its counter in the other directory.
    Totals totals;
    run_rounds(6, 2, 27, totals, true);
    EXPECT_EQ(totals.kills, 6);
    EXPECT_GT(totals.committed, 6);
}

// The long run, in the slow tier (PIUTANG_SLOW_TESTS=1): several writers, many kills
// (PIUTANG_SLOW_KILLS, 60 by default so that a full run stays short; 300 or more by hand),
// a new seed each run (PIUTANG_TEST_SEED repeats one).
TEST(Workstations, SlowTierManyWritersHundredsOfKills) {
    if (!testsupport::slow_tier()) GTEST_SKIP() << "set PIUTANG_SLOW_TESTS=1 for the slow tier";
    const unsigned seed = testsupport::run_seed();
    const char* k = std::getenv("PIUTANG_SLOW_KILLS");
    const int kills = k && std::atoi(k) > 0 ? std::atoi(k) : 60;
    Totals totals;
    run_rounds(kills, 3, seed, totals);
    // As many again with every save over two directories.
    run_rounds(kills, 3, seed + 1, totals, true);
    std::printf("kills: %d, committed saves: %ld\n", totals.kills, totals.committed);
    RecordProperty("kills", totals.kills);
    RecordProperty("committed", static_cast<int>(totals.committed));
    EXPECT_EQ(totals.kills, 2 * kills);
}
