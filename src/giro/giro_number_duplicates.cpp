// Duplicates within each giro number, from a start date on.
#include <string>
#include <unordered_set>

#include "giro/register_cleanup.h"
#include "books/areas.h"
#include "books/giro_register.h"
#include "giro/row_key.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace giro {

using namespace books;

// Deletes rows whose eleven key fields repeat an earlier row of the same number, counting only
// rows dated on or after the chosen start, so the first row of each key stays. A failed record
// lock ends the scan and leaves the remaining rows unchecked.
void CHKGIRO() {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    // The start date defaults to today. Esc returns before any table is opened.
    storage::Date from = data::today();
    {
        s.put(24, 0, std::string(80, ' '));
        s.put(24, 20, "Mulai Tanggal :");
        screen::Form f;
        f.date(24, 36, from);
        const screen::ReadResult r = f.read();
        from = f.field(0).date();
        saved.show();
        if (r.escaped) return;
    }
    // Any answer other than the first choice ends here, without opening the register.
    if (screen::alert(std::string(kChkgiroQuestion) + from.dmy(), {"Ya", "Tidak"}) != 1) return;
    storage::WorkArea* giro = open_area(giro_layout(), GIRO2);
    if (!giro) return;
    try {
        storage::WorkArea& a = *giro;
        const std::vector<int> key = field_numbers(
            a, {"FORM", "NOMOR", "KDCB", "TT", "RELASI", "TANGGAL", "TG_TERIMA", "KET", "DEBET", "KREDIT", "JURNAL"});
        const int fn = a.field("NOMOR"), fd = a.field("TANGGAL");
        std::string number;
        std::unordered_set<std::string> seen;
        long count = 0;
        for (a.go_top(); !a.eof(); a.skip()) {
            shell::WARNING("Proses Baca " + std::to_string(++count));
            // seen is reset whenever NOMOR changes, so duplicates are found only among consecutive
            // rows of one number. This relies on the order the area is opened in keeping a
            // number's rows together.
            if (a.raw(fn) != number) {
                number = std::string(a.raw(fn));
                seen.clear();
            }
            // Rows before the start date are never added to seen, so they never count as the kept
            // original of a later row.
            if (a.date(fd) < from) continue;
            if (seen.insert(row_key(a, key)).second) continue;
            if (!data::LOCK_REC(a)) break;
            a.delete_record();
            a.flush();
            a.unlock_record();
        }
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Cek giro", e));
    }
    data::close_all();
}

}  // namespace giro
