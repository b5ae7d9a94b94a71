// Rebuilds keep what an index is (its order, its unique rule), the integrity check
// follows that rule, and a table opened while another process rolls a save back is
// never taken for a damaged one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "storage/dbf.h"
#include "storage/error.h"
#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/ntx.h"
#include "storage/workarea.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::TempDir;

namespace {

std::string make_notes(const TempDir& dir, const std::vector<std::string>& notes) {
    std::string path = Table::create(dir.file("T"), {{"NOTA", 'C', 4, 0}});
    Workspace ws;
    WorkArea& a = ws.use(path);
    for (const auto& n : notes) {
        a.append_blank();
        a.put("NOTA", n);
    }
    return path;
}

std::vector<std::string> keys_in_order(WorkArea& a) {
    std::vector<std::string> v;
    for (a.go_top(); !a.eof(); a.skip()) v.push_back(a.str("NOTA"));
    return v;
}

}  // namespace

TEST(WholeTable, ADescendingIndexStaysDescendingThroughEveryRebuild) {
    // I12: a whole-file replacement is old or new.
    struct Case {
        const char* name;
        std::function<void(WorkArea&, const TempDir&)> run;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"reindex", [](WorkArea& a, const TempDir&) { a.reindex(); }, {"C   ", "A   ", "A   "}},
        {"pack", [](WorkArea& a, const TempDir&) { a.pack(); }, {"C   ", "A   ", "A   "}},
        {"append from",
         [](WorkArea& a, const TempDir& d) {
             const std::string src = Table::create(d.file("SRC"), {{"NOTA", 'C', 4, 0}});
             Workspace w;
             WorkArea& s = w.use(src);
             s.append_blank();
             s.put("NOTA", "D");
             w.close_all();
             a.append_from(src);
         },
         {"D   ", "C   ", "A   ", "A   "}},
        {"zap", [](WorkArea& a, const TempDir&) { a.zap(); }, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string dbf = make_notes(dir, {"B", "A", "C", "A"});
        NtxHeader h;
        h.key_length = 4;
        h.key_expr = "NOTA";
        h.descending = true;
        NtxIndex::build(dir.file("DESC.NTX"), h, {{"B   ", 1}, {"A   ", 2}, {"C   ", 3}, {"A   ", 4}});
        {
            Workspace ws;
            WorkArea& a = ws.use(dbf, "", true);
            a.set_index(dir.file("DESC.NTX"));
            a.go_to(1);
            a.delete_record();  // what a pack takes away
            c.run(a, dir);
            EXPECT_TRUE(a.index(1).header().descending) << c.name;
            EXPECT_EQ(keys_in_order(a), c.want) << c.name;
        }
        EXPECT_TRUE(NtxIndex::open(dir.file("DESC.NTX"))->header().descending) << c.name;
        EXPECT_EQ(integrity_check(dbf, {dir.file("DESC.NTX")}), std::vector<std::string>{}) << c.name;
    }
}

// A pack builds all of a table's indexes from one pass over it, several blocks of
// keys on threads of their own: each file comes out byte for byte as the single-index
// build writes it (plain, with a condition, unique, descending, a number and a date).
TEST(WholeTable, IndexesBuiltTogetherEqualThoseBuiltOneAtATime) {
    TempDir dir;
    const std::string dbf = Table::create(dir.file("T"), {{"RELASI", 'C', 6, 0},
                                                          {"NOTA", 'C', 8, 0},
                                                          {"TANGGAL", 'D', 8, 0},
                                                          {"DEBET", 'N', 12, 2}});
    constexpr int kRows = 20000;  // more than one block of keys per index
    {
        Workspace ws;
        WorkArea& a = ws.use(dbf, "", true);
        for (int i = 1; i <= kRows; ++i) {
            a.append_blank();
            a.put("RELASI", "C" + std::to_string(i * 7919 % 613));
            a.put("NOTA", std::to_string(i * 104729 % 5003));  // repeats: unique keeps the first
            a.put("TANGGAL", *Date::from_ymd(2024, 1 + i % 12, 1 + i % 28));
            a.put("DEBET", Decimal(i % 5 == 0 ? 0 : i * 13 % 9973, 2));
            if (i % 17 == 0) a.delete_record();  // the pack drops these
        }
    }
    const std::vector<WorkArea::IndexSpec> specs = {
        {dir.file("I1.NTX"), "RELASI+NOTA+DTOS(TANGGAL)", "", false, false},
        {dir.file("I2.NTX"), "NOTA", "", true, false},
        {dir.file("I3.NTX"), "DTOS(TANGGAL)+RELASI", "DEBET > 0", false, false},
        {dir.file("I4.NTX"), "RELASI", "", false, true},
        {dir.file("I5.NTX"), "DEBET", "", false, false},
        {dir.file("I6.NTX"), "TANGGAL", "DEBET = 0", true, true},
    };
    std::vector<std::string> starts;
    {
        Workspace ws;
        WorkArea& a = ws.use(dbf, "", true);
        std::uint32_t last = 0;
        a.pack_with(
            specs, "Index", [&](std::size_t i) { starts.push_back(specs[i].key); },
            [&](std::uint32_t done, std::uint32_t) { last = done; });
        EXPECT_EQ(last, a.reccount());
    }
    ASSERT_EQ(starts.size(), specs.size());  // every index's window, in order
    for (std::size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(starts[i], specs[i].key);
    // The same files again, one index at a time over the packed table.
    std::vector<std::string> together, single;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        together.push_back(specs[i].path);
        single.push_back(dir.file("S" + std::to_string(i + 1) + ".NTX"));
        std::filesystem::copy_file(specs[i].path, single.back());
    }
    {
        Workspace ws;
        WorkArea& a = ws.use(dbf, "", true);
        for (const auto& f : single) a.set_index(f);
        a.reindex();
    }
    auto bytes = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (std::size_t i = 0; i < specs.size(); ++i) {
        EXPECT_GT(bytes(together[i]).size(), 1024u * 3) << specs[i].key;
        EXPECT_EQ(bytes(together[i]), bytes(single[i])) << specs[i].key;
    }
    EXPECT_EQ(integrity_check(dbf, together), std::vector<std::string>{});

    // Within a small budget (short runs merged from their files, small record chunks
    // and key blocks, queues full) and a large one the same files come out.
    for (const std::size_t budget : {std::size_t{256} << 10, std::size_t{4} << 20}) {
        std::vector<WorkArea::IndexSpec> again = specs;
        for (std::size_t i = 0; i < again.size(); ++i) again[i].path = dir.file("B" + std::to_string(i + 1) + ".NTX");
        {
            Workspace ws;
            WorkArea& a = ws.use(dbf, "", true);
            a.pack_with(again, "Index", {}, {}, budget);
        }
        for (std::size_t i = 0; i < specs.size(); ++i)
            EXPECT_EQ(bytes(again[i].path), bytes(together[i])) << specs[i].key << " within " << budget;
    }
}

// A unique index holds one entry per key: a record whose key is already there gets
// none, and when the record holding a key's entry takes another key, the old key
// leaves the index although other records still have it.
TEST(WholeTable, IntegrityCheckFollowsTheUniqueRuleAndStillFindsWrongEntries) {
    TempDir dir;
    const std::string dbf = make_notes(dir, {"A", "A", "B"});
    {
        Workspace ws;
        WorkArea& a = ws.use(dbf);
        a.create_index(dir.file("U"), "NOTA", "", true);
        EXPECT_EQ(keys_in_order(a), (std::vector<std::string>{"A   ", "B   "}));
        // Record 1 holds A's entry; it becomes C. Record 2 is still A, not in the index.
        a.go_to(1);
        a.lock_record();
        a.put("NOTA", "C");
        a.unlock_record();
        EXPECT_EQ(keys_in_order(a), (std::vector<std::string>{"B   ", "C   "}));
        // A new record of a key already present gets no entry.
        a.append_blank();
        a.put("NOTA", "B");
        a.unlock_record();
    }
    EXPECT_EQ(integrity_check(dbf, {dir.file("U.NTX")}), std::vector<std::string>{});

    // An entry for a key its record does not have is still a fault.
    NtxHeader h;
    h.key_length = 4;
    h.key_expr = "NOTA";
    h.unique = true;
    NtxIndex::build(dir.file("BAD.NTX"), h, {{"A   ", 4}, {"B   ", 3}, {"C   ", 1}});
    const auto problems = integrity_check(dbf, {dir.file("BAD.NTX")});
    ASSERT_EQ(problems.size(), 1u) << problems.size();
    EXPECT_NE(problems[0].find("record 4 dengan kunci salah 'A   '"), std::string::npos) << problems[0];
}

// One process keeps appending rows, writing the count and rolling the save back (the
// count put back, then the file cut), while another opens the table again and again.
// The saver goes on until the opener has opened it often enough, however busy the machine.
TEST(WholeTable, ATableOpenedWhileAnotherProcessRollsBackIsNeverCalledDamaged) {
    TempDir dir;
    const std::string dbf = make_notes(dir, {"A", "B", "C"});
    void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* opened = new (shared) std::atomic<int>(0);
    testsupport::Channel ready;
    const pid_t child = testsupport::spawn([&] {
        set_durable(false);
        auto t = Table::open(dbf, false);
        ready.send();
        for (int i = 0; i < 1500 || (opened->load() < 200 && i < 200000); ++i) {
            Transaction tx;
            std::uint32_t n = 0;
            for (int k = 0; k < 4; ++k) {
                n = t->append_blank();
                t->put(0, "X");
                t->write();
            }
            // The count as a commit writes it, then taken back.
            char b[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                         static_cast<char>(n >> 24)};
            t->file().write_at(4, b, 4);
            tx.rollback();
        }
        return 0;
    });
    ready.recv();
    int opens = 0, refused = 0;
    std::string first;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        try {
            auto t = Table::open(dbf, false);
            opened->store(++opens);
        } catch (const Error& e) {
            if (first.empty()) first = e.what();
            ++refused;
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(opens, 100);
    EXPECT_EQ(refused, 0) << first;
    EXPECT_EQ(integrity_check(dbf, {}), std::vector<std::string>{});
    ::munmap(shared, sizeof(std::atomic<int>));
}
