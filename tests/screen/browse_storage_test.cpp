// The browse over a real table and its index.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "screen/browse.h"
#include "screen/browse_storage.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual.h"
#include "storage/dbf.h"
#include "storage/workarea.h"
#include "support/tempdir.h"

using namespace screen;
using storage::Decimal;
using storage::Table;
using storage::WorkArea;
using storage::Workspace;

namespace {

// Codes run from C00000 to C01499. The SALDO of code i is i × 123456 hundredths, so C01499 shows
// 1,850,605.44 and C00750 shows 925,920.00.
constexpr int kCustomers = 1500;

// Customers "C00000".."C01499" appended in reverse order, indexed on the code.
WorkArea& open_customers(Workspace& ws, const testsupport::TempDir& dir) {
    // RELASI is nine wide, so the six-character codes are read back padded, as in "C00120   ".
    std::string path = Table::create(dir.file("RELASI"), {{"RELASI", 'C', 9, 0}, {"NAMA", 'C', 30, 0}, {"SALDO", 'N', 16, 2}});
    WorkArea& a = ws.use(path);
    char code[16];
    // Records are appended from the highest code down, so record order is the reverse of key
    // order, and the browse sees C00000 first only through the index.
    for (int i = kCustomers - 1; i >= 0; --i) {
        std::snprintf(code, sizeof code, "C%05d", i);
        a.append_blank();
        a.put("RELASI", std::string(code));
        a.put("NAMA", "TOKO " + std::string(code));
        a.put("SALDO", Decimal(static_cast<std::int64_t>(i) * 123456, 2));
        a.unlock_record();
    }
    // The index is built after all records exist; go_top then stands on the lowest code.
    a.create_index(dir.file("RELASI.NTX"), "RELASI");
    a.go_top();
    return a;
}

std::vector<BrowseColumn> cols() { return {{"Kode", 9}, {"Nama Customer", 20}, {"         Saldo", 14}}; }

TEST(WorkAreaBrowse, PagesSearchAndPickInIndexOrder) {
    testsupport::TempDir dir;
    Workspace ws;
    WorkArea& a = open_customers(ws, dir);
    WorkAreaBrowseSource src(a, {{"RELASI", ""}, {"NAMA", ""}, {"SALDO", "999,999,999.99"}});
    VirtualScreen vs;
    Browse b(8, 5, 18, 60, cols(), src, "gr+/br");
    b.search = true;
    using namespace key;
    std::vector<std::string> shots;
    // F9 snapshots the current row between columns 5 and 49, together with row 19, the line just
    // below the area rows 8..18, where the search text is shown.
    b.on_key = [&](Browse&, int k) {
        if (k != F9) return Browse::Action::Default;
        scr().refresh();
        shots.push_back(vs.term->text(b.row_on_screen()).substr(5, 45) + "|" + vs.term->text(19).substr(5, 20));
        return Browse::Action::Continue;
    };
    vs.term->push_keys({F9, PgDn, F9, CtrlPgDn, F9, Down, F9, PgUp, F9, CtrlPgUp, Up, F9});
    // A typed 'c' appears as 'C'. C0075 lands on C00750, two Backspaces leave C00, and 'X' makes
    // C00X. Backspace and 12 then give C0012, and Enter picks C00120.
    vs.term->push_keys({'c', '0', '0', '7', '5', F9, Backspace, Backspace, F9, 'x', F9, Backspace, '1', '2', Enter});
    auto r = b.run();
    EXPECT_TRUE(r.picked);
    ASSERT_EQ(shots.size(), 9u);
    EXPECT_EQ(shots[0], "C00000    TOKO C00000                    0.00|Dicari :            ");
    // Rows 8..18, less the heading and its line, leave nine data rows.
    EXPECT_EQ(shots[1].substr(0, 9), "C00009   ");  // a page of nine rows
    EXPECT_EQ(shots[2], "C01499    TOKO C01499            1,850,605.44|Dicari :            ");
    EXPECT_EQ(shots[3].substr(0, 6), "C01499");  // no row after the last
    EXPECT_EQ(shots[4].substr(0, 6), "C01490");
    EXPECT_EQ(shots[5].substr(0, 6), "C00000");
    EXPECT_EQ(shots[6], "C00750    TOKO C00750              925,920.00|Dicari :C0075       ");
    EXPECT_EQ(shots[7].substr(0, 6), "C00000");
    EXPECT_EQ(shots[7].substr(46), "Dicari :C00         ");
    EXPECT_EQ(shots[8].substr(0, 6), "C01499");  // "C00X" matches nothing: the last row
    EXPECT_EQ(a.str("RELASI"), "C00120   ");
    EXPECT_EQ(b.search_text(), "C0012");
}

TEST(WorkAreaBrowse, DeletedRowsInTheirOwnColour) {
    testsupport::TempDir dir;
    Workspace ws;
    WorkArea& a = open_customers(ws, dir);
    // Deleted records stay visible, so the deleted C00001 is drawn as the second row.
    ws.set_hide_deleted(false);
    a.seek("C00001");
    a.lock_record();
    a.delete_record();
    a.unlock_record();
    a.go_top();
    WorkAreaBrowseSource src(a, {{"RELASI", ""}, {"NAMA", ""}, {"SALDO", "999,999,999.99"}});
    // An empty string means the row keeps the browse's standard colour.
    src.colour_of = [](WorkArea& w) { return w.deleted() ? std::string("r/w") : std::string(); };
    VirtualScreen vs;
    Browse b(8, 5, 18, 60, cols(), src, "w/b,gr+/r");
    vs.term->push_keys({key::Esc});
    b.run();
    EXPECT_EQ(vs.term->text(10).substr(5, 6), "C00000");
    // Row 10 is the first data row after the heading and its line. Row 11 holds the deleted
    // C00001, and row 12 the next, undeleted, record.
    EXPECT_EQ(vs.term->attr(11, 20), parse_attr("r/w"));
    EXPECT_EQ(vs.term->attr(12, 20), parse_attr("w/b"));
}

}  // namespace
