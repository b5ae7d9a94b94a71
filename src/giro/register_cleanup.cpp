// Exact duplicates in the giro register and in the receivable ledger.
#include "giro/register_cleanup.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "books/areas.h"
#include "books/giro_register.h"
#include "giro/row_key.h"
#include "books/ledger.h"
#include "screen/alert.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "data/text.h"

namespace giro {

using namespace books;

namespace {

// Deletes the current row of the area under its lock.
bool delete_current(storage::WorkArea& a) {
    // A row that cannot be locked is not deleted, and false ends the caller's walk.
    if (!data::LOCK_REC(a)) return false;
    a.delete_record();
    a.flush();
    a.unlock_record();
    return true;
}

// Walks the area from the top in its controlling order; a row whose key was met before
// (or that `drop` names) is deleted. The keys met are kept in memory for the run.
void remove_repeats(storage::WorkArea& a, const std::vector<int>& key_fields,
                    const std::function<bool(storage::WorkArea&)>& drop,
                    const std::function<void(storage::WorkArea&, const std::string&)>& show) {
    // Keys are held for the whole walk, so memory grows with the number of distinct rows.
    std::unordered_set<std::string> seen;
    for (a.go_top(); !a.eof(); a.skip()) {
        const std::string k = row_key(a, key_fields);
        // show runs for every row, before it is judged.
        show(a, k);
        // drop is asked first; when it holds, the row's key is not added to seen.
        if ((drop && drop(a)) || !seen.insert(k).second) {
            // The first failed delete ends the walk, and later repeats are left in place.
            if (!delete_current(a)) return;
        }
    }
}

void run_guarded(const char* what, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message(what, e));
    }
    // Tables are closed after the body whether it finished or threw.
    data::close_all();
}

}  // namespace

void GRDBL() {
    // Asks before anything is opened; any answer but "Ya" does nothing.
    if (screen::alert(kGrdblQuestion, {"Ya", "Tidak"}) != 1) return;
    const screen::SavedScreen saved;
    storage::WorkArea* giro = open_area(giro_layout(), GIRO1);
    if (!giro) return;
    run_guarded("Giro dobel", [giro] {
        storage::WorkArea& a = *giro;
        // These fields alone decide equality: field_numbers turns the names into the positions
        // row_key reads.
        const std::vector<int> key = field_numbers(
            a, {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "ACCOUNT", "TANGGAL", "TG_TERIMA", "KET", "DEBET", "KREDIT",
                "AUDIT", "CODE_ID", "OPERATOR", "JURNAL", "TG_JURNAL"});
        shell::TENGAH(23, "hapus giro dobel", true);
        const int ff = a.field("FORM"), fn = a.field("NOMOR");
        remove_repeats(a, key, {}, [ff, fn](storage::WorkArea& w, const std::string&) {
            // Progress shows the FORM, the NOMOR and the record number of each row walked.
            shell::WARNING(std::string(w.raw(ff)) + " " + std::string(w.raw(fn)) + " " + std::to_string(w.recno()));
        });
    });
}

void PTDBL() {
    if (screen::alert(kPtdblQuestion, {"Ya", "Tidak"}) != 1) return;
    const screen::SavedScreen saved;
    storage::WorkArea* piutang = open_area(piutang_layout(), PIUTANG1);
    if (!piutang) return;
    run_guarded("Piutang dobel", [piutang] {
        storage::WorkArea& a = *piutang;
        const std::vector<int> key = field_numbers(
            a, {"RELASI", "TIPE", "TANGGAL", "NOTA", "SALES", "KDCB", "TT", "KTR", "DEBET", "KREDIT", "TEMPO", "NOMOR",
                "GIRO", "CECKING", "CODE_ID", "OPERATOR", "FORM", "PAJAK", "URUT", "JURNAL", "TG_JURNAL", "ACCOUNT"});
        shell::TENGAH(23, "hapus piutang dobel", true);
        const int fnota = a.field("NOTA");
        remove_repeats(
            a, key, [fnota](storage::WorkArea& w) { return data::trim_view(w.raw(fnota)).empty(); },
            [](storage::WorkArea&, const std::string& k) {
                std::string shown = k;
                // Each '\x1F' in the key is shown as a space on row 20, padded to 80 columns so
                // the previous key is overwritten.
                for (char& c : shown)
                    if (c == '\x1F') c = ' ';
                screen::scr().put(20, 0, data::pad(shown, 80));
            });
    });
}

}  // namespace giro
