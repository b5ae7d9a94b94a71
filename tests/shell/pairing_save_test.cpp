// The pairing save: a document's rows re-used for its lines.
#include <algorithm>

#include "data/pairing_save.h"
#include "shell_fixture.h"
#include "storage/integrity.h"

using namespace data;
using namespace shellcore;

namespace {

const std::vector<storage::FieldDef> kDoc = {{"DOC", 'C', 4, 0}, {"KIND", 'C', 2, 0}, {"VAL", 'C', 8, 0}};

class PairingTest : public ShellCoreTest {
protected:
    // Rows of document A (kind "L"), one row of A of another kind, rows of document B.
    void make(const Rows& rows) {
        path = make_table(data, "DOC", kDoc, rows, {{"DOC1.NTX", "DOC"}});
        ASSERT_TRUE(BUKAFILE("DOC"));
        ASSERT_TRUE(SETINDEX("DOC1"));
        area = ws().current();
    }
    // Saves document A (kind "L") with these values; an empty value is a line without data.
    PairingCounts save(const std::vector<std::string>& vals) {
        PairingCounts c;
        PairingSave d;
        d.area = area;
        d.key = "A   ";
        d.belongs = [](storage::WorkArea& a) { return a.str("KIND") == "L "; };
        d.lines = static_cast<int>(vals.size());
        d.has_data = [&](int i) { return !vals[static_cast<std::size_t>(i)].empty(); };
        d.write = [&](storage::WorkArea& a, int i) {
            a.put("DOC", std::string("A"));
            a.put("KIND", std::string("L"));
            a.put("VAL", vals[static_cast<std::size_t>(i)]);
        };
        EXPECT_TRUE(SAVE_PAIRED(d, &c));
        EXPECT_TRUE(ws().hide_deleted());
        return c;
    }
    // Every physical row as "DOC|KIND|VAL" with a leading "*" when deleted, in record order.
    std::vector<std::string> physical() {
        std::vector<std::string> out;
        storage::Workspace w;
        w.set_hide_deleted(false);
        auto& a = w.use(path, "X");
        for (a.go_top(); !a.eof(); a.skip())
            out.push_back(std::string(a.deleted() ? "*" : "") + trimmed(a.str("DOC")) + "|" + trimmed(a.str("KIND")) +
                          "|" + trimmed(a.str("VAL")));
        return out;
    }
    // Live values of document A kind L in index order.
    std::vector<std::string> live_a() {
        std::vector<std::string> out;
        for (area->seek("A"); !area->eof() && area->str("DOC") == "A   "; area->skip())
            if (area->str("KIND") == "L ") out.push_back(trimmed(area->str("VAL")));
        return out;
    }
    void sound() {
        ws().close_all();
        EXPECT_TRUE(storage::integrity_check(path, {data + "DOC1.NTX"}).empty());
    }
    std::string path;
    storage::WorkArea* area = nullptr;
};

TEST_F(PairingTest, GrowShrinkAndSameSizeReuseRowsAndLeaveOtherDocumentsAlone) {
    make({{"B", "L", "b1"}, {"A", "L", "a1"}, {"A", "J", "jurnal"}, {"A", "L", "a2"}, {"B", "L", "b2"}});

    // Same size: both rows rewritten in place.
    PairingCounts c = save({"x1", "x2"});
    EXPECT_EQ(c.rewritten, 2);
    EXPECT_EQ(c.appended, 0);
    EXPECT_EQ(physical(), (std::vector<std::string>{"B|L|b1", "A|L|x1", "A|J|jurnal", "A|L|x2", "B|L|b2"}));

    // Grow: the third line is appended.
    c = save({"y1", "y2", "y3"});
    EXPECT_EQ(c.appended, 1);
    EXPECT_EQ(live_a(), (std::vector<std::string>{"y1", "y2", "y3"}));
    EXPECT_EQ(physical().size(), 6u);

    // Shrink: rows without a line are deleted; lines without data pair with no row.
    c = save({"", "z1", ""});
    EXPECT_EQ(c.rewritten, 1);
    EXPECT_EQ(c.deleted, 2);
    EXPECT_EQ(live_a(), (std::vector<std::string>{"z1"}));
    EXPECT_EQ(physical(), (std::vector<std::string>{"B|L|b1", "A|L|z1", "A|J|jurnal", "*A|L|y2", "B|L|b2", "*A|L|y3"}));

    // Deleted rows are recalled and re-used before anything is appended.
    c = save({"w1", "w2", "w3"});
    EXPECT_EQ(c.recalled, 2);
    EXPECT_EQ(c.appended, 0);
    EXPECT_EQ(physical(), (std::vector<std::string>{"B|L|b1", "A|L|w1", "A|J|jurnal", "A|L|w2", "B|L|b2", "A|L|w3"}));

    // Saving again and again never grows the table.
    for (int i = 0; i < 3; ++i) save({"v1", "", "v3", "v4"});
    EXPECT_EQ(physical().size(), 6u);
    EXPECT_EQ(live_a(), (std::vector<std::string>{"v1", "v3", "v4"}));
    sound();
}

TEST_F(PairingTest, DocumentWhoseRowsAreAllDeletedIsFoundWithHidingOn) {
    make({{"*A", "L", "old1"}, {"*A", "L", "old2"}, {"B", "L", "b1"}});
    ASSERT_TRUE(ws().hide_deleted());
    PairingCounts c = save({"n1"});
    EXPECT_EQ(c.recalled, 1);
    EXPECT_EQ(c.appended, 0);
    EXPECT_EQ(physical(), (std::vector<std::string>{"A|L|n1", "*A|L|old2", "B|L|b1"}));
    // Nothing to save: every row deleted, nothing appended.
    c = save({"", ""});
    EXPECT_EQ(c.deleted, 1);
    EXPECT_EQ(physical(), (std::vector<std::string>{"*A|L|n1", "*A|L|old2", "B|L|b1"}));
    sound();
}

TEST_F(PairingTest, ReleaseSeesEveryLiveRowBeforeItIsRewrittenOrDeleted) {
    make({{"A", "L", "r1"}, {"*A", "L", "r2"}, {"A", "L", "r3"}});
    std::vector<std::string> released;
    PairingSave d;
    d.area = area;
    d.key = "A";
    d.lines = 2;
    d.release = [&](storage::WorkArea& a) { released.push_back(trimmed(a.str("VAL"))); };
    d.write = [](storage::WorkArea& a, int i) { a.put("VAL", std::string(i == 0 ? "n1" : "n2")); };
    PairingCounts c;
    ASSERT_TRUE(SAVE_PAIRED(d, &c));
    // r1 rewritten, r2 (deleted) recalled without a release, r3 released and deleted.
    EXPECT_EQ(released, (std::vector<std::string>{"r1", "r3"}));
    EXPECT_EQ(physical(), (std::vector<std::string>{"A|L|n1", "A|L|n2", "*A|L|r3"}));
    sound();
}

}  // namespace

// The head row: appended with its key once, rewritten in place after, deleted when the
// document keeps no lines, and nothing written for a document that never had one.
TEST_F(PairingTest, HeadRowIsAppendedRewrittenAndDeletedWithTheDocument) {
    make({{"B", "H", "b"}});
    int news = 0;
    auto save_head = [&](const std::string& doc, bool keep, const std::string& val) {
        return SAVE_HEAD(
            *area, doc, keep,
            [&](storage::WorkArea& a) {
                ++news;
                a.put("DOC", doc);
                a.put("KIND", std::string("H"));
            },
            [&](storage::WorkArea& a) { a.put("VAL", val); });
    };
    EXPECT_TRUE(save_head("C   ", false, "none"));
    EXPECT_EQ(physical(), (std::vector<std::string>{"B|H|b"}));
    EXPECT_TRUE(save_head("A   ", true, "one"));
    EXPECT_TRUE(save_head("A   ", true, "two"));
    EXPECT_EQ(news, 1);
    EXPECT_EQ(physical(), (std::vector<std::string>{"B|H|b", "A|H|two"}));
    EXPECT_TRUE(save_head("A   ", false, "gone"));
    EXPECT_EQ(physical(), (std::vector<std::string>{"B|H|b", "*A|H|two"}));
    sound();
}
