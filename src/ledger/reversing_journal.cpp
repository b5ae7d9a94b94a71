// The reversing journal: every row of one invoice, and its journal lines ("PIUT0")
// with the register rows ("GIRO0", "RETR0") of the notes they name.
#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/payment_codes.h"
#include "ledger/payment_code_list.h"
#include "ledger/receivable_entry.h"
#include "ledger/receivable_entry_common.h"
#include "books/ledger.h"
#include "books/tax_invoices.h"
#include "print/print.h"
#include "reports/kernel/picture.h"
#include "screen/box.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "shell/grid_entry.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/pairing_save.h"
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
// Prefix of the setup key for a branch's journal counter: counter_key appends the branch code
// padded to kKdcbWidth, so each branch keeps its own journal numbers.
constexpr const char* kCounterPrefix = "NTDB";

// A row of the upper grid: one ledger row of the invoice other than its journal rows.
struct Row {
    Date tanggal;
    std::string tt, ktr, nomor, form, pajak;
    // Amounts carry two decimals; load rescales every stored amount to this scale, so the grid
    // sums and printed totals add like-scaled values.
    Decimal debet{0, 2}, kredit{0, 2};
    Date giro;     // due date of the note named, from the register
    Date cecking;  // entry date
};

// A journal line of the lower grid.
struct JLine {
    // Number, text and note number start as blanks of their column widths, so a line from new_line
    // compares and saves like a stored row.
    std::string jb = std::string(kTtWidth, ' ');
    Date tanggal;
    Decimal debet{0, 2}, kredit{0, 2};
    std::string ktr = std::string(kKtrWidth, ' ');
    std::string nomor = std::string(kNomorWidth, ' ');
    std::string pajak;
    Date entry;
    bool fresh = false;  // added here with the number the counter offered
    // A line counts only with a number, a date and a nonzero credit. A blank line from new_line
    // has no date and zero credit, so it is skipped when saving, when counting toward the counter
    // and when printing. Debit is not checked.
    bool has_data() const { return !trim(jb).empty() && !tanggal.empty() && !kredit.is_zero(); }
    // The line names a note that the register follows: a number and a text (payment
    // code) beginning with B, C, R or D.
    bool writes_register() const {
        if (!has_data() || trim(nomor).empty()) return false;
        const char c = ktr.empty() ? ' ' : ktr[0];
        return c == 'B' || c == 'C' || c == 'R' || c == 'D';
    }
};

// Indexes into the column vectors built in PT2: uc is sized 9 and lc 7, one entry per enumerator,
// and the grid's get/put switch on the same values.
enum UCol { uNo, uTanggal, uTt, uDebet, uKredit, uKet, uGiro, uNomor, uForm };
enum LCol { lNo, lJb, lTanggal, lDebet, lKredit, lKet, lNomor };

// The upper grid only shows rows: get maps each column to a Row field, and every one of its
// columns is created not editable.
class Upper : public shell::GridLines<Row> {
public:
    Value get(int row, int col) const override {
        const Row& r = at(row);
        switch (col) {
        case uNo: return shell::line_number(row);
        case uTanggal: return Value::date(r.tanggal);
        case uTt: return Value::text(r.tt);
        case uDebet: return Value::num(r.debet);
        case uKredit: return Value::num(r.kredit);
        case uKet: return Value::text(r.ktr);
        case uGiro: return Value::date(r.giro);
        case uNomor: return Value::text(r.nomor);
        default: return Value::text(r.form);
        }
    }
    // Edits are discarded, so nothing typed in the upper grid can change the invoice's rows.
    void put(int, int, const Value&) override {}
};

class Lower : public shell::GridLines<JLine> {
public:
    Value get(int row, int col) const override {
        const JLine& l = at(row);
        switch (col) {
        case lNo: return shell::line_number(row);
        case lJb: return Value::text(l.jb);
        case lTanggal: return Value::date(l.tanggal);
        case lDebet: return Value::num(l.debet);
        case lKredit: return Value::num(l.kredit);
        case lKet: return Value::text(l.ktr);
        default: return Value::text(l.nomor);
        }
    }
    // Debit has no case here, so a line keeps the debit it was loaded with and new lines keep
    // zero. Text columns are padded to their stored widths, and credit is rescaled to two
    // decimals.
    void put(int row, int col, const Value& x) override {
        JLine& l = at(row);
        switch (col) {
        case lJb: l.jb = pad(x.s, kTtWidth); break;
        case lTanggal: l.tanggal = x.d; break;
        case lKredit: l.kredit = x.n.rescaled(2); break;
        case lKet: l.ktr = pad(x.s, kKtrWidth); break;
        case lNomor: l.nomor = pad(x.s, kNomorWidth); break;
        default: break;
        }
    }
    bool remove_row(int row) override { return erase(row, false); }
};

// The journal's tables, opened by open_tables.
struct Tables {
    EntryAreas entry;
    storage::WorkArea& giro;
    storage::WorkArea& pajak;
    storage::WorkArea& tt_hdr;
    storage::WorkArea& coretax0;
    storage::WorkArea& coretax1;
};

// A blank date prints as ten spaces, the width the printed header gives the date column, so later
// columns stay aligned.
std::string dmy(Date d) { return d.empty() ? std::string(10, ' ') : d.dmy(); }

// Right-aligns s in width, cutting it to width first: lpad("Debet", 14) gives nine spaces then
// "Debet"; a longer text keeps only its first width characters.
std::string lpad(std::string_view s, int width) {
    std::string t(s.substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(width))));
    return std::string(static_cast<std::size_t>(width) - t.size(), ' ') + t;
}

// State of one invoice on screen. load fills the header and both grids, propose_number and
// new_line ready a blank journal line, and save takes the offered number under lock before
// rewriting rows. next_jb and number_taken carry the offered number across these calls.
struct Pt2 {
    explicit Pt2(const Tables& tables) : t(tables) {}
    const Tables& t;
    std::string nik;
    bool edp = false;
    InvoiceHead h;
    std::string fp_number;  // tax invoice shown beside salesman and type
    Date fp_date;
    std::vector<std::string> company;
    Upper upper;
    Lower lower;
    // Empty when the counter offered no number; new lines then start with a blank number.
    std::optional<std::string> next_jb;
    bool number_taken = false;  // next_jb was taken under the counter's lock

    // The invoice's rows; false for an invoice without rows.
    bool load(const std::string& nota) {
        // Under PIUTANG3 an invoice's rows lie together from the first row with that NOTA. The
        // loop reads until NOTA changes. Both grids are cleared first, so a missing invoice leaves
        // them empty.
        storage::WorkArea& a = t.entry.piutang;
        a.set_order(PIUTANG3);
        upper.v.clear();
        lower.v.clear();
        const std::string key = pad(nota, kNotaWidth);
        if (!a.seek(key)) return false;
        // The header comes from the invoice's first row.
        take_head(a, h);
        storage::WorkArea& g = t.giro;
        // GIRO2 is the order the note number is sought under for each row's due date.
        g.set_order(books::GIRO2);
        for (; !a.eof() && a.raw("NOTA") == key; a.skip()) {
            // Journal rows go to the lower grid with their stored values. They are not fresh, so
            // save keeps their numbers.
            if (a.str("FORM") == kPiutZero) {
                JLine l;
                l.jb = a.str("TT");
                l.tanggal = a.date("TANGGAL");
                l.debet = a.num("DEBET").rescaled(2);
                l.kredit = a.num("KREDIT").rescaled(2);
                l.ktr = a.str("KTR");
                l.nomor = a.str("NOMOR");
                l.pajak = a.str("PAJAK");
                l.entry = a.date("CECKING");
                lower.v.push_back(l);
                continue;
            }
            Row r;
            r.tanggal = a.date("TANGGAL");
            r.tt = a.str("TT");
            r.debet = a.num("DEBET").rescaled(2);
            r.kredit = a.num("KREDIT").rescaled(2);
            r.ktr = a.str("KTR");
            r.nomor = a.str("NOMOR");
            r.form = a.str("FORM");
            r.pajak = a.str("PAJAK");
            r.cecking = a.date("CECKING");
            // The due date is looked up only for a row naming a note; when the register has no
            // such note it stays empty.
            if (!trim(r.nomor).empty() && g.seek(pad(r.nomor, kNomorWidth))) r.giro = g.date("TANGGAL");
            upper.v.push_back(r);
        }
        // Run after take_head, because the tax lookups key on h.nota.
        load_tax();
        return true;
    }

    // The tax invoice: the tax register, else the tax-invoice tables.
    void load_tax() {
        // Cleared first so a previous invoice's tax invoice is not shown for one that has none.
        fp_number.clear();
        fp_date = Date{};
        const std::string key = pad(h.nota, kNotaWidth);
        storage::WorkArea& p = t.pajak;
        // The tax register wins; the tax-invoice tables are consulted only when it has no row for
        // the invoice.
        if (p.seek(key)) {
            fp_number = trim(p.str("NOMOR"));
            fp_date = p.date("TANGGAL");
            return;
        }
        storage::WorkArea& c1 = t.coretax1;
        if (c1.seek(key)) {
            const std::string fp = trim(c1.str("NOMORFP"));
            // Only the last 13 characters are kept: a 16-character number loses its first three.
            fp_number = fp.size() > 13 ? fp.substr(fp.size() - 13) : fp;
            storage::WorkArea& c0 = t.coretax0;
            // coretax0 is positioned by the relation set in open_tables on coretax1's KDCB+NOMOR;
            // the eof check leaves the date empty when it has no matching row.
            if (!c0.eof()) fp_date = c0.date("TANGGAL");
        }
    }

    std::string counter_key() const { return std::string(kCounterPrefix) + pad(h.kdcb, kKdcbWidth); }

    // The number a new journal line gets: the branch's counter plus one.
    void propose_number() {
        // Only offered, not yet reserved: number_taken is reset so take_number checks it again
        // under the lock at save time.
        next_jb = data::OFFER_NUMBER(data::SETUP_RAW(counter_key()), data::kJournalNumber);
        number_taken = false;
        if (!next_jb) shell::PESAN(data::counter_full_message(counter_key()));
    }

    // Appends an empty journal line carrying the offered number, the first upper row's tax field
    // and today as entry date.
    void new_line() {
        JLine l;
        l.jb = pad(next_jb.value_or(""), kTtWidth);
        l.pajak = upper.v.empty() ? std::string() : upper.v.front().pajak;
        l.entry = data::today();
        // Only lines added before the number is taken are fresh; after take_number, new lines keep
        // the number as given.
        l.fresh = next_jb.has_value() && !number_taken;
        lower.v.push_back(l);
    }

    // The lines added with the offered number take it under the counter's lock: when
    // another workstation saved a journal under it meanwhile, they move on to the next
    // free number (and the clerk is told).
    bool take_number() {
        // Nothing to take when no number was offered or no line with data still carries it fresh.
        // Example: offered 120, and the only line with data was retyped as 118, so wanted stays
        // false.
        if (!next_jb) return true;
        const std::string offered = trim(*next_jb);
        bool wanted = false;
        for (const auto& l : lower.v) wanted = wanted || (l.fresh && l.has_data() && trim(l.jb) == offered);
        if (!wanted) return true;
        const std::string branch = pad(h.kdcb, kKdcbWidth);
        // A number is taken by a posted row or by a receipt of the branch (printed or not).
        auto in_use = [this, &branch](const std::string& n) {
            storage::WorkArea& a = t.entry.piutang;
            a.set_order(PIUTANG4);
            const bool found = a.seek(branch + pad(n, kTtWidth));
            a.set_order(PIUTANG3);
            return found || t.tt_hdr.seek(branch + pad(n, kTtWidth));
        };
        // When the number cannot be taken, save stops before any invoice row is rewritten.
        const auto taken = data::TAKE_NUMBER(counter_key(), offered, data::kJournalNumber, in_use);
        if (!taken) return false;
        // Every fresh line with the offered number is relabelled, including lines without data, so
        // lines added later match.
        for (auto& l : lower.v)
            if (l.fresh && trim(l.jb) == offered) {
                l.jb = pad(*taken, kTtWidth);
                l.fresh = false;
            }
        next_jb = *taken;
        number_taken = true;
        return true;
    }

    bool save() {
        // Nothing is written unless the clerk confirms.
        if (!shell::TANYA("Yakin data akan disimpan (Y/T)")) return false;
        const Date today = data::today();
        const std::string nota = pad(h.nota, kNotaWidth);
        if (!take_number()) return false;

        // The invoice's own rows and its payments take the header's data.
        if (!rewrite_invoice_rows(t.entry, &t.tt_hdr, h, {kPiutPlus, kPiutP, kPiutMinus}, true)) return false;

        // The journals the invoice had before (branch + number of its journal rows).
        storage::WorkArea& a = t.entry.piutang;
        // Collected before the journal rows are rewritten, so a journal whose lines were deleted
        // or renumbered still has its register rows visited below. The scan starts at the
        // invoice's first journal row and stops at the first row with another NOTA or FORM.
        a.set_order(PIUTANG3);
        std::set<std::string> journals;
        for (bool ok = a.seek(nota + std::string(kPiutZero)); ok && !a.eof() && a.raw("NOTA") == nota &&
                                                             a.str("FORM") == kPiutZero;
             a.skip())
            journals.insert(receipt_key(a.str("KDCB"), a.str("TT")));

        // Journal rows, paired with the journal lines.
        auto write = [&](storage::WorkArea& r, const JLine& l) {
            put_head(r, h, nik);
            r.put("TT", l.jb);
            r.put("TANGGAL", l.tanggal);
            r.put("DEBET", Decimal(0, 2));
            r.put("KREDIT", l.kredit);
            r.put("KTR", l.ktr);
            r.put("NOMOR", l.nomor);
            r.put("FORM", kPiutZero);
            if (r.date("CECKING").empty()) r.put("CECKING", today);
        };
        // Only lines with data become journal rows, keyed by the invoice and the journal form.
        if (!lower.save_paired(a, nota + std::string(kPiutZero), &JLine::has_data, write)) return false;

        // Register rows: per journal (branch + number), this invoice's "GIRO0"/"RETR0"
        // rows paired with the journal's lines that name a note. A journal no longer in
        // the lines loses its rows; other invoices' rows under the same number stay.
        for (const auto& l : lower.v)
            if (l.has_data()) journals.insert(receipt_key(h.kdcb, l.jb));
        storage::WorkArea& g = t.giro;
        // GIRO3 is the order SAVE_PAIRED searches with each journal's branch-plus-number key.
        g.set_order(books::GIRO3);
        bool ok = true;
        for (const auto& jkey : journals) {
            // Positions of this journal's lines that name a note; for a journal that has none,
            // lines is zero and its rows for this invoice are removed.
            std::vector<int> idx;
            for (int i = 0; i < lower.rows(); ++i) {
                const JLine& l = lower.v[static_cast<std::size_t>(i)];
                if (l.writes_register() && receipt_key(h.kdcb, l.jb) == jkey) idx.push_back(i);
            }
            data::PairingSave reg;
            reg.area = &g;
            reg.key = jkey;
            reg.belongs = [&nota](storage::WorkArea& r) {
                const std::string f = r.str("FORM");
                return (f == books::kGiroZero || f == books::kRetrZero) && r.raw("JURNAL") == nota;
            };
            reg.lines = static_cast<int>(idx.size());
            reg.write = [&](storage::WorkArea& r, int n) {
                const JLine& l = lower.v[static_cast<std::size_t>(idx[static_cast<std::size_t>(n)])];
                // A text starting with R makes a RETR0 row; B, C and D make GIRO0 rows.
                r.put("FORM", l.ktr[0] == 'R' ? books::kRetrZero : books::kGiroZero);
                r.put("NOMOR", l.nomor);
                r.put("KDCB", h.kdcb);
                r.put("TT", l.jb);
                r.put("RELASI", h.relasi);
                r.put("TANGGAL", l.tanggal);
                // The receipt date is set equal to the journal date.
                r.put("TG_TERIMA", l.tanggal);
                r.put("KET", l.ktr);
                r.put("DEBET", Decimal(0, 2));
                r.put("KREDIT", l.kredit);
                r.put("AUDIT", today);
                r.put("CODE_ID", h.code_id);
                r.put("JURNAL", h.nota);
                r.put("OPERATOR", nik);
            };
            // Put after the call, so every journal is saved even after one fails, and save reports
            // false if any did.
            ok = data::SAVE_PAIRED(reg) && ok;
        }

        // The branch's journal counter follows the highest number saved.
        for (const auto& l : lower.v)
            if (l.has_data()) ok = data::SETUP_COUNTER(counter_key(), trim(l.jb), data::kJournalNumber) && ok;
        return ok;
    }

    // The screen as printed text (Alt+P).
    std::string print_bytes() const {
        std::string out = "\x12\x1bM";
        // Each printed line ends with CR LF.
        auto line = [&out](const std::string& t) { out += t + "\r\n"; };
        line("NO. NOTA : " + trim(h.nota) + " Cabang : " + trim(h.kdcb));
        line("RELASI   : " + trim(h.relasi));
        std::string nama, alamat, kota, propinsi;
        // Name and address stay blank when the customer is not found.
        if (storage::WorkArea* r = &t.entry.relasi; r->seek(pad(h.relasi, kRelasiWidth))) {
            nama = trim(r->str("NAMA"));
            alamat = trim(r->str("ALAMAT"));
            kota = trim(r->str("KOTA"));
            propinsi = trim(r->str("PROPINSI"));
        }
        line("NAMA     : " + nama);
        line("           " + alamat);
        line("           " + kota);
        line("           " + propinsi);
        // 97 is the printed row width: columns 3+10+7+14+14+20+10+12 = 90 plus seven separating
        // spaces.
        const std::string rule(97, '-');
        line(rule);
        line("No. " + pad("Tanggal", 10) + " " + pad("NO. TT", 7) + " " + lpad("Debet", 14) + " " + lpad("Kredit", 14) +
             " " + pad("Keterangan", 20) + " " + pad("Tg. Giro", 10) + " " + pad("Nomor", 12));
        auto row = [&line](int n, Date d, const std::string& tt, Decimal db, Decimal kr, const std::string& ktr, Date gd,
                           const std::string& nomor) {
            line(reports::figure(Decimal::from_int(n), "99.") + " " + dmy(d) + " " + pad(tt, 7) + " " +
                 reports::figure(db, "999,999,999.99") + " " + reports::figure(kr, "999,999,999.99") + " " +
                 pad(ktr, 20) + " " + dmy(gd) + " " + pad(nomor, 12));
        };
        // Totals cover both grids. Lower lines without data are added but not printed, and lower
        // lines are numbered again from 1.
        Decimal d{0, 2}, k{0, 2};
        int n = 0;
        for (const auto& r : upper.v) {
            row(++n, r.tanggal, r.tt, r.debet, r.kredit, r.ktr, r.giro, r.nomor);
            d += r.debet;
            k += r.kredit;
        }
        n = 0;
        for (const auto& l : lower.v) {
            d += l.debet;
            k += l.kredit;
            if (!l.has_data()) continue;
            row(++n, l.tanggal, l.jb, l.debet, l.kredit, l.ktr, Date{}, l.nomor);
        }
        line(rule);
        // 22 spans the number, date and TT columns with their spaces (3+1+10+1+7), so the totals
        // fall under Debit and Credit. The third figure is debit minus credit.
        line(pad("JUMLAH", 22) + " " + reports::figure(d, "999,999,999.99") + " " +
             reports::figure(k, "999,999,999.99") + " " + reports::figure(d - k, "999,999,999.99"));
        out += "\x1bP";
        return out;
    }

    // Printer errors are shown cut to fit one message row; nothing is printed when no target is
    // chosen.
    void print() const {
        print::Target t;
        if (print::Status st = shell::text_printer(t); !st) {
            shell::PESAN(data::fit_row(st.message));
            return;
        }
        if (print::Status st = print::print_raw(t, "JURNAL BALIK", print_bytes()); !st)
            shell::PESAN(data::fit_row(st.message));
    }
};

void draw_screen() {
    auto& s = scr();
    const screen::Attr a = screen::parse_colour(kColour).standard();
    draw_title("EDIT PIUTANG", kColour);
    s.put(2, 1, "Nomor Nota : ", a);
    s.put(2, 40, "Cabang : ", a);
    s.put(3, 1, "Relasi     : ", a);
    s.put(3, 40, "Sales/FP : ", a);
    s.put(4, 1, "Perusahaan : ", a);
    s.put(4, 40, "Tipe/TgFp : ", a);
    s.put(5, 1, "Tgl. Tempo : ", a);
    s.fill(15, 1, 15, 78, 0xC4, a);
    const std::string cap = " Jurnal Balik ";
    // Centred on column 40: the 14-character caption starts at column 33.
    s.put(15, 40 - static_cast<int>(cap.size()) / 2, cap, screen::parse_colour("gr+/b").standard());
}

// Shows the looked-up values beside the input fields. The company line is the second of company
// and is blank when fewer than two lines were read.
void show_head(const Pt2& p) {
    show_text(3, 24, trim(shell::CNM(p.h.relasi)), 15);
    show_text(3, 56, p.fp_number, 20);
    show_text(4, 19, p.company.size() > 1 ? trim(p.company[1]) : std::string(), 20);
    show_text(4, 52, p.h.tipe, 3);
    show_text(4, 56, p.fp_date.empty() ? std::string() : p.fp_date.dmy(), 10);
    show_text(5, 14, p.h.tempo.empty() ? std::string() : p.h.tempo.dmy(), 10);
}

// Sums every row of both grids, lines without data included, into row 22; the last figure is debit
// minus credit.
void show_sums(const Pt2& p) {
    Decimal d{0, 2}, k{0, 2};
    for (const auto& r : p.upper.v) {
        d += r.debet;
        k += r.kredit;
    }
    for (const auto& l : p.lower.v) {
        d += l.debet;
        k += l.kredit;
    }
    const screen::Attr a = screen::parse_colour(kColour).standard();
    auto& s = scr();
    s.fill(22, 1, 22, 78, ' ', a);
    s.put(22, 2, "JUMLAH", a);
    s.put(22, 24, screen::format_number(d, "9,999,999,999.99"), a);
    s.put(22, 41, screen::format_number(k, "9,999,999,999.99"), a);
    s.put(22, 58, screen::format_number(d - k, "9,999,999,999.99"), a);
}

// Areas open in order and the first failure returns nullopt; PT2 then closes all areas.
std::optional<Tables> open_tables() {
    const std::optional<EntryAreas> entry = open_entry_tables();
    storage::WorkArea *giro = nullptr, *pajak = nullptr, *tt_hdr = nullptr, *coretax0 = nullptr, *coretax1 = nullptr;
    if (!entry || !(giro = open_area(giro_layout(), books::GIRO2)) || !(pajak = open_area(pajak_layout(), PAJAK1, "Pajak")) ||
        !(tt_hdr = open_area(tt_hdr_layout(), TT_HDR1)) ||
        !(coretax0 = open_area(coretax0_layout(), CORETAX01, "CORETAX0")) ||
        !(coretax1 = open_area(coretax1_layout(), CORETAX12, "CORETAX1")))
        return std::nullopt;
    // Lets load_tax read coretax0's date right after seeking coretax1.
    coretax1->set_relation(*coretax0, "FIELD->KDCB+FIELD->NOMOR");
    return Tables{*entry, *giro, *pajak, *tt_hdr, *coretax0, *coretax1};
}

}  // namespace

void PT2() {
    const auto [name, nik] = shell::KUNCI_NIK("I", "4");
    // The journal lines are for the user who just logged in and holds "\EDP": the login
    // leaves that user's row selected.
    bool edp = false;
    // Read before close_all, while the login still leaves the user's row selected; edp later lets
    // Tab open the journal grid.
    if (shell::LOGIN_OK(name))
        if (storage::WorkArea* t = data::ws().current()) edp = t->str("KODEPROG").find("\\EDP") != std::string::npos;
    // All areas are closed before the journal's tables open, also when the login failed.
    data::close_all();
    if (!shell::LOGIN_OK(name)) return;
    const std::optional<Tables> t = open_tables();
    if (!t) {
        data::close_all();
        return;
    }

    Pt2 p(*t);
    p.nik = nik;
    p.edp = edp;
    // Header fields start as blanks of their stored widths so the form edits fixed-width texts.
    p.h.nota = std::string(kNotaWidth, ' ');
    p.h.relasi = std::string(kRelasiWidth, ' ');
    p.h.kdcb = std::string(kKdcbWidth, ' ');
    p.h.sales = std::string(4, ' ');
    p.h.code_id = std::string(kCodeIdWidth, ' ');
    p.h.tipe = std::string(2, ' ');

    run_entry(kColour, "EDIT PIUTANG", [&] {
        // Each pass edits one invoice; Esc in the form ends the screen.
        for (;;) {
            draw_screen();
            show_head(p);

            screen::Form f(kFieldColour);
            f.end_keys = {};
            screen::Field& fnota = f.text(2, 14, p.h.nota, "@!");
            screen::Field& frel = f.text(3, 14, p.h.relasi, "@!");
            screen::Field& fcb = f.text(2, 49, p.h.kdcb, "@!");
            screen::Field& fsales = f.text(3, 51, p.h.sales, "@!");
            screen::Field& fco = f.text(4, 14, p.h.code_id, "@!");

            // Picks the invoice, loads it and fills the other header fields from its first row.
            // PIUTANG3 is set for take_invoice.
            fnota.valid([&](screen::Form&, screen::Field& fld) {
                p.t.entry.piutang.set_order(PIUTANG3);
                if (!take_invoice(fld, p.h.nota)) return false;
                if (!p.load(p.h.nota)) return false;
                frel.set_str(p.h.relasi);
                fcb.set_str(p.h.kdcb);
                fsales.set_str(p.h.sales);
                fco.set_str(p.h.code_id);
                company_lines(p.h.code_id, p.company);
                show_head(p);
                return true;
            });
            frel.valid([&](screen::Form&, screen::Field& fld) {
                const bool ok = take_customer(fld, p.h.relasi);
                show_head(p);
                return ok;
            });
            fcb.valid(shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, false); }));
            fco.valid([&](screen::Form&, screen::Field& fld) {
                const bool ok = take_company(fld, p.company);
                show_head(p);
                return ok;
            });

            screen::ReadResult r = f.read();
            if (r.escaped) break;
            // Back to the form when no invoice was given or it has no row outside its journal
            // rows.
            if (trim(fnota.str()).empty() || p.upper.v.empty()) continue;
            // Re-padded from the fields, since the clerk may have changed them after the invoice
            // loaded.
            p.h.nota = pad(trim(fnota.str()), kNotaWidth);
            p.h.relasi = pad(frel.str(), kRelasiWidth);
            p.h.kdcb = pad(fcb.str(), kKdcbWidth);
            p.h.sales = pad(fsales.str(), 4);
            p.h.code_id = pad(fco.str(), kCodeIdWidth);
            show_head(p);
            p.propose_number();
            p.new_line();

            // The upper grid: the invoice's rows, to look at.
            std::vector<screen::GridColumn> uc(9);
            uc[uNo] = {"No.", 3, "99.", false, {}, {}};
            uc[uTanggal] = {"Tanggal", 10, "", false, {}, {}};
            uc[uTt] = {"NO. TT", 7, "", false, {}, {}};
            uc[uDebet] = {"         Debet", 14, "999,999,999.99", false, {}, {}};
            uc[uKredit] = {"        Kredit", 14, "999,999,999.99", false, {}, {}};
            uc[uKet] = {"Keterangan", 20, "", false, {}, {}};
            uc[uGiro] = {"Tg. Giro", 10, "", false, {}, {}};
            uc[uNomor] = {"Nomor", 20, "", false, {}, {}};
            uc[uForm] = {"Form", 5, "", false, {}, {}};
            screen::Grid up(6, 1, 14, 78, uc, p.upper, kGridColour);
            up.frozen = 2;
            // The handler removes nothing, so Del leaves the invoice's rows alone.
            up.on_delete = [](screen::Grid&, int) { return false; };

            // The lower grid: the journal lines.
            std::vector<screen::GridColumn> lc(7);
            lc[lNo] = {"No.", 3, "99.", false, {}, {}};
            lc[lJb] = {"NO. JB", 7, "@!", true, {}, {}};
            lc[lTanggal] = {"Tanggal", 10, "", true, {}, {}};
            lc[lDebet] = {"         Debet", 16, "9,999,999,999.99", false, {}, {}};
            lc[lKredit] = {"         Kredit", 16, "9,999,999,999.99", true, {}, {}};
            lc[lKet] = {"Keterangan", 20, "@!", true, {}, {}};
            lc[lNomor] = {"Nomor Giro", 20, "@!", true, {}, {}};
            // Lines with zero credit pass unchecked. A '?' opens the code picker: the text before
            // '?' loses its first two characters and gets the picked code and a space in front, so
            // "XX BANK?" becomes the code plus " BANK". The first two characters must then be an
            // existing code.
            lc[lKet].valid = [&p](screen::Grid&, int row, Value& v) {
                const JLine& l = p.lower.v[static_cast<std::size_t>(row)];
                if (l.kredit.is_zero()) return true;
                std::string t = v.s;
                if (auto q = t.find('?'); q != std::string::npos) {
                    auto code = pick_code();
                    if (!code) return false;
                    t = *code + " " + trim(t.substr(0, q).substr(std::min<std::size_t>(q, 2)));
                    v.s = pad(t, kKtrWidth);
                }
                return code_exists(pad(v.s, 2).substr(0, 2));
            };
            // Only B, C and R texts need a note number: it is asked through the lookup, must not
            // be blank, and must exist in the register under GIRO2.
            lc[lNomor].valid = [&p](screen::Grid&, int row, Value& v) {
                const JLine& l = p.lower.v[static_cast<std::size_t>(row)];
                const char c = l.ktr.empty() ? ' ' : l.ktr[0];
                if (c != 'B' && c != 'C' && c != 'R') return true;
                std::string text = v.s;
                shell::Lookup lk = note_lookup();
                p.t.giro.set_order(books::GIRO2);
                const bool asked = shell::ASK_CODE(text, lk);
                v.s = pad(text, kNomorWidth);
                if (!asked) return false;
                if (trim(v.s).empty()) {
                    shell::PESAN("Kolom Nomor ini harus diisi");
                    return false;
                }
                if (!p.t.giro.seek(v.s)) {
                    shell::PESAN("Nomor belum didata");
                    return false;
                }
                return true;
            };
            screen::Grid lo(16, 1, 20, 78, lc, p.lower, kGridColour);
            lo.frozen = 2;
            lo.after_edit = [&p](screen::Grid& gr, int row, int col, int end_key) {
                // new_line is passed so moving on from the last line can add a fresh one.
                shell::grid_advance(gr, row, col, end_key, lJb, p.lower.rows(), [&p] { p.new_line(); });
            };
            // At least one line is kept, and the cursor is clamped to the last remaining row.
            lo.on_delete = [&p](screen::Grid& gr, int row) {
                p.lower.remove_row(row);
                if (p.lower.v.empty()) p.new_line();
                gr.go(std::min(row, p.lower.rows() - 1), gr.col());
                return false;  // removed here
            };
            bool leave = false;
            // One save handler serves both grids; leave records that a save asked to end the grid.
            auto saver = shell::save_key([&] { return p.save(); }, &leave);
            lo.on_save = saver;
            // Tab returns from the journal grid to the upper grid.
            lo.on_key = [](screen::Grid&, int k) {
                return k == key::Tab ? screen::Grid::Action::Leave : screen::Grid::Action::Continue;
            };
            lo.on_move = [&p](screen::Grid&) { show_sums(p); };

            up.on_save = saver;
            up.on_move = [&p](screen::Grid&) { show_sums(p); };
            // Alt+P prints. Tab opens the journal grid only for edp users; on return the key help
            // row is cleared, both grids are redrawn, and the upper grid is left too when the save
            // set leave.
            up.on_key = [&](screen::Grid& gr, int k) {
                if (k == key::AltP) {
                    p.print();
                } else if (k == key::Tab && p.edp) {
                    shell::key_help(23, 2,
                                    {{"Esc", ") Batal,"}, {" F10", ") Simpan"}, {" Del", ") Hapus"}, {" Tab", ")Jurnal Balik"}},
                                    kKeyColour, kColour);
                    lo.run();
                    scr().fill(23, 1, 23, 78, ' ', screen::parse_colour(kColour).standard());
                    lo.draw();
                    gr.draw();
                    if (leave) return screen::Grid::Action::Leave;
                }
                return screen::Grid::Action::Continue;
            };
            // Drawn first so the journal lines are visible while the upper grid has the keys.
            lo.draw();
            up.run();
        }
    });
}

}  // namespace ledger
