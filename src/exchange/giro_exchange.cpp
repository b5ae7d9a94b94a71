/*
 * Moves giro and return-note rows between a branch's register GIRO (with its split GIRO_RL) and
 * the exchange files KirimGr and KrGr_rl. On the sending side collect_note picks a note's rows for
 * one branch and turns them to the receiver's side, and store_notes writes them in one SAVE_WHOLE
 * transaction and then packs. On the receiving side import_notes merges the exchange files into
 * the register. The menu entries find the directory in SETUP or ask for it, open the areas, run
 * one routine and shut every table with data::close_all. NoteAreas carries the open areas; each
 * routine dereferences only those it uses, so the caller must have opened them.
 */
#include "exchange/giro_exchange.h"

#include <exception>
#include <optional>
#include <set>

#include "books/areas.h"
#include "books/giro_register.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/menu.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

using data::trim;
using storage::WorkArea;

// Field i of a row image set to a text padded to the field's width.
void set_text(RowImage& r, std::string_view name, std::string_view v) {
    // Names are matched upper-cased, so the caller passes an upper-case name; a name no field has
    // leaves the row unchanged.
    for (std::size_t i = 0; i < r.fields.size(); ++i)
        if (data::upper(r.fields[i].name) == name) r.raw[i] = data::pad(std::string(v), r.fields[i].length);
}

// Gives fields.size() for an absent name, and callers index raw with the result, so the field must
// be in the layout.
std::size_t field_pos(const RowImage& r, std::string_view name) {
    for (std::size_t i = 0; i < r.fields.size(); ++i)
        if (data::upper(r.fields[i].name) == name) return i;
    return r.fields.size();
}

// The exchange directory held in SETUP under the key (SETUP opened and closed here).
std::optional<std::string> setup_dir(std::string_view key) {
    if (!data::OPEN_SETUP()) return std::nullopt;
    std::string d = exchange_dir(key);
    // close_all shuts every open table, not just SETUP, so it runs before the caller opens its own
    // areas.
    data::close_all();
    return d;
}

WorkArea* open_plain(std::string_view dir, std::string_view name, bool exclusive) {
    return open_exchange_area(dir, name, exclusive, nullptr, false);
}

// Empties KirimGr (and KrGr_rl) of the giro directory after the question.
void clear_files(bool giro) {
    const std::optional<std::string> dir = setup_dir(kDirGiro);
    // The question comes only after the directory is known; a No leaves both files untouched.
    if (!dir || !shell::TANYA(kClearQuestion)) return;
    try {
        // Opened exclusive because zap and pack rewrite the whole file.
        WorkArea* kirim = open_plain(*dir, "KirimGr", true);
        if (!kirim) return;
        WorkArea& k = *kirim;
        // Giros empty KirimGr and also KrGr_rl when it opens; return notes delete every KirimGr
        // row and pack, leaving KrGr_rl alone.
        if (giro) {
            k.zap();
            if (WorkArea* krgr_rl = open_plain(*dir, "KrGr_rl", true)) krgr_rl->zap();
        } else {
            for (k.go_top(); !k.eof(); k.skip()) k.delete_record();
            k.pack();
        }
    } catch (const std::exception& e) {
        // A zap or pack that throws is reported; the tables are still closed below.
        shell::PESAN(data::fault_message("Kiriman tidak dapat dihapus", e));
    }
    data::close_all();
}

void run_import(std::string_view dir, bool split) {
    NoteAreas t;
    // The chain stops at the first area that fails to open, and nothing is imported then; KirimGr
    // is exclusive only for return notes (no split).
    const bool ok = (t.kirim = open_plain(dir, "KirimGr", !split)) &&
                    (!split || (t.krgr_rl = open_plain(dir, "KrGr_rl", false))) &&
                    (t.giro = open_area(giro_layout(), books::GIRO1)) &&
                    (!split || (t.giro_rl = open_area(giro_rl_layout(), books::GIRO_RL1)));
    if (ok) {
        // The prompt follows the import whatever its outcome.
        import_notes(t, split);
        shell::PESAN("Tekan sembarang tombol");
    }
    data::close_all();
}

}  // namespace

NoteSelection collect_note(const NoteAreas& t, std::string_view branch, std::string_view number, bool giro) {
    NoteSelection sel;
    WorkArea& g = *t.giro;
    const std::string nomor = data::pad(std::string(number), 20);
    {
        // KeepPlace restores the register's order and row when the block ends.
        books::KeepPlace kept(g);
        g.set_order(books::GIRO2);
        const std::string cb = trim(std::string(branch));
        // Giro2 is sought on the number padded to 20, so the loop walks only that number's rows;
        // KDCB is compared trimmed to ignore padding.
        for (g.seek(nomor); !g.eof() && g.str("NOMOR") == nomor; g.skip()) {
            if (trim(g.str("KDCB")) != cb) continue;
            RowImage r = take_row(g);
            set_text(r, "FORM", giro ? books::kGiroL : books::kRetrL);
            // The receiver books the other side: a row with DEBET 500 and KREDIT 0 leaves with
            // DEBET 0 and KREDIT 500.
            std::swap(r.raw[field_pos(r, "DEBET")], r.raw[field_pos(r, "KREDIT")]);
            sel.rows.push_back(std::move(r));
        }
    }
    // The split is fetched only for a giro that had at least one row for the branch.
    if (giro && !sel.rows.empty()) {
        WorkArea& rl = *t.giro_rl;
        books::KeepPlace kept(rl);
        for (rl.seek(nomor); !rl.eof() && rl.str("NOMOR") == nomor; rl.skip()) sel.split.push_back(take_row(rl));
    }
    return sel;
}

bool save_notes(const NoteAreas& t, const NoteSelection& sel, bool giro) {
    // The note's rows and its split go together or not at all.
    return shell::SAVE_WHOLE([&] {
        WorkArea& k = *t.kirim;
        // The rows this note already has for this branch go; other branches keep theirs.
        for (const RowImage& r : sel.rows) {
            const std::string key = r.raw[field_pos(r, "FORM")] + r.raw[field_pos(r, "NOMOR")];
            const std::string branch = r.raw[field_pos(r, "KDCB")];
            for (k.seek(key); !k.eof() && k.str("FORM") + k.str("NOMOR") == key; k.skip())
                if (k.str("KDCB") == branch) k.delete_record();
        }
        for (const RowImage& r : sel.rows) {
            // Rows without a kind or a number are not stored.
            if (trim(r.raw[field_pos(r, "FORM")]).empty() || trim(r.raw[field_pos(r, "NOMOR")]).empty()) continue;
            k.append_blank();
            copy_row(r, k);
            // A row whose amounts sum to zero is appended and then deleted, so it never counts and
            // is removed by the later pack.
            if ((k.num("DEBET") + k.num("KREDIT")).is_zero()) {
                k.delete_record();
                continue;
            }
            k.put("TG_JURNAL", storage::Date{});
            k.put("REALISASI", giro);
            k.flush();
        }
        if (giro) {
            // The split of the number is replaced, not added to: it is one split whichever
            // branch the giro goes to.
            WorkArea& rl = *t.krgr_rl;
            // Every number in the selection, in its padded raw form, so whole-file matching below
            // needs no index.
            std::set<std::string> numbers;
            for (const RowImage& r : sel.rows) numbers.insert(r.raw[field_pos(r, "NOMOR")]);
            const int fn = rl.field("NOMOR");
            for (rl.go_top(); !rl.eof(); rl.skip())
                if (numbers.count(data::pad(rl.str(fn), 20))) rl.delete_record();
            for (const RowImage& r : sel.split)
                if (!append_row(r, rl)) return false;
        }
        return true;
    });
}

bool store_notes(const NoteAreas& t, const NoteSelection& sel, bool giro) {
    // Packing runs only once the transaction has succeeded.
    if (!save_notes(t, sel, giro)) return false;
    // The replaced rows are packed away once the note is kept. A pack that fails leaves
    // them deleted, which every reader passes by, and the next pack takes them.
    try {
        t.kirim->pack();
        if (giro) t.krgr_rl->pack();
    } catch (const std::exception&) {
    }
    return true;
}

bool import_notes(const NoteAreas& t, bool split, MergeCounts* notes, MergeCounts* splits) {
    // The register's rows and their splits come in together or not at all.
    return shell::SAVE_WHOLE([&] {
        WorkArea& k = *t.kirim;
        k.set_order(0);
        // Record order (0) feeds KirimGr rows as they lie; the key FORM+NOMOR+KDCB lets each
        // branch's rows of one note be replaced on their own.
        if (!merge_upsert(k, *t.giro, "FORM+NOMOR+KDCB", notes)) return false;
        // Return notes have no split, so they end after the rows.
        if (!split) return true;
        WorkArea& rl = *t.krgr_rl;
        rl.set_order(0);
        return merge_group_replace(rl, *t.giro_rl, "NOMOR", true, splits);
    });
}

int delete_note_rows(WorkArea& g, std::string_view number) {
    books::KeepPlace kept(g);
    g.set_order(books::GIRO2);
    const std::string nomor = data::pad(std::string(number), 20);
    int n = 0;
    // Each pass seeks the number again after the previous row was deleted; the loop ends when seek
    // finds nothing.
    while (g.seek(nomor)) {
        if (!data::LOCK_REC(g)) return -1;
        g.delete_record();
        // Each lock is released at once, so only one row is held at a time.
        g.unlock_record();
        ++n;
    }
    return n;
}

void BG3() { clear_files(true); }
void RT3() { clear_files(false); }

void BG4() {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    shell::ISHADOW(10, 20, 13, 60, "Gr+/b", true);
    const screen::Attr at = screen::parse_colour("Gr+/b").standard();
    // Unlike RT4 the directory is typed here, with a default path filled in; Esc, a blank entry or
    // a No answer imports nothing.
    s.put(11, 22, "IMPORT KIRIMAN GIRO DARI CABANG LAIN", at);
    s.put(12, 21, " Dir :", at);
    screen::Form f("w+/b,w+/r");
    f.text(12, 28, data::pad("D:\\Data\\Piutang", 60), "@S30");
    const screen::ReadResult r = f.read();
    const std::string dir = trim(f.field(0).str());
    if (!r.escaped && !dir.empty() && shell::TANYA(kImportQuestion)) run_import(dir, true);
}

void RT4() {
    // setup_dir has closed SETUP before run_import opens the exchange files.
    const std::optional<std::string> dir = setup_dir(kDirGiro);
    if (!dir || !shell::TANYA(kTransferQuestion)) return;
    run_import(*dir, false);
}

void RT5() {
    // Giro2 is opened here because delete_note_rows seeks on it.
    WorkArea* giro = open_area(giro_layout(), books::GIRO2);
    if (!giro) return;
    auto& s = screen::scr();
    for (;;) {
        const std::string prompt = "masukkan nomor yang akan dihapus :";
        s.put(24, 0, data::pad(prompt, 80), screen::parse_colour("W+/n").standard());
        screen::Form f("W+/n,W+/r");
        // The entry field starts one column after the prompt and takes 20 characters upper-cased
        // by the "@!" picture.
        f.text(24, static_cast<int>(prompt.size()) + 1, std::string(20, ' '), "@!");
        const screen::ReadResult r = f.read();
        const std::string nomor = trim(f.field(0).str());
        if (r.escaped || nomor.empty()) break;
        // A No answer asks for the number again; after one delete the loop ends and the count is
        // not shown.
        if (!shell::TANYA("yakin nomor sudah betul (Y/T)")) continue;
        delete_note_rows(*giro, nomor);
        break;
    }
    data::close_all();
}

}  // namespace exchange
