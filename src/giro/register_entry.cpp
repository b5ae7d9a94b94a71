// What the entry forms of the giro register share.
#include "giro/register_entry.h"

#include <cctype>

#include "books/giro_register.h"
#include "giro/giro_entry.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "data/text.h"

namespace giro {

using namespace books;

void RegisterEntry::run() {
    for (;;) {
        // The box and form are rebuilt on every pass from whatever state the subclass keeps.
        draw_box();
        screen::Form f = build_form();
        const screen::ReadResult r = f.read();
        // Values are taken before the exit check, so they are read even on Esc.
        take_values(f);
        if (r.escaped || data::trim_view(nomor_).empty()) return;
        if (!before_question()) continue;
        const int k = shell::PESAN(kEntryQuestion);
        // Keys outside 0..255 become 0, which matches no choice and returns to the form. Letters
        // are upper-cased, so "s" saves.
        const char c = static_cast<char>(std::toupper(k >= 0 && k < 256 ? k : 0));
        if (c == 'S') {
            // A zero amount skips save and still resets; a failed save keeps the form as typed.
            if (amount_.is_zero() || save()) reset();
        } else if (c == 'B') {
            reset();
        } else if (c == 'H') {
            remove();
            reset();
        }
    }
}

void draw_entry_box(int bottom, std::string_view title, const std::vector<std::string>& prompts) {
    shell::ISHADOW(3, 8, bottom, 71, kEntryBoxColour, true);
    auto& s = screen::scr();
    const screen::Attr a = screen::parse_colour(kEntryBoxColour).standard();
    s.put(4, 40 - static_cast<int>(title.size()) / 2, title, a);
    for (std::size_t i = 0; i < prompts.size(); ++i)
        s.put(6 + static_cast<int>(i), 36 - static_cast<int>(prompts[i].size()), prompts[i], a);
}

screen::Field::Valid customer_valid(storage::WorkArea& relasi) {
    return shell::CODE_VALID(
        shell::Lookup{"Relasi", 8, 5, 18, 69, {"RELASI", "NAMA", "ALAMAT", "KOTA"},
                      {"Relasi", "Nama", "Alamat", "Kota"}, 1, kEntryLookupColour, "", {}},
        [&relasi](std::string& code) {
            // An empty code is accepted. Otherwise the code, padded to 9, must be found in Relasi.
            if (data::trim_view(code).empty()) return true;
            return relasi.seek(data::pad(code, 9));
        });
}

bool number_in_use(storage::WorkArea& g, const std::string& nomor20) {
    storage::KeepOrder kept(g);
    // Sought by number alone under Giro2, so a row of any kind counts as use.
    g.set_order(GIRO2);
    return g.seek(nomor20);
}

void remove_unused(storage::WorkArea& g, const std::string& nomor20,
                   const std::function<bool(storage::WorkArea&)>& removable) {
    // Each failed step ends the removal with nothing deleted: no unused row, removable false, a
    // "no" answer, or a lock refused.
    if (!seek_unused_instrument(g, nomor20)) return;
    if (!removable(g)) return;
    if (!shell::TANYA(kDeleteQuestion)) return;
    if (!data::LOCK_REC(g)) return;
    g.delete_record();
    g.flush();
    g.unlock_record();
}

}  // namespace giro
