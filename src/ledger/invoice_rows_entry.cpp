// The receivable entry: the invoice rows ("PIUT+") of one invoice, entered and
// corrected in a grid under the invoice's header.
#include <exception>
#include <string>
#include <vector>

#include "ledger/receivable_entry.h"
#include "ledger/receivable_entry_common.h"
#include "books/areas.h"
#include "books/ledger.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "data/document_lock.h"
#include "shell/grid_entry.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

namespace {

using screen::scr;
using storage::Date;
using storage::Decimal;
using storage::Value;
namespace key = screen::key;

using namespace pt_colours;

// Shown when save cannot take the invoice's lock. The grid lines are kept, so pressing save again
// repeats the whole check.
constexpr std::string_view kFileBusy = "File sedang dipakai, silakan simpan ulang";

// One grid line: an invoice row.
struct Line {
    Date tanggal;
    // TT is not editable in the grid, because put ignores its column. It keeps the loaded value,
    // or stays blank on a new line.
    std::string tt = std::string(kTtWidth, ' ');
    Decimal debet{0, 2};
    Decimal kredit{0, 2};
    std::string ktr = std::string(kKtrWidth, ' ');
    // Copied from the header by blank_line and from the row on load. Save writes the header's
    // PAJAK instead.
    std::string pajak;
    // Only lines with both a date and a nonzero debit count on save. A dated line with zero debit
    // is left out, and so is an undated line of 1,000.00.
    bool has_data() const { return !tanggal.empty() && !debet.is_zero(); }
};

// These values index the grid's column vector in PT1 and the switches below, so all three must
// keep one order.
enum Col { kNo, kTanggal, kTt, kDebet, kKredit, kKet };

class Lines : public shell::GridLines<Line> {
public:
    // The No. column shows the row's position, not stored data. Every column past kKredit reads
    // KTR.
    Value get(int row, int col) const override {
        const Line& l = at(row);
        switch (col) {
        case kNo: return shell::line_number(row);
        case kTanggal: return Value::date(l.tanggal);
        case kTt: return Value::text(l.tt);
        case kDebet: return Value::num(l.debet);
        case kKredit: return Value::num(l.kredit);
        default: return Value::text(l.ktr);
        }
    }
    // Only the date, debit and note columns take input; TT and credit edits are dropped here. The
    // debit is put at scale 2, the scale the sums and the DEBET writes use.
    void put(int row, int col, const Value& x) override {
        Line& l = at(row);
        switch (col) {
        case kTanggal: l.tanggal = x.d; break;
        case kDebet: l.debet = x.n.rescaled(2); break;
        case kKet: l.ktr = pad(x.s, kKtrWidth); break;
        default: break;
        }
    }
    bool remove_row(int row) override { return erase(row, true); }
};

// The invoice's live rows as they stand, each with its record number and every field
// (kind "PIUT+" only, or every kind): what another workstation's save would change.
std::vector<std::string> rows_now(storage::WorkArea& a, const std::string& key, std::string_view form) {
    std::vector<std::string> out;
    a.set_order(PIUTANG3);
    // With an empty kind the seek lands on the invoice's first row, and the loop takes every kind.
    // It stops at the first row of another invoice or, when a kind is given, at the first row of
    // another kind.
    for (bool ok = a.seek(key + std::string(form)); ok && !a.eof() && a.raw("NOTA") == key; a.skip()) {
        if (!form.empty() && a.str("FORM") != form) break;
        // Each row becomes its record number followed by every raw field, separated by '|'.
        // Comparing two snapshots therefore catches an edited field, an added or deleted row, or a
        // reordering.
        std::string r = std::to_string(a.recno());
        for (int f = 0; f < a.table().field_count(); ++f) {
            r += '|';
            r += a.raw(f);
        }
        out.push_back(std::move(r));
    }
    return out;
}

// One edit session: the header being typed, the grid lines, and the snapshot that save compares
// against to spot another workstation's save.
struct Pt1 {
    // Holds only a reference, so the EntryAreas passed in must outlive the session. PT1 keeps them
    // in its Tables for the whole run.
    explicit Pt1(const EntryAreas& tables) : t(tables) {}
    const EntryAreas& t;
    std::string nik;
    InvoiceHead h;
    std::vector<std::string> company;  // the company picker's name lines
    Lines lines;
    bool existed = false;             // the invoice had rows when it was loaded
    std::vector<std::string> loaded;  // its "PIUT+" rows then
    std::string refusal;              // why the last save was refused, shown once it is rolled back

    void blank_line() {
        Line l;
        l.pajak = h.pajak;
        lines.v.push_back(l);
    }

    // The invoice's first row fills the header; its "PIUT+" rows fill the grid.
    bool load(const std::string& nota) {
        storage::WorkArea& a = t.piutang;
        a.set_order(PIUTANG3);
        lines.v.clear();
        const std::string key = pad(nota, kNotaWidth);
        // Any row of the invoice, of any kind, marks it as existing. Save's check takes a
        // different path depending on this flag.
        existed = a.seek(key);
        // The snapshot is taken before the grid is filled, so it is exactly what save later
        // compares with.
        loaded = existed ? rows_now(a, key, kPiutPlus) : std::vector<std::string>{};
        // The area is reset and sought again because rows_now leaves it past the invoice's rows.
        a.set_order(PIUTANG3);
        if (a.seek(key)) {
            // The header comes from whichever row the invoice seek lands on first, whatever its
            // kind.
            take_head(a, h);
            h.pajak = a.str("PAJAK");
            for (bool ok = a.seek(key + std::string(kPiutPlus)); ok && !a.eof() && a.raw("NOTA") == key &&
                                                                a.str("FORM") == kPiutPlus;
                 a.skip()) {
                Line l;
                l.tanggal = a.date("TANGGAL");
                l.tt = a.str("TT");
                l.debet = a.num("DEBET").rescaled(2);
                l.kredit = a.num("KREDIT").rescaled(2);
                l.ktr = a.str("KTR");
                l.pajak = a.str("PAJAK");
                lines.v.push_back(l);
            }
            // A blank line always follows the loaded rows so the clerk can add one.
            blank_line();
            return true;
        }
        // For a new invoice the header keeps what was typed and the grid holds one blank line.
        // False tells the number check not to overwrite the other fields.
        blank_line();
        return false;
    }

    // The invoice as its own save left it.
    void loaded_again() {
        storage::WorkArea& a = t.piutang;
        const std::string key = pad(h.nota, kNotaWidth);
        existed = !rows_now(a, key, {}).empty();
        loaded = rows_now(a, key, kPiutPlus);
        a.set_order(PIUTANG3);
    }

    bool save() {
        if (!shell::TANYA("Yakin data akan disimpan (Y/T)")) return false;
        storage::WorkArea& a = t.piutang;
        // Another workstation may have saved this invoice since it was loaded: its rows
        // are neither doubled nor written over. Looked at under the invoice's lock,
        // which lasts to the commit.
        const std::string key = pad(h.nota, kNotaWidth);
        if (!data::HOLD_DOCUMENT(a, key)) {
            refusal = std::string(kFileBusy);
            return false;
        }
        // For a loaded invoice, any difference in its PIUT+ rows refuses the save. For one that
        // had no rows at load, any row of any kind now refuses it. Example: the invoice is opened
        // as new, then another station saves two PIUT+ rows; rows_now is no longer empty, so the
        // save stops.
        const bool changed = existed ? rows_now(a, key, kPiutPlus) != loaded : !rows_now(a, key, {}).empty();
        if (changed) {
            refusal = "Nota " + trim(h.nota) + " sudah diisi workstation lain";
            return false;
        }
        // Put back on the invoice order after the check, which left the area at the end of the
        // rows.
        a.set_order(PIUTANG3);
        const Date today = data::today();
        // Fills one PIUT+ row: the header fields through put_head, then the line's date, TT, debit
        // and note, with zero credit and the header's due date and tax code.
        auto write = [&](storage::WorkArea& r, const Line& l) {
            put_head(r, h, nik);
            r.put("TANGGAL", l.tanggal);
            r.put("TT", l.tt);
            r.put("DEBET", l.debet);
            r.put("KREDIT", Decimal(0, 2));
            r.put("KTR", l.ktr);
            r.put("FORM", kPiutPlus);
            r.put("TEMPO", h.tempo);
            r.put("PAJAK", h.pajak);
            // The check date is set only on a row that has none, so rewriting an existing row
            // keeps its first date.
            if (r.date("CECKING").empty()) r.put("CECKING", today);
        };
        // Pairs the grid lines with the invoice's existing PIUT+ rows, with has_data as the test
        // of which lines count.
        bool ok = lines.save_paired(a, pad(h.nota, kNotaWidth) + std::string(kPiutPlus), &Line::has_data, write);
        // The invoice's other rows follow its customer, type and salesman, so that no
        // report sees one invoice under two heads.
        if (ok) ok = rewrite_invoice_rows(t, nullptr, h, {kPiutP, kPiutMinus, kPiutZero}, false);
        return ok;
    }
};

// Captions only. PT1's form draws each field just past its caption's colon; for example, the
// number is at row 2, column 14.
void draw_screen() {
    auto& s = scr();
    const screen::Attr a = screen::parse_colour(kColour).standard();
    draw_title("EDIT PIUTANG", kColour);
    s.put(2, 1, "Nomor Nota : ", a);
    s.put(2, 40, "Cabang : ", a);
    s.put(2, 60, "Sales : ", a);
    s.put(3, 1, "Relasi     : ", a);
    s.put(3, 40, "Perusahaan : ", a);
    s.put(3, 60, "Tipe : ", a);
    s.put(4, 40, "Tgl. Tempo : ", a);
}

// Totals every line, including the blank one, which adds zero. Example: debits of 1,000.00 and
// 250.00 with no credit show 1,250.00 in both the debit and the balance column.
void show_sums(const Lines& l) {
    Decimal d{0, 2}, k{0, 2};
    for (const auto& x : l.v) {
        d += x.debet;
        k += x.kredit;
    }
    const screen::Attr a = screen::parse_colour(kColour).standard();
    auto& s = scr();
    // Row 15 is blanked first so that a shorter figure leaves no digits of the last one behind.
    s.fill(15, 1, 15, 78, ' ', a);
    s.put(15, 2, "JUMLAH", a);
    s.put(15, 25, screen::format_number(d, "9,999,999,999.99"), a);
    s.put(15, 43, screen::format_number(k, "999,999,999.99"), a);
    s.put(15, 58, screen::format_number(d - k, "9,999,999,999.99"), a);
}

// The entry's tables and the salesmen.
struct Tables {
    EntryAreas entry;
    // A reference, so a Tables is only built once the salesman area has opened.
    storage::WorkArea& sales;
};

std::optional<Tables> open_tables() {
    const std::optional<EntryAreas> entry = open_entry_tables();
    storage::WorkArea* sales = nullptr;
    // Both must open. On failure nothing is returned, and PT1 closes whatever did open.
    if (!entry || !(sales = books::open_area("SALES", {"SALES"}, 1, "SALES"))) return std::nullopt;
    return Tables{*entry, *sales};
}

}  // namespace

void PT1() {
    // The name and id are obtained before all tables are closed. The login then checks the name,
    // and nik is stamped on each saved row through put_head.
    const auto [name, nik] = shell::KUNCI_NIK("EDP", "7");
    data::close_all();
    if (!shell::LOGIN_OK(name)) return;
    const std::optional<Tables> t = open_tables();
    if (!t) {
        data::close_all();
        return;
    }

    // p refers to t->entry, which lives until PT1 returns.
    Pt1 p(t->entry);
    p.nik = nik;
    p.h.nota = std::string(kNotaWidth, ' ');
    p.h.tempo = data::today();
    // Clears everything except the invoice number, so after a save the form comes back with that
    // number still in its field.
    auto clear_head = [&p] {
        p.h.relasi = std::string(kRelasiWidth, ' ');
        p.h.kdcb = std::string(kKdcbWidth, ' ');
        p.h.sales = std::string(4, ' ');
        p.h.code_id = std::string(kCodeIdWidth, ' ');
        p.h.tipe = std::string(2, ' ');
        p.h.pajak.clear();
        p.h.tempo = data::today();
        p.company.clear();
        p.lines.v.clear();
    };
    clear_head();

    run_entry(kColour, "EDIT PIUTANG", [&] {
        for (;;) {
            draw_screen();
            // Redrawn on each pass so the customer and company names match the header after a save
            // or after a blank number.
            show_text(4, 14, trim(shell::CNM(p.h.relasi)), 25);
            show_text(5, 14, p.company.size() > 1 ? p.company[1] : std::string(), 40);

            screen::Form f(kFieldColour);
            f.end_keys = {};
            screen::Field& fnota = f.text(2, 14, p.h.nota, "@!");
            screen::Field& frel = f.text(3, 14, p.h.relasi, "@!");
            screen::Field& ftempo = f.date(4, 53, p.h.tempo);
            screen::Field& fcb = f.text(2, 49, p.h.kdcb, "@!");
            screen::Field& fsales = f.text(2, 68, p.h.sales, "@!");
            screen::Field& fco = f.text(3, 53, p.h.code_id, "@!");
            screen::Field& ftipe = f.text(3, 67, p.h.tipe, "@!");

            // A found invoice fills the header fields and the name lines. An unknown number is
            // still accepted as a new invoice, with the fields as typed.
            fnota.valid([&](screen::Form&, screen::Field& fld) {
                if (!take_invoice(fld, p.h.nota)) return false;
                if (p.load(p.h.nota)) {
                    frel.set_str(p.h.relasi);
                    ftempo.set_date(p.h.tempo);
                    fcb.set_str(p.h.kdcb);
                    fsales.set_str(p.h.sales);
                    fco.set_str(p.h.code_id);
                    ftipe.set_str(p.h.tipe);
                    company_lines(p.h.code_id, p.company);
                    show_text(4, 14, trim(shell::CNM(p.h.relasi)), 25);
                    show_text(5, 14, p.company.size() > 1 ? p.company[1] : std::string(), 40);
                }
                return true;
            });
            // A rejected customer blanks the name line.
            frel.valid([&](screen::Form&, screen::Field& fld) {
                std::string found;
                const bool ok = take_customer(fld, found);
                show_text(4, 14, ok ? trim(shell::CNM(found)) : std::string(), 25);
                return ok;
            });
            fcb.valid(shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, false); }));
            fsales.valid(shell::PICKER_VALID([&t](std::string& c) { return CSALES(t->sales, c); }));
            fco.valid([&](screen::Form&, screen::Field& fld) {
                const bool ok = take_company(fld, p.company);
                show_text(5, 14, ok && p.company.size() > 1 ? p.company[1] : std::string(), 40);
                return ok;
            });
            // CTIPE may rewrite the code, so the field takes whatever it returns. Its editing flag
            // and price are not used here.
            ftipe.valid([](screen::Form&, screen::Field& fld) {
                std::string t = fld.str(), price;
                bool editing = false;
                bool ok = shell::CTIPE(t, editing, price);
                fld.set_str(t);
                return ok;
            });

            screen::ReadResult r = f.read();
            if (r.escaped) break;
            // Fields are copied back padded to record widths. The number is trimmed first so
            // leading blanks do not shift it within the key.
            p.h.nota = pad(trim(fnota.str()), kNotaWidth);
            p.h.relasi = pad(frel.str(), kRelasiWidth);
            p.h.tempo = ftempo.date();
            p.h.kdcb = pad(fcb.str(), kKdcbWidth);
            p.h.sales = pad(fsales.str(), 4);
            p.h.code_id = pad(fco.str(), kCodeIdWidth);
            p.h.tipe = pad(ftipe.str(), 2);
            // A blank number returns to the form instead of opening the grid.
            if (trim(p.h.nota).empty()) continue;
            // The grid needs at least one row to start on.
            if (p.lines.v.empty()) p.blank_line();

            // The grid.
            std::vector<screen::GridColumn> cols(6);
            // The fourth value marks the columns the clerk may edit: date, debit and note, the
            // same three that put accepts.
            cols[kNo] = {"No.", 3, "99.", false, {}, {}};
            cols[kTanggal] = {"Tanggal   ", 10, "", true, {}, {}};
            cols[kTt] = {"NO. TT ", 7, "@!", false, {}, {}};
            cols[kDebet] = {"            Debet", 17, "9,999,999,999.99", true, {}, {}};
            cols[kKredit] = {"        Kredit", 14, "999,999,999.99", false, {}, {}};
            cols[kKet] = {"Keterangan", 20, "@!", true, {}, {}};
            screen::Grid g(6, 2, 12, 77, cols, p.lines, kGridColour);
            g.frozen = 2;
            // Deleting is refused on the last row, so the grid never becomes empty.
            g.on_delete = [&p](screen::Grid&, int) { return p.lines.rows() > 1; };
            g.after_edit = [&p](screen::Grid& gr, int row, int col, int end_key) {
                // Moving past the last row appends a blank line through the callback.
                shell::grid_advance(gr, row, col, end_key, kTanggal, p.lines.rows(), [&p] { p.blank_line(); });
            };
            g.on_move = [&p](screen::Grid&) { show_sums(p.lines); };
            bool saved_ok = false;
            // save_key wraps Pt1::save for the grid's save key and reports the outcome through
            // saved_ok.
            const auto save = shell::save_key([&] { return p.save(); }, &saved_ok);
            g.on_save = [&p, save](screen::Grid& gr) {
                // The refusal is cleared first so that only this save's reason is shown.
                p.refusal.clear();
                const screen::Grid::Action act = save(gr);
                if (!p.refusal.empty()) shell::PESAN(p.refusal);  // the lines stay for the clerk
                if (act == screen::Grid::Action::Leave) p.loaded_again();  // its own save is no one else's
                return act;
            };
            show_text(4, 14, trim(shell::CNM(p.h.relasi)), 25);
            shell::entry_key_help(16, 2, kKeyColour, kColour);
            g.go(0, kTanggal);
            g.run();
            // After a save the header, company and lines are cleared. A refused or abandoned save
            // keeps them for another try.
            if (saved_ok) clear_head();
        }
    });
}

}  // namespace ledger
