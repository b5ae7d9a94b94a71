/*
 * Carries an invoice's ledger rows from one office to another through the KirimPT file in the
 * directory that SETUP names. The sender finds the invoice in PIUTANG under PIUTANG3 and copies
 * all of its rows. It then replaces that invoice's group in KirimPT inside one save. The receiver
 * reads KirimPT from the top and replaces each invoice's group in PIUTANG with the received rows.
 * KirimPT is opened for each call and closed again by its alias before returning, and each menu
 * entry closes all tables when it is done.
 */
#include "exchange/revision_exchange.h"

#include <exception>
#include <vector>

#include "books/areas.h"
#include "books/ledger.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"

namespace exchange {

using namespace books;

namespace {

using storage::WorkArea;

// Opens KirimPT with the PIUTANG field layout, so a row taken from the ledger can be stored in it
// as it is, under the alias KIRIMPT that close_if_open uses.
WorkArea* open_kirimpt(std::string_view dir, bool with_index = true) {
    return open_exchange_area(dir, kKirimPT, true, &books::piutang_layout().fields, with_index, "KIRIMPT");
}

// The check lets every path call this after an open, whether or not the open succeeded.
void close_if_open(std::string_view alias) {
    if (data::ws().find(alias)) data::ws().close(alias);
}

// The rows of the invoice in the ledger (PIUTANG3 controlling), every kind; the ledger
// stays where it was.
std::vector<RowImage> invoice_rows(WorkArea& p, const std::string& nota) {
    // KeepPlace puts the ledger back on its record when the function returns, so a caller that is
    // browsing PIUTANG is not moved.
    books::KeepPlace kept(p);
    std::vector<RowImage> rows;
    const int nf = p.field("NOTA");
    // The loop relies on the controlling order keeping an invoice's rows together after the seek,
    // and stops at the first other NOTA or at the end. The key must already be padded to the field
    // width, because the raw field is compared whole.
    for (p.seek(nota); !p.eof() && p.raw(nf) == std::string_view(nota); p.skip()) rows.push_back(take_row(p));
    return rows;
}

}  // namespace

std::string revision_dir() {
    // Without SETUP the default directory is used. With it, the directory is read and SETUP is
    // closed again.
    if (!data::OPEN_SETUP()) return std::string(kDefaultDir);
    std::string d = exchange_dir(kDirGiro);
    close_if_open("Setup");
    return d;
}

bool send_revision(WorkArea& p, std::string_view dir, std::string_view nota, MergeCounts* counts) {
    // The NOTA is padded with spaces to the width of the ledger's NOTA field, so that the seek and
    // the equality test in invoice_rows match the stored values.
    const std::string key = data::pad(std::string(nota), p.table().fields()[p.field("NOTA")].length);
    const std::vector<RowImage> rows = invoice_rows(p, key);
    // This is checked before KirimPT is opened, so an unknown invoice writes nothing.
    if (rows.empty()) {
        shell::PESAN(kRvUnknown);
        return false;
    }
    WorkArea* kirimpt = open_kirimpt(dir);
    if (!kirimpt) return false;
    bool ok = false;
    try {
        WorkArea& k = *kirimpt;
        const storage::Expr e = k.compile("NOTA");
        MergeCounts c;
        // The invoice's rows in the file are replaced together or not at all.
        ok = shell::SAVE_WHOLE([&] { return replace_group(k, e, key, rows, c); });
        // The counts are handed back even when the save failed.
        if (counts) *counts = c;
    } catch (const std::exception& ex) {
        shell::PESAN(data::fault_message("Gagal menyimpan KirimPT", ex));
        ok = false;
    }
    // Reached on every path after the open, including after an exception, so KirimPT never stays
    // open.
    close_if_open("KIRIMPT");
    return ok;
}

bool clear_revisions(std::string_view dir) {
    // Opened without its index, because the rows are only walked in record order and removed.
    WorkArea* kirimpt = open_kirimpt(dir, false);
    if (!kirimpt) return false;
    bool ok = true;
    try {
        WorkArea& k = *kirimpt;
        // Every row is marked deleted first, and pack then removes them from the file.
        for (k.go_top(); !k.eof(); k.skip()) k.delete_record();
        k.pack();
    } catch (const std::exception& ex) {
        shell::PESAN(data::fault_message("Gagal menghapus KirimPT", ex));
        ok = false;
    }
    close_if_open("KIRIMPT");
    return ok;
}

bool import_revisions(std::string_view dir, MergeCounts* counts) {
    // The ledger is opened first; if it cannot be opened, KirimPT is never touched.
    WorkArea* piutang = open_area(piutang_layout(), books::PIUTANG3);
    if (!piutang) return false;
    bool ok = false;
    if (WorkArea* kirimpt = open_kirimpt(dir)) {
        try {
            WorkArea& k = *kirimpt;
            // The merge starts at the first received row so that every invoice group in KirimPT is
            // applied.
            k.go_top();
            ok = merge_group_replace(k, *piutang, "NOTA", false, counts);
        } catch (const std::exception& ex) {
            shell::PESAN(data::fault_message("Gagal mentransfer revisi piutang", ex));
            ok = false;
        }
    }
    // Both aliases are closed whether or not KirimPT could be opened.
    close_if_open("KIRIMPT");
    close_if_open("PIUTANG");
    return ok;
}

void RV1() {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    const std::string dir = revision_dir();
    // The directory is read once, before the ledger opens. The loop then asks for one NOTA after
    // another until Escape or an empty entry.
    if (WorkArea* piutang = open_area(piutang_layout(), books::PIUTANG3)) {
        shell::Lookup look;
        look.alias = "PIUTANG";
        look.fields = {"NOTA", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
        look.headings = look.fields;
        std::string nota;
        for (;;) {
            shell::ISHADOW(9, 22, 12, 55, "gr+/bg", true);
            const screen::Attr at = screen::parse_colour("gr+/bg").standard();
            s.put(10, 23, kRvTitle, at);
            s.put(11, 23, " NOTA : ....................  ", at);
            screen::Form f("gr+/bg,w+/r");
            f.text(11, 31, data::pad(nota, 20), "@!")
                .valid([&](screen::Form&, screen::Field& fl) {
                    std::string t = data::trim(fl.str());
                    if (t.empty()) return false;
                    if (!shell::ASK_CODE(t, look)) return false;
                    WorkArea& p = *piutang;
                    // The order is set again before the seek, because send_revision also needs
                    // PIUTANG3 controlling.
                    p.set_order(books::PIUTANG3);
                    const std::string key = data::pad(t, p.table().fields()[p.field("NOTA")].length);
                    if (!p.seek(key)) {
                        shell::PESAN(kRvUnknown);
                        return false;
                    }
                    fl.set_str(data::pad(t, 20));
                    return true;
                });
            const screen::ReadResult r = f.read();
            // The last NOTA stays in nota, so the next round's field starts with it.
            nota = data::trim(f.field(0).str());
            if (r.escaped || nota.empty()) break;
            // Sending happens only after a yes; a failure reports itself.
            if (shell::TANYA(kRvSendQuestion)) send_revision(*piutang, dir, nota);
        }
    }
    data::close_all();
}

void RV3() {
    // Nothing is read or cleared without a yes.
    if (!shell::TANYA(kRvClearQuestion)) return;
    clear_revisions(revision_dir());
    data::close_all();
}

void RV4() {
    if (!shell::TANYA(kRvImportQuestion)) return;
    const std::string dir = revision_dir();
    // The closing message appears only on success, because each failure has already been reported.
    if (import_revisions(dir)) shell::PESAN(kRvDone);
    data::close_all();
}

}  // namespace exchange
