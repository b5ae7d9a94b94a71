// Receipts read from a workbook (IMPORTT): each receipt of the sheet is saved as the
// receipt entry saves one (lines, register use rows, header); the ledger is not touched.
#include <algorithm>
#include <string>
#include <vector>

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/receipts.h"
#include "ledger/receivable_entry_common.h"
#include "ledger/other_branch_collection.h"
#include "os/cp437.h"
#include "os/files.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "shell/spreadsheets.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

using storage::Date;
using storage::Decimal;

namespace {

// Sheet columns (from 1).
enum Col { A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R };

struct Receipt {
    std::string kdcb, tt;
    std::string shown_tt;  // as the sheet gives it (a number too long for TT is shown whole)
    Date tanggal;
    int first_row = 0;  // its first sheet row
    std::vector<ReceiptLine> lines;
    std::string refusal;  // the first fault found in its rows; such a receipt is not saved
    std::string key() const { return receipt_key(kdcb, tt); }
};

const sheet::Cell& cell(const std::vector<sheet::Cell>& row, int col) { return row[static_cast<std::size_t>(col - 1)]; }

// A cell's value as the message shows it: cut, and quoted.
std::string shown_value(const sheet::Cell& c) {
    std::string t = trim(shell::cell_shown(c));
    if (t.size() > 16) t = t.substr(0, 15) + "~";
    return "'" + t + "'";
}

// A fault of a sheet cell: "baris 5 kolom J jumlah 'abc' bukan angka".
std::string fault_at(int sheet_row, int col, const char* what, const std::string& why) {
    return "baris " + std::to_string(sheet_row) + " kolom " + static_cast<char>('A' + col - 1) + " " + what + " " + why;
}

// The checks of one sheet row: the first fault, as "baris 5 kolom J jumlah 'abc' bukan
// angka", or empty. Each value is also taken into the row's line.
class RowCheck {
public:
    RowCheck(const std::vector<sheet::Cell>& row, int sheet_row) : row_(row), sheet_row_(sheet_row) {}
    const std::string& fault() const { return fault_; }

    // Text that must fit its field; `required`: not empty either.
    std::string text(int col, const char* what, int width, bool required = false) {
        return checked(col, what, width, required, false);
    }
    // A giro or note number: the cell's text, or a number cell's exact digits without blanks.
    std::string number(int col, const char* what, int width) { return checked(col, what, width, false, true); }
    // A date cell, or a text "dd-mm-yyyy" of a real day in the years a user means; an
    // empty cell is an empty date.
    Date date(int col, const char* what, bool required = false) {
        const sheet::Cell& c = cell(row_, col);
        if (!readable(col, what)) return Date{};
        const auto d = shell::cell_day(c);
        if (!d) refuse(col, what, shown_value(c) + " bukan tanggal");
        else if (!shell::year_meant(*d))
            refuse(col, what, d->dmy() + " di luar tahun " + std::to_string(shell::kFirstYear) + "-" +
                                  std::to_string(shell::kLastYear));
        else if (required && d->empty()) refuse(col, what, "kosong");
        return d.value_or(Date{});
    }
    // An amount of zero or more that fits KREDIT; an empty cell is zero.
    Decimal amount(int col, const char* what) {
        const sheet::Cell& c = cell(row_, col);
        if (!readable(col, what)) return Decimal{0, 2};
        const auto v = shell::cell_number_checked(c, 2);
        if (!v) refuse(col, what, shown_value(c) + " bukan angka");
        else if (v->wide_units() < 0) refuse(col, what, v->to_string() + " negatif");
        else if (!v->to_field(kKreditWidth, 2))
            // A number cell is shown as the sheet holds it: the amount taken is rounded to
            // the 15 digits a sheet keeps, which would show 12345678901234.56 as ...34.60.
            refuse(col, what,
                   (c.type == sheet::Cell::Type::Number && !shell::exact_digits(c.number) ? shell::cell_shown(c)
                                                                                          : v->to_string()) +
                       " terlalu besar");
        return v.value_or(Decimal{0, 2});
    }
    void refuse(int col, const char* what, const std::string& why) {
        if (fault_.empty()) fault_ = fault_at(sheet_row_, col, what, why);
    }

private:
    static constexpr int kKreditWidth = 16;
    // A value that cannot be read at all: a formula the workbook holds no result of, or a
    // text with a character the tables' code page has none for (never stored as "?").
    bool readable(int col, const char* what) {
        const sheet::Cell& c = cell(row_, col);
        if (c.unread_formula()) refuse(col, what, "rumus tanpa nilai");
        else if (c.foreign) refuse(col, what, "karakter " + os::unicode_name(c.foreign) + " tak dikenal");
        else return true;
        return false;
    }
    std::string checked(int col, const char* what, int width, bool required, bool digits) {
        const sheet::Cell& c = cell(row_, col);
        if (!readable(col, what)) return {};
        const auto text = shell::cell_text_checked(c);
        if (!text) {
            refuse(col, what, shown_value(c) + " bukan angka pasti");
            return {};
        }
        std::string t = trim(*text);
        if (digits && c.type == sheet::Cell::Type::Number) std::erase(t, ' ');
        if (static_cast<int>(t.size()) > width) refuse(col, what, shown_value(c) + " terlalu panjang");
        else if (required && t.empty()) refuse(col, what, "kosong");
        return t;
    }
    const std::vector<sheet::Cell>& row_;
    int sheet_row_;
    std::string fault_;
};

// The receipts of the sheet (its rows from row 2): consecutive rows with the same receipt
// number. A receipt with a fault in any of its rows carries the first one.
std::vector<Receipt> receipts_of(const std::vector<std::vector<sheet::Cell>>& rows) {
    std::vector<Receipt> out;
    std::string current;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        RowCheck check(row, static_cast<int>(i) + 2);
        const std::string tt = trim(shell::cell_text(cell(row, G)));
        if (out.empty() || tt != current) {
            Receipt r;
            r.shown_tt = trim(shell::cell_shown(cell(row, G)));
            r.tt = pad(check.text(G, "nomor TT", kTtWidth), kTtWidth);
            r.kdcb = pad(check.text(F, "cabang", kKdcbWidth), kKdcbWidth);
            r.tanggal = check.date(C, "tanggal", true);
            r.first_row = static_cast<int>(i) + 2;
            out.push_back(std::move(r));
            current = tt;
        }
        ReceiptLine l;
        l.relasi = pad(check.text(A, "relasi", kRelasiWidth), kRelasiWidth);
        l.nota = pad(check.text(D, "nota", kNotaWidth), kNotaWidth);
        l.kredit = check.amount(J, "jumlah");
        // A line with an invoice needs its amount: a sheet cut short of column J is not
        // a receipt without lines.
        if (!trim(l.nota).empty() && trim(shell::cell_text(cell(row, J))).empty()) check.refuse(J, "jumlah", "kosong");
        l.saved = !trim(l.nota).empty() && !l.kredit.is_zero();
        l.id = pad(check.text(H, "kode bayar", 2, l.saved), 2);
        l.nomor = pad(check.number(L, "nomor giro", kNomorWidth), kNomorWidth);
        l.giro = check.date(M, "tgl giro");
        l.code_id = pad(check.text(O, "kode perusahaan", kCodeIdWidth), kCodeIdWidth);
        l.ktr = pad("", kKtrWidth);
        l.registered = l.saved && !trim(l.nomor).empty();
        Receipt& r = out.back();
        if (r.refusal.empty()) r.refusal = check.fault();
        r.lines.push_back(std::move(l));
    }
    // A receipt is saved with its lines, never as a header alone.
    for (Receipt& r : out) {
        if (!r.refusal.empty() || std::any_of(r.lines.begin(), r.lines.end(), [](const ReceiptLine& l) { return l.saved; }))
            continue;
        r.refusal = trim(r.lines.front().nota).empty() ? fault_at(r.first_row, D, "nota", "kosong")
                                                       : fault_at(r.first_row, J, "jumlah", "0, TT tanpa rincian");
    }
    return out;
}

bool save_receipt(const ReceiptAreas& t, const Receipt& r) {
    const Date today = data::today();
    const std::string nik = data::g().MNIK;
    return save_receipt_lines(t, r.kdcb, r.tt, r.tanggal, r.lines, today, nik) &&
           save_receipt_header(*t.tt_hdr, r.kdcb, r.tt, r.tanggal, today, nik);
}

// A receipt already printed, or with lines posted to the ledger, is not replaced.
bool printed_or_posted(const ReceiptAreas& t, const Receipt& r) {
    storage::WorkArea& h = *t.tt_hdr;
    h.set_order(TT_HDR1);
    const bool printed = h.seek(r.key()) && h.logical("CETAK");
    storage::WorkArea& p = *t.piutang;
    p.set_order(PIUTANG4);
    return printed || p.seek(r.key() + std::string(kPiutMinus));
}

void import_file(const std::string& path) {
    std::vector<std::vector<sheet::Cell>> rows;
    if (!shell::read_sheet_rows(path, G, R, rows)) return;
    // No customers' balances here: the receipt is posted when its form is printed.
    ReceiptAreas t;
    if (!(t.giro = books::open_area(giro_layout(), books::GIRO2)) || !(t.piutang = books::open_area(piutang_layout(), PIUTANG4)) ||
        !(t.tt_hdr = books::open_area(tt_hdr_layout(), TT_HDR1)) || !(t.tt_dtl = books::open_area(tt_dtl_layout(), TT_DTL1)) ||
        !data::OPEN_SETUP()) {
        data::close_all();
        return;
    }
    // Each receipt is checked whole before anything of it is written; a refused one
    // leaves its tables as they were and the others go on. The receipt counter is not
    // touched: the entry moves past a number already in use when it saves.
    int saved = 0, refused = 0;
    for (const Receipt& r : receipts_of(rows)) {
        if (!r.refusal.empty()) {
            ++refused;
            shell::PESAN(data::fit_row("TT " + r.shown_tt + " ditolak: " + r.refusal));
            continue;
        }
        if (printed_or_posted(t, r)) {
            ++refused;
            shell::PESAN("TT " + trim(r.tt) + " sudah dicetak/diposting, tidak diimport");
            continue;
        }
        if (!shell::SAVE_WHOLE([&] { return save_receipt(t, r); })) break;
        ++saved;
    }
    data::close_all();
    shell::PESAN("Import selesai: " + std::to_string(saved) + " TT disimpan, " + std::to_string(refused) +
                 " TT ditolak");
}

// The login of the import: the user who passes it is the run's user from now on.
bool login() {
    const std::string name = shell::KUNCI("\\EDP", "4");
    // The login leaves its user's row selected.
    storage::WorkArea* user = data::ws().current();
    if (!shell::LOGIN_OK(name) || !user) {
        data::close_all();
        return false;
    }
    shell::TAKE_USER(*user);
    data::close_all();
    return true;
}

}  // namespace

void IMPORTT() {
    if (!login()) return;
    const char* title = " IMPORT TT DARI EXCELL";
    run_entry("w+/b", title, [&] {
        std::string file = pad("", 100);
        for (;;) {
            shell::ISHADOW(9, 5, 13, 74, "w+/b", true);
            shell::CENTER(10, title, "gr+/b");
            shell::CETAK(12, 7, " FILE :", "w+/b");
            screen::Form form("w+/b,n/w");
            form.text(12, 14, file, "@s60");
            const screen::ReadResult res = form.read();
            file = form.field(0).str();
            const std::string path = trim(file);
            if (res.escaped || path.empty()) break;
            if (!os::exists(path) || os::is_directory(path)) {
                screen::alert(path + " tidak ketemu");
                continue;
            }
            if (screen::alert("TRANSFER TT DARI EXCELL", {"Tidak", "Ya"}) != 2) continue;
            import_file(path);
        }
    });
}

}  // namespace ledger
