/*
 * Shared helpers for the receivable entry screens: field checks that run a lookup or picker on the
 * field's text and write back the text padded to its width, screen drawing, and runners that show
 * a caught failure under the title and then close every table. open_entry_tables opens the five
 * tables in one chain. rewrite_invoice_rows first gathers an invoice's matching rows by record
 * number, then locks and rewrites each one; when a posted receipt's payment row moves to another
 * customer, the amount moves between the customers' balances, and is_receipt_row tells such rows
 * apart.
 */
#include "ledger/receivable_entry_common.h"

#include <exception>
#include <vector>

#include "books/areas.h"
#include "books/receipts.h"
#include "ledger/receipts.h"
#include "books/ledger.h"
#include "screen/colour.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

bool ask_invoice(std::string& nota) {
    shell::Lookup l;
    l.alias = "PIUTANG";
    l.fields = {"NOTA", "TT", "RELASI"};
    l.headings = {"INVOICE", "TT", "Relasi"};
    return shell::ASK_CODE(nota, l);
}

bool take_invoice(screen::Field& fld, std::string& nota) {
    std::string t = fld.str();
    const bool asked = ask_invoice(t);
    // The field takes the lookup's text even on Esc, so what the user typed stays on screen.
    fld.set_str(t);
    if (!asked || trim(t).empty()) return false;
    nota = pad(trim(t), kNotaWidth);
    fld.set_str(nota);
    return true;
}

void draw_title(std::string_view title, std::string_view colour, int row) {
    auto& s = screen::scr();
    // Rows 1 to 23 and columns 0 to 79 are blanked in the screen colour.
    s.fill(1, 0, 23, 79, ' ', screen::parse_colour(colour).standard());
    // Centring: a 20-character title starts at column 40 - 10 = 30.
    s.put(row, 40 - static_cast<int>(title.size()) / 2, std::string(title), screen::parse_colour("gr+/b").standard());
}

void show_text(int row, int col, std::string text, int width, std::string_view colour) {
    // resize cuts a longer text and pads a shorter one with blanks, so old text under the width is
    // overwritten.
    text.resize(static_cast<std::size_t>(width), ' ');
    screen::scr().put(row, col, text, screen::parse_colour(colour).standard());
}

void run_guarded(std::string_view title, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception are caught here, and their message is shown
        // under the title.
        shell::PESAN(data::fault_message(std::string(title), e));
    }
    // Reached after a normal return or a caught exception, so the tables are closed on both paths.
    data::close_all();
}

void run_entry(std::string_view colour, std::string_view title, const std::function<void()>& body) {
    // The saved screen lives to the end of the call, after run_guarded has closed the tables.
    const screen::SavedScreen saved(screen::SavedScreen::Colour | screen::SavedScreen::Refresh);
    screen::scr().set_colour(std::string(colour));
    run_guarded(title, body);
}

shell::Lookup note_lookup() {
    shell::Lookup lk;
    lk.alias = "GIRO";
    lk.fields = {"NOMOR", "TT", "TANGGAL", "KET", "DEBET", "KREDIT"};
    lk.headings = {"NOMOR", "NO TT", "TG. TEMPO", "KETERANGAN", "DEBET", "KREDIT"};
    lk.pictures = {"", "", "", "", "999,999,999.99", "999,999,999.99"};
    return lk;
}

void take_head(storage::WorkArea& a, InvoiceHead& h) {
    h.relasi = a.str("RELASI");
    h.sales = a.str("SALES");
    h.tipe = a.str("TIPE");
    h.code_id = a.str("CODE_ID");
    h.tempo = a.date("TEMPO");
    h.kdcb = a.str("KDCB");
}

void company_lines(std::string code_id, std::vector<std::string>& company) {
    // Four blank 40-column lines are laid down first so that CID has a slot for each name line.
    company.assign(4, std::string(40, ' '));
    shell::CID(code_id, company, "gr+/br", true);
}

bool take_company(screen::Field& fld, std::vector<std::string>& company) {
    std::string t = fld.str();
    // The picker fills a scratch copy, so `company` changes only when the code is taken.
    std::vector<std::string> slots(4, std::string(40, ' '));
    const bool ok = shell::CID(t, slots);
    fld.set_str(pad(trim(t), kCodeIdWidth));
    if (ok) company = slots;
    return ok;
}

bool take_customer(screen::Field& fld, std::string& relasi) {
    std::string t = fld.str(), found;
    const bool ok = shell::GETRELASI(t, found, true);
    fld.set_str(ok ? found : t);
    if (ok) relasi = found;
    return ok;
}

bool CSALES(storage::WorkArea& sales, std::string& code) {
    shell::Lookup l;
    l.alias = sales.alias();
    l.fields = {"SALES", "NAMA"};
    l.headings = {"Sales", "Nama"};
    if (!shell::ASK_CODE(code, l)) return false;
    if (trim(code).empty()) return false;
    // The salesman code is padded to 4 characters before the seek, and a code not found in the
    // area is refused.
    code = pad(trim(code), 4);
    return sales.seek(code);
}

std::optional<EntryAreas> open_entry_tables() {
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *setup = nullptr, *tipe = nullptr, *general = nullptr;
    // The && chain stops at the first table that fails to open, and the tables after it are not
    // tried.
    if ((relasi = books::open_area("RELASI", {"RELASI"}, 1, "RELASI")) &&
        (piutang = books::open_area(piutang_layout(), PIUTANG3)) &&
        (setup = books::open_area(data::kSetupFile, {std::string(data::kSetupFile)}, 1, data::kSetupAlias)) &&
        (tipe = books::open_area("TIPE", {"TIPE"}, 1, "TIPE")) &&
        (general = books::open_area("GENERAL", {"GENERAL"}, 1, "GENERAL")))
        return EntryAreas{*relasi, *piutang, *setup, *tipe, *general};
    return std::nullopt;
}

void put_head(storage::WorkArea& r, const InvoiceHead& h, std::string_view nik) {
    r.put("RELASI", h.relasi);
    r.put("TIPE", h.tipe);
    r.put("NOTA", h.nota);
    r.put("SALES", h.sales);
    r.put("KDCB", h.kdcb);
    r.put("CODE_ID", h.code_id);
    r.put("OPERATOR", nik);
}

namespace {

// A "PIUT-" row is a posted receipt's when its branch + number is a receipt in TT_HDR
// (the area given, else opened for the look); deduction realisations write "PIUT-" rows
// too but never touched the balance.
bool is_receipt_row(storage::WorkArea* receipts, std::string_view kdcb, std::string_view tt) {
    storage::WorkArea* hdr = receipts;
    const bool opened_here = !hdr;
    // When the TT_HDR area cannot be opened, the row counts as no receipt's row.
    if (opened_here && !(hdr = books::open_area(tt_hdr_layout(), TT_HDR1))) return false;
    bool found = false;
    {
        // KeepPlace restores the order and place of a caller's TT_HDR area when this block ends.
        const KeepPlace kept(*hdr);
        hdr->set_order(TT_HDR1);
        found = hdr->seek(receipt_key(kdcb, tt));
    }
    // The area is closed only when it was opened here.
    if (opened_here) data::ws().close(hdr->alias());
    return found;
}

}  // namespace

bool rewrite_invoice_rows(const EntryAreas& t, storage::WorkArea* receipts, const InvoiceHead& h,
                          std::initializer_list<std::string_view> kinds, bool due_and_company) {
    storage::WorkArea* a = &t.piutang;
    if (trim(h.nota).empty()) return false;
    const KeepPlace kept(*a);
    a->set_order(PIUTANG3);
    const std::string key = pad(h.nota, kNotaWidth);
    // Record numbers are gathered first, so the walk along the NOTA key ends before any row is
    // locked or changed.
    std::vector<std::uint32_t> recs;
    // The walk stops at end of file or at the first row whose raw NOTA differs from the padded
    // key.
    for (bool ok = a->seek(key); ok && !a->eof() && a->raw("NOTA") == key; a->skip()) {
        const std::string form = a->str("FORM");
        for (auto k : kinds)
            if (form == k) recs.push_back(a->recno());
    }
    bool ok = true;
    for (std::uint32_t r : recs) {
        a->go_to(r);
        // A failed lock stops the loop; rows already rewritten stay rewritten, and the call
        // returns false.
        if (!data::LOCK_REC(*a)) {
            ok = false;
            break;
        }
        const std::string form = a->str("FORM");
        const std::string old_relasi = a->str("RELASI");
        const storage::Decimal kredit = a->num("KREDIT");
        // The branch and receipt number are read before the branch is overwritten, because they
        // are the key that is_receipt_row looks up.
        const std::string row_kdcb = a->str("KDCB"), row_tt = a->str("TT");
        a->put("RELASI", h.relasi);
        a->put("TIPE", h.tipe);
        a->put("SALES", h.sales);
        if (form == kPiutPlus || form == kPiutP) a->put("KDCB", h.kdcb);
        if (due_and_company) {
            // A payment row's due date is the due date of the giro it was paid with.
            if (form != kPiutMinus) a->put("TEMPO", h.tempo);
            a->put("CODE_ID", h.code_id);
        }
        a->unlock_record();
        // A posted payment lowered its customer's balance: it goes back to the old
        // customer and is taken from the new one.
        if (form == kPiutMinus && !kredit.is_zero() && pad(old_relasi, kRelasiWidth) != pad(h.relasi, kRelasiWidth) &&
            is_receipt_row(receipts, row_kdcb, row_tt)) {
            // The amount goes in one position for the old customer and the other for the new: for
            // a credit of 150.00 moving from A01 to B02, the calls are (A01, 150.00, 0) and then
            // (B02, 0, 150.00). A failure returns false at once and skips the rows after it.
            if (!UPDRELASI(&t.relasi, old_relasi, kredit, storage::Decimal{0, 2}) ||
                !UPDRELASI(&t.relasi, h.relasi, storage::Decimal{0, 2}, kredit))
                return false;
        }
    }
    return ok;
}

}  // namespace ledger
