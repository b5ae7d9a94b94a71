/*
 * Runs the settings-table editor: STK1E logs in, opens the settings table with deleted rows shown,
 * and loops over a browse. Each pass syncs the browse, redraws the key line, places the cursor and
 * hands the key to KURSOR. KURSOR either moves the browse or calls HAPUSDATA, TAMBAHDATA, MENCARI
 * or edit_cell. Those work on the setup work area's current record and take a record lock around
 * every write. The browse and the work area share that current record, so a handler syncs before
 * touching the area and refreshes the browse afterwards.
 */
#include "shell/setup_table_editor.h"

#include <exception>
#include <string>
#include <vector>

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
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace shell {

namespace {

using screen::scr;
namespace key = screen::key;

// The area is looked up by alias on each call, so every function here works on the same area the
// browse reads.
storage::WorkArea& setup_area() { return data::ws().area(data::kSetupAlias); }

// Row 22: the keys, with what Del does on the current row.
void draw_keys() {
    storage::WorkArea& a = setup_area();
    // eof is tested first: with no current row there is no deletion flag to read, and the label
    // shows "Hapus".
    const bool deleted = !a.eof() && a.deleted();
    CENTER(22, std::string("Esc) Selesai, F2) Tambah Data, F4) Cari, ") + (deleted ? "Del) Recall" : "Del) Hapus "),
           "gr+/r");
}

// Edits the current cell in place; a first key already typed is passed on to the field.
void edit_cell(screen::Browse& b, int first_key) {
    // Sync first so the work area stands on the row the browse highlights before its field is
    // read.
    b.sync();
    storage::WorkArea& a = setup_area();
    if (a.eof()) return;
    // Column 0 is the key (SETUP) and column 1 the value (KET); KURSOR never moves past two
    // columns.
    const bool key_col = b.col() == 0;
    const char* field = key_col ? "SETUP" : "KET";
    const int x = b.col_x(b.col());
    // A column with no screen position is not edited.
    if (x < 0) return;
    screen::Form f("gr+/b");
    f.text(b.row_on_screen(), x, a.str(field), "@!");
    // The key that started the edit is pushed into the keyboard buffer, so it becomes the first
    // character typed into the field instead of being lost.
    if (first_key) scr().stuff_keys({first_key});
    const screen::ReadResult r = f.read();
    const std::string value = f.field(0).str();
    // The row is written only when Esc was not pressed and the text changed; a failed lock leaves
    // the row as it was.
    if (!r.escaped && value != a.str(field)) {
        if (data::LOCK_REC(a)) {
            a.put(field, value);
            a.unlock_record();
        }
    }
    if (key_col) {
        // A new key moves the row in the key order.
        const std::uint32_t rec = a.recno();
        a.go_to(rec);
        b.refresh_all();
    } else {
        b.refresh_current();
    }
}

}  // namespace

void HAPUSDATA() {
    // Flips the deletion flag of the current row; at eof, or when the lock fails, nothing changes.
    storage::WorkArea& a = setup_area();
    if (a.eof()) return;
    if (!data::LOCK_REC(a)) return;
    if (a.deleted())
        a.recall();
    else
        a.delete_record();
    a.unlock_record();
}

void MENCARI() {
    auto& s = scr();
    // The saved region is larger than the box, so that the box's shadow is also restored.
    const screen::Region saved = s.save(10, 15, 13, 67);
    ISHADOW(10, 15, 12, 65, "w+/b", true);
    s.put(11, 17, " Pencari :", screen::parse_attr("w+/b"));
    screen::Form f("w+/b");
    f.text(11, 28, std::string(10, ' '));
    const screen::ReadResult r = f.read();
    s.restore(saved);
    if (r.escaped) return;
    storage::WorkArea& a = setup_area();
    // A soft seek on the typed text with trailing blanks cut, e.g. "AB        " seeks "AB"; when
    // no key is at or above it, the area goes to the last row so the browse keeps a current row.
    a.seek(data::rtrim(f.field(0).str()), true);
    if (a.eof()) a.go_bottom();
}

void TAMBAHDATA() {
    auto& s = scr();
    const screen::Region saved = s.save(10, 4, 16, 76);
    ISHADOW(10, 4, 15, 74, "w+/b", true);
    const screen::Attr a = screen::parse_attr("w+/b");
    s.put(10, 39 - 6, "Tambah Setup", a);
    s.put(12, 6, "Setup :", a);
    s.put(13, 6, " Ket. :", a);
    screen::Form f("w+/b,w+/r");
    f.text(12, 14, std::string(data::kSetupKeyWidth, ' '), "@!");
    f.text(13, 14, std::string(data::kSetupValueWidth, ' '), "@!");
    storage::WorkArea& area = setup_area();
    for (;;) {
        f.display();
        const screen::ReadResult r = f.read();
        const std::string k = data::rtrim(f.field(0).str());
        if (r.escaped || k.empty()) break;
        // A "no" answer returns to the form with the entries kept, because continue skips the
        // clearing below.
        if (!TANYA("Yakin data akan disimpan (Y/T)")) continue;
        // The live row of the key, else a deleted one (recalled), else a new row.
        std::uint32_t live = 0, dead = 0;
        // Keys are compared padded to the stored field width. Example: deleted row 7 and live row
        // 9 both hold key "A": dead becomes 7, then live becomes 9, and row 9 is updated.
        for (area.seek(data::pad(k, data::kSetupKeyWidth)); !area.eof() && area.str("SETUP") == data::pad(k, data::kSetupKeyWidth);
             area.skip(1)) {
            if (!area.deleted()) {
                live = area.recno();
                break;
            }
            if (!dead) dead = area.recno();
        }
        bool ok;
        if (live || dead) {
            area.go_to(live ? live : dead);
            ok = data::LOCK_REC(area);
            if (ok && area.deleted()) area.recall();
        } else {
            ok = data::APP_REC(area);
            if (ok) area.put("SETUP", k);
        }
        // KET is written only when the lock or the append succeeded; the fields are cleared either
        // way.
        if (ok) {
            area.put("KET", f.field(1).str());
            area.unlock_record();
        }
        f.field(0).set_str(std::string(data::kSetupKeyWidth, ' '));
        f.field(1).set_str(std::string(data::kSetupValueWidth, ' '));
    }
    s.restore(saved);
}

bool KURSOR(screen::Browse& b, int k) {
    const int cols = 2;
    // Only Esc returns false. Del and F2 sync first because they act on the area's current row. F4
    // does not sync, since MENCARI moves the area itself and refresh_all redraws from it.
    switch (k) {
    case key::Esc: return false;
    case key::Down: b.down(); break;
    case key::Up: b.up(); break;
    case key::PgDn: b.page_down(); break;
    case key::PgUp: b.page_up(); break;
    case key::CtrlPgUp: b.go_top(); break;
    case key::CtrlPgDn: b.go_bottom(); break;
    case key::Left: if (b.col() > 0) b.set_col(b.col() - 1); break;
    case key::Right: if (b.col() < cols - 1) b.set_col(b.col() + 1); break;
    case key::Home: case key::CtrlHome: b.set_col(0); break;
    case key::End: case key::CtrlEnd: b.set_col(cols - 1); break;
    // Panning: both columns always fit the window, so there is nothing to pan.
    case key::CtrlLeft: case key::Tab: case key::CtrlRight: case key::ShiftTab: break;
    case key::Del:
        b.sync();
        HAPUSDATA();
        b.refresh_current();
        break;
    case key::F2:
        b.sync();
        TAMBAHDATA();
        b.refresh_all();
        break;
    case key::F4:
        MENCARI();
        b.refresh_all();
        break;
    case key::Enter: edit_cell(b, 0); break;
    default:
        // A printable key starts an edit of the current cell with that key as its first character.
        if (k >= 32 && k <= 255) edit_cell(b, k);
        break;
    }
    return true;
}

void STK1E() {
    // When the login fails nothing has been opened; when opening the table fails, everything
    // opened is closed again.
    if (!LOGIN_THEN_CLOSE("\\EDP", "8")) return;
    if (!data::OPEN_SETUP()) {
        data::close_all();
        return;
    }
    auto& s = scr();
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    const screen::Screen::IdleHook old_idle = s.idle_hook();
    // Deleted rows are shown so that they can be recalled; on leaving, this is set back to hidden.
    data::ws().set_hide_deleted(false);
    try {
        storage::WorkArea& a = setup_area();
        a.go_top();
        SHADOW(3, 1, 22, 78, "W/N");
        CENTER(3, "Tabel Setup", "gr+/b");
        screen::WorkAreaBrowseSource src(a, {{"SETUP", "@!"}, {"KET", "@!"}});
        // Deleted rows are drawn in N/W.
        src.colour_of = [](storage::WorkArea& w) { return w.deleted() ? std::string("N/W") : std::string(); };
        screen::Browse b(5, 2, 21, 77, {{"SETUP", data::kSetupKeyWidth}, {"KETERANGAN", data::kSetupValueWidth}}, src,
                         "W/N,Gr+/r,,w/n,N/W");
        b.heading_sep = 205;
        b.column_sep = "\xB3";
        // The screen-saver idle hook takes its minutes and text from the run state; the previous
        // hook is put back on leaving.
        s.set_idle_hook(saver_idle_hook(data::g().NMENIT, data::g().CSAVER));
        b.refresh_all();
        for (;;) {
            b.sync();
            draw_keys();
            const int x = b.col_x(b.col());
            // When the column has no position, the cursor goes to screen column 2.
            s.cursor(b.row_on_screen(), x < 0 ? 2 : x);
            const int k = s.read_key();
            if (!KURSOR(b, k)) break;
        }
    } catch (const std::exception& e) {
        // An exception ends the browse with a message; the clean-up below still runs because it
        // follows the catch.
        PESAN(data::fault_message("Tabel Setup", e));
    }
    s.set_idle_hook(old_idle);
    data::ws().set_hide_deleted(true);
    data::close_all();
}

}  // namespace shell
