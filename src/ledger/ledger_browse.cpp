// The ledger browse: PIUTANG row by row in one of its eight index orders, deleted rows
// included, with delete and recall, search, and four fields overwritten in place.
#include <string>
#include <vector>

#include "ledger/receivable_entry.h"
#include "books/areas.h"
#include "books/ledger.h"
#include "screen/box.h"
#include "screen/browse.h"
#include "screen/browse_storage.h"
#include "screen/colour.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "shell/screen_saver.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

namespace {

using screen::scr;
namespace key = screen::key;

constexpr const char* kColour = "w+/b";
constexpr const char* kGridColour = "w+/b,n/w";
constexpr const char* kDeletedColour = "gr+/r,n/w";
constexpr const char* kHelpColour = "gr+/b";

constexpr int kHelpRow = 22;
constexpr int kKeyRow = 23;

// Columns of the grid; those that can be overwritten in place are RELASI, SALES, TIPE
// and KDCB.
struct Col {
    const char* heading;
    const char* expr;
    const char* picture;
    int width;
    bool editable;
};
const Col kCols[] = {
    {"NOTA", "NOTA", "", 20, false},
    {"TANGGAL", "TANGGAL", "", 10, false},
    {"RELASI", "RELASI", "", 9, true},
    {"SALES", "SALES", "", 5, true},
    {"TIPE", "TIPE", "", 4, true},
    {"KDCB", "KDCB", "", 6, true},
    {"TT", "TT", "", 7, false},
    {"DEBET", "DEBET", "999,999,999.99", 14, false},
    {"KREDIT", "KREDIT", "999,999,999.99", 14, false},
    {"KTR", "KTR", "", 20, false},
    {"TEMPO", "TEMPO", "", 10, false},
    {"CODE_ID", "CODE_ID", "", 7, false},
    {"FORM", "FORM", "", 5, false},
};
constexpr int kColCount = static_cast<int>(sizeof kCols / sizeof kCols[0]);

// The orders F2 steps through, from the invoice index: PIUTANG3, 1, 2, 4 ... 8.
const int kCycle[] = {PIUTANG3, PIUTANG1, PIUTANG2, PIUTANG4, PIUTANG5, PIUTANG6, PIUTANG7, PIUTANG8};
constexpr int kCycleLength = static_cast<int>(sizeof kCycle / sizeof kCycle[0]);

int next_order(int order) {
    for (int i = 0; i < kCycleLength; ++i)
        if (kCycle[i] == order) return kCycle[(i + 1) % kCycleLength];
    return kCycle[0];
}

// The browse source that keeps the help row in step with the current record: the
// browse leaves the source on its current row after every move.
class Source : public screen::WorkAreaBrowseSource {
public:
    using WorkAreaBrowseSource::WorkAreaBrowseSource;

    void go_top() override {
        WorkAreaBrowseSource::go_top();
        show_help();
    }
    void go_bottom() override {
        WorkAreaBrowseSource::go_bottom();
        show_help();
    }
    long skip(long n) override {
        long m = WorkAreaBrowseSource::skip(n);
        show_help();
        return m;
    }
    bool seek(std::string_view k, bool soft) override {
        bool f = WorkAreaBrowseSource::seek(k, soft);
        show_help();
        return f;
    }
    void go_to(std::uint64_t bm) override {
        WorkAreaBrowseSource::go_to(bm);
        show_help();
    }

    void show_help() {
        const bool del = area().deleted();
        std::string t = std::string("Esc) Selesai, F2) Ganti Index, F4) Cari, ") + (del ? "Del) Recall" : "Del) Hapus ");
        scr().put(kHelpRow, 4, t, screen::parse_colour(kHelpColour).standard());
    }
};

void show_key(storage::WorkArea& a) {
    std::string k = a.order() > 0 ? a.index(a.order()).header().key_expr : std::string();
    std::string line = "Kunci Indeks : " + k;
    line.resize(74, ' ');
    scr().put(kKeyRow, 3, line, screen::parse_colour(kColour).standard());
}

void draw_screen() {
    auto& s = scr();
    const screen::Attr a = screen::parse_colour(kColour).standard();
    s.fill(1, 0, 23, 79, ' ', a);
    screen::draw_box(4, 2, 22, 78, a, screen::Frame::Single);
    const std::string title = "[ BROWSE DATA PIUTANG ]";
    s.put(4, 40 - static_cast<int>(title.size()) / 2, title, screen::parse_colour("gr+/b").standard());
}

// F4: the search box; the trimmed text is sought softly on the current index.
void search(screen::Browse& b, storage::WorkArea& a) {
    auto& s = scr();
    const screen::Region saved = s.save(10, 12, 15, 68);
    shell::ISHADOW(11, 13, 13, 65, "w+/bg", true);
    s.put(12, 15, " Pencari :", screen::parse_colour("w+/bg").standard());
    screen::Form f("gr+/bg,n/w");
    f.text(12, 26, std::string(50, ' '), "@S37!");
    screen::ReadResult r = f.read();
    s.restore(saved);
    if (r.escaped) return;
    a.seek(trim(f.field(0).str()), true);
    if (a.eof()) a.go_bottom();
    b.refresh_all();
}

// Runs the change of the current row, whose record lock is held, and lets the lock go;
// a failure is shown.
template <class F>
void change_locked(storage::WorkArea& a, F&& change) {
    try {
        change();
        a.unlock_record();
    } catch (const std::exception& e) {
        try {
            a.unlock_record();
        } catch (...) {
        }
        shell::PESAN(data::fault_message("Gagal mengubah record", e));
    }
}

// Del: a deleted row is recalled, a live one deleted, under the record lock; then down.
void toggle_deleted(screen::Browse& b, storage::WorkArea& a) {
    b.sync();
    if (a.eof()) return;
    if (!data::LOCK_REC(a)) return;
    change_locked(a, [&a] {
        if (a.deleted()) a.recall();
        else a.delete_record();
    });
    b.refresh_current();
    b.down();
}

// Enter or a typed character in RELASI, SALES, TIPE or KDCB: the field is overwritten
// in place under the record lock.
void edit_in_place(screen::Browse& b, storage::WorkArea& a, int first_key) {
    b.sync();
    if (a.eof()) return;
    const Col& c = kCols[b.col()];
    const int x = b.col_x(b.col());
    if (x < 0) return;
    if (!data::LOCK_REC(a)) return;
    screen::Form f(a.deleted() ? kDeletedColour : kGridColour);
    f.text(b.row_on_screen(), x, a.str(c.expr), c.picture);
    if (first_key) scr().stuff_keys({first_key});
    screen::ReadResult r = f.read();
    change_locked(a, [&] {
        if (!r.escaped && f.field(0).str() != a.str(c.expr)) a.put(c.expr, f.field(0).str());
    });
    // A changed key moves the row within the order.
    b.refresh_all();
}

// The grid over the ledger in the area's order until Esc.
void browse(storage::WorkArea& a) {
    std::vector<screen::WorkAreaBrowseSource::Column> exprs;
    std::vector<screen::BrowseColumn> heads;
    for (const Col& c : kCols) {
        exprs.push_back({c.expr, c.picture});
        heads.push_back({c.heading, c.width});
    }
    Source src(a, exprs);
    src.colour_of = [](storage::WorkArea& r) { return r.deleted() ? std::string(kDeletedColour) : std::string(); };

    screen::Browse b(5, 3, 21, 77, heads, src, kGridColour);
    b.frozen = 3;
    b.heading_sep = 0xCD;
    b.column_sep = "\xB3";
    a.go_top();
    show_key(a);
    src.show_help();

    b.on_key = [&](screen::Browse& br, int k) -> screen::Browse::Action {
        using A = screen::Browse::Action;
        switch (k) {
        case key::Esc: return A::Leave;
        case key::Tab: scr().stuff_keys({key::CtrlLeft}); return A::Continue;
        case key::ShiftTab: scr().stuff_keys({key::CtrlRight}); return A::Continue;
        case key::Del: toggle_deleted(br, a); return A::Continue;
        case key::F2: {
            br.sync();
            const std::uint32_t rec = a.eof() ? 0 : a.recno();
            a.set_order(next_order(a.order()));
            if (rec) a.go_to(rec);
            else a.go_top();
            show_key(a);
            br.refresh_all();
            return A::Continue;
        }
        case key::F4: search(br, a); return A::Continue;
        default: break;
        }
        if (k == key::Enter || (k >= 32 && k <= 126)) {
            if (br.col() >= 0 && br.col() < kColCount && kCols[br.col()].editable)
                edit_in_place(br, a, k == key::Enter ? 0 : k);
            return A::Continue;
        }
        return A::Continue;
    };

    b.run();
}

}  // namespace

void BROS() {
    if (!shell::LOGIN_THEN_CLOSE("L", "4")) return;

    storage::WorkArea* const ledger = books::open_area(books::piutang_layout(), PIUTANG3);
    if (!ledger) {
        data::close_all();
        return;
    }
    storage::WorkArea& a = *ledger;

    auto& s = scr();
    screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    const screen::Screen::IdleHook old_hook = s.idle_hook();
    storage::Workspace& w = data::ws();
    const bool old_hide = w.hide_deleted();
    w.set_hide_deleted(false);
    s.set_idle_hook(shell::saver_idle_hook(data::g().NMENIT, data::g().CSAVER));

    draw_screen();
    // A damaged index is found on any move: its message is shown and the browse ends.
    try {
        browse(a);
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Browse PIUTANG", e));
    }

    w.set_hide_deleted(old_hide);
    s.set_idle_hook(old_hook);
    data::close_all();
    saved.put_back();
}

}  // namespace ledger
