// Table browse over 100,000 rows in memory: moves, page moves, the incremental search
// with its "Dicari :" line, the caller's keys, colours per row and panning.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen/browse.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual.h"
#include "dump.h"

using namespace screen;

namespace {

constexpr int kRowsInTable = 100000;

// Keys run from K000000 to K099999 in order, with names to match; even rows get JAKARTA and odd
// rows SURABAYA.
std::vector<std::vector<std::string>> make_rows() {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(kRowsInTable);
    char key[16], name[40];
    for (int i = 0; i < kRowsInTable; ++i) {
        std::snprintf(key, sizeof key, "K%06d", i);
        std::snprintf(name, sizeof name, "Pelanggan %06d", i);
        rows.push_back({key, name, i % 2 ? "SURABAYA" : "JAKARTA"});
    }
    return rows;
}

const std::vector<std::vector<std::string>>& table() {
    // The rows are built once, on first use, and shared by the tests below.
    static const auto rows = make_rows();
    return rows;
}

// Counts the rows the browse moves over and reads.
class Counting : public BrowseSource {
public:
    explicit Counting(BrowseSource& in) : in_(in) {}
    // steps adds up the rows actually moved by skip. reads counts cell reads of column 0 only, so
    // each drawn row counts once. seeks counts seek calls.
    long steps = 0, reads = 0, seeks = 0;
    void reset() { steps = reads = seeks = 0; }
    void go_top() override { in_.go_top(); }
    void go_bottom() override { in_.go_bottom(); }
    long skip(long n) override {
        long m = in_.skip(n);
        // The returned count is used, not the request, so a skip cut short at either end counts
        // only the rows it moved.
        steps += std::labs(m);
        return m;
    }
    bool seek(std::string_view key, bool soft) override {
        ++seeks;
        return in_.seek(key, soft);
    }
    bool eof() const override { return in_.eof(); }
    std::string cell(int col) const override {
        // cell is a const member, hence the cast to count.
        if (col == 0) ++const_cast<Counting*>(this)->reads;
        return in_.cell(col);
    }
    std::string colour() const override { return in_.colour(); }
    std::uint64_t bookmark() const override { return in_.bookmark(); }
    void go_to(std::uint64_t b) override { in_.go_to(b); }

private:
    BrowseSource& in_;
};

std::vector<BrowseColumn> columns() { return {{"Kode", 7}, {"Nama Customer", 16}, {"Kota", 8}}; }

// Area rows 2..20: headings, their line and 17 rows.
constexpr int kTop = 2, kBottom = 20, kPage = 17;

// Reads seven characters from column 5: the Kode column at the browse's left edge.
std::string key_at(const VirtualTerminal& t, int screen_row) { return t.text(screen_row).substr(5, 7); }
// Data rows start two below kTop, after the heading and its line.
int data_row(int i) { return kTop + 2 + i; }

TEST(Browse, MovesAndPageMoves) {
    VirtualScreen vs;
    VectorBrowseSource src(table());
    Browse b(kTop, 5, kBottom, 40, columns(), src, "w/b,gr+/r");
    b.highlight_row = true;
    using namespace key;
    // Three Downs put row 3 on screen index 3; PgDn then adds 17, giving row 20 with row 17 on
    // top.
    vs.term->push_keys({Down, Down, Down, PgDn, Esc});
    auto r = b.run();
    EXPECT_FALSE(r.picked);
    // Three down, then a page: row 20 on the same screen row, rows 17.. shown.
    EXPECT_EQ(src.position(), 20);
    scr().refresh();
    EXPECT_EQ(key_at(*vs.term, data_row(0)), "K000017");
    EXPECT_EQ(key_at(*vs.term, data_row(3)), "K000020");
    // With highlight_row the current row takes the enhanced part, and the others take the standard
    // part.
    EXPECT_EQ(vs.term->attr(data_row(3), 5), parse_attr("gr+/r"));
    EXPECT_EQ(vs.term->attr(data_row(2), 5), parse_attr("w/b"));

    vs.term->push_keys({PgUp, Enter});
    r = b.run();  // a new run starts with the current row on top
    EXPECT_TRUE(r.picked);
}

TEST(Browse, PageUpDownHomeEndAndTheEdges) {
    VirtualScreen vs;
    VectorBrowseSource src(table());
    Browse b(kTop, 5, kBottom, 40, columns(), src);
    using namespace key;
    // Each step is checked at the F9 queued after its keys.
    struct Step {
        std::vector<int> keys;
        long position;
        int screen_index;  // where the current row stands
        const char* top_key;
    } steps[] = {
        {{Up}, 0, 0, "K000000"},                      // nothing above the first row
        {{Down, Down}, 2, 2, "K000000"},
        {{PgDn}, 19, 2, "K000017"},
        {{PgUp}, 2, 2, "K000000"},
        {{PgUp}, 0, 0, "K000000"},                    // less than a page above: the first row
        {{CtrlPgDn}, 99999, 16, "K099983"},           // last row at the bottom
        {{Down}, 99999, 16, "K099983"},
        {{PgDn}, 99999, 16, "K099983"},
        {{Up, Up, PgDn}, 99999, 16, "K099983"},       // less than a page below: the last row
        {{CtrlPgUp}, 0, 0, "K000000"},
        {{Down}, 1, 1, "K000000"},
    };
    // Every step's keys are queued up front, each followed by F9, with Esc last.
    for (const auto& s : steps) {
        std::vector<int> k = s.keys;
        k.push_back(F9);  // read the screen here
        vs.term->push_keys(k);
    }
    int step = 0;
    b.on_key = [&](Browse& br, int k) {
        if (k != F9) return Browse::Action::Default;
        const auto& s = steps[step++];
        scr().refresh();
        // step was already incremented, so a failure prints the 1-based step number.
        EXPECT_EQ(src.position(), s.position) << step;
        EXPECT_EQ(br.row_on_screen(), data_row(s.screen_index)) << step;
        EXPECT_EQ(key_at(*vs.term, data_row(0)), s.top_key) << step;
        return Browse::Action::Continue;
    };
    vs.term->push_key(Esc);
    b.run();
    EXPECT_EQ(step, static_cast<int>(std::size(steps)));
    // The run ends at Esc without running out of queued keys.
    EXPECT_FALSE(vs.term->exhausted());
}

TEST(Browse, APageMoveTouchesAboutAPageOfRows) {
    VirtualScreen vs;
    VectorBrowseSource inner(table());
    // Counting sits between the browse and the rows, so every move and read the browse makes is
    // tallied.
    Counting src(inner);
    Browse b(kTop, 5, kBottom, 40, columns(), src);
    using namespace key;
    std::vector<long> steps, reads;
    b.on_key = [&](Browse&, int k) {
        if (k == F5) src.reset();
        if (k == F6) {
            steps.push_back(src.steps);
            reads.push_back(src.reads);
        }
        // F5 and F6 are swallowed with Continue; every other key keeps its default handling.
        return k == F5 || k == F6 ? Browse::Action::Continue : Browse::Action::Default;
    };
    // The browse starts three rows into the table. Each measured key is then bracketed by F5,
    // which resets the counters, and F6, which records them.
    vs.term->push_keys({CtrlPgDn, CtrlPgUp, Down, Down, Down});
    for (int k : {PgDn, PgUp, Down, Up, CtrlPgDn}) vs.term->push_keys({F5, k, F6});
    vs.term->push_key(Esc);
    b.run();
    ASSERT_EQ(steps.size(), 5u);
    // These are bounds, not exact counts: a page move may skip up to three pages of rows but read
    // at most one page.
    EXPECT_LE(steps[0], 3 * kPage);  // PgDn
    EXPECT_LE(reads[0], kPage);
    EXPECT_LE(steps[1], 3 * kPage);  // PgUp
    EXPECT_LE(reads[1], kPage);
    EXPECT_LE(steps[2], 1);          // Down inside the window: one row read again
    EXPECT_LE(reads[2], 1);
    EXPECT_LE(steps[3], 1);
    EXPECT_LE(reads[3], 1);
    // Reaching row 99999 within two pages of steps means the browse does not skip down from the
    // top to get there.
    EXPECT_LE(steps[4], 2 * kPage);  // End: a page above the last row
}

TEST(Browse, IncrementalSearchWithTheDicariLine) {
    VirtualScreen vs;
    VectorBrowseSource src(table());
    Browse b(kTop, 5, kBottom, 40, columns(), src, "gr+/br");
    b.search = true;
    b.highlight_row = true;
    using namespace key;
    std::vector<std::string> lines;
    std::vector<long> positions;
    b.on_key = [&](Browse&, int k) {
        if (k != F9) return Browse::Action::Default;
        scr().refresh();
        // Row kBottom + 1, just under the area, holds the search line; the position is taken at
        // the same moment.
        lines.push_back(vs.term->text(kBottom + 1).substr(5, 36));
        positions.push_back(src.position());
        return Browse::Action::Continue;
    };
    // A typed 'k' shows as 'K'. K05012 stands on the first key that starts with it, row 50120, and
    // one Backspace widens the search to K0501, row 50100.
    vs.term->push_keys({'k', '0', '5', '0', '1', '2', F9, Backspace, F9, 'z', F9});
    vs.term->push_keys({Backspace, Backspace, Backspace, Backspace, Backspace, Backspace, F9});
    // K07 then Enter picks row 70000.
    vs.term->push_keys({'k', '0', '7', Enter});
    auto r = b.run();
    EXPECT_TRUE(r.picked);
    EXPECT_EQ(src.position(), 70000);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Dicari :K05012                      ");
    EXPECT_EQ(positions[0], 50120);
    EXPECT_EQ(lines[1], "Dicari :K0501                       ");
    EXPECT_EQ(positions[1], 50100);
    EXPECT_EQ(lines[2], "Dicari :K0501Z                      ");  // no such key: the last row
    // K0501Z sorts below K050200, yet the browse goes to the last row rather than to that next
    // key.
    EXPECT_EQ(positions[2], 99999);
    EXPECT_EQ(lines[3], "Dicari :                            ");  // nothing left: the first row
    EXPECT_EQ(positions[3], 0);
    // The search line uses the colour given to the browse.
    EXPECT_EQ(vs.term->attr(kBottom + 1, 5), parse_attr("gr+/br"));
    // The found row is shown highlighted where the cursor stood.
    EXPECT_EQ(key_at(*vs.term, b.row_on_screen()), "K070000");
}

// F2 and F4 act on the source directly. Del returns Leave, which ends the run unpicked with Del as
// its key.
TEST(Browse, CallerKeysAndTheBookmark) {
    VirtualScreen vs;
    VectorBrowseSource src(table());
    Browse b(kTop, 5, kBottom, 40, columns(), src);
    using namespace key;
    b.on_key = [&](Browse& br, int k) {
        if (k == F2) {
            br.source().go_bottom();  // wanders off; the browse comes back to its row
            return Browse::Action::Continue;
        }
        if (k == F4) {
            br.source().seek("K0400", true);  // repositions and shows it
            br.refresh_all();
            return Browse::Action::Continue;
        }
        if (k == Del) return Browse::Action::Leave;
        return Browse::Action::Default;
    };
    vs.term->push_keys({Down, F2, Enter});
    auto r = b.run();
    EXPECT_TRUE(r.picked);
    EXPECT_EQ(r.key, Enter);
    // After Down then F2, the browse returns the source to row 1 before Enter picks it.
    EXPECT_EQ(src.position(), 1);

    vs.term->push_keys({F4, Del});
    r = b.run();
    EXPECT_FALSE(r.picked);
    EXPECT_EQ(r.key, Del);
    // The soft seek for K0400 lands on K040000, row 40000, and Leave keeps that position.
    EXPECT_EQ(src.position(), 40000);
}

TEST(Browse, ColourPerRowFrozenColumnsAndPanning) {
    VirtualScreen vs;
    VectorBrowseSource src(table());
    src.colour_of = [](int row) { return row % 2 ? std::string("r/w") : std::string(); };
    // Kode (7) and Nama Customer (16), with their gap, fill 24 of the 30 columns, so Kota does not
    // fit beside them until the view pans.
    Browse b(kTop, 0, 8, 29, columns(), src, "w/b,gr+/r");  // 30 columns: Kode + Nama, then Kota
    // frozen keeps the first column, Kode, in place while CtrlRight pans the others.
    b.frozen = 1;
    // dump.h turns 0xCD into '-', so the heading line reads as dashes.
    b.heading_sep = 0xCD;
    using namespace key;
    vs.term->push_keys({F9, CtrlRight, F9, Esc});
    std::vector<std::string> shots;
    b.on_key = [&](Browse&, int k) {
        if (k != F9) return Browse::Action::Default;
        scr().refresh();
        shots.push_back(test::rows(*vs.term, kTop, 5));
        return Browse::Action::Continue;
    };
    b.run();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0],
              "Kode    Nama Customer\n"
              "------------------------------\n"
              "K000000 Pelanggan 000000\n"
              "K000001 Pelanggan 000001\n");
    EXPECT_EQ(shots[1],
              "Kode    Kota\n"
              "------------------------------\n"
              "K000000 JAKARTA\n"
              "K000001 SURABAYA\n");
    // Row 5 is K000001, an odd row, so it shows r/w; row 6 is K000002 in the standard w/b.
    EXPECT_EQ(vs.term->attr(5, 10), parse_attr("r/w"));
    EXPECT_EQ(vs.term->attr(6, 10), parse_attr("w/b"));
}

TEST(Browse, EmptySource) {
    VirtualScreen vs;
    VectorBrowseSource src;
    Browse b(kTop, 5, kBottom, 40, columns(), src);
    b.search = true;
    // Moves, a search letter and Enter on no rows still end the run picked, and the source stays
    // at eof.
    vs.term->push_keys({key::Down, key::PgDn, 'a', key::Enter});
    auto r = b.run();
    EXPECT_TRUE(r.picked);
    EXPECT_TRUE(src.eof());
}

}  // namespace
