// Receipts read from a workbook (IMPORTT): each receipt of the sheet is saved as the
// receipt entry saves one (lines, register use rows, header); the ledger is not touched.
#include <string>
#include <vector>

#include "books/giro_register.h"
#include "ledger/receivable_entry_common.h"
#include "ledger/receipt_save.h"
#include "ledger/other_branch_collection.h"
#include "os/files.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "shell/counters.h"
#include "shell/spreadsheets.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "shell/setup.h"
#include "shell/run_state.h"
#include "shell/table_access.h"
#include "shell/whole_save.h"

namespace ledger {

using storage::Date;
using storage::Decimal;

namespace {

// Sheet columns (from 1).
enum Col { A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R };

// One receipt line of the sheet.
struct Line {
    std::string relasi, nota, id, nomor, code_id;
    Decimal kredit{0, 2};
    Date giro;
    bool has_data() const { return !trim(nota).empty() && !kredit.is_zero(); }
};

struct Receipt {
    std::string kdcb, tt;
    Date tanggal;
    std::vector<Line> lines;
    std::string key() const { return receipt_key(kdcb, tt); }
};

const sheet::Cell& cell(const std::vector<sheet::Cell>& row, int col) { return row[static_cast<std::size_t>(col - 1)]; }

// A giro or note number: a number cell as its digits without blanks.
std::string number_text(const sheet::Cell& c) {
    std::string s = shell::cell_text(c);
    if (c.type == sheet::Cell::Type::Number) std::erase(s, ' ');
    return s;
}

// The receipts of the sheet: consecutive rows with the same receipt number.
std::vector<Receipt> receipts_of(const std::vector<std::vector<sheet::Cell>>& rows) {
    std::vector<Receipt> out;
    std::string current;
    for (const auto& row : rows) {
        const std::string tt = shell::cell_text(cell(row, G));
        if (out.empty() || tt != current) {
            Receipt r;
            r.kdcb = pad(shell::cell_text(cell(row, F)), kKdcbWidth);
            r.tt = pad(tt, kTtWidth);
            r.tanggal = shell::cell_date(cell(row, C));
            out.push_back(std::move(r));
            current = tt;
        }
        Line l;
        l.relasi = pad(shell::cell_text(cell(row, A)), kRelasiWidth);
        l.nota = pad(shell::cell_text(cell(row, D)), kNotaWidth);
        l.id = pad(shell::cell_text(cell(row, H)), 2);
        l.kredit = shell::cell_number(cell(row, J));
        l.nomor = pad(number_text(cell(row, L)), kNomorWidth);
        l.giro = shell::cell_date(cell(row, M));
        l.code_id = pad(shell::cell_text(cell(row, O)), kCodeIdWidth);
        out.back().lines.push_back(std::move(l));
    }
    return out;
}

bool save_receipt(const Receipt& r) {
    std::vector<ReceiptLine> lines;
    for (const Line& l : r.lines) {
        ReceiptLine x;
        x.code_id = l.code_id;
        x.nota = l.nota;
        x.id = l.id;
        x.nomor = l.nomor;
        x.relasi = l.relasi;
        x.ktr = pad("", kKtrWidth);
        x.kredit = l.kredit;
        x.giro = l.giro;
        x.saved = l.has_data();
        x.registered = x.saved && !trim(l.nomor).empty();
        lines.push_back(std::move(x));
    }
    const Date today = shell::today();
    const std::string nik = shell::g().MNIK;
    return save_receipt_lines(r.kdcb, r.tt, r.tanggal, lines, today, nik) &&
           save_receipt_header(r.kdcb, r.tt, r.tanggal, today, nik);
}

// A receipt already printed, or with lines posted to the ledger, is not replaced.
bool printed_or_posted(const Receipt& r) {
    storage::WorkArea& h = shell::ws().select("TT_HDR");
    h.set_order(TT_HDR1);
    const bool printed = h.seek(r.key()) && h.logical("CETAK");
    storage::WorkArea& p = shell::ws().select("PIUTANG");
    p.set_order(PIUTANG4);
    return printed || p.seek(r.key() + std::string(kPiutMinus));
}

// A number of the receipt counter's shape: one letter and six digits.
bool counter_shaped(const std::string& tt) {
    const std::string t = trim(tt);
    if (t.size() != static_cast<std::size_t>(shell::kReceiptNumber.prefix + shell::kReceiptNumber.digits)) return false;
    for (std::size_t i = static_cast<std::size_t>(shell::kReceiptNumber.prefix); i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

void import_file(const std::string& path) {
    std::vector<std::vector<sheet::Cell>> rows;
    if (!shell::read_sheet_rows(path, G, R, rows)) return;
    if (!giro::open_giro(giro::GIRO2) || !open_piutang(PIUTANG4) || !open_tt_hdr(TT_HDR1) ||
        !open_tt_dtl(TT_DTL1) || !shell::OPEN_SETUP()) {
        shell::close_all();
        return;
    }
    for (const Receipt& r : receipts_of(rows)) {
        if (trim(r.tt).empty()) continue;
        if (printed_or_posted(r)) {
            shell::PESAN("TT " + trim(r.tt) + " sudah dicetak/diposting, tidak diimport");
            continue;
        }
        // The receipt and the branch's counter, raised past the imported number so that
        // the entry does not offer it again, are kept together or not at all.
        const bool saved = shell::SAVE_WHOLE([&] {
            return save_receipt(r) &&
                   (!counter_shaped(r.tt) || shell::SETUP_COUNTER(shell::receipt_counter_key(r.kdcb), trim(r.tt)));
        });
        if (!saved) break;
    }
    shell::close_all();
}

// The login of the import: the user who passes it is the run's user from now on.
bool login() {
    const std::string name = shell::KUNCI("\\EDP", "4");
    storage::WorkArea* user = shell::ws().current();
    if (!shell::LOGIN_OK(name) || !user) {
        shell::close_all();
        return false;
    }
    shell::TAKE_USER(*user);
    shell::close_all();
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
