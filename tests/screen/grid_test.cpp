// Grid entry: the shared key table, tones at the edges, cell editing and the hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual.h"
#include "dump.h"

using namespace screen;
using storage::Decimal;
using storage::Value;

namespace {

// One receipt line. blank() pads nota and ket to 20 characters and id to 2, and gives the amount
// two decimals.
struct Line {
    std::string nota;
    std::string id;
    Decimal amount;
    std::string ket;
};

// Receipt-like lines: No, Nota, Id, Jumlah, Keterangan.
class Lines : public GridData {
public:
    // The store that Grid reads through get and writes through put. The tests check it directly
    // after run returns.
    std::vector<Line> lines;
    // Gates append_row, so each test decides whether Down or an after-edit hook can grow the data.
    bool allow_append = false;
    int rows() const override { return static_cast<int>(lines.size()); }
    Value get(int row, int col) const override {
        const Line& l = lines[row];
        switch (col) {
        case 0: return Value::num(Decimal::from_int(row + 1));
        case 1: return Value::text(l.nota);
        case 2: return Value::text(l.id);
        case 3: return Value::num(l.amount);
        default: return Value::text(l.ket);
        }
    }
    // Column 0 falls to the default branch and is dropped. Text columns take v.s and the amount
    // takes v.n.
    void put(int row, int col, const Value& v) override {
        Line& l = lines[row];
        switch (col) {
        case 1: l.nota = v.s; break;
        case 2: l.id = v.s; break;
        case 3: l.amount = v.n; break;
        case 4: l.ket = v.s; break;
        default: break;
        }
    }
    bool append_row() override {
        if (!allow_append) return false;
        lines.push_back(blank());
        return true;
    }
    // Refuses once one line or fewer remain, which is why the Del test ends at exactly one line.
    bool remove_row(int row) override {
        if (lines.size() <= 1) return false;
        lines.erase(lines.begin() + row);
        return true;
    }
    // Text fields are filled with spaces to their stored width, and the amount is zero at scale 2.
    static Line blank() { return {std::string(20, ' '), "  ", Decimal(0, 2), std::string(20, ' ')}; }
};

// Each column gives a header, a width, a picture, whether it can be edited, and the two hooks the
// tests set as valid and when. No is not editable, so the cursor starts on Nota and Left cannot
// reach No.
std::vector<GridColumn> receipt_columns() {
    return {
        {" No", 3, "999", false, {}, {}},
        {"Nota ", 17, "@s17!", true, {}, {}},
        {"Id", 2, "@!", true, {}, {}},
        {"          Jumlah", 16, "9,999,999,999.99", true, {}, {}},
        {"Keterangan", 18, "@s18!", true, {}, {}},
    };
}

Lines three_lines() {
    Lines d;
    for (int i = 0; i < 3; ++i) {
        Line l = Lines::blank();
        l.nota = "INV" + std::to_string(i + 1) + std::string(16, ' ');
        l.id = "BG";
        l.amount = Decimal((i + 1) * 100000, 2);
        d.lines.push_back(l);
    }
    return d;
}

TEST(Grid, TonesAtEachEdgeAndNoMove) {
    VirtualScreen vs;
    Lines d = three_lines();
    // The string holds the standard colour, then the colour of the current cell.
    Grid g(5, 0, 15, 79, receipt_columns(), d, "w/b,gr+/r");
    int row_at_end = -1, col_at_end = -1;
    // Runs after each move, so the captured values show where the last move left the cursor.
    g.on_move = [&](Grid& gr) {
        row_at_end = gr.row();
        col_at_end = gr.col();
    };
    using namespace key;
    vs.term->push_keys({Up, Left,                      // first line, first editable column
                        End, Down, PgDn,               // last line
                        Home, PgUp,                    // first line again
                        Right, Right, Right, Right,    // last column
                        CtrlPgDn, Down, CtrlPgUp, Esc});
    EXPECT_EQ(g.run(), Esc);
    // Seven keys could not move and each gave one tone, in key order. The keys that did move gave
    // none.
    EXPECT_EQ(vs.term->tones(), (std::vector<int>{1200, 750, 950, 950, 1200, 1000, 950}));
    EXPECT_EQ(row_at_end, 0);
    EXPECT_EQ(col_at_end, 4);
    // Navigation alone never adds or removes a line.
    EXPECT_EQ(d.lines.size(), 3u);
}

TEST(Grid, LayoutAndCurrentCell) {
    VirtualScreen vs;
    Lines d = three_lines();
    // Bottom row 10 leaves room for the header, the separator, three lines and one empty row.
    Grid g(5, 0, 10, 79, receipt_columns(), d, "w/b,gr+/r");
    vs.term->push_keys({key::Down, key::Esc});
    g.run();
    // Screen row 5 is the header, row 6 the separator and rows 7 to 9 the lines. Amounts are
    // right-aligned in the 16-wide picture.
    EXPECT_EQ(test::rows(*vs.term, 5, 10),
              " No Nota              Id           Jumlah Keterangan\n"
              "--------------------------------------------------------------------------------\n"
              "  1 INV1              BG         1,000.00\n"
              "  2 INV2              BG         2,000.00\n"
              "  3 INV3              BG         3,000.00\n"
              "\n");
    // The cursor cell (line 2, "Nota") in the enhanced colour, the rest standard.
    EXPECT_EQ(vs.term->attr(8, 4), parse_attr("gr+/r"));
    EXPECT_EQ(vs.term->attr(8, 0), parse_attr("w/b"));
    EXPECT_EQ(vs.term->attr(7, 4), parse_attr("w/b"));
}

TEST(Grid, PrintableKeyOrEnterEditsTheCell) {
    VirtualScreen vs;
    Lines d;
    d.lines.push_back(Lines::blank());
    Grid g(5, 0, 15, 79, receipt_columns(), d, "w/b,gr+/r");
    using namespace key;
    // "a" opens the Nota cell with the "a" typed; Enter then goes right; Enter on the
    // amount opens it empty; the first digit clears it.
    vs.term->push_keys({'a', 'b', 'c', Enter, 'b', 'g', Enter, '1', '2', '5', '0', '0', Enter, Esc});
    EXPECT_EQ(g.run(), Esc);
    // The "!" picture stores letters in upper case. The stored value keeps its 20-character width
    // even though the cell shows 17.
    EXPECT_EQ(d.lines[0].nota, "ABC" + std::string(17, ' '));
    EXPECT_EQ(d.lines[0].id, "BG");
    // 12500 typed as whole units is stored as 1250000 hundredths.
    EXPECT_EQ(d.lines[0].amount, Decimal(1250000, 2));
    EXPECT_EQ(g.col(), 4);  // moved right after the edit
    // The Esc is consumed by run, so the key queue did not run dry.
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Grid, RefusedLetterInAnAmountCellKeepsItsFirstKeyState) {
    using namespace key;
    // Right, Right moves from Nota to Jumlah before these keys. In the case start 500, keys 7 a 8:
    // the 7 replaces 5.00, the a is refused, and the 8 follows, giving 78.00, that is 7800.
    struct Case {
        long start;
        std::vector<int> keys;  // typed on the amount cell
        long amount;            // in cents
    } cases[] = {
        {500, {'a', '7', Enter}, 700},              // the letter opens the cell, the 7 still replaces
        {12300, {'a', '1', '2', '3', Enter}, 12300},
        {500, {'7', 'a', '8', Enter}, 7800},
        {500, {Enter, 'x', '9', Enter}, 900},       // opened with Enter, letter, digit
    };
    for (const auto& c : cases) {
        VirtualScreen vs;
        Lines d = three_lines();
        d.lines[0].amount = Decimal(c.start, 2);
        Grid g(5, 0, 15, 79, receipt_columns(), d, "w/b,gr+/r");
        std::vector<int> k = {Right, Right};
        k.insert(k.end(), c.keys.begin(), c.keys.end());
        k.push_back(Esc);
        vs.term->push_keys(k);
        EXPECT_EQ(g.run(), Esc);
        EXPECT_EQ(d.lines[0].amount, Decimal(c.amount, 2)) << c.start;
        EXPECT_FALSE(vs.term->exhausted());
    }
}

TEST(Grid, OverLongTextInTheLastColumnStaysInItsCell) {
    using namespace key;
    VirtualScreen vs;
    Lines d = three_lines();
    Grid g(5, 0, 15, 79, receipt_columns(), d, "w/b,gr+/r");
    // Line 2 follows when the cell is left: an after-edit hook as the receipt has.
    g.after_edit = [](Grid& gr, int row, int, int) { gr.go(row + 1, 1); };
    vs.term->push_keys({Right, Right, Right});
    // 26 letters go into Keterangan, three columns right of Nota, whose picture is 18 wide.
    vs.term->push_text("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    vs.term->push_keys({Enter, Esc});
    EXPECT_EQ(g.run(), Esc);
    EXPECT_EQ(d.lines[0].ket.substr(0, 19), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(d.lines[1].nota, "INV2" + std::string(16, ' ')) << "nothing typed ran on into the next line";
    EXPECT_EQ(g.row(), 1);  // Enter left the cell, and only then
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Grid, EscInsideTheCellKeepsTheOldValue) {
    VirtualScreen vs;
    Lines d = three_lines();
    // No colour string is passed, so the grid's default colours apply.
    Grid g(5, 0, 15, 79, receipt_columns(), d);
    // 'x' opens Nota with the x typed. The first Esc abandons the edit and the second ends run.
    vs.term->push_keys({'x', 'y', key::Esc, key::Esc});
    g.run();
    EXPECT_EQ(d.lines[0].nota.substr(0, 4), "INV1");
    EXPECT_EQ(g.col(), 1);
}

TEST(Grid, CellValidRefusesAndWhenBlocksEditing) {
    VirtualScreen vs;
    Lines d = three_lines();
    auto cols = receipt_columns();
    int valid_calls = 0;
    // Called once for each attempt to leave the cell. It sees "ZZ" already upper-cased. The
    // refused ZZ and the accepted CA make the two calls.
    cols[2].valid = [&](Grid&, int, Value& v) {
        ++valid_calls;
        if (v.s == "ZZ") return false;
        return true;
    };
    // Keterangan cannot be edited on the first line only.
    cols[4].when = [](Grid&, int row) { return row != 0; };
    Grid g(5, 0, 15, 79, cols, d);
    using namespace key;
    vs.term->push_keys({Right, 'z', 'z',       // refused: stays in the cell
                        Home, 'c', 'a',         // accepted (the field is full), cursor moves right
                        Right, 'q', Esc});      // Keterangan of line 1 cannot be edited: "q" moves on
    g.run();
    EXPECT_EQ(valid_calls, 2);
    EXPECT_EQ(d.lines[0].id, "CA");
    EXPECT_EQ(d.lines[0].ket, std::string(20, ' '));
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Grid, DelAsksTheHookAndNeverRemovesTheOnlyLine) {
    VirtualScreen vs;
    Lines d = three_lines();
    Grid g(5, 0, 15, 79, receipt_columns(), d);
    int asked = 0;
    bool answer = false;
    // Receives the current row. Returning false keeps the line.
    g.on_delete = [&](Grid&, int row) {
        ++asked;
        EXPECT_EQ(row, 1);
        return answer;
    };
    vs.term->push_keys({key::Down, key::Del, key::Esc});
    g.run();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.lines.size(), 3u);

    answer = true;
    vs.term->push_keys({key::Del, key::Esc});  // still on line 2
    g.run();
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[1].nota.substr(0, 4), "INV3");
    EXPECT_EQ(test::rows(*vs.term, 7, 8).substr(0, 8), "  1 INV1");

    // With no hook, Del removes at once. Three Dels on two lines stop at one because remove_row
    // refuses the last.
    g.on_delete = nullptr;
    vs.term->push_keys({key::Del, key::Del, key::Del, key::Esc});
    g.run();
    EXPECT_EQ(d.lines.size(), 1u);
}

TEST(Grid, F10CallsTheSaveHook) {
    VirtualScreen vs;
    Lines d = three_lines();
    Grid g(5, 0, 15, 79, receipt_columns(), d);
    int saves = 0;
    g.on_save = [&](Grid&) {
        ++saves;
        // Continue keeps the grid running. Leave makes run return the F10 that triggered it, so
        // the trailing Esc is never read.
        return saves == 1 ? Grid::Action::Continue : Grid::Action::Leave;  // first save refused
    };
    vs.term->push_keys({key::F10, key::F10, key::Esc});
    EXPECT_EQ(g.run(), key::F10);
    EXPECT_EQ(saves, 2);
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Grid, DownPastTheLastLineAppendsWhenAllowed) {
    VirtualScreen vs;
    Lines d = three_lines();
    d.allow_append = true;
    Grid g(5, 0, 15, 79, receipt_columns(), d);
    // Both this flag and the data's allow_append are needed. Down on the last line then adds a
    // blank line and moves onto it without a tone.
    g.append_on_down = true;
    vs.term->push_keys({key::End, key::Down, key::Esc});
    g.run();
    EXPECT_EQ(d.lines.size(), 4u);
    EXPECT_EQ(g.row(), 3);
    EXPECT_TRUE(vs.term->tones().empty());
}

TEST(Grid, AfterEditHookPlacesTheCursor) {
    VirtualScreen vs;
    Lines d;
    d.lines.push_back(Lines::blank());
    d.allow_append = true;
    Grid g(5, 0, 15, 79, receipt_columns(), d);
    // As the receipt grid: after the last column, a new line and back to column 2.
    g.after_edit = [&](Grid& gr, int row, int col, int k) {
        EXPECT_EQ(k, key::Enter);
        if (col == 4) {
            if (row == gr.data().rows() - 1) gr.data().append_row();
            gr.go(row + 1, 1);
        } else {
            gr.go(row, col + 1);
        }
    };
    using namespace key;
    // Enter opens each cell and Enter closes it.
    vs.term->push_keys({Enter, Enter, Enter, Enter, Enter, Enter, Enter, 'x', Enter, Esc});
    g.run();
    EXPECT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), 1);
    EXPECT_EQ(d.lines[0].ket.substr(0, 1), "X");
}

TEST(Grid, PanningKeepsFrozenColumns) {
    VirtualScreen vs;
    Lines d = three_lines();
    // Left 10 to right 49 gives 40 columns. frozen = 2 keeps No and Nota, 22 columns with
    // separators, always shown.
    Grid g(5, 10, 9, 49, receipt_columns(), d);  // 40 columns wide
    g.frozen = 2;
    vs.term->push_keys({key::Esc});
    g.run();
    // After the frozen 22 columns, Id needs 3 more (25). Jumlah would then need 16, making 41 of
    // 40, so only Id is shown.
    EXPECT_EQ(test::rows(*vs.term, 5, 7),
              "           No Nota              Id\n"
              "          ----------------------------------------\n"
              "            1 INV1              BG\n");
    // Ctrl+Right pans the columns after the frozen ones by one.
    vs.term->push_keys({key::CtrlRight, key::Esc});
    g.run();
    // Panned by one, Jumlah takes the place after Nota: 22 + 16 = 38 columns fit.
    EXPECT_EQ(test::rows(*vs.term, 5, 7),
              "           No Nota                        Jumlah\n"
              "          ----------------------------------------\n"
              "            1 INV1                      1,000.00\n");
    vs.term->push_keys({key::CtrlRight, key::CtrlRight, key::Esc});
    g.run();
    EXPECT_EQ(test::rows(*vs.term, 5, 5), "           No Nota              Keterangan\n");
    // Tones build up across runs on the same terminal. The third Ctrl+Right had nothing left to
    // pan and added this single tone.
    EXPECT_EQ(vs.term->tones(), std::vector<int>{1000});  // nothing more to pan
    vs.term->push_keys({key::CtrlLeft, key::CtrlLeft, key::CtrlLeft, key::Esc});
    g.run();
    EXPECT_EQ(test::rows(*vs.term, 5, 5), "           No Nota              Id\n");
    // The third Ctrl+Left, with Id already first, added the second tone.
    EXPECT_EQ(vs.term->tones(), (std::vector<int>{1000, 750}));

    // Right from the last shown column brings the next one into view.
    VirtualScreen vs3;
    // A fresh grid on a fresh screen. Each Right moves one editable column, and the view follows
    // the cursor without panning keys.
    Grid g3(5, 10, 9, 49, receipt_columns(), d);
    g3.frozen = 2;
    vs3.term->push_keys({key::Right, key::Right, key::Right, key::Esc});
    g3.run();
    EXPECT_EQ(g3.col(), 4);
    EXPECT_EQ(test::rows(*vs3.term, 5, 5), "           No Nota              Keterangan\n");
    EXPECT_EQ(vs3.term->tones().size(), 0u);
}

}  // namespace
