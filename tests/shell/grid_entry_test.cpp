// The document entry grids' shared piece driven with keys: lines entered one after
// another, Del keeping a line to type on, and F10 saving the lines as one change.
#include <string>
#include <vector>

#include "screen/grid.h"
#include "shell/grid_entry.h"
#include "shell_fixture.h"

using namespace shell;
using namespace data;
using namespace shellcore;
using storage::Value;

namespace {

struct Line {
    std::string code = "    ";
    bool filled() const { return trimmed(code) != ""; }
};

class Lines : public GridLines<Line> {
public:
    Value get(int row, int col) const override { return col == 0 ? line_number(row) : Value::text(at(row).code); }
    void put(int row, int col, const Value& x) override {
        if (col == 1) at(row).code = x.s;
    }
    bool remove_row(int row) override {
        if (!erase(row, true)) return false;
        blank_after(&Line::filled);
        return true;
    }
};

std::vector<screen::GridColumn> columns() { return {{"No.", 3, "99.", false, {}, {}}, {"Kode", 4, "@!", true, {}, {}}}; }

class GridEntryTest : public ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        make_table(data, "DOC", {{"DOC", 'C', 4, 0}, {"CODE", 'C', 4, 0}}, {{"B", "b1"}}, {{"DOC1.NTX", "DOC"}});
        ASSERT_TRUE(BUKAFILE("DOC"));
        ASSERT_TRUE(SETINDEX("DOC1"));
        area = ws().current();
        lines.v.push_back(Line{});
    }
    // Document A's lines by pairing; the answer is `answer` whatever was written.
    bool save(bool answer) {
        ++saves;
        const bool ok = lines.save_paired(*area, "A   ", &Line::filled, [](storage::WorkArea& r, const Line& l) {
            r.put("DOC", std::string("A"));
            r.put("CODE", l.code);
        });
        return ok && answer;
    }
    std::vector<std::string> codes(const std::string& doc) {
        std::vector<std::string> out;
        for (area->go_top(); !area->eof(); area->skip())
            if (trimmed(area->str("DOC")) == doc) out.push_back(trimmed(area->str("CODE")));
        return out;
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const Line& l : lines.v) out.push_back(trimmed(l.code));
        return out;
    }
    storage::WorkArea* area = nullptr;
    Lines lines;
    int saves = 0;
    bool saved = false;
};

TEST_F(GridEntryTest, LinesFollowOneAnotherDelKeepsALineToTypeOnAndF10SavesTheFilledOnes) {
    screen::Grid g(5, 0, 15, 40, columns(), lines);
    // A line is complete unless its code begins with "X": an incomplete one keeps the cursor.
    g.after_edit = [&](screen::Grid& gr, int row, int, int) { lines.next_line(gr, row, 1, lines.at(row).code[0] != 'X'); };
    g.on_save = save_key([&] { return save(true); }, &saved);
    using namespace screen::key;
    // "X" stays on line 2 and is typed over by "B"; Del on "B", then on the blank line
    // after "A", leaves "A" with a blank line after it again.
    vs.term->push_keys({'A', Enter, 'X', Enter, 'B', Enter, Up, Del, Del, F10});
    EXPECT_EQ(g.run(), F10);
    EXPECT_TRUE(saved);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(codes("A"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(codes("B"), (std::vector<std::string>{"b1"}));
    // The only line left is never removed.
    lines.v.assign(1, Line{});
    EXPECT_FALSE(lines.remove_row(0));
    EXPECT_EQ(lines.rows(), 1);
}

TEST_F(GridEntryTest, F10StaysWhenTheSaveFailsOrTheDocumentIsLockedAndKeepsNothingOfAFailedSave) {
    screen::Grid g(5, 0, 15, 40, columns(), lines);
    g.after_edit = [&](screen::Grid& gr, int row, int, int) { lines.next_line(gr, row, 1); };
    bool answer = false, locked = false;
    g.on_save = save_key([&] { return save(answer); }, &saved, &locked);
    using namespace screen::key;
    // A failed save: rows written before it failed are put back and the grid stays.
    vs.term->push_keys({'A', Enter, 'B', Enter, F10, Esc});
    EXPECT_EQ(g.run(), Esc);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(codes("A").empty());
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B", ""}));
    // Locked: F10 does not save at all.
    locked = true;
    answer = true;
    vs.term->push_keys({F10, Esc});
    EXPECT_EQ(g.run(), Esc);
    EXPECT_EQ(saves, 1);
    // Unlocked again: the filled lines are the document's rows.
    locked = false;
    vs.term->push_keys({F10});
    EXPECT_EQ(g.run(), F10);
    EXPECT_TRUE(saved);
    EXPECT_EQ(codes("A"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(codes("B"), (std::vector<std::string>{"b1"}));
}

}  // namespace
