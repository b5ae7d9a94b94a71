// The .ntx index: file layout, seeks and cursors, the B-tree under random changes,
// bulk build, change detection between handles and processes, corrupt files.
#include "storage/ntx.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>

#include "storage/error.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "support/process.h"

namespace fs = std::filesystem;
using storage::Error;
using storage::ErrorKind;
using storage::NtxEntry;
using storage::NtxHeader;
using storage::NtxIndex;
using storage::Transaction;

namespace {

using Pair = std::pair<std::string, std::uint32_t>;

class NtxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ntxtestXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (fs::path(dir) / name).string(); }
    std::string dir;
};

NtxHeader make_header(unsigned key_len, bool descending = false, bool unique = false) {
    NtxHeader h;
    h.key_length = static_cast<std::uint16_t>(key_len);
    h.key_expr = "KODE";
    h.descending = descending;
    h.unique = unique;
    return h;
}

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::string num_key(unsigned v, std::size_t len) {
    char b[16];
    std::snprintf(b, sizeof b, "%07u", v);
    return pad(b, len);
}

std::vector<Pair> walk_all(NtxIndex& ix) {
    std::vector<Pair> out;
    ix.walk([&](const NtxEntry& e) { out.emplace_back(e.key, e.recno); });
    return out;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

unsigned u16(const std::vector<std::uint8_t>& b, std::size_t o) { return b[o] | (b[o + 1] << 8); }
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t o) {
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
}
void put32(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Depth of the tree (leftmost path) and length of the free-page chain, read from the bytes.
struct Shape {
    int depth = 0;
    int free_pages = 0;
    std::size_t pages = 0;
};
Shape shape(const std::string& path) {
    auto b = read_file(path);
    Shape s;
    s.pages = b.size() / 1024;
    std::uint32_t p = u32(b, 4);
    for (;;) {
        ++s.depth;
        std::uint32_t c = u32(b, p + u16(b, p + 2));
        if (c == 0) break;
        p = c;
    }
    for (std::uint32_t f = u32(b, 8); f != 0; f = u32(b, f)) ++s.free_pages;
    return s;
}

template <class F>
void expect_corrupt(const std::string& path, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

}  // namespace

TEST_F(NtxTest, MaxItemsFollowKeyLength) {
    struct Case {
        unsigned key_len, max_items;
    } cases[] = {{1, 90}, {8, 54}, {10, 50}, {30, 24}, {100, 8}, {250, 2}};
    for (auto c : cases) {
        NtxIndex::build(file("M.NTX"), make_header(c.key_len), {});
        auto ix = NtxIndex::open(file("M.NTX"));
        EXPECT_EQ(ix->header().max_items, c.max_items) << c.key_len;
        EXPECT_EQ(ix->header().half_items, c.max_items / 2) << c.key_len;
        EXPECT_EQ(ix->header().item_size, c.key_len + 8) << c.key_len;
    }
    // No room for two items of a 400-byte key.
    EXPECT_THROW(NtxIndex::build(file("M.NTX"), make_header(400), {}), Error);
    EXPECT_THROW(NtxIndex::build(file("M.NTX"), make_header(0), {}), Error);
}

TEST_F(NtxTest, FileLayoutMatchesTheFormat) {
    NtxHeader h = make_header(10);
    h.key_expr = "KODE+DTOS(TGL)";
    h.for_expr = "LUNAS";
    h.key_decimals = 2;
    h.descending = false;
    NtxIndex::build(file("A.NTX"), h, {{"CCC", 3}, {"AAA", 1}, {"BBB", 2}});
    auto b = read_file(file("A.NTX"));
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(u16(b, 0), 6u);
    EXPECT_EQ(u16(b, 2), 0u);
    EXPECT_EQ(u32(b, 4), 1024u);
    EXPECT_EQ(u32(b, 8), 0u);
    EXPECT_EQ(u16(b, 12), 18u);
    EXPECT_EQ(u16(b, 14), 10u);
    EXPECT_EQ(u16(b, 16), 2u);
    EXPECT_EQ(u16(b, 18), 50u);
    EXPECT_EQ(u16(b, 20), 25u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[22])), "KODE+DTOS(TGL)");
    EXPECT_EQ(b[278], 0);
    EXPECT_EQ(b[280], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[282])), "LUNAS");
    for (std::size_t i = 282 + 6; i < 1024; ++i) ASSERT_EQ(b[i], 0) << i;
    for (std::size_t i = 22 + 15; i < 278; ++i) ASSERT_EQ(b[i], 0) << i;

    // The root leaf: count, offset table (51 entries) and items.
    const std::size_t pg = 1024, base = 2 + 2 * 51;
    EXPECT_EQ(u16(b, pg), 3u);
    for (unsigned i = 0; i <= 50; ++i) ASSERT_EQ(u16(b, pg + 2 + 2 * i), base + i * 18) << i;
    const char* keys[] = {"AAA       ", "BBB       ", "CCC       "};
    for (unsigned i = 0; i < 3; ++i) {
        std::size_t o = pg + base + i * 18;
        EXPECT_EQ(u32(b, o), 0u);
        EXPECT_EQ(u32(b, o + 4), i + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[o + 8]), 10), keys[i]);
    }
    EXPECT_EQ(u32(b, pg + base + 3 * 18), 0u);

    // An insert bumps the counter; the new key takes a free slot and only the
    // offset table is reordered.
    {
        auto ix = NtxIndex::open(file("A.NTX"));
        ix->insert("AAB", 7);
        EXPECT_TRUE(ix->erase("CCC", 3));
        EXPECT_FALSE(ix->erase("CCC", 3));
    }
    b = read_file(file("A.NTX"));
    EXPECT_EQ(u16(b, 2), 2u);
    EXPECT_EQ(u16(b, pg), 3u);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[pg + base + i * 18 + 8]), 10), keys[i]);
    const char* now[] = {"AAA       ", "AAB       ", "BBB       "};
    std::set<unsigned> offs;
    for (unsigned i = 0; i <= 50; ++i) offs.insert(u16(b, pg + 2 + 2 * i));
    EXPECT_EQ(offs.size(), 51u);  // still a permutation of the slots
    for (unsigned i = 0; i < 3; ++i) {
        std::size_t o = pg + u16(b, pg + 2 + 2 * i);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[o + 8]), 10), now[i]);
    }
    EXPECT_EQ(u32(b, pg + u16(b, pg + 2 + 2 * 1) + 4), 7u);
}

TEST_F(NtxTest, BuiltTreeHasTwoLevelsWithRealKeysInTheRoot) {
    // 51 entries of a 10-byte key (50 per page): two leaves of 25 and a root of one key.
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 51; ++i) in.push_back({num_key(i, 10), i + 1});
    NtxIndex::build(file("B.NTX"), make_header(10), in);
    auto b = read_file(file("B.NTX"));
    ASSERT_EQ(b.size(), 4u * 1024);
    std::uint32_t root = u32(b, 4);
    EXPECT_EQ(u16(b, root), 1u);
    std::size_t it0 = root + u16(b, root + 2), it1 = root + u16(b, root + 4);
    EXPECT_EQ(u32(b, it0 + 4), 26u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[it0 + 8]), 10), num_key(25, 10));
    std::uint32_t left = u32(b, it0), right = u32(b, it1);
    ASSERT_NE(left, 0u);
    ASSERT_NE(right, 0u);
    EXPECT_EQ(u16(b, left), 25u);
    EXPECT_EQ(u16(b, right), 25u);
    EXPECT_EQ(u32(b, left + u16(b, left + 2) + 4), 1u);
    EXPECT_EQ(u32(b, right + u16(b, right + 2) + 4), 27u);
    auto ix = NtxIndex::open(file("B.NTX"));
    EXPECT_TRUE(ix->check().empty());
    EXPECT_EQ(walk_all(*ix).size(), 51u);
}

TEST_F(NtxTest, SeekSemantics) {
    std::vector<NtxEntry> in = {{"APPLE", 5}, {"APPLE", 2}, {"APRIC", 7}, {"BANANA", 1},
                                {"BAND", 3},  {"CHERRY", 4}, {"CHERRY", 9}};
    NtxIndex::build(file("S.NTX"), make_header(6), in);
    auto ix = NtxIndex::open(file("S.NTX"));
    struct Case {
        const char* value;
        bool soft;
        std::uint32_t after;
        bool found;
        const char* key;  // nullptr: eof
        std::uint32_t recno;
    } cases[] = {
        {"APPLE ", false, 0, true, "APPLE ", 2},   // exact, first of duplicates
        {"APPLE", false, 0, true, "APPLE ", 2},    // shorter value is a prefix
        {"APR", false, 0, true, "APRIC ", 7},
        {"BAN", false, 0, true, "BANANA", 1},
        {"", false, 0, true, "APPLE ", 2},
        {"BANB", false, 0, false, nullptr, 0},     // not found
        {"BANB", true, 0, false, "BAND  ", 3},     // soft: next key
        {"AA", true, 0, false, "APPLE ", 2},       // before the first
        {"ZZ", true, 0, false, nullptr, 0},        // after the last
        {"ZZ", false, 0, false, nullptr, 0},
        {"APPLE ", false, 2, true, "APPLE ", 5},   // duplicates ordered by record number
        {"CHERRY", false, 4, true, "CHERRY", 9},
        {"CHERRY", true, 9, false, nullptr, 0},
        {"CHERRY", false, 9, false, nullptr, 0},
        {"BANANA", true, 1, false, "BAND  ", 3},
        {"APPLEXX", true, 0, false, "APRIC ", 7},  // longer than the key
        {"BAND    ", false, 0, true, "BAND  ", 3}, // trailing blanks beyond the key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.value + "' soft=" + std::to_string(c.soft) + " after=" + std::to_string(c.after));
        EXPECT_EQ(ix->seek(c.value, c.soft, c.after), c.found);
        if (!c.key) {
            EXPECT_TRUE(ix->eof());
        } else {
            ASSERT_FALSE(ix->eof());
            EXPECT_EQ(ix->current().key, c.key);
            EXPECT_EQ(ix->current().recno, c.recno);
        }
    }

    // Cursor movement.
    ASSERT_TRUE(ix->seek("APPLE", false));
    ASSERT_TRUE(ix->next());
    EXPECT_EQ(ix->current().recno, 5u);
    ASSERT_TRUE(ix->next());
    EXPECT_EQ(ix->current().key, "APRIC ");
    ASSERT_TRUE(ix->last());
    EXPECT_EQ(ix->current().recno, 9u);
    EXPECT_FALSE(ix->next());
    EXPECT_TRUE(ix->eof());
    ASSERT_TRUE(ix->prev());  // from eof back to the last
    EXPECT_EQ(ix->current().recno, 9u);
    ASSERT_TRUE(ix->first());
    EXPECT_FALSE(ix->bof());
    EXPECT_FALSE(ix->prev());
    EXPECT_TRUE(ix->bof());
    ASSERT_TRUE(ix->next());  // from bof to the first
    EXPECT_EQ(ix->current().recno, 2u);
    EXPECT_TRUE(ix->go_to("BAND", 3));
    EXPECT_EQ(ix->current().key, "BAND  ");
    ASSERT_TRUE(ix->prev());
    EXPECT_EQ(ix->current().key, "BANANA");
    EXPECT_FALSE(ix->go_to("BAND", 4));
    EXPECT_TRUE(ix->eof());

    // An empty index is at eof and bof at once.
    NtxIndex::build(file("E.NTX"), make_header(6), {});
    auto ex = NtxIndex::open(file("E.NTX"));
    EXPECT_FALSE(ex->first());
    EXPECT_TRUE(ex->eof());
    EXPECT_TRUE(ex->bof());
    EXPECT_FALSE(ex->last());
    EXPECT_FALSE(ex->seek("A", true));
    EXPECT_TRUE(ex->eof());
}

TEST_F(NtxTest, DescendingAndUniqueIndexes) {
    std::vector<NtxEntry> in = {{"APPLE", 5}, {"APPLE", 2}, {"APRIC", 7}, {"BANANA", 1},
                                {"BAND", 3},  {"CHERRY", 4}, {"CHERRY", 9}};
    NtxIndex::build(file("D.NTX"), make_header(6, true), in);
    auto ix = NtxIndex::open(file("D.NTX"));
    std::vector<Pair> want = {{"CHERRY", 9}, {"CHERRY", 4}, {"BAND  ", 3}, {"BANANA", 1},
                              {"APRIC ", 7}, {"APPLE ", 5}, {"APPLE ", 2}};
    EXPECT_EQ(walk_all(*ix), want);
    EXPECT_TRUE(ix->seek("BAN", false));
    EXPECT_EQ(ix->current().key, "BAND  ");
    EXPECT_FALSE(ix->seek("BANB", true));
    EXPECT_EQ(ix->current().key, "BANANA");
    EXPECT_TRUE(ix->seek("CHERRY", false, 9));
    EXPECT_EQ(ix->current().recno, 4u);
    EXPECT_TRUE(ix->seek("A", false));  // the first "A..." in descending order
    EXPECT_EQ(ix->current().key, "APRIC ");
    EXPECT_FALSE(ix->seek("0", true));  // every key sorts before it
    EXPECT_TRUE(ix->eof());
    ix->insert("BANC", 8);
    ix->insert("APPLE", 1);
    EXPECT_TRUE(ix->erase("CHERRY", 9));
    want = {{"CHERRY", 4}, {"BAND  ", 3}, {"BANC  ", 8}, {"BANANA", 1}, {"APRIC ", 7},
            {"APPLE ", 5}, {"APPLE ", 2}, {"APPLE ", 1}};
    EXPECT_EQ(walk_all(*ix), want);
    EXPECT_TRUE(ix->check().empty());

    // Unique: one entry per key, the lowest record number; inserting a present key changes nothing.
    NtxIndex::build(file("U.NTX"), make_header(6, false, true), in);
    auto ux = NtxIndex::open(file("U.NTX"));
    want = {{"APPLE ", 2}, {"APRIC ", 7}, {"BANANA", 1}, {"BAND  ", 3}, {"CHERRY", 4}};
    EXPECT_EQ(walk_all(*ux), want);
    ux->insert("BAND", 10);
    EXPECT_EQ(walk_all(*ux), want);
    EXPECT_TRUE(ux->check().empty());
}

// Random inserts and erases against a multiset, in rounds that grow the index to
// `target` entries and shrink it to nothing, until at least `min_ops` changes.
void random_run(const std::string& path, unsigned klen, bool desc, std::size_t target, std::size_t min_ops,
                unsigned seed) {
    NtxIndex::build(path, make_header(klen, desc), {});
    auto ix = NtxIndex::open(path);
    std::multiset<Pair> model;
    std::mt19937 rng(seed);
    auto rand_pair = [&] {
        return Pair{num_key(static_cast<unsigned>(rng() % 1500), klen), static_cast<std::uint32_t>(1 + rng() % 40)};
    };
    std::unique_ptr<Transaction> tx;
    auto end_tx = [&] {
        if (tx) tx->commit();
        tx.reset();
    };
    auto compare = [&] {
        end_tx();
        auto got = walk_all(*ix);
        std::vector<Pair> want(model.begin(), model.end());
        if (desc) std::reverse(want.begin(), want.end());
        ASSERT_EQ(got, want);
        auto problems = ix->check();
        ASSERT_TRUE(problems.empty()) << problems.front();
    };
    std::size_t ops = 0, first_peak = 0;
    // Every other thousand changes run in one transaction, as a bulk caller's do; the
    // others each commit on its own.
    auto next_op = [&] {
        ++ops;
        const bool batched = (ops / 1000) % 2 == 1;
        if (batched && !tx) tx = std::make_unique<Transaction>();
        if (!batched) end_tx();
        return ops;
    };
    for (int round = 0; round < 3 || ops < min_ops; ++round) {
        while (model.size() < target) {
            Pair p = rand_pair();
            if (rng() % 10 < 7) {
                ix->insert(p.first, p.second);
                model.insert(p);
            } else {
                if (!model.empty() && rng() % 8) {
                    auto it = model.lower_bound(p);
                    if (it == model.end()) it = model.begin();
                    p = *it;
                }
                auto it = model.find(p);
                ASSERT_EQ(ix->erase(p.first, p.second), it != model.end());
                if (it != model.end()) model.erase(it);
            }
            if (next_op() % 5000 == 0) {
                ASSERT_NO_FATAL_FAILURE(compare());
            }
        }
        ASSERT_NO_FATAL_FAILURE(compare());
        // The root has grown several times; after the first round the file stays
        // about as large as at its first peak, the freed pages being used again.
        Shape peak = shape(path);
        EXPECT_GE(peak.depth, 4);
        if (round == 0) first_peak = peak.pages;
        else EXPECT_LE(peak.pages, first_peak + first_peak / 5) << "round " << round;
        while (!model.empty()) {
            Pair p = rand_pair();
            if (rng() % 10 < 2) {
                ix->insert(p.first, p.second);
                model.insert(p);
            } else {
                auto it = model.lower_bound(p);
                if (it == model.end()) it = model.begin();
                p = *it;
                ASSERT_TRUE(ix->erase(p.first, p.second));
                model.erase(model.find(p));
            }
            if (next_op() % 5000 == 0) {
                ASSERT_NO_FATAL_FAILURE(compare());
            }
        }
        ASSERT_NO_FATAL_FAILURE(compare());
        // Emptied: the root is a lone leaf again and every other page is free.
        Shape empty = shape(path);
        EXPECT_EQ(empty.depth, 1);
        EXPECT_EQ(static_cast<std::size_t>(empty.free_pages), empty.pages - 2);
        EXPECT_FALSE(ix->first());
    }
    EXPECT_GE(ops, min_ops);
}

// Small pages (8 items) so that splits, borrowing, merges, root growth and shrink
// happen all the time.
TEST_F(NtxTest, RandomChangesMatchAMultiset) {
    ASSERT_NO_FATAL_FAILURE(random_run(file("R.NTX"), 100, false, 5000, 100000, 12345));
}

// The smallest page (2 items, a page may fall to 1) in descending order.
TEST_F(NtxTest, RandomChangesOnTwoItemPagesDescending) {
    NtxIndex::build(file("R2.NTX"), make_header(250), {});
    ASSERT_EQ(NtxIndex::open(file("R2.NTX"))->header().max_items, 2);
    ASSERT_NO_FATAL_FAILURE(random_run(file("R2.NTX"), 250, true, 800, 10000, 777));
}

TEST_F(NtxTest, BuildEqualsInsertingOneByOne) {
    for (bool desc : {false, true}) {
        SCOPED_TRACE(desc ? "descending" : "ascending");
        std::mt19937 rng(desc ? 7 : 8);
        std::vector<NtxEntry> in;
        for (unsigned i = 0; i < 30000; ++i) in.push_back({num_key(static_cast<unsigned>(rng() % 20000), 30), i + 1});
        NtxIndex::build(file("BA.NTX"), make_header(30, desc), in);
        NtxIndex::build(file("BB.NTX"), make_header(30, desc), {});
        auto a = NtxIndex::open(file("BA.NTX"));
        auto b = NtxIndex::open(file("BB.NTX"));
        {
            Transaction tx;  // one by one, committed together as a bulk caller's are
            for (const auto& e : in) b->insert(e.key, e.recno);
            tx.commit();
        }
        auto wa = walk_all(*a);
        EXPECT_EQ(wa.size(), in.size());
        EXPECT_EQ(wa, walk_all(*b));
        EXPECT_TRUE(a->check().empty());
        EXPECT_TRUE(b->check().empty());
        // The packed tree takes changes like any other.
        for (unsigned i = 0; i < 3000; ++i) {
            a->insert(num_key(i * 7, 30), 100000 + i);
            ASSERT_TRUE(a->erase(in[i].key, in[i].recno));
        }
        auto problems = a->check();
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    // A large build in one go: every entry, in order.
    std::vector<NtxEntry> big;
    std::mt19937 rng(99);
    for (unsigned i = 0; i < 200000; ++i) big.push_back({num_key(static_cast<unsigned>(rng() % 1000000), 30), i + 1});
    NtxIndex::build(file("BIG.NTX"), make_header(30), big);
    auto ix = NtxIndex::open(file("BIG.NTX"));
    std::size_t n = 0;
    Pair last;
    bool sorted = true;
    ix->walk([&](const NtxEntry& e) {
        Pair p{e.key, e.recno};
        if (n++ && p < last) sorted = false;
        last = p;
    });
    EXPECT_EQ(n, big.size());
    EXPECT_TRUE(sorted);
    EXPECT_TRUE(ix->check().empty());
}

// Seeks on a deep tree (entries in interior pages too) against a sorted vector.
TEST_F(NtxTest, SeekAndStepOnADeepTree) {
    const unsigned klen = 100;
    std::mt19937 rng(5);
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 4000; ++i) in.push_back({num_key(static_cast<unsigned>(rng() % 3000) * 10, klen), i + 1});
    NtxIndex::build(file("T.NTX"), make_header(klen), in);
    auto ix = NtxIndex::open(file("T.NTX"));
    std::vector<Pair> sorted;
    for (auto& e : in) sorted.emplace_back(e.key, e.recno);
    std::sort(sorted.begin(), sorted.end());
    for (int t = 0; t < 2000; ++t) {
        unsigned v = static_cast<unsigned>(rng() % 31000);
        std::string full = num_key(v, klen);
        std::string probe = full.substr(0, 3 + rng() % 5);
        auto it = std::lower_bound(sorted.begin(), sorted.end(), Pair{probe, 0},
                                   [](const Pair& a, const Pair& b) { return a.first.compare(0, b.first.size(), b.first) < 0; });
        bool want_found = it != sorted.end() && it->first.compare(0, probe.size(), probe) == 0;
        ASSERT_EQ(ix->seek(probe, true), want_found) << probe;
        if (it == sorted.end()) {
            ASSERT_TRUE(ix->eof());
            continue;
        }
        ASSERT_EQ(Pair(ix->current().key, ix->current().recno), *it);
        // A few steps either way walk the same neighbours.
        auto jt = it;
        for (int s = 0; s < 5 && jt + 1 != sorted.end(); ++s) {
            ++jt;
            ASSERT_TRUE(ix->next());
            ASSERT_EQ(Pair(ix->current().key, ix->current().recno), *jt);
        }
        for (int s = 0; s < 10 && jt != sorted.begin(); ++s) {
            --jt;
            ASSERT_TRUE(ix->prev());
            ASSERT_EQ(Pair(ix->current().key, ix->current().recno), *jt);
        }
    }
    // A full walk by cursor both ways.
    std::vector<Pair> fwd, back;
    for (bool ok = ix->first(); ok; ok = ix->next()) fwd.emplace_back(ix->current().key, ix->current().recno);
    for (bool ok = ix->last(); ok; ok = ix->prev()) back.emplace_back(ix->current().key, ix->current().recno);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(fwd, sorted);
    EXPECT_EQ(back, sorted);
}

TEST_F(NtxTest, SecondHandleSeesChangesThroughTheCounter) {
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 2000; ++i) in.push_back({num_key(i * 10, 30), i + 1});
    NtxIndex::build(file("C.NTX"), make_header(30), in);
    auto w = NtxIndex::open(file("C.NTX"));
    auto r = NtxIndex::open(file("C.NTX"));

    ASSERT_TRUE(r->first());
    EXPECT_EQ(r->current().recno, 1u);
    w->insert(num_key(5, 30), 9001);  // lands between the first two
    EXPECT_EQ(w->header().version, 1u);
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->current().recno, 9001u);
    EXPECT_EQ(r->header().version, 1u);

    // The reader's current entry vanishes: the next one follows it.
    ASSERT_TRUE(r->seek(num_key(500, 30), false));
    EXPECT_TRUE(w->erase(num_key(500, 30), 51));
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->current().recno, 52u);
    EXPECT_TRUE(w->erase(num_key(510, 30), 52));
    ASSERT_TRUE(r->prev());
    EXPECT_EQ(r->current().recno, 50u);
    // The same through the cursor's own handle.
    EXPECT_TRUE(r->erase(num_key(490, 30), 50));
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->current().recno, 53u);
    r->insert(num_key(525, 30), 9002);
    ASSERT_TRUE(r->next());
    EXPECT_EQ(r->current().recno, 9002u);

    // Many changes (splits, merges, a new root) while the reader holds a place.
    ASSERT_TRUE(r->seek(num_key(10000, 30), false));
    for (unsigned i = 0; i < 3000; ++i) w->insert(num_key(i * 10 + 1, 30), 20000 + i);
    for (unsigned i = 0; i < 1500; ++i) {
        if (i == 49 || i == 50 || i == 51) continue;  // erased above
        ASSERT_TRUE(w->erase(num_key(i * 10, 30), i + 1)) << i;
    }
    std::vector<Pair> rest;
    for (bool ok = r->next(); ok; ok = r->next()) rest.emplace_back(r->current().key, r->current().recno);
    std::vector<Pair> all = walk_all(*w);
    auto from = std::upper_bound(all.begin(), all.end(), Pair{num_key(10000, 30), 1001});
    EXPECT_EQ(rest, std::vector<Pair>(from, all.end()));
    EXPECT_EQ(walk_all(*r), all);
    EXPECT_TRUE(r->check().empty());
    ASSERT_TRUE(r->first());
    EXPECT_EQ(r->current().recno, 20000u);
}

TEST_F(NtxTest, FailedBuildLeavesTheOldFileWhole) {
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 5000; ++i) in.push_back({num_key(i, 30), i + 1});
    NtxIndex::build(file("F.NTX"), make_header(30), in);
    auto before = read_file(file("F.NTX"));
    int writes = 0;
    storage::set_write_fault_hook([&](const std::string& path, std::size_t n) -> std::size_t {
        if (path.find(".tmp") != std::string::npos && ++writes == 2) return n / 2;
        return n;
    });
    std::vector<NtxEntry> more;
    for (unsigned i = 0; i < 20000; ++i) more.push_back({num_key(i * 3, 30), i + 1});
    try {
        NtxIndex::build(file("F.NTX"), make_header(30), more);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
    }
    storage::set_write_fault_hook({});
    EXPECT_EQ(read_file(file("F.NTX")), before);
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "F.NTX");
    auto ix = NtxIndex::open(file("F.NTX"));
    EXPECT_EQ(walk_all(*ix).size(), 5000u);
}

TEST_F(NtxTest, FailedWriteDuringAChangeIsRecovered) {
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 500; ++i) in.push_back({num_key(i * 2, 30), i + 1});
    NtxIndex::build(file("W.NTX"), make_header(30), in);
    auto ix = NtxIndex::open(file("W.NTX"));
    auto other = NtxIndex::open(file("W.NTX"));
    ASSERT_TRUE(other->seek(num_key(100, 30), false));
    auto before = walk_all(*ix);
    int writes = 0;
    storage::set_write_fault_hook([&](const std::string&, std::size_t n) -> std::size_t { return ++writes == 1 ? 0 : n; });
    try {
        ix->insert(num_key(101, 30), 9999);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
    }
    storage::set_write_fault_hook({});
    // Nothing reached the pages; the counter moved so that readers drop their caches.
    EXPECT_EQ(walk_all(*ix), before);
    ASSERT_TRUE(other->next());
    EXPECT_EQ(other->current().key, num_key(102, 30));
    ix->insert(num_key(101, 30), 9999);
    ASSERT_TRUE(other->prev());
    EXPECT_EQ(other->current().recno, 9999u);
    auto problems = ix->check();
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(walk_all(*ix).size(), 501u);
}

TEST_F(NtxTest, CorruptFilesGiveCorruptNamingTheFile) {
    try {
        NtxIndex::open(file("NONE.NTX"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }

    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 200; ++i) in.push_back({num_key(i, 30), i + 1});
    NtxIndex::build(file("GOOD.NTX"), make_header(30), in);
    const auto good = read_file(file("GOOD.NTX"));
    const std::uint32_t root = u32(good, 4);
    ASSERT_NE(u32(good, root + u16(good, root + 2)), 0u) << "want a two-level tree";

    struct Case {
        const char* name;
        bool at_open;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    } cases[] = {
        {"short header", true, [](auto& b) { b.resize(1000); }},
        {"ragged size", true, [](auto& b) { b.resize(b.size() - 10); }},
        {"bad signature", true, [](auto& b) { b[0] = 7; }},
        {"zero key length", true, [](auto& b) { b[14] = 0; b[15] = 0; }},
        {"item size off", true, [](auto& b) { b[12] = 99; }},
        {"max items too big", true, [](auto& b) { b[18] = 60; }},
        {"root past end", true, [](auto& b) { put32(b, 4, static_cast<std::uint32_t>(b.size())); }},
        {"root not aligned", true, [root](auto& b) { put32(b, 4, root + 8); }},
        {"root is the header", true, [](auto& b) { put32(b, 4, 0); }},
        {"free page past end", true, [](auto& b) { put32(b, 8, 1u << 30); }},
        {"n too big", false, [root](auto& b) { b[root] = 0xFF; b[root + 1] = 0x7F; }},
        {"child past end", false,
         [root](auto& b) { put32(b, root + u16(b, root + 2), static_cast<std::uint32_t>(b.size()) + 4096); }},
        {"child into the header", false, [root](auto& b) { put32(b, root + u16(b, root + 2), 0x0400 - 1024); }},
        {"child cycle", false,
         [root](auto& b) {
             for (unsigned i = 0; i <= u16(b, root); ++i) put32(b, root + u16(b, root + 2 + 2 * i), root);
         }},
        {"offset out of page", false, [root](auto& b) { b[root + 2] = 0xF0; b[root + 3] = 0x03; }},
        {"offset between slots", false, [root](auto& b) { b[root + 2] = static_cast<std::uint8_t>(b[root + 2] + 3); }},
        {"duplicate offsets", false, [root](auto& b) { b[root + 4] = b[root + 2]; b[root + 5] = b[root + 3]; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.spoil(bytes);
        std::string p = file("BAD.NTX");
        write_file(p, bytes);
        if (c.at_open) {
            expect_corrupt(p, [&] { NtxIndex::open(p); });
            continue;
        }
        auto ix = NtxIndex::open(p);
        expect_corrupt(p, [&] { ix->first(); });
        expect_corrupt(p, [&] { ix->last(); });
        expect_corrupt(p, [&] { ix->seek(num_key(150, 30), true); });
        expect_corrupt(p, [&] { ix->walk([](const NtxEntry&) {}); });
        expect_corrupt(p, [&] { ix->insert(num_key(7, 30), 999); });
        expect_corrupt(p, [&] { ix->erase(num_key(150, 30), 151); });
        EXPECT_FALSE(ix->check().empty());
    }
}

TEST_F(NtxTest, CheckReportsBrokenTrees) {
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 200; ++i) in.push_back({num_key(i, 30), i + 1});
    NtxIndex::build(file("GOOD.NTX"), make_header(30), in);
    const auto good = read_file(file("GOOD.NTX"));
    const std::uint32_t root = u32(good, 4);
    const std::uint32_t leaf0 = u32(good, root + u16(good, root + 2));
    // Keys out of order are also told by a walk, forward and backward, both within a
    // leaf (the step without the lock) and across pages: each step compares the entry it
    // lands on with the one it left.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        bool out_of_order = false;
    } cases[] = {
        {"keys out of order", [leaf0](auto& b) { b[leaf0 + u16(b, leaf0 + 2) + 8] = 'Z'; }, true},
        {"two keys of a leaf swapped",
         [leaf0](auto& b) {
             std::swap(b[leaf0 + 2], b[leaf0 + 4]);
             std::swap(b[leaf0 + 3], b[leaf0 + 5]);
         },
         true},
        {"a separator above its right subtree", [root](auto& b) { b[root + u16(b, root + 2) + 8] = 'Z'; }, true},
        {"page too empty", [leaf0](auto& b) { b[leaf0] = 3; b[leaf0 + 1] = 0; }},
        {"page free and in use", [leaf0](auto& b) { put32(b, 8, leaf0); }},
        {"leaked page", [](auto& b) { b.resize(b.size() + 1024, 0); }},
        {"two parents", [root](auto& b) { put32(b, root + u16(b, root + 4), u32(b, root + u16(b, root + 2))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.spoil(bytes);
        const std::string p = file("BAD.NTX");
        write_file(p, bytes);
        auto ix = NtxIndex::open(p);
        EXPECT_FALSE(ix->check().empty());
        if (!c.out_of_order) continue;
        expect_corrupt(p, [&] {
            for (bool ok = ix->first(); ok; ok = ix->next()) {
            }
        });
        expect_corrupt(p, [&] {
            for (bool ok = ix->last(); ok; ok = ix->prev()) {
            }
        });
    }
}

TEST_F(NtxTest, PagesSharedByManyParentsStopAWalkWithAnError) {
    // Thirty internal pages, each pointing every child at the next: no cycle, every
    // page sound on its own, but a walk would meet the same leaf more times than can
    // be counted. Walking either way ends with an error about the file, in a number
    // of steps bounded by the file's page count.
    std::vector<NtxEntry> in;
    for (unsigned i = 0; i < 200; ++i) in.push_back({num_key(i, 30), i + 1});
    NtxIndex::build(file("GOOD.NTX"), make_header(30), in);
    auto b = read_file(file("GOOD.NTX"));
    const std::uint32_t root = u32(b, 4);
    const std::uint32_t leaf0 = u32(b, root + u16(b, root + 2));
    const std::vector<std::uint8_t> root_page(b.begin() + root, b.begin() + root + 1024);
    const unsigned n = u16(b, root);
    ASSERT_GE(n, 2u);
    const int chain = 30;
    const std::uint32_t first = static_cast<std::uint32_t>(b.size());
    for (int j = 0; j < chain; ++j) {
        const std::uint32_t at = static_cast<std::uint32_t>(b.size());
        b.insert(b.end(), root_page.begin(), root_page.end());
        const std::uint32_t to = j + 1 < chain ? at + 1024 : leaf0;
        for (unsigned i = 0; i <= n; ++i) put32(b, at + u16(b, at + 2 + 2 * i), to);
    }
    put32(b, 4, first);
    const std::string p = file("SHARED.NTX");
    write_file(p, b);

    auto ix = NtxIndex::open(p);
    EXPECT_FALSE(ix->check().empty());
    const long bound = 100000;
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        long steps = 0;
        expect_corrupt(p, [&] {
            bool more = forward ? ix->first() : ix->last();
            while (more && steps < bound) {
                ++steps;
                more = forward ? ix->next() : ix->prev();
            }
        });
        EXPECT_LT(steps, bound);
    }
    expect_corrupt(p, [&] { ix->walk([](const NtxEntry&) {}); });

    // A sound index walked back and forth over page boundaries is not mistaken for one.
    auto good = NtxIndex::open(file("GOOD.NTX"));
    ASSERT_TRUE(good->first());
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 60; ++i) ASSERT_TRUE(good->next());
        for (int i = 0; i < 59; ++i) ASSERT_TRUE(good->prev());
    }
    unsigned seen = 1;
    ASSERT_TRUE(good->first());
    while (good->next()) ++seen;
    EXPECT_EQ(seen, 200u);
}

// Four processes insert into one index at once, a fifth reads meanwhile.
TEST_F(NtxTest, ConcurrentProcessesInsert) {
    const std::string p = file("P.NTX");
    NtxIndex::build(p, make_header(30), {});
    std::vector<pid_t> kids;
    for (unsigned c = 0; c < 4; ++c) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                auto ix = NtxIndex::open(p);
                std::mt19937 rng(c);
                std::vector<unsigned> order(5000);
                for (unsigned i = 0; i < 5000; ++i) order[i] = i;
                std::shuffle(order.begin(), order.end(), rng);
                for (unsigned i : order) ix->insert(num_key(i * 4 + c, 30), c * 5000 + i + 1);
            } catch (...) {
                rc = 1;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int rc = 0;
        try {
            auto ix = NtxIndex::open(p);
            std::size_t seen = 0;
            for (int round = 0; round < 200 && seen < 20000; ++round) {
                std::size_t n = 0;
                std::string prev;
                for (bool ok = ix->first(); ok; ok = ix->next()) {
                    if (n++ && ix->current().key < prev) rc = 2;
                    prev = ix->current().key;
                    if (n > 50) break;  // a short walk keeps each pass quick
                }
                std::size_t total = 0;
                ix->walk([&](const NtxEntry&) { ++total; });
                if (total < seen) rc = 3;
                seen = total;
            }
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    kids.push_back(reader);
    for (pid_t k : kids) {
        int st = 0;
        ASSERT_EQ(::waitpid(k, &st, 0), k);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "child status " << st;
    }
    auto ix = NtxIndex::open(p);
    auto all = walk_all(*ix);
    ASSERT_EQ(all.size(), 20000u);
    for (unsigned i = 0; i < 20000; ++i) EXPECT_EQ(all[i].first, num_key(i, 30));
    auto problems = ix->check();
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(NtxTest, ALockHeldElsewhereIsWaitedForBoundedOutsideATransaction) {
    // Another workstation stopped while holding the index's lock: a read outside any
    // transaction (a seek, a walk, an open) waits as long as a save's lock waits, then
    // the index is told busy; once the lock goes, the same handle reads again.
    const std::string p = file("B.NTX");
    NtxIndex::build(p, make_header(10), {{num_key(1, 10), 1}, {num_key(2, 10), 2}});
    auto ix = NtxIndex::open(p);
    storage::set_tx_lock_wait_ms(200);
    testsupport::Channel ready, go;
    const pid_t holder = testsupport::spawn([&] {
        storage::File f(p);
        f.lock(storage::kNtxLockOffset, 1, true);
        ready.send();
        go.recv();
        return 0;
    });
    ready.recv();
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"seek", [&] { ix->seek(num_key(2, 10), false); }},
        {"first", [&] { ix->first(); }},
        {"walk", [&] { walk_all(*ix); }},
        {"open", [&] { NtxIndex::open(p); }},
    };
    for (const auto& [what, read] : reads) {
        const auto t0 = std::chrono::steady_clock::now();
        try {
            read();
            ADD_FAILURE() << what << ": read under another's lock";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Sharing) << what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()), "File sedang dipakai: " + p) << what;
        }
        // The configured wait, far from the file interface's last-resort limit.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << what;
    }
    go.send();
    EXPECT_EQ(testsupport::wait_exit(holder), 0);
    EXPECT_TRUE(ix->seek(num_key(2, 10), false));
    EXPECT_EQ(ix->current().recno, 2u);
    storage::set_tx_lock_wait_ms(0);
}

TEST_F(NtxTest, AStepInItsLeafDuringAPassIsCheckedByThePassAndAfterItAtOnce) {
    // A report's pass lets a step inside the cached leaf go without a look at the state:
    // a key saved meanwhile by another process makes the pass's check fail, and once the
    // pass is over (checked or let go) the next step sees such a key at once again.
    const std::string p = file("W.NTX");
    NtxIndex::build(p, make_header(10), {{num_key(10, 10), 10}, {num_key(30, 10), 30}, {num_key(50, 10), 50}});
    auto ix = NtxIndex::open(p);
    storage::SaveWatch watch({p});
    const auto save_elsewhere = [&](unsigned v) {
        const pid_t kid = testsupport::spawn([&] {
            NtxIndex::open(p)->insert(num_key(v, 10), v);
            return 0;
        });
        ASSERT_EQ(testsupport::wait_exit(kid), 0);
    };
    // A save inside the pass: whichever key the step gives, the pass is not trusted.
    ASSERT_TRUE(watch.begin(1000));
    ASSERT_TRUE(ix->seek(num_key(10, 10), false));
    save_elsewhere(20);
    ASSERT_TRUE(ix->next());
    EXPECT_TRUE(ix->current().recno == 20 || ix->current().recno == 30) << ix->current().recno;
    EXPECT_FALSE(watch.unchanged());
    // After the pass: the step looks at the state again.
    struct End {
        const char* what;
        std::function<void()> end;
        unsigned at, saved;
    };
    const std::vector<End> ends = {
        {"checked", [&] { EXPECT_TRUE(watch.unchanged()); }, 30, 40},
        {"let go", [&] { watch.release(); }, 40, 45},
    };
    for (const End& e : ends) {
        ASSERT_TRUE(watch.begin(1000)) << e.what;
        ASSERT_TRUE(ix->seek(num_key(e.at, 10), false)) << e.what;
        e.end();
        save_elsewhere(e.saved);
        ASSERT_TRUE(ix->next()) << e.what;
        EXPECT_EQ(ix->current().recno, e.saved) << e.what;
    }
    EXPECT_TRUE(ix->check().empty());
}

TEST_F(NtxTest, AGarbledPageInALocklessPassSpoilsThePassAndNeverCrashes) {
    // A report's pass reads without the lock: a page a save is writing meanwhile may be
    // anything. Whatever the garbage (counts, offsets, child pointers into a cycle), a
    // walk in the pass ends (Error(Corrupt) or some entries), the pass's check fails, and
    // the pass run again reads the tree as it stands. A page damaged with no save about
    // is reported once the pass reads under the lock.
    const std::string p = file("G.NTX");
    std::vector<NtxEntry> entries;
    for (unsigned i = 1; i <= 3000; ++i) entries.push_back({num_key(i * 2, 10), i});
    NtxIndex::build(p, make_header(10), entries);
    auto ix = NtxIndex::open(p);
    const std::size_t pages = fs::file_size(p) / 1024;
    ASSERT_GT(pages, 20u);
    storage::SaveWatch watch({p});
    watch.read_lockless();
    const auto cursor_walk = [&](std::size_t& got) {
        got = 0;
        std::string last;
        for (bool on = ix->first(); on; on = ix->next()) {
            const std::string& k = ix->current().key;
            ASSERT_LT(got, 10 * entries.size()) << "the walk does not end";
            ASSERT_TRUE(last.empty() || last < k) << "entries out of order";
            last = k;
            ++got;
        }
    };
    std::mt19937 rng(7);
    unsigned added = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(watch.begin(1000));
        std::size_t got = 0;
        cursor_walk(got);  // pages cached in the pass
        // Another workstation's save (the counter raised), and a page torn meanwhile.
        ++added;
        const pid_t kid = testsupport::spawn([&] {
            NtxIndex::open(p)->insert(num_key(2 * added + 1, 10), 5000 + added);
            return 0;
        });
        ASSERT_EQ(testsupport::wait_exit(kid), 0);
        const std::vector<std::uint8_t> saved = read_file(p);
        std::vector<std::uint8_t> torn = saved;
        const std::size_t at = 1024 * (1 + rng() % (torn.size() / 1024 - 1));
        std::uint8_t* pg = torn.data() + at;
        switch (round % 5) {
            case 0:
                for (int i = 0; i < 1024; ++i) pg[i] = static_cast<std::uint8_t>(rng());
                break;
            case 1: pg[0] = 0xFF, pg[1] = 0xFF; break;  // a count past the page
            case 2: {  // every child pointing back at the root: a cycle
                const std::uint32_t root = saved[4] | saved[5] << 8 | saved[6] << 16 | static_cast<std::uint32_t>(saved[7]) << 24;
                const unsigned base = 2 + 2 * (ix->header().max_items + 1u);
                for (unsigned j = 0; j <= ix->header().max_items; ++j)
                    std::memcpy(pg + base + j * (10u + 8u), &root, 4);
                break;
            }
            case 3: std::memset(pg + 2, 0xEE, 200); break;  // the offset table
            default: std::memset(pg, 0, 1024); break;        // a page not written yet
        }
        write_file(p, torn);
        ASSERT_TRUE(watch.begin(1000)) << round;
        try {
            cursor_walk(got);
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << e.what();
        }
        // A save since the pass began (the child's): never trusted, whatever it gave.
        write_file(p, saved);
        ++added;
        const pid_t again = testsupport::spawn([&] {
            NtxIndex::open(p)->insert(num_key(2 * added + 1, 10), 5000 + added);
            return 0;
        });
        ASSERT_EQ(testsupport::wait_exit(again), 0);
        EXPECT_FALSE(watch.unchanged()) << round;
        // The pass run again: the tree as it stands, whole.
        ASSERT_TRUE(watch.begin(1000));
        cursor_walk(got);
        EXPECT_EQ(got, entries.size() + added) << round;
        EXPECT_TRUE(watch.unchanged()) << round;
    }
    // Damage with no save about: the pass's check passes, and read under the lock the page
    // is reported.
    std::vector<std::uint8_t> bad = read_file(p);
    bad[1024 * (pages / 2)] = 0xFF;
    bad[1024 * (pages / 2) + 1] = 0xFF;
    write_file(p, bad);
    auto fresh = NtxIndex::open(p);
    ASSERT_TRUE(watch.begin(1000));
    bool reported = false;
    try {
        walk_all(*fresh);
    } catch (const Error& e) {
        reported = e.kind() == ErrorKind::Corrupt;
    }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(watch.unchanged());
    watch.read_locked();
    ASSERT_TRUE(watch.begin(1000));
    EXPECT_THROW(walk_all(*fresh), Error);
    watch.release();
}
