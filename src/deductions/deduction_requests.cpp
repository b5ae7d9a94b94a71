// Deduction requests: entry and correction, approval into the approval copies, and the
// realisation of approved requests as printed receipts with their ledger rows.
#include "deductions/deduction_requests.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "books/areas.h"
#include "books/exchange_files.h"
#include "deductions/deduction_tables.h"
#include "books/giro_register.h"
#include "books/payment_codes.h"
#include "books/receipts.h"
#include "ledger/receivable_entry_common.h"
#include "books/ledger.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/screen.h"
#include "shell/grid_entry.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/pairing_save.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "data/text.h"

namespace deductions {

using data::pad;
using data::trim;
using storage::Date;
using storage::Decimal;
using storage::Value;

namespace {

constexpr const char* kColour = "w+/b";
constexpr const char* kFieldColour = "gr+/b,n/w";
constexpr const char* kGridColour = "w+/b,n/w";
constexpr const char* kKeyColour = "gr+/b";

// The confirmation question asked before both a request save and an approval save; any answer
// other than the first choice writes nothing.
constexpr const char* kAskSave = "Yakin data akan disimpan";

// Grid columns.
enum Col { C_NO, C_NOTA, C_NILAI, C_TARIF, C_NOMINAL, C_BPT, C_KD, C_KET };

// One grid line. Only nota, tarif, nominal, kd and ket are typed; nilai and saldo come from the
// ledger. relasi, tipe, sales and code_id are copied from the invoice, then stored in the line
// rows and carried into the receipt's ledger rows.
struct Line {
    std::string nota = std::string(books::kNotaWidth, ' ');
    Decimal nilai{0, 2};
    Decimal tarif{0, 2};
    Decimal nominal{0, 2};
    std::string bpt = std::string(kVoucherWidth, ' ');
    std::string kd = "  ";
    std::string ket = std::string(kNotesWidth, ' ');
    Decimal saldo{0, 2};
    std::string relasi, tipe, sales, code_id;
    // Lines with a blank invoice, such as the trailing empty line, are ignored by the save and by
    // the count of lines worth saving.
    bool has_key() const { return !trim(nota).empty(); }
};

// A request as the screens hold it.
struct Request {
    // A new request starts with a blank number, which tells SIMPAN to draw one from the branch
    // counter.
    std::string kdcb = std::string(6, ' ');
    std::string nomor = std::string(kRequestWidth, ' ');
    Date tanggal;
    std::string kdtt = "  ";
    bool printed = false;
    std::vector<Line> lines;
};

// The invoice's figures and header data into the line.
void put_figures(Line& l, const InvoiceFigures& f) {
    l.nilai = f.value;
    l.saldo = f.balance;
    l.relasi = f.relasi;
    l.tipe = f.tipe;
    l.sales = f.sales;
    l.code_id = f.code_id;
}

// When the ledger has no "PIUT+" row for the invoice, the line keeps its stored header data, and
// nilai and saldo stay zero.
void take_figures(storage::WorkArea& piutang, Line& l) {
    const InvoiceFigures f = NILAIPIUT(piutang, l.nota);
    if (f.found) put_figures(l, f);
}

// The lines of a request number in one of the line tables (POTT_DTL or POTT_AP2), their
// invoice figures recomputed from the ledger.
std::vector<Line> read_lines(storage::WorkArea& d, storage::WorkArea& piutang, const std::string& nomor) {
    std::vector<Line> out;
    // Walks the rows of the number in order 1 of the line table.
    books::walk_key(d, 1, nomor, "NOMOR", [&] {
        Line l;
        l.nota = pad(d.str("NOTA"), books::kNotaWidth);
        // Stored amounts are rescaled to two decimals, so they compare directly with the invoice
        // value in the grid's checks.
        l.tarif = d.num("TARIF").rescaled(2);
        l.nominal = d.num("POTONGAN").rescaled(2);
        l.bpt = pad(d.str("NO_BPT"), kVoucherWidth);
        l.kd = pad(d.str("KDTT"), 2);
        l.ket = pad(d.str("NOTES"), kNotesWidth);
        l.relasi = d.str("RELASI");
        l.tipe = d.str("TIPE");
        l.sales = d.str("SALES");
        l.code_id = d.str("CODE_ID");
        // The ledger is read after the stored fields, so a found invoice overrides the stored
        // relasi, tipe, sales and code_id.
        take_figures(piutang, l);
        out.push_back(l);
    });
    return out;
}

// Loads the request of the number into r; an unknown number is blanked (a new request).
// Branch, date and printed mark come from the header, the code from the first line.
bool load_request(const DeductionTables& t, Request& r, const std::string& typed) {
    // The typed number is padded, so "12" matches the stored key "12" followed by spaces.
    const std::string nomor = pad(trim(typed), kRequestWidth);
    storage::WorkArea& h = t.pott_hdr;
    h.set_order(1);
    r.lines.clear();
    if (!trim(nomor).empty() && h.seek(nomor)) {
        r.nomor = nomor;
        r.kdcb = pad(h.str("KDCB"), 6);
        r.tanggal = h.date("TANGGAL");
        r.printed = h.logical("CETAK");
        r.lines = read_lines(t.pott_dtl, t.piutang, nomor);
        // When the request has no lines, kdtt keeps whatever code r already held.
        if (!r.lines.empty()) r.kdtt = r.lines.front().kd;
        return true;
    }
    // An unknown or blank number leaves a blank number, which makes the next save a new request.
    // Branch, date and code keep their earlier values.
    r.nomor = std::string(kRequestWidth, ' ');
    r.printed = false;
    return false;
}

// Writes a line's fields into a row of POTT_DTL or POTT_AP2.
void put_line(storage::WorkArea& d, const std::string& nomor, const Line& l, std::string_view kdtt) {
    // The code comes in separately because a request save writes the form's code into every line,
    // while an approval writes each line's own KD.
    d.put("NOMOR", nomor);
    d.put("NOTA", l.nota);
    d.put("KDTT", std::string(kdtt));
    d.put("TARIF", l.tarif);
    d.put("POTONGAN", l.nominal);
    d.put("NOTES", l.ket);
    d.put("NO_BPT", l.bpt);
    d.put("RELASI", l.relasi);
    d.put("TIPE", l.tipe);
    d.put("SALES", l.sales);
    d.put("CODE_ID", l.code_id);
}

// Rewrites the lines of a request in a line table by pairing.
bool save_lines(storage::WorkArea& d, const std::string& nomor, const std::vector<Line>& lines,
                const std::function<std::string(const Line&)>& kdtt) {
    d.set_order(1);
    // Only lines that pass has_key are paired with the stored rows of the number.
    return shell::save_lines(d, nomor, lines, &Line::has_key,
                             [&](storage::WorkArea& r, const Line& l) { put_line(r, nomor, l, kdtt(l)); });
}

// ---- the grid ----------------------------------------------------------------------

class Lines : public shell::GridLines<Line, std::vector<Line>&> {
public:
    using GridLines::GridLines;
    // Column NO shows a line number rather than a stored field; the default case serves the KET
    // column.
    Value get(int row, int col) const override {
        const Line& l = at(row);
        switch (col) {
        case C_NO: return shell::line_number(row);
        case C_NOTA: return Value::text(l.nota);
        case C_NILAI: return Value::num(l.nilai);
        case C_TARIF: return Value::num(l.tarif);
        case C_NOMINAL: return Value::num(l.nominal);
        case C_BPT: return Value::text(l.bpt);
        case C_KD: return Value::text(l.kd);
        default: return Value::text(l.ket);
        }
    }
    // Only the editable columns are stored. NILAI and BPT are filled by the invoice check, and
    // typed values for them are ignored.
    void put(int row, int col, const Value& x) override {
        Line& l = at(row);
        switch (col) {
        case C_NOTA: l.nota = pad(x.s, books::kNotaWidth); break;
        case C_TARIF: l.tarif = x.n.rescaled(2); break;
        case C_NOMINAL: l.nominal = x.n.rescaled(2); break;
        case C_KD: l.kd = pad(x.s, 2); break;
        case C_KET: l.ket = pad(x.s, kNotesWidth); break;
        default: break;
        }
    }
    bool remove_row(int row) override { return erase(row, true); }
};

// Left-pads to the width and leaves longer strings as they are, so ("3", 4) gives "   3".
std::string right(std::string s, std::size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }

// The invoice cell of the entry: a "PIUT+" invoice of the form's branch, not on another
// line, not requested under another number for the form's code.
bool check_invoice(const DeductionTables& t, Request& r, int row, std::string& code) {
    // A blank invoice, or one with no "PIUT+" row in the ledger, is refused with no alert of its
    // own.
    const std::string nota = pad(trim(code), books::kNotaWidth);
    const InvoiceFigures f = NILAIPIUT(t.piutang, nota);
    if (trim(nota).empty() || !f.found) return false;
    const std::string shown = trim(nota);
    // Branches are compared trimmed, so padding differences do not count.
    if (trim(f.kdcb) != trim(r.kdcb)) {
        screen::alert("kode cabang tidak sama");
        return false;
    }
    // If the same invoice sits on another line, say the second, the alert names position "   2".
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (static_cast<int>(i) != row && r.lines[i].nota == nota) {
            screen::alert("NOTA " + shown + " sudah ada diurutan " + right(std::to_string(i + 1), 4));
            return false;
        }
    }
    storage::WorkArea& d = t.pott_dtl;
    std::string other;
    {
        books::KeepPlace kept(d);
        // Order 2 is keyed by invoice plus code. The rows of that pair are walked until one
        // carries another request number. Rows of this request itself do not block, so the invoice
        // of a loaded request is accepted again.
        d.set_order(2);
        for (bool ok = d.seek(nota + r.kdtt); ok && !d.eof(); d.skip()) {
            if (d.str("NOTA") != nota || pad(d.str("KDTT"), 2) != r.kdtt) break;
            if (pad(d.str("NOMOR"), kRequestWidth) != r.nomor) {
                other = trim(d.str("NOMOR"));
                break;
            }
        }
    }
    if (!other.empty()) {
        screen::alert("NOTA " + shown + " sudah pernah diajukan dg Nomor " + other);
        return false;
    }
    // The line is changed only after every check has passed; a refused invoice leaves it
    // untouched.
    Line& l = r.lines[static_cast<std::size_t>(row)];
    l.nota = nota;
    put_figures(l, f);
    // A line without its own code takes the form's deduction code.
    if (trim(l.kd).empty()) l.kd = r.kdtt;
    storage::WorkArea& b = t.pott_bpt;
    {
        books::KeepPlace kept(b);
        b.set_order(2);
        // When POTT_BPT holds a voucher for the invoice and code, its rate, amount and voucher
        // number prefill the line. Otherwise the typed rate and amount stay.
        if (b.seek(nota + r.kdtt)) {
            l.tarif = b.num("TARIF").rescaled(2);
            l.nominal = b.num("NILAI").rescaled(2);
            l.bpt = pad(b.str("NOMOR"), kVoucherWidth);
        }
    }
    // The cell receives the padded invoice, the form it is stored in.
    code = nota;
    return true;
}

// The approval grid leaves only the rate, amount and code editable, and it has no invoice lookup.
// The returned validators keep references to t and r, so they must not outlive them.
std::vector<screen::GridColumn> grid_columns(const DeductionTables& t, Request& r, bool approval) {
    std::vector<screen::GridColumn> c(8);
    c[C_NO] = {" NO", 3, "99", false, {}, {}};
    c[C_NOTA] = {"NOTA/INVOICE", books::kNotaWidth, "@!", !approval, {}, {}};
    c[C_NILAI] = {"NILAI", 17, "99,999,999,999.99", false, {}, {}};
    c[C_TARIF] = {"%", 5, "99.99", true, {}, {}};
    c[C_NOMINAL] = {"NOMINAL", 14, "999,999,999.99", true, {}, {}};
    c[C_BPT] = {"BPT", kVoucherWidth, "@!", false, {}, {}};
    c[C_KD] = {"KD", 2, "@!", true, {}, {}};
    c[C_KET] = {"KET", 38, "@!s38", !approval, {}, {}};
    if (!approval) {
        shell::Lookup lk;
        lk.alias = "PIUTANG";
        lk.fields = {"NOTA", "RELASI", "TIPE", "TANGGAL", "FORM", "KDCB"};
        lk.headings = {"Nota", "Relasi", "Tipe", "Tanggal", "form", "kdcb"};
        c[C_NOTA].valid = shell::CODE_CELL(lk, [&t, &r](int row, std::string& code) { return check_invoice(t, r, row, code); });
    }
    c[C_TARIF].valid = [&r](screen::Grid&, int row, Value& v) {
        Line& l = r.lines[static_cast<std::size_t>(row)];
        // The rate is a percentage of the invoice value. For a 1,000,000.00 invoice, a rate of
        // 2.50 gives 25,000.00. A rate whose amount would exceed the value is refused, and the
        // nominal keeps its old value.
        const Decimal amount = (l.nilai * v.n).shifted(2).rescaled(2);  // the rate's share, in cents
        if (amount > l.nilai) return false;
        l.nominal = amount;
        return true;
    };
    c[C_NOMINAL].valid = [&r](screen::Grid&, int row, Value& v) {
        // A typed amount may equal the invoice value but not exceed it.
        return !(v.n.rescaled(2) > r.lines[static_cast<std::size_t>(row)].nilai);
    };
    return c;
}

void draw_screen(std::string_view title) {
    ledger::draw_title(title, kColour);
}

void label(int row, int col, std::string_view text) { shell::CETAK(row, col, text, kColour); }

// ---- saving a request ---------------------------------------------------------------

bool SIMPAN(const DeductionTables& t, Request& r) {
    if (screen::alert(kAskSave, {"Ya", "Tidak"}) != 1) return false;
    // Only lines with an invoice and a non-zero amount count toward the request.
    const auto counted = std::count_if(r.lines.begin(), r.lines.end(),
                                       [](const Line& l) { return l.has_key() && !l.nominal.is_zero(); });
    storage::WorkArea& h = t.pott_hdr;
    h.set_order(1);
    const bool is_new = trim(r.nomor).empty();
    std::string nomor = r.nomor;
    // A number is drawn only for a new request with at least one counted line. A new request with
    // nothing counted keeps a blank number and fails with "nomor tidak terbentuk".
    if (is_new && counted > 0) {
        // Each branch has its own counter under "DPOT" plus the trimmed branch code. When that
        // SETUP entry is missing, the save stops with a message.
        const std::string key = request_counter_key(r.kdcb);
        const std::optional<std::string> stored = data::SETUP_RAW(key);
        if (!stored) {
            screen::alert("Setup Nomerator DPOT" + trim(r.kdcb) + " belum dibuat, Hubungi Admin", {"Batal"});
            return false;
        }
        const std::optional<std::string> offered = data::NEXT_NUMBER(trim(*stored), data::kRequestNumber);
        if (!offered) {
            shell::PESAN(data::counter_full_message(trim(key)));
            return false;
        }
        // A number another request holds already (the counter lagging behind, or another
        // workstation saving at the same moment) is passed for the next free one.
        const std::optional<std::string> taken =
            data::TAKE_NUMBER(key, *offered, data::kRequestNumber, [&h](const std::string& n) {
                h.set_order(1);
                return h.seek(pad(n, kRequestWidth));
            });
        if (!taken) return false;
        nomor = pad(*taken, kRequestWidth);
    }
    if (trim(nomor).empty()) {
        screen::alert("nomor tidak terbentuk");
        return false;
    }
    // The first setter fills the number, branch, input date and operator; the second writes only
    // the date.
    const bool head_saved = data::SAVE_HEAD(
        h, nomor, counted != 0,
        [&](storage::WorkArea& a) {
            a.put("NOMOR", nomor);
            a.put("KDCB", r.kdcb);
            a.put("TGINPUT", data::today());
            a.put("OPERATOR", data::g().MNIK);
        },
        [&](storage::WorkArea& a) { a.put("TANGGAL", r.tanggal); });
    if (!head_saved) return false;
    // A request left without amounts goes with its lines, which would otherwise hold
    // their invoices against other requests.
    const std::string kdtt = r.kdtt;
    // With nothing counted, the line list is emptied, so the pairing removes every stored line row
    // of the number.
    const std::vector<Line> kept = counted == 0 ? std::vector<Line>{} : r.lines;
    // Every line is written with the form's code rather than its own KD.
    if (!save_lines(t.pott_dtl, nomor, kept, [&](const Line&) { return kdtt; })) return false;
    // The number is copied back only after everything is saved, so a failed new save leaves r
    // still new.
    r.nomor = nomor;
    if (is_new) shell::TELL_AFTER_SAVE("Nomor PENGAJUAN POTONGAN : " + trim(nomor), "W+/R", true);
    return true;
}

void ensure_empty_line(Request& r) {
    // Adds a blank line when there is none or the last one holds an invoice. This always leaves
    // one line to type into and never two blank ones.
    if (r.lines.empty() || r.lines.back().has_key()) r.lines.push_back(Line{});
}

// The request grid of the entry; returns after Esc or a successful save.
void entry_grid(const DeductionTables& t, Request& r) {
    // The grid works on r.lines itself, so edits and validator writes land in the request that
    // SIMPAN saves.
    Lines data(r.lines);
    screen::Grid g(9, 1, 20, 78, grid_columns(t, r, false), data, kGridColour);
    g.frozen = 2;
    // Deletion is refused when only one line is left.
    g.on_delete = [&](screen::Grid&, int) { return r.lines.size() > 1; };
    g.after_edit = [&](screen::Grid& gr, int row, int col, int) {
        // Moves right through the cells. After KET, next_line is told whether the line is
        // complete, which means it has an invoice, a non-zero value and a non-zero amount.
        if (col < C_KET) {
            gr.go(row, col + 1);
            return;
        }
        const Line& l = data.at(row);
        data.next_line(gr, row, C_NOTA, !(l.nominal.is_zero() || !l.has_key() || l.nilai.is_zero()));
    };
    g.on_save = shell::save_key([&] { return SIMPAN(t, r); }, nullptr, &r.printed);
    shell::entry_key_help(22, 2, kKeyColour, kColour);
    g.go(0, C_NOTA);
    g.run();
}

void entry(const DeductionTables& t) {
    Request r;
    r.kdcb = pad(data::g().MDEPT, 6);
    r.tanggal = data::today();
    // No padded number equals this value, so the first read always loads whatever number is typed.
    std::string loaded = "\x01";  // the number whose lines r holds
    for (;;) {
        draw_screen("DRAFT PENGAJUAN POTONGAN PEMBAYARAN");
        label(3, 5, "Cabang        :");
        label(4, 5, "Nomor         :");
        label(5, 5, "Tanggal       :");
        label(6, 5, "Kode Potongan :");
        screen::Form f(kFieldColour);
        // A blank branch clears the remaining gets, so the read ends and the function returns
        // below.
        f.text(3, 21, r.kdcb, "@!").valid([](screen::Form& form, screen::Field& fld) {
            std::string code = fld.str();
            if (trim(code).empty()) {
                form.clear_gets();
                return true;
            }
            const bool ok = shell::CARICABANG(code, false);
            fld.set_str(pad(code, 6));
            return ok;
        });
        // A typed number is loaded at once, and its branch, date and code fill the form. Recording
        // it in loaded keeps the check below from loading it a second time.
        f.text(4, 21, r.nomor, "@!").valid([&](screen::Form& form, screen::Field& fld) {
            load_request(t, r, fld.str());
            loaded = r.nomor;
            fld.set_str(r.nomor);
            if (!trim(r.nomor).empty()) {
                form.field(0).set_str(r.kdcb);
                form.field(2).set_date(r.tanggal);
                form.field(3).set_str(r.kdtt);
            }
            ensure_empty_line(r);
            return true;
        });
        f.date(5, 21, r.tanggal);
        // Only an existing two-character code whose class digit is 4 or 5 is accepted.
        f.text(6, 21, r.kdtt, "@!").valid([](screen::Form&, screen::Field& fld) { return is_deduction_code(fld.str()); });
        const screen::ReadResult res = f.read();
        if (res.escaped) return;
        r.kdcb = pad(f.field(0).str(), 6);
        if (trim(r.kdcb).empty()) return;
        const std::string typed = pad(trim(f.field(1).str()), kRequestWidth);
        r.tanggal = f.field(2).date();
        r.kdtt = pad(f.field(3).str(), 2);
        // A reload happens only when the number left in the form differs from the one whose lines
        // r holds.
        if (typed != loaded) {
            load_request(t, r, typed);
            loaded = r.nomor;
        }
        ensure_empty_line(r);
        entry_grid(t, r);
        // A number assigned by the save counts as loaded, so the next pass keeps these lines.
        loaded = r.nomor;
        ensure_empty_line(r);
    }
}

// ---- approval -------------------------------------------------------------------------

// The approval copies of the requests and of their lines.
struct Approval {
    storage::WorkArea& ap1;
    storage::WorkArea& ap2;
};

std::optional<Approval> open_approval() {
    const std::string dir(kApprovalDir);
    storage::WorkArea *ap1 = nullptr, *ap2 = nullptr;
    // Both approval copies come from kApprovalDir. When either cannot be opened, the caller closes
    // all tables.
    if (!(ap1 = books::open_exchange_area(dir, "POTT_AP1", true)) || !(ap2 = books::open_exchange_area(dir, "POTT_AP2", true)))
        return std::nullopt;
    return Approval{*ap1, *ap2};
}

std::string ask_number() {
    shell::ISHADOW(10, 22, 14, 58, kColour, true);
    shell::CETAK(11, 24, "APPROVAL DRAFT POTONGAN", kColour);
    label(12, 24, "NOMOR :");
    screen::Form f(kFieldColour);
    f.text(12, 32, std::string(kRequestWidth, ' '), "@!");
    const screen::ReadResult res = f.read();
    // Esc returns an empty number, which ends the approval loop.
    if (res.escaped) return {};
    return trim(f.field(0).str());
}

bool save_approval(const DeductionTables& t, const Approval& ap, Request& r) {
    storage::WorkArea& a = ap.ap1;
    a.set_order(1);
    // An existing approval row of the number is re-used under a record lock. Otherwise a row is
    // appended, and it takes its input date and operator from the request header when the header
    // exists.
    if (a.seek(r.nomor)) {
        if (!data::LOCK_REC(a)) return false;
    } else {
        storage::WorkArea& h = t.pott_hdr;
        h.set_order(1);
        const bool has = h.seek(r.nomor);
        if (!data::APP_REC(a)) return false;
        a.put("NOMOR", r.nomor);
        a.put("KDCB", r.kdcb);
        a.put("TGINPUT", has ? h.date("TGINPUT") : data::today());
        a.put("OPERATOR", has ? h.str("OPERATOR") : data::g().MNIK);
    }
    a.put("CETAK", true);
    a.put("APPROVAL", true);
    a.put("TANGGAL", r.tanggal);
    a.flush();
    a.unlock_record();
    // Approval lines keep each line's own KD, which the approver may have changed.
    return save_lines(ap.ap2, r.nomor, r.lines, [](const Line& l) { return l.kd; });
}

// The approval form of a loaded request: its date, then the grid where only the rate,
// the amount and the code can be changed; F10 writes the approval copy.
void approve(const DeductionTables& t, const Approval& ap, Request& r) {
    draw_screen("APPROVAL PENGAJUAN POTONGAN PEMBAYARAN");
    label(3, 5, "Cabang        : " + r.kdcb);
    label(4, 5, "Nomor         : " + r.nomor);
    label(5, 5, "Tanggal       :");
    screen::Form f(kFieldColour);
    f.date(5, 21, r.tanggal);
    // Esc on the date leaves the request without writing anything.
    if (f.read().escaped) return;
    r.tanggal = f.field(0).date();
    Lines data(r.lines);
    screen::Grid g(9, 1, 20, 78, grid_columns(t, r, true), data, kGridColour);
    g.frozen = 2;
    // No line can be deleted during approval.
    g.on_delete = [](screen::Grid&, int) { return false; };
    g.after_edit = [&](screen::Grid& gr, int row, int col, int) {
        if (col < C_KD) {
            gr.go(row, col + 1);
            return;
        }
        // After KD, the cursor goes to the next line's rate; on the last line it stays put.
        if (row < static_cast<int>(r.lines.size()) - 1) gr.go(row + 1, C_TARIF);
    };
    g.on_save = [&](screen::Grid&) {
        if (screen::alert(kAskSave, {"Ya", "Tidak"}) != 1) return screen::Grid::Action::Continue;
        // When the save fails, the grid stays open so the approver can retry or escape.
        if (!shell::SAVE_WHOLE([&] { return save_approval(t, ap, r); })) return screen::Grid::Action::Continue;
        return screen::Grid::Action::Leave;
    };
    shell::key_help(22, 2, {{"Esc", ") Batal,"}, {" F10", ") Simpan"}}, kKeyColour, kColour);
    g.go(0, C_TARIF);
    g.run();
}

void approval(const DeductionTables& t, const Approval& ap) {
    // Answering "ya", the second choice, empties both approval tables before any request is
    // approved, including approvals not yet realised.
    if (screen::alert("Hapus data Approval sebelumnya", {"tidak", "ya"}) == 2) {
        ap.ap1.zap();
        ap.ap2.zap();
    }
    for (;;) {
        draw_screen("");
        const std::string nomor = ask_number();
        if (nomor.empty()) return;
        Request r;
        if (!load_request(t, r, nomor)) {
            screen::alert("DRAFT POTONGAN " + nomor + " belum terdaftar");
            continue;
        }
        // A request without lines gets one blank line, so the grid has a row to show.
        if (r.lines.empty()) r.lines.push_back(Line{});
        approve(t, ap, r);
    }
}

// ---- realisation ----------------------------------------------------------------------

struct Approved {
    std::string nomor, kdcb;
    Date tanggal;
    std::vector<Line> lines;  // those with an amount
};

// For example, a rate of 2.5 gives "2.50".
std::string rate_text(const Decimal& d) { return trim(d.rescaled(2).to_string()); }

bool realise(const DeductionTables& t, const Approval& ap, const Approved& a) {
    // Ledger rows (the "PIUT-" rows of this branch and number), then the receipt marked
    // printed, with the same lines.
    std::vector<books::ReceiptLine> posted, details;
    for (const Line& l : a.lines) {
        books::ReceiptLine x;
        x.relasi = l.relasi;
        x.tipe = l.tipe;
        x.nota = l.nota;
        x.sales = l.sales;
        x.code_id = l.code_id;
        x.id = l.kd;
        x.kredit = l.nominal;
        // The ledger text is the code, a space and the rate. The copy pushed to posted keeps this
        // text before x's text is replaced by the first 20 characters of the notes.
        x.ktr = trim(l.kd) + " " + rate_text(l.tarif);
        posted.push_back(x);
        x.ktr = l.ket.substr(0, 20);
        details.push_back(std::move(x));
    }
    const Date today = data::today();
    books::ReceiptAreas into;
    into.piutang = &t.piutang;
    into.relasi = &t.relasi;
    // The steps run in order: ledger rows, receipt header, receipt lines, then the realised marks.
    // The first failing step returns false to SAVE_WHOLE.
    if (!books::post_receipt(into, a.kdcb, a.nomor, a.tanggal, posted, books::ReceiptKind::Deduction, today, {}))
        return false;
    if (!books::save_receipt_header(t.tt_hdr, a.kdcb, a.nomor, a.tanggal, today, {}, true)) return false;
    if (!books::save_receipt_details(t.tt_dtl, a.kdcb, a.nomor, details, books::ReceiptKind::Deduction)) return false;

    // The request and its approval marked realised.
    for (storage::WorkArea* marked : {&t.pott_hdr, &ap.ap1}) {
        storage::WorkArea& h = *marked;
        h.set_order(1);
        // The request header and the approval row are both marked realised. A number missing from
        // either table is skipped there.
        if (h.seek(pad(a.nomor, kRequestWidth))) {
            if (!data::LOCK_REC(h)) return false;
            h.put("REALISASI", true);
            h.unlock_record();
        }
    }
    return true;
}

void realisation(const DeductionTables& t, const Approval& approved) {
    std::vector<Approved> todo;
    storage::WorkArea& ap = approved.ap1;
    ap.set_order(1);
    // The approved numbers are collected first, so the marks written to POTT_AP1 during
    // realisation cannot disturb this walk.
    for (ap.go_top(); !ap.eof(); ap.skip()) {
        // Only rows that are approved and not yet realised are taken.
        if (!ap.logical("APPROVAL") || ap.logical("REALISASI")) continue;
        Approved a;
        a.nomor = pad(ap.str("NOMOR"), kRequestWidth);
        a.kdcb = pad(ap.str("KDCB"), books::kKdcbWidth);
        a.tanggal = ap.date("TANGGAL");
        todo.push_back(a);
    }
    for (Approved& a : todo) {
        // Lines come from the approval copy, with the approver's figures, and lines with a zero
        // amount are dropped.
        for (Line& l : read_lines(approved.ap2, t.piutang, a.nomor))
            if (!l.nominal.is_zero()) a.lines.push_back(l);
        // The first failed realisation stops the rest, and the success message is then not shown.
        if (!shell::SAVE_WHOLE([&] { return realise(t, approved, a); })) return;
    }
    screen::alert("Realisasi potongan berhasil");
}

// Opens the sales tables of a branch letter under the aliases inv and krt.
bool open_sales_tables(storage::WorkArea*& inv, storage::WorkArea*& krt) {
    std::string letter = trim(data::g().PERWAKILAN);
    // A "G" workstation asks for the branch. A blank letter uses invoice and kstock; a letter such
    // as "B" uses stockiB with index stockiB3 and stockkB with index stockkB2.
    if (letter == "G") letter = shell::KODECABANG();
    if (letter.empty())
        return (inv = books::open_area("invoice", {"invoice3"}, 0, "inv")) &&
               (krt = books::open_area("kstock", {"kstock2"}, 0, "krt"));
    return (inv = books::open_area("stocki" + letter, {"stocki" + letter + "3"}, 0, "inv")) &&
           (krt = books::open_area("stockk" + letter, {"stockk" + letter + "2"}, 0, "krt"));
}

}  // namespace

// Branch "01" gives "DPOT01", padded to the SETUP key width.
std::string request_counter_key(std::string_view branch) { return pad("DPOT" + trim(branch), data::kSetupKeyWidth); }

bool is_deduction_code(std::string_view code) {
    // The code must be exactly two non-blank characters and must exist before its class digit is
    // checked.
    if (trim(code).size() != 2 || !books::code_exists(code)) return false;
    const char c = books::class_digit(code);
    return c == '4' || c == '5';
}

InvoiceFigures NILAIPIUT(storage::WorkArea& piutang, std::string_view nota) {
    InvoiceFigures f;
    storage::WorkArea* p = &piutang;
    const std::string key = pad(nota, books::kNotaWidth);
    if (trim(key).empty()) return f;
    // value adds the DEBET of the invoice's "PIUT+" rows; balance adds DEBET minus KREDIT over all
    // rows of the invoice. A 500,000 "PIUT+" row and a 200,000 payment give a value of 500,000 and
    // a balance of 300,000. The header data comes from the first "PIUT+" row, and found stays
    // false without one.
    books::walk_key(*p, books::PIUTANG3, key, "NOTA", [&] {
        const std::string form = p->str("FORM");
        if (form == books::kPiutPlus) {
            f.value += p->num("DEBET");
            if (!f.found) {
                f.found = true;
                f.relasi = p->str("RELASI");
                f.tipe = p->str("TIPE");
                f.sales = p->str("SALES");
                f.code_id = p->str("CODE_ID");
                f.kdcb = p->str("KDCB");
            }
        }
        f.balance += p->num("DEBET") - p->num("KREDIT");
    });
    f.value = f.value.rescaled(2);
    f.balance = f.balance.rescaled(2);
    return f;
}

std::optional<DeductionTables> open_deduction_tables() {
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *hdr = nullptr, *dtl = nullptr, *bpt = nullptr,
                      *tt_hdr = nullptr, *tt_dtl = nullptr, *giro = nullptr, *inv = nullptr, *krt = nullptr;
    // The opens short-circuit, so the first failure stops the rest, and everything is then closed.
    const bool ok = (relasi = books::open_area("RELASI", {"RELASI"}, 0)) &&
                    (piutang = books::open_area(books::piutang_layout(), books::PIUTANG3)) && data::OPEN_SETUP() &&
                    (hdr = books::open_area(pott_hdr_layout())) && (dtl = books::open_area(pott_dtl_layout())) &&
                    (bpt = books::open_area(pott_bpt_layout())) && (tt_hdr = books::open_area(books::tt_hdr_layout())) &&
                    (tt_dtl = books::open_area(books::tt_dtl_layout())) &&
                    (giro = books::open_area(books::giro_layout(), books::GIRO2)) && open_sales_tables(inv, krt);
    if (!ok) {
        data::close_all();
        return std::nullopt;
    }
    return DeductionTables{*relasi, *piutang, *hdr, *dtl, *bpt, *tt_hdr, *tt_dtl, *giro, *inv, *krt};
}

void IPOTDRAF() {
    // Every table is closed first, so the opens below start from a fresh state.
    data::close_all();
    const std::optional<DeductionTables> t = open_deduction_tables();
    if (!t) return;
    ledger::run_entry(kColour, "", [&] { entry(*t); });
}

void APOTDRAF() {
    // Approval is limited to holders of the "\EDP" token.
    if (!shell::HAS_TOKEN("\\EDP")) {
        screen::alert("anda tidak berhak menjalankan menu ini");
        return;
    }
    data::close_all();
    const std::optional<DeductionTables> t = open_deduction_tables();
    // The approval copies are opened only when the request tables opened.
    const std::optional<Approval> ap = t ? open_approval() : std::nullopt;
    if (!t || !ap) {
        data::close_all();
        return;
    }
    ledger::run_entry(kColour, "", [&] { approval(*t, *ap); });
}

void RPOTDRAF() {
    // Only the first answer, "ya", starts the realisation.
    if (screen::alert("Yakin akan menjalankan proses realisasi POTONGAN TT", {"ya", "tidak"}) != 1) return;
    data::close_all();
    const std::optional<DeductionTables> t = open_deduction_tables();
    const std::optional<Approval> ap = t ? open_approval() : std::nullopt;
    if (!t || !ap) {
        data::close_all();
        return;
    }
    ledger::run_guarded("", [&] { realisation(*t, *ap); });
}

}  // namespace deductions
