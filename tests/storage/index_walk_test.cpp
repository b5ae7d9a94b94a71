// Walking a table in index order while the tree and the rows change: by another
// process or another open of this one, by the walking area itself, back and forth
// across leaf pages, with deleted records hidden or shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "storage/integrity.h"
#include "storage/journal.h"
#include "storage/workarea.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace storage;
using testsupport::Channel;
using testsupport::spawn;
using testsupport::TempDir;
using testsupport::wait_exit;

namespace {

std::string key6(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06d", v);
    return b;
}

// Table WALK (K C 6, V N 8, and a blank text of `filler` characters when asked) with one
// index on K; row r holds the key keys[r-1], V = r.
std::string make_table(const TempDir& dir, const std::vector<int>& keys, int filler = 0) {
    std::vector<FieldDef> fields = {{"K", 'C', 6, 0}, {"V", 'N', 8, 0}};
    if (filler > 0) fields.push_back({"F", 'C', filler, 0});
    std::string path = Table::create(dir.file("WALK"), fields);
    Workspace ws;
    WorkArea& a = ws.use(path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        a.append_blank();
        a.put("K", key6(keys[i]));
        a.put("V", static_cast<int>(i + 1));
        a.unlock_record();
    }
    a.create_index(dir.file("WALK1"), "K");
    return path;
}

WorkArea& open_walk(Workspace& ws, const TempDir& dir, const std::string& path) {
    WorkArea& a = ws.use(path);
    a.set_index(dir.file("WALK1"));
    return a;
}

struct Row {
    std::string k;
    std::uint32_t recno;
    long v;
    bool operator<(const Row& o) const { return std::tie(k, recno) < std::tie(o.k, o.recno); }
};

// The visible rows of the table as they stand, in index order.
std::vector<Row> model(const std::string& path, bool hide_deleted = true) {
    auto t = Table::open(path, false);
    std::vector<Row> rows;
    const int fk = t->field_at("K"), fv = t->field_at("V");
    for (std::uint32_t r = 1; r <= t->refresh_count(); ++r) {
        t->read(r);
        if (hide_deleted && t->deleted()) continue;
        rows.push_back({t->str(fk), r, static_cast<long>(t->num(fv).int_part())});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

Row here(WorkArea& a) { return {a.str("K"), a.recno(), static_cast<long>(a.num("V").int_part())}; }

// The rest of a walk from the current record, one way.
std::vector<Row> rest(WorkArea& a, int dir) {
    std::vector<Row> out;
    for (;;) {
        a.skip(dir);
        if (a.eof() || a.bof()) break;
        out.push_back(here(a));
    }
    return out;
}

std::string show(const std::vector<Row>& rows) {
    std::string s;
    for (const Row& r : rows) s += r.k + "#" + std::to_string(r.recno) + "=" + std::to_string(r.v) + " ";
    return s;
}

// A change made by someone else while the walk stands on one record.
struct Change {
    const char* name;
    std::function<void(WorkArea&)> apply;  // on an area of WALK ordered by K
};

}  // namespace

// The walk stands on the sixth row of the first leaf while another process (or another
// open of the table in this process) changes rows a few entries ahead in the same leaf,
// or the row under the walk. What follows must be the table as it now stands, in
// order, from the walk's place: a row moved ahead is met once, at its new place.
TEST(IndexWalk, ChangesByOthersInTheLeafBeingWalkedShowAtTheNextStep) {
    std::vector<int> keys;
    for (int i = 0; i < 300; ++i) keys.push_back((i * 37 % 300) * 10 + 10);  // record order is not key order
    auto at_key = [](WorkArea& w, int k) {
        if (!w.seek(key6(k))) throw std::runtime_error("missing key " + key6(k));
    };
    // The walk stands on key 60; 90 and 100 lie ahead in the same leaf.
    const std::vector<Change> changes = {
        {"key moved ahead of everything", [&](WorkArea& w) { at_key(w, 90); w.put("K", key6(999999)); }},
        {"key moved behind the walk", [&](WorkArea& w) { at_key(w, 90); w.put("K", key6(0)); }},
        {"new row right after the walk",
         [&](WorkArea& w) {
             w.append_blank();
             w.put("K", key6(65));
             w.put("V", 5000);
         }},
        {"value changed, key kept", [&](WorkArea& w) { at_key(w, 100); w.put("V", 777); }},
        {"row deleted", [&](WorkArea& w) { at_key(w, 90); w.delete_record(); }},
        {"key moved ahead in a transaction rolled back",
         [&](WorkArea& w) {
             Transaction tx;
             at_key(w, 90);
             w.put("K", key6(999999));
             w.workspace().flush_all();
             tx.rollback();
         }},
        {"the walk's own row moved ahead", [&](WorkArea& w) { at_key(w, 60); w.put("K", key6(95)); }},
        {"the walk's own row moved behind", [&](WorkArea& w) { at_key(w, 60); w.put("K", key6(1)); }},
    };
    for (bool forked : {true, false})
        for (int dir : {1, -1})
            for (const Change& c : changes) {
                SCOPED_TRACE(std::string(c.name) + (forked ? ", another process" : ", another open here") +
                             (dir > 0 ? ", forward" : ", backward"));
                TempDir dir_;
                std::string path = make_table(dir_, keys);
                Workspace ws;
                WorkArea& a = open_walk(ws, dir_, path);
                // Reach key 60 by walking, so that the cursor stands in a cached leaf.
                if (dir > 0) {
                    a.go_top();
                    while (!a.eof() && a.str("K") != key6(60)) a.skip(1);
                } else {
                    a.seek(key6(200));
                    while (!a.bof() && a.str("K") != key6(60)) a.skip(-1);
                }
                ASSERT_EQ(a.str("K"), key6(60));
                const Row stand = here(a);
                if (forked) {
                    Channel go, done;
                    pid_t kid = spawn([&] {
                        go.recv();
                        Workspace w2;
                        WorkArea& b = open_walk(w2, dir_, path);
                        c.apply(b);
                        b.unlock_all();
                        w2.close_all();
                        done.send();
                        return 0;
                    });
                    go.send();
                    done.recv();
                    ASSERT_EQ(wait_exit(kid), 0);
                } else {
                    Workspace w2;
                    WorkArea& b = open_walk(w2, dir_, path);
                    c.apply(b);
                    b.unlock_all();
                }
                std::vector<Row> all = model(path), want;
                if (dir > 0) {
                    for (const Row& r : all)
                        if (stand < r) want.push_back(r);
                } else {
                    for (auto it = all.rbegin(); it != all.rend(); ++it)
                        if (*it < stand) want.push_back(*it);
                }
                std::vector<Row> got = rest(a, dir);
                EXPECT_EQ(show(got), show(want));
            }
}

// The walking area changes its own record: a key change takes the walk to the row's new
// place (the next step goes on from there); a value change shows when the row is met
// again, and so does a change made by another area of this process to a row ahead.
TEST(IndexWalk, OwnChangesShowAtOnce) {
    TempDir dir;
    std::vector<int> keys;
    for (int i = 1; i <= 200; ++i) keys.push_back(i * 10);
    std::string path = make_table(dir, keys);
    Workspace ws;
    WorkArea& a = open_walk(ws, dir, path);
    a.go_top();
    a.skip(4);
    ASSERT_EQ(a.str("K"), key6(50));
    a.put("K", key6(1505));  // ahead, into another leaf
    a.skip(1);
    EXPECT_EQ(a.str("K"), key6(1510));
    a.skip(-2);
    EXPECT_EQ(a.str("K"), key6(1500));
    a.skip(1);
    EXPECT_EQ(a.str("K"), key6(1505));
    EXPECT_EQ(a.recno(), 5u);
    a.put("K", key6(15));  // behind
    a.skip(1);
    EXPECT_EQ(a.str("K"), key6(20));
    a.skip(-1);
    EXPECT_EQ(a.str("K"), key6(15));
    a.put("V", 4242);
    a.skip(1);
    a.skip(-1);
    EXPECT_EQ(a.num("V").int_part(), 4242);

    // Another area of this process changes a row a few entries ahead, and one behind.
    WorkArea& b = ws.use(path, "OTHER");
    b.set_index(dir.file("WALK1"));
    ASSERT_TRUE(b.seek(key6(40)));
    b.put("V", 999);
    ASSERT_TRUE(b.seek(key6(30)));
    b.put("K", key6(35));
    b.unlock_all();
    b.flush();
    ws.select("WALK");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        a.skip(1);
        seen.push_back(a.str("K") + "=" + std::to_string(a.num("V").int_part()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"000020=2", "000035=3", "000040=999"}));
}

// Random moves (single and long skips both ways, top, bottom, seeks, past either end)
// over a table of many leaves with runs of deleted rows, checked against the rows in
// order, with deleted rows hidden and shown.
TEST(IndexWalk, RandomSkipsAcrossLeavesMatchTheRowsInOrder) {
    TempDir dir;
    std::mt19937 rng(2024);
    std::vector<int> keys;
    for (int i = 0; i < 1500; ++i) keys.push_back(static_cast<int>(rng() % 400));  // many equal keys
    std::string path = make_table(dir, keys);
    {
        // Delete a fifth of the rows at random and a run of 150 rows in key order.
        Workspace ws;
        WorkArea& a = open_walk(ws, dir, path);
        std::vector<Row> all = model(path);
        std::set<std::uint32_t> del;
        for (std::size_t i = 300; i < 450; ++i) del.insert(all[i].recno);
        for (int i = 0; i < 300; ++i) del.insert(static_cast<std::uint32_t>(rng() % 1500 + 1));
        for (std::uint32_t r : del) {
            a.go_to(r);
            a.delete_record();
        }
        // The last rows in key order deleted as well: the end of the walk is hidden.
        for (std::size_t i = all.size() - 5; i < all.size(); ++i) {
            a.go_to(all[i].recno);
            a.delete_record();
        }
        a.unlock_all();
    }
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "deleted hidden" : "deleted shown");
        std::vector<Row> rows = model(path, hide);
        const long n = static_cast<long>(rows.size());
        Workspace ws;
        ws.set_hide_deleted(hide);
        WorkArea& a = open_walk(ws, dir, path);
        long pos = 0;  // n stands for eof
        bool bof = false;
        a.go_top();
        for (int step = 0; step < 2500; ++step) {
            int op = static_cast<int>(rng() % 20);
            std::string what;
            if (op == 0) {
                a.go_top();
                pos = 0;
                bof = false;
                what = "go_top";
            } else if (op == 1) {
                a.go_bottom();
                pos = n - 1;
                bof = false;
                what = "go_bottom";
            } else if (op == 2) {
                int k = static_cast<int>(rng() % 420);
                a.seek(key6(k), true);
                auto it = std::lower_bound(rows.begin(), rows.end(), Row{key6(k), 0, 0});
                pos = it - rows.begin();
                bof = false;
                what = "soft seek " + key6(k);
            } else {
                long m = static_cast<long>(rng() % 61) - 30;
                if (op < 12) m = (op % 2) ? 1 : -1;
                if (m == 0) m = 1;
                a.skip(m);
                what = "skip " + std::to_string(m);
                bof = false;
                if (m > 0) {
                    pos = std::min(n, pos + m);
                } else if (m < 0) {
                    if (pos == n) {  // from eof: the last row, then on back
                        pos = n - 1;
                        ++m;
                    }
                    if (pos + m < 0) {
                        pos = 0;
                        bof = true;
                    } else {
                        pos += m;
                    }
                }
            }
            SCOPED_TRACE(what + " at step " + std::to_string(step));
            ASSERT_EQ(a.eof(), pos == n);
            EXPECT_EQ(a.bof(), bof);
            if (pos < n) {
                ASSERT_EQ(a.recno(), rows[static_cast<std::size_t>(pos)].recno);
                ASSERT_EQ(a.str("K"), rows[static_cast<std::size_t>(pos)].k);
            }
        }
    }
}

// Another process appends rows and moves the keys of its own rows for the whole time
// several walks run both ways: every walk meets the rows nobody touches exactly once,
// in key order, and the index is sound afterwards.
TEST(IndexWalk, WalksWhileAnotherProcessAppendsAndMovesKeys) {
    TempDir dir;
    std::vector<int> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back(i * 10);
    std::string path = make_table(dir, keys);
    Channel started, stop;
    pid_t kid = spawn([&] {
        Workspace ws;
        WorkArea& b = open_walk(ws, dir, path);
        std::mt19937 rng(7);
        std::vector<std::uint32_t> mine;
        started.send();
        for (int i = 0; i < 200000; ++i) {  // bounded, should the walks never end
            pollfd p{stop.fd[0], POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) break;
            if (mine.size() < 50 || i % 3 == 0) {
                b.append_blank();
                b.put("K", key6(static_cast<int>(rng() % 30000) | 1));
                b.put("V", 0);
                b.unlock_record();
                mine.push_back(b.recno());
            } else {
                b.go_to(mine[rng() % mine.size()]);
                b.put("K", key6(static_cast<int>(rng() % 30000) | 1));  // odd: never an original key
                b.unlock_record();
            }
        }
        return 0;
    });
    started.recv();
    for (int round = 0; round < 6; ++round) {
        const int dir_ = round % 2 ? -1 : 1;
        SCOPED_TRACE("round " + std::to_string(round));
        Workspace ws;
        WorkArea& a = open_walk(ws, dir, path);
        std::map<std::uint32_t, int> originals;
        std::string last;
        int disorder = 0;
        if (dir_ > 0) a.go_top();
        else a.go_bottom();
        for (; !a.eof() && !a.bof(); a.skip(dir_)) {
            const std::string k = a.index(1).current().key;
            if (!last.empty() && (dir_ > 0 ? k < last : k > last)) ++disorder;
            last = k;
            if (a.recno() <= 3000) {
                ++originals[a.recno()];
                EXPECT_EQ(a.str("K"), key6(static_cast<int>(a.recno() - 1) * 10));
            }
        }
        EXPECT_EQ(disorder, 0);
        EXPECT_EQ(originals.size(), 3000u);
        int twice = 0;
        for (auto& [r, c] : originals) twice += c != 1;
        EXPECT_EQ(twice, 0);
    }
    stop.send();
    EXPECT_EQ(wait_exit(kid), 0);
    auto problems = integrity_check(path, {dir.file("WALK1.NTX")});
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << (problems.empty() ? "" : problems[0]);
}

// With the table's pages out of the system's file cache, the reads that wait ask for the
// rest of the leaf at once: the walk still reads every row as it stands, both ways.
TEST(IndexWalk, ColdFileCacheWalksReadTheRowsAsTheyStand) {
    TempDir dir;
    std::vector<int> keys;
    for (int i = 0; i < 4000; ++i) keys.push_back(i * 7919 % 4000);
    std::string path = make_table(dir, keys, 1000);  // 4 MB: more than the system reads ahead
    auto drop = [&] {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fdatasync(fd);
        EXPECT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        ::close(fd);
    };
    std::vector<Row> all = model(path);
    for (int dir_ : {1, -1}) {
        drop();
        Workspace ws;
        WorkArea& a = open_walk(ws, dir, path);
        if (dir_ > 0) a.go_top();
        else a.go_bottom();
        std::vector<Row> got{here(a)};
        std::vector<Row> more = rest(a, dir_);
        got.insert(got.end(), more.begin(), more.end());
        std::vector<Row> want = all;
        if (dir_ < 0) std::reverse(want.begin(), want.end());
        EXPECT_EQ(show(got), show(want));
    }
}

// The records a walk reads next: the rest of the leaf either way, nearest first.
TEST(IndexWalk, LeafAheadListsTheRestOfTheLeaf) {
    TempDir dir;
    std::vector<NtxEntry> in;
    for (std::uint32_t i = 1; i <= 500; ++i) in.push_back({key6(static_cast<int>(i)), 1000 + i});
    NtxHeader h;
    h.key_length = 6;
    h.item_size = 14;
    h.max_items = 62;
    h.half_items = 31;
    h.key_expr = "K";
    NtxIndex::build(dir.file("LA.NTX"), h, in);
    auto ix = NtxIndex::open(dir.file("LA.NTX"));
    ASSERT_TRUE(ix->first());
    std::vector<std::uint32_t> ahead = ix->leaf_ahead(1);
    ASSERT_GE(ahead.size(), 30u);  // a leaf holds at least half a page
    for (std::size_t i = 0; i < ahead.size(); ++i) EXPECT_EQ(ahead[i], 1002 + i);
    EXPECT_TRUE(ix->leaf_ahead(-1).empty());
    ASSERT_TRUE(ix->next());
    ASSERT_TRUE(ix->next());
    EXPECT_EQ(ix->leaf_ahead(-1), (std::vector<std::uint32_t>{1002, 1001}));
    EXPECT_EQ(ix->leaf_ahead(1).size(), ahead.size() - 2);
    // The entry after the leaf's last lies in a page above: nothing to read ahead there.
    for (std::size_t i = 2; i < ahead.size() + 1; ++i) ASSERT_TRUE(ix->next());
    EXPECT_TRUE(ix->leaf_ahead(1).empty());
    ASSERT_TRUE(ix->next());
    EXPECT_TRUE(ix->leaf_ahead(-1).empty());
    // A change through this handle: nothing until the cursor is placed again.
    ix->insert(key6(1000), 9);
    EXPECT_TRUE(ix->leaf_ahead(1).empty());
    ASSERT_TRUE(ix->seek(key6(3), false));
    EXPECT_EQ(ix->leaf_ahead(-1), (std::vector<std::uint32_t>{1002, 1001}));
}
