// Invoices handed to another branch for collection: the hand-over into Kiriman, the
// collecting branch's holding table Kirimsj and its import into the ledger, the lists,
// the clearing of the exchange tables and the return of a problem invoice (Balikin).
#include "ledger/other_branch_collection.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "books/areas.h"
#include "books/exchange_files.h"
#include "books/tables.h"
#include "ledger/receivable_entry_common.h"
#include "os/paths.h"
#include "reports/kernel/picture.h"
#include "screen/form.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

using storage::Decimal;
using storage::Value;

namespace {

TableLayout exchange_layout(const char* name, const char* key) {
    return TableLayout{name, piutang_layout().fields, {{name, key}}};
}

}  // namespace

const TableLayout& kiriman_layout() {
    static const TableLayout s = exchange_layout("Kiriman", "NOTA");
    return s;
}
const TableLayout& kirimsj_layout() {
    static const TableLayout s = exchange_layout("Kirimsj", "NOTA");
    return s;
}
const TableLayout& balikin_layout() {
    static const TableLayout s = exchange_layout("Balikin", "NOTA");
    return s;
}
const TableLayout& kirimtt_layout() {
    static const TableLayout s = exchange_layout("KirimTT", "KDCB+TT+NOTA");
    return s;
}

storage::WorkArea* open_exchange_table(std::string_view dir, std::string_view name, bool exclusive) {
    return open_exchange_area(dir, name, exclusive);
}

storage::Value* HeldRow::find(std::string_view name) {
    for (auto& [n, v] : fields)
        if (os::equal_nocase(n, name)) return &v;
    return nullptr;
}

const storage::Value* HeldRow::find(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (os::equal_nocase(n, name)) return &v;
    return nullptr;
}

HeldRow hold_row(const storage::WorkArea& from) {
    HeldRow r;
    const auto& defs = from.table().fields();
    r.fields.reserve(defs.size());
    for (int i = 0; i < static_cast<int>(defs.size()); ++i)
        r.fields.emplace_back(defs[static_cast<std::size_t>(i)].name, from.value(i));
    return r;
}

void put_row(const HeldRow& row, storage::WorkArea& to) {
    for (const auto& [name, v] : row.fields) {
        const int fi = to.field_index(name);
        if (fi >= 0) to.put(fi, v);
    }
}

namespace {

const char* const kColour = "w+/b";
constexpr int kBoxTop = 8, kBoxLeft = 8, kBoxBottom = 15, kBoxRight = 71, kValueCol = 23;

// The box every entry of the menu shows: its title, the exchange directory, the invoice
// and the remark.
void draw_box(std::string_view title) {
    shell::ISHADOW(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight, kColour, true);
    shell::CENTER(kBoxTop + 1, title, "gr+/b");
    shell::CETAK(kBoxTop + 3, kBoxLeft + 2, "Directory  :", kColour);
    shell::CETAK(kBoxTop + 3, kValueCol, kTitipDir, "gr+/b");
    shell::CETAK(kBoxTop + 4, kBoxLeft + 2, "No. Nota   :", kColour);
    shell::CETAK(kBoxTop + 5, kBoxLeft + 2, "Keterangan :", kColour);
}

// The invoice's own row: its "PIUT+" row, else its "PIUTP" row, else its first row in
// PIUTANG3 order; the ledger area stays on it.
bool seek_own_row(storage::WorkArea& p, std::string_view nota) {
    p.set_order(PIUTANG3);
    const std::string k = pad(nota, kNotaWidth);
    return p.seek(k + std::string(kPiutPlus)) || p.seek(k + std::string(kPiutP)) || p.seek(k);
}

// What the invoice check found.
struct Checked {
    std::string nota;
    int with_receipt = 0;  // rows that carry a receipt number
};

// The invoice check of the box: "?" looks the invoice up; unknown and settled invoices
// are refused. A blank invoice passes (the box is left).
bool CNT(storage::WorkArea& p, screen::Field& f, Checked& c) {
    std::string text = f.str();
    shell::Lookup lk;
    lk.alias = "PIUTANG";
    lk.fields = {"NOTA", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
    lk.headings = {"INVOICE", "RELASI", "TANGGAL", "DEBET", "KREDIT"};
    lk.pictures = {"", "", "", "999,999,999.99", "999,999,999.99"};
    lk.left = 2;
    lk.right = 77;
    p.set_order(PIUTANG3);
    const bool asked = shell::ASK_CODE(text, lk);
    f.set_str(pad(text, kNotaWidth));
    if (!asked) return false;
    c.nota = pad(trim(text), kNotaWidth);
    f.set_str(c.nota);
    if (trim(c.nota).empty()) return true;
    p.set_order(PIUTANG3);
    if (!p.seek(c.nota)) {
        shell::PESAN("Nota tidak terdaftar......");
        return false;
    }
    if (invoice_balance(p, c.nota).is_zero()) {
        shell::PESAN("Nota sudah lunas/ sudah dikembalikan");
        return false;
    }
    c.with_receipt = 0;
    walk_key(p, PIUTANG3, c.nota, "NOTA", [&] {
        if (!trim(p.str("TT")).empty()) ++c.with_receipt;
    });
    return true;
}

// Reads the invoice (and with a remark, the remark) in the box; false on Esc or a blank
// invoice.
bool read_invoice(storage::WorkArea& p, std::string_view title, Checked& c, std::string* remark) {
    draw_box(title);
    screen::Form form("w+/b,n/w");
    form.text(kBoxTop + 4, kValueCol, pad("", kNotaWidth), "@!")
        .valid([&p, &c](screen::Form&, screen::Field& f) { return CNT(p, f, c); });
    if (remark) form.text(kBoxTop + 5, kValueCol, pad("", kKtrWidth), "@!");
    const screen::ReadResult res = form.read();
    if (res.escaped || trim(form.field(0).str()).empty()) return false;
    c.nota = pad(trim(form.field(0).str()), kNotaWidth);
    if (remark) *remark = form.field(1).str();
    return true;
}

// Writes the row into the area over the record of its invoice, or into a new record.
bool upsert_by_nota(storage::WorkArea& a, const HeldRow& row, std::string_view nota) {
    if (a.seek(pad(nota, kNotaWidth))) {
        if (!data::LOCK_REC(a)) return false;
    } else if (!data::APP_REC(a)) {
        return false;
    }
    put_row(row, a);
    a.unlock_record();
    return true;
}

// The handed-over row of an invoice: its own row with the balance as the debit and the
// hand-over mark. The ledger area is left on the own row.
bool handed_over(storage::WorkArea& p, std::string_view nota, HeldRow& row) {
    const Decimal balance = invoice_balance(p, nota);
    if (!seek_own_row(p, nota)) return false;
    row = hold_row(p);
    if (Value* v = row.find("DEBET")) *v = Value::num(balance);
    if (Value* v = row.find("JURNAL")) *v = Value::text(std::string(kTitipMark));
    return true;
}

// Marks the ledger row the area stands on as handed over.
bool mark_row(storage::WorkArea& p) {
    if (!data::LOCK_REC(p)) return false;
    p.put("JURNAL", std::string(kTitipMark));
    p.unlock_record();
    return true;
}

// Empties an exchange table (exclusive use).
void clear_table(std::string_view title, std::string_view name) {
    run_entry(kColour, title, [&] {
        draw_box(title);
        if (!shell::TANYA("Yakin data akan dihapus (Y/T)")) return;
        if (storage::WorkArea* a = open_exchange_table(kTitipDir, name, true)) a->zap();
    });
}

}  // namespace

std::string row_number(int n) {
    std::string s = std::to_string(n);
    if (s.size() < 4) s.insert(0, 4 - s.size(), ' ');
    return s;
}

PagedList::PagedList(std::vector<std::string> heading, std::string rule, int amount_end, std::string total_picture)
    : heading_(std::move(heading)), rule_(std::move(rule)), picture_(std::move(total_picture)), amount_end_(amount_end) {
    head();
}

void PagedList::head() {
    for (const auto& l : heading_) rep_.line(l);
}

void PagedList::foot() {
    std::string total = "Jumlah : " + reports::figure(total_, picture_);
    const int lead = amount_end_ - static_cast<int>(total.size());
    rep_.line(rule_);
    rep_.line(std::string(static_cast<std::size_t>(std::max(lead, 0)), ' ') + total);
    rep_.page_break();
}

void PagedList::row(const std::string& line, Decimal amount) {
    if (on_page_ == 45) {
        foot();
        head();
        on_page_ = 0;
    }
    total_ += amount;
    rep_.line(line);
    ++on_page_;
}

void PagedList::finish(int width, std::string_view title) {
    foot();
    rep_.LAPORAN(width, title);
}

void T1() {
    const char* title = "Nota Titip Tagih";
    run_entry(kColour, title, [&] {
        storage::WorkArea *p = nullptr, *k = nullptr;
        if (!(p = open_area(piutang_layout(), PIUTANG3)) || !(k = open_exchange_table(kTitipDir, "Kiriman", false)))
            return;
        for (;;) {
            Checked c;
            if (!read_invoice(*p, title, c, nullptr)) break;
            if (!shell::TANYA("Yakin Nota akan dititip tagihkan (Y/T)")) continue;
            HeldRow row;
            if (!handed_over(*p, c.nota, row)) continue;
            const std::uint32_t own = p->recno();
            // The handed-over row and the invoice's mark go together.
            shell::SAVE_WHOLE([&] {
                if (!upsert_by_nota(*k, row, c.nota)) return false;
                p->go_to(own);
                return mark_row(*p);
            });
        }
    });
}

void T5() {
    const char* title = "Tampung Nota Titip Tagih";
    run_entry(kColour, title, [&] {
        draw_box(title);
        if (!shell::TANYA("Yakin titipan akan ditampung (Y/T)")) return;
        storage::WorkArea *sent = nullptr, *held = nullptr;
        if (!(sent = open_exchange_table(kTitipDir, "Kiriman", false)) ||
            !(held = open_exchange_table(kTitipDir, "Kirimsj", false)))
            return;
        storage::WorkArea& k = *sent;
        storage::WorkArea& sj = *held;
        // Everything sent is taken in, or nothing.
        const bool ok = shell::SAVE_WHOLE([&] {
            for (k.go_top(); !k.eof(); k.skip())
                if (!upsert_by_nota(sj, hold_row(k), k.str("NOTA"))) return false;
            return true;
        });
        if (!ok) return;
        shell::PESAN("proses penampungan selesai, tekan sembarang tombol");
    });
}

void T2(int which) {
    static const char* const tables[] = {"Kiriman", "Kirimsj", "Balikin"};
    static const char* const titles[] = {"DAFTAR NOTA TITIP TAGIHAN", "DAFTAR TAMPUNGAN NOTA TITIP TAGIHAN",
                                         "DAFTAR PENGEMBALIAN NOTA TITIP TAGIHAN"};
    if (which < 0 || which > 2) which = 0;
    const std::string name = tables[which];
    const std::string title = titles[which];
    run_entry(kColour, title, [&] {
        screen::SavedScreen under;
        draw_box(title);
        if (!books::open_table("RELASI", {"RELASI"}, 0)) return;
        storage::WorkArea* list_of = open_exchange_table(kTitipDir, name, false);
        if (!list_of) return;
        const std::string header =
            " NO. NOTA            TANGGAL    RELASI    NAMA                                TAGIHAN SLS  TP";
        const int width = static_cast<int>(header.size());
        const std::string rule(static_cast<std::size_t>(width), '=');
        PagedList list({title, rule, header, rule}, rule, 85, "999,999,999,999.99");
        storage::WorkArea& a = *list_of;
        int n = 0;
        for (a.go_top(); !a.eof(); a.skip()) {
            const Decimal amount = a.num("DEBET");
            list.row(row_number(++n) + " " + a.str("NOTA").substr(0, 15) + " " + pad(a.date("TANGGAL").dmy(), 10) +
                         " " + a.str("RELASI") + " " + shell::CNM(a.str("RELASI")).substr(0, 25) + " " +
                         reports::figure(amount, "99,999,999,999.99") + " " + a.str("SALES") + " " +
                         a.str("TIPE"),
                     amount);
        }
        // The box goes before the report's dialogs, which open over its rows.
        under.put_back();
        list.finish(width, title);
    });
}

void T31() { clear_table("Hapus Titipan", "Kiriman"); }
void T3() { clear_table("Hapus Tampungan", "Kirimsj"); }
void T53() { clear_table("Hapus Pengembalian", "Balikin"); }

void T4() {
    const char* title = "Import Nota Titip Tagih";
    run_entry(kColour, title, [&] {
        draw_box(title);
        if (!shell::TANYA("Yakin data akan ditransfer (Y/T)")) return;
        storage::WorkArea *ledger = nullptr, *taken_in = nullptr;
        if (!(ledger = open_area(piutang_layout(), PIUTANG3)) ||
            !(taken_in = open_exchange_table(kTitipDir, "Kirimsj", true)))
            return;
        storage::WorkArea& sj = *taken_in;
        storage::WorkArea& p = *ledger;
        std::vector<std::uint32_t> held;
        for (sj.go_top(); !sj.eof(); sj.skip()) held.push_back(sj.recno());
        bool stopped = false;
        for (std::uint32_t rec : held) {
            sj.go_to(rec);
            const std::string nota = sj.str("NOTA");
            const std::string amount = trim(screen::format_number(sj.num("DEBET"), "999,999,999.99"));
            if (!shell::TANYA("Nota : " + trim(nota) + ", Nilai : " + amount + ", transfer (Y/T)")) continue;
            // Only an invoice the ledger does not carry is appended; one it carries settled
            // would open again at its full amount, so it is skipped and its held row stays.
            const bool present = seek_own_row(p, nota);
            if (present && invoice_balance(p, nota).is_zero()) {
                shell::PESAN("Nota " + trim(nota) + " sudah lunas, tidak ditransfer");
                continue;
            }
            // Both answers are in before anything is written: the ledger row and the
            // held row's deletion are kept together.
            const bool drop_held = !present && shell::TANYA("Data tampungan akan dihapus (Y/T)");
            const bool saved = shell::SAVE_WHOLE([&] {
                if (present) return seek_own_row(p, nota) && mark_row(p);
                sj.go_to(rec);
                const HeldRow row = hold_row(sj);
                if (!data::APP_REC(p)) return false;
                put_row(row, p);
                p.unlock_record();
                if (drop_held) {
                    sj.go_to(rec);
                    sj.delete_record();
                    sj.flush();
                }
                return true;
            });
            if (!saved) {
                stopped = true;
                break;
            }
        }
        // The held rows taken are packed away once their invoices are kept.
        sj.pack();
        if (!stopped) shell::PESAN("Proses transfer selesai");
    });
}

void T51() {
    const char* title = "Nota Bermasalah";
    run_entry(kColour, title, [&] {
        storage::WorkArea *ledger = nullptr, *returned = nullptr;
        if (!(ledger = open_area(piutang_layout(), PIUTANG3)) ||
            !(returned = open_exchange_table(kTitipDir, "Balikin", false)))
            return;
        storage::WorkArea& p = *ledger;
        for (;;) {
            Checked c;
            std::string remark;
            if (!read_invoice(p, title, c, &remark)) break;
            if (c.with_receipt > 0) {
                shell::PESAN("Nota sudah ada TT jangan dikembalikan");
                continue;
            }
            if (!shell::TANYA("Yakin Nota akan dikembalikan (Y/T)")) continue;
            const Decimal balance = invoice_balance(p, c.nota);
            HeldRow row;
            if (!handed_over(p, c.nota, row)) continue;
            HeldRow back = hold_row(p);
            // The returned row and the ledger's counter row go together.
            shell::SAVE_WHOLE([&] {
                if (!upsert_by_nota(*returned, row, c.nota)) return false;
                // The counter row brings the balance to nothing.
                if (Value* v = back.find("KTR")) *v = Value::text(remark);
                if (Value* v = back.find("DEBET")) *v = Value::num(-balance);
                if (Value* v = back.find("KREDIT")) *v = Value::num(Decimal{0, 2});
                if (!data::APP_REC(p)) return false;
                put_row(back, p);
                p.unlock_record();
                return true;
            });
        }
    });
}

}  // namespace ledger
