// Deduction voucher entry, voucher print and the resets of printed marks.
#include "deductions/deduction_vouchers.h"

#include <cstdio>
#include <optional>

#include "deductions/voucher_memo_tables.h"
#include "reports/kernel/picture.h"
#include "shell/entry_screen.h"
#include "books/areas.h"
#include "deductions/deduction_requests.h"
#include "books/ledger.h"
#include "os/host.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "data/pairing_save.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"
#include "data/text.h"

namespace deductions {

namespace {

using storage::Date;
using storage::Decimal;

constexpr const char* kBoxColour = "W+/b";
constexpr const char* kFormColour = "W+/b,Gr+/r";

// Seeks a voucher by number (POTT_BPT1), keeping the area's order.
bool seek_voucher(storage::WorkArea& b, const std::string& nomor) {
    // A blank number is never sought and gives false; otherwise the trimmed number is padded to
    // kVoucherWidth, so "B12" seeks "B12" followed by seven spaces.
    storage::KeepOrder kept(b);
    b.set_order(POTT_BPT1);
    return !data::trim_view(nomor).empty() && b.seek(data::pad(data::trim(nomor), kVoucherWidth));
}

// The voucher number already held by an invoice and code, if any; the vouchers are left
// where they were.
std::optional<std::string> voucher_of(storage::WorkArea& b, const std::string& nota, const std::string& code) {
    // Unlike seek_voucher, this keeps the record position as well as the order, so checking an
    // invoice during entry does not move the vouchers.
    books::KeepPlace kept(b);
    b.set_order(POTT_BPT2);
    // The key matches the POTT_BPT2 "NOTA+KDTT" index: the invoice padded to kNotaWidth, then the
    // code padded to 2.
    if (b.seek(data::pad(nota, books::kNotaWidth) + data::pad(code, 2))) return b.str("NOMOR");
    return std::nullopt;
}

// The ledger standing on the invoice's "PIUT+" row (found in "NOTA+FORM" order, the
// ledger's order kept); null when it has none.
const storage::WorkArea* seek_invoice(storage::WorkArea& p, const std::string& nota) {
    storage::KeepOrder kept(p);
    p.set_order(books::PIUTANG3);
    // Adding kPiutPlus to the padded invoice means only the "PIUT+" row matches. The pointer
    // returned is the ledger area itself, so it is only good until the ledger moves.
    return p.seek(data::pad(nota, books::kNotaWidth) + std::string(books::kPiutPlus)) ? &p : nullptr;
}

// Name of the customer of the invoice's first ledger row; the ledger is left where it was.
std::string customer_of(storage::WorkArea& p, storage::WorkArea& relasi, const std::string& nota) {
    books::KeepPlace kept(p);
    p.set_order(books::PIUTANG3);
    std::string name;
    // This takes the invoice's first row in "NOTA+FORM" order, whatever its form. The name stays
    // empty when the invoice has no row or its customer is not in RELASI. RELASI is sought in
    // whatever order it already has.
    if (p.seek(data::pad(nota, books::kNotaWidth)) && relasi.seek(p.str("RELASI"))) name = relasi.str("NAMA");
    return name;
}

const shell::Lookup& ledger_lookup() {
    static const shell::Lookup l{"PIUTANG", 8, 5, 18, 74, {"Nota", "Relasi", "Tipe", "Tanggal", "form"},
                                 {"Nota", "Relasi", "Tipe", "Tanggal", "form"}, 1, "gr+/br", "", {}};
    return l;
}
const shell::Lookup& voucher_lookup() {
    static const shell::Lookup l{"POTT_BPT", 8, 5, 18, 76, {"nomor", "kdcb", "tanggal", "nota", "kdtt", "nilai"},
                                 {"Nomor", "Kdcb", "Tanggal", "Nota", "Kd", "Nilai"}, 1, "gr+/br", "", {}};
    return l;
}

// ---- voucher entry ------------------------------------------------------------------

enum Fld { F_BRANCH, F_NOMOR, F_DATE, F_CODE, F_NOTA, F_RATE, F_AMOUNT, F_REMARK };

// Entry of one voucher at a time. The members keep their values between passes of run, so the next
// form starts from them. load sets is_new_ and printed_ from the voucher that was found. value_
// holds the invoice's debit; it is shown in the box and used by the rate field.
class VoucherEntry {
public:
    explicit VoucherEntry(const DeductionTables& t) : bpt_(t.pott_bpt), piutang_(t.piutang) {}
    void run();

private:
    storage::WorkArea& bpt_;
    storage::WorkArea& piutang_;
    // The starting widths match the fields: branch 6, number kVoucherWidth (10), invoice 20,
    // remark 50.
    std::string branch_ = std::string(6, ' '), nomor_ = std::string(10, ' '), code_ = "  ",
                nota_ = std::string(20, ' '), remark_ = std::string(50, ' ');
    Date date_ = data::today();
    Decimal rate_{0, 2}, amount_{0, 2}, value_{0, 2};
    bool is_new_ = true, printed_ = false;

    void draw() const;
    void show_value() const {
        shell::CETAK(12, 30, screen::format_number(value_, "999,999,999,999.99"), kBoxColour);
    }
    // The form is copied back after each read. Rate and amount are rescaled to two decimals to
    // match TARIF (6,2) and NILAI (12,2).
    void take(screen::Form& f) {
        branch_ = f.field(F_BRANCH).str();
        nomor_ = f.field(F_NOMOR).str();
        date_ = f.field(F_DATE).date();
        code_ = f.field(F_CODE).str();
        nota_ = f.field(F_NOTA).str();
        rate_ = f.field(F_RATE).num().rescaled(2);
        amount_ = f.field(F_AMOUNT).num().rescaled(2);
        remark_ = f.field(F_REMARK).str();
    }
    bool load(screen::Form& f, screen::Field& fld);
    bool valid_nota(screen::Form& f, std::string& nota);
    bool save();
};

void VoucherEntry::draw() const {
    shell::ISHADOW(3, 8, 17, 72, kBoxColour, true);
    shell::CETAK(4, 10, " PT. BINA TAMRA              BPT                  F-MK-003 ", kBoxColour);
    shell::CETAK(5, 10, " ISO 9001                                        Revisi 00 ", kBoxColour);
    const char* prompts[] = {"Cabang     :", "Nomor      :", "Tanggal    :", "Kode Pot.  :", "Nomor SJ   :",
                             "",             "Tarif      :", "Jumlah     :", "Keterangan :"};
    for (int i = 0; i < 9; ++i) shell::CETAK(7 + i, 10, prompts[i], kBoxColour);
    show_value();
}

// This is the valid clause of the number field, and it returns true either way, so the number
// never stops the form. An unknown or blank number blanks the field and starts a new voucher,
// whose number is drawn at save. A known number fills every other field from the stored row and
// shows its invoice's debit.
bool VoucherEntry::load(screen::Form& f, screen::Field& fld) {
    if (!seek_voucher(bpt_, fld.str())) {
        fld.set_str(std::string(10, ' '));
        is_new_ = true;
        printed_ = false;
        return true;
    }
    storage::WorkArea& b = bpt_;
    is_new_ = false;
    printed_ = b.logical("CETAK");
    f.field(F_BRANCH).set_str(b.str("KDCB"));
    f.field(F_DATE).set_date(b.date("TANGGAL"));
    f.field(F_CODE).set_str(b.str("KDTT"));
    f.field(F_NOTA).set_str(b.str("NOTA"));
    f.field(F_RATE).set_num(b.num("TARIF"));
    f.field(F_AMOUNT).set_num(b.num("NILAI"));
    f.field(F_REMARK).set_str(b.str("NOTES"));
    const storage::WorkArea* invoice = seek_invoice(piutang_, b.str("NOTA"));
    value_ = invoice ? invoice->num("DEBET").rescaled(2) : Decimal(0, 2);
    if (value_.is_zero()) value_ = Decimal(0, 2);
    show_value();
    return true;
}

// The invoice must have a "PIUT+" row in the ledger and belong to the branch typed on the form.
// For a new voucher, the pair of invoice and code must also be unused by any voucher. An existing
// voucher skips that check, so it can keep its own pair.
bool VoucherEntry::valid_nota(screen::Form& f, std::string& nota) {
    const storage::WorkArea* invoice = seek_invoice(piutang_, nota);
    if (!invoice) return false;
    if (data::trim(invoice->str("KDCB")) != data::trim(f.field(F_BRANCH).str())) {
        screen::alert("kode cabang tidak sama");
        return false;
    }
    value_ = invoice->num("DEBET").rescaled(2);
    show_value();
    if (is_new_) {
        const std::string code = f.field(F_CODE).str();
        if (auto used = voucher_of(bpt_, nota, code)) {
            screen::alert("NOTA " + data::trim(nota) + " - " + code + ", sudah dipakai di nomor " + *used);
            return false;
        }
    }
    return true;
}

bool VoucherEntry::save() {
    // A printed voucher cannot be changed here; BPT9 clears its CETAK mark first.
    if (printed_) {
        screen::alert(" BPT : " + data::trim(nomor_) + " pernah dicetak");
        return false;
    }
    // Only the first choice, "ya", goes on with the save.
    if (screen::alert("yakin data bpt akan disimpan", {"ya", "tidak"}) != 1) return false;
    const std::string nota = data::pad(nota_, books::kNotaWidth);
    std::string nomor = data::trim(nomor_);
    // A blank number means a new voucher, which draws its number from the branch's counter in
    // SETUP. Without that counter row nothing is saved.
    if (nomor.empty()) {
        const std::string key = voucher_counter(branch_);
        const std::optional<std::string> stored = data::SETUP_RAW(key);
        if (!stored) {
            screen::alert("Setup Nomerator DBPT" + data::trim(branch_) + " belum dibuat, Hubungi Admin", {"Batal"});
            return false;
        }
        // When no number is offered, the counter's own message is shown and the save stops.
        const std::optional<std::string> offered = data::OFFER_NUMBER(data::trim(*stored), data::kVoucherNumber);
        if (!offered) {
            shell::PESAN(data::counter_full_message(key));
            return false;
        }
        // Another workstation may have given the invoice a voucher meanwhile.
        if (!amount_.is_zero()) {
            // This runs only when the amount is nonzero, the same test that is passed to SAVE_HEAD
            // below.
            if (auto used = voucher_of(bpt_, nota, code_)) {
                screen::alert("NOTA " + data::trim(nota) + " - " + code_ + ", sudah dipakai di nomor " + *used);
                return false;
            }
        }
        // TAKE_NUMBER gets a check that seeks each candidate among the vouchers, so a number
        // already in POTT_BPT is not handed out again.
        const std::optional<std::string> taken = data::TAKE_NUMBER(
            key, *offered, data::kVoucherNumber, [this](const std::string& n) { return seek_voucher(bpt_, n); });
        if (!taken) return false;
        nomor = *taken;
    }
    storage::WorkArea& b = bpt_;
    // SAVE_HEAD works on the padded number in POTT_BPT1 order, so the order is set before the key
    // is built.
    b.set_order(POTT_BPT1);
    const std::string key = data::pad(nomor, kVoucherWidth);
    try {
        // The first writer sets the identity fields: number, branch, input date and the login's
        // MNIK as operator. The second writes the entered contents. The amount test is passed as
        // SAVE_HEAD's flag.
        const bool saved = data::SAVE_HEAD(
            b, key, !amount_.is_zero(),
            [&](storage::WorkArea& a) {
                a.put("NOMOR", key);
                a.put("KDCB", branch_);
                a.put("TGINPUT", data::today());
                a.put("OPERATOR", data::g().MNIK);
            },
            [&](storage::WorkArea& a) {
                a.put("TANGGAL", date_);
                a.put("NOTA", nota);
                a.put("KDTT", code_);
                a.put("TARIF", rate_);
                a.put("NILAI", amount_);
                a.put("NOTES", remark_);
            });
        if (!saved) return false;
        // The number is shown only when it was drawn in this save (the form's number was blank)
        // and the amount is nonzero.
        if (!amount_.is_zero() && data::trim_view(nomor_).empty())
            shell::TELL_AFTER_SAVE("Nomor BPT : " + nomor, "W+/R", true);
    } catch (const std::exception& e) {
        // A storage exception becomes a message and a failed save, leaving the entry's values as
        // they were.
        shell::PESAN(data::fault_message("BPT tidak tersimpan", e));
        return false;
    }
    return true;
}

// Each pass shows the box and reads one form. Branch comes first, then the number, whose lookup
// fills the rest. The code must be a discount or cost code. The invoice is picked through the
// ledger lookup and checked by valid_nota. A rate fills the amount.
void VoucherEntry::run() {
    for (;;) {
        draw();
        screen::Form f(kFormColour);
        f.text(7, 23, branch_, "@!").valid([](screen::Form& fm, screen::Field& fl) {
            std::string c = fl.str();
            // An empty branch ends the entry.
            if (data::trim(c).empty()) {
                // Clearing the gets ends the read at once. The blank branch then makes run return
                // below.
                fm.clear_gets();
                return true;
            }
            // CARICABANG takes the branch by reference and may change it, so the field is given
            // the result back.
            const bool ok = shell::CARICABANG(c, false);
            fl.set_str(c);
            return ok;
        });
        f.text(8, 23, nomor_, "@!").valid([this](screen::Form& fm, screen::Field& fl) { return load(fm, fl); });
        f.date(9, 23, date_);
        f.text(10, 23, code_, "@!").valid([](screen::Form&, screen::Field& fl) { return is_deduction_code(fl.str()); });
        f.text(11, 23, nota_, "@!").valid(shell::CODE_VALID(ledger_lookup(), [this, &f](std::string& n) {
            return valid_nota(f, n);
        }));
        f.number(13, 23, rate_, "999.99").valid([this](screen::Form& fm, screen::Field& fl) {
            if (!fl.num().is_zero()) {
                // A zero rate leaves the amount as typed. A nonzero rate overwrites the amount
                // with that share of value_, the invoice debit, at two decimals.
                fm.field(F_AMOUNT).set_num((value_ * fl.num()).shifted(2).rescaled(2));  // the rate's share, in cents
            }
            return true;
        });
        f.number(14, 23, amount_, "999,999,999.99");
        f.text(15, 23, remark_, "@!S40");
        const screen::ReadResult r = f.read();
        take(f);
        // take runs before this test, so Esc still leaves the typed values in the members.
        if (r.escaped || data::trim_view(branch_).empty()) return;
        // After a failed save the loop shows the same values again, so they can be corrected.
        if (!shell::SAVE_WHOLE([this] { return save(); })) continue;
        // Only code, number, invoice and the amounts are reset. Branch, date, rate and remark
        // carry over to the next voucher.
        code_ = "  ";
        nomor_ = std::string(10, ' ');
        nota_ = std::string(20, ' ');
        amount_ = value_ = Decimal(0, 2);
        is_new_ = true;
        printed_ = false;
    }
}

// ---- voucher print ------------------------------------------------------------------

std::string money(Decimal v, const char* picture) { return reports::figure(v, picture); }

// Prints the voucher the vouchers' area stands on; marks it printed when it reached a printer.
void print_voucher(const DeductionTables& t) {
    storage::WorkArea& b = t.pott_bpt;
    const std::string nomor = b.str("NOMOR");
    const std::string nota = data::trim(b.str("NOTA"));
    const Decimal amount = b.num("NILAI");
    // The amount in words comes in two parts, printed on the "HURUF" line and the line under it.
    const auto words = shell::TERBILANG(amount, 50);
    const os::DateTime now = os::now();
    shell::LineReport rep;
    rep.new_page();
    rep.line(" PT. BINA TAMRA            B P T                   F-MK-003 ", "NH", 20);
    rep.line(" ISO 9001                                         Revisi 00 ");
    rep.line("");
    rep.line(std::string(44, ' ') + "NO : " + nomor, "NH", 20);
    rep.line("");
    rep.line(" SJ/INV : " + nota + " - " + b.str("KDTT"));
    rep.line(" JUMLAH : Rp." + money(amount, " 999,999,999.99") + std::string(31, ' '));
    rep.line(" HURUF  : " + words.first, "S");
    rep.line(std::string(10, ' ') + words.second, "S");
    rep.line("");
    rep.line(" NOTES  : " + b.str("NOTES"));
    rep.line("");
    // The SETUP text at STP[11] is printed with the voucher's date after a comma.
    rep.line(std::string(34, ' ') + data::trim(data::g().STP[11]) + "," + b.date("TANGGAL").dmy());
    rep.line("");
    rep.line("  DiSETUJUI       BAGIAN PENAGIHAN            DITERIMA OLEH ");
    for (int i = 0; i < 5; ++i) rep.line("");
    // The customer's name, in parentheses, is right-aligned into 24 columns after the two
    // signature brackets. A longer name is printed as it is.
    const std::string signer = "(" + data::trim(customer_of(t.piutang, t.relasi, nota)) + ")";
    rep.line("(           )    (                )" +
             (signer.size() < 24 ? std::string(24 - signer.size(), ' ') + signer : signer));
    rep.line("");
    for (const char* l : {"   Distribusi :", "   Asli : lampiran pelunasan", "   Tembusan 1 : untuk toko",
                          "   Tembusan 2 : arsip cabang"})
        rep.line(data::pad(l, 60), "C");
    rep.line("");
    rep.line("NOTE : BPT dianggap sah jika nama terang tandatangan        ", "C");
    rep.line("       dan distampel toko ada", "C");
    rep.line("");
    rep.line(" Tgl. Cetak : " + data::today().dmy() + " " + now.time() + " " + data::g().MNIK, "C");
    // The area is put back on this record before marking, so the CETAK mark lands on the printed
    // voucher even if printing moved the area.
    const std::uint32_t rec = b.recno();
    // When CETLAPOR returns false the voucher stays unmarked and can be printed again as new. The
    // current CETAK mark is passed in.
    if (!rep.CETLAPOR(79, "SJ", 10, 0, 1, false, b.logical("CETAK"), true)) return;
    b.go_to(rec);
    // The mark is written only under a record lock; if the lock fails the voucher stays unmarked.
    if (!data::LOCK_REC(b)) return;
    b.put("CETAK", true);
    b.flush();
    b.unlock_record();
}

// Asks for a voucher number in a box until Esc or an empty number; `with` runs on each
// voucher found (the vouchers' area standing on it).
void each_voucher(storage::WorkArea& b, const char* title, const std::function<void()>& with) {
    // Numbers are checked against the voucher lookup. A number that is not found is passed over
    // quietly and the box asks again. After seek_voucher finds one, the order is set and the seek
    // repeated, so `with` runs with the area on that voucher in POTT_BPT1 order.
    for (;;) {
        shell::ISHADOW(9, 24, 13, 56, kBoxColour, true);
        shell::CETAK(10, 28, title, kBoxColour);
        shell::CETAK(12, 27, "NOMOR :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(12, 35, std::string(10, ' '), "@!").valid(shell::CODE_VALID(voucher_lookup()));
        const screen::ReadResult r = f.read();
        const std::string nomor = data::trim(f.field(0).str());
        if (r.escaped || nomor.empty()) return;
        if (seek_voucher(b, nomor)) {
            b.set_order(POTT_BPT1);
            b.seek(data::pad(nomor, kVoucherWidth));
            with();
        }
    }
}

bool clear_printed(storage::WorkArea& a) {
    // Returns false when the question is declined or the record lock fails; otherwise CETAK is
    // cleared, so the voucher can be edited and printed again.
    if (!shell::TANYA("Yakin diset untuk print ulang (Y/T)")) return false;
    if (!data::LOCK_REC(a)) return false;
    a.put("CETAK", false);
    a.flush();
    a.unlock_record();
    return true;
}

}  // namespace

void BPT1() {
    // Every area is closed first, so open_deduction_tables opens each table afresh. Nothing runs
    // if any open fails.
    data::close_all();
    const std::optional<DeductionTables> t = open_deduction_tables();
    if (!t) return;
    shell::EntryScreen keep;
    VoucherEntry e(*t);
    e.run();
}

void BPT2() {
    data::close_all();
    const std::optional<DeductionTables> t = open_deduction_tables();
    if (!t) return;
    shell::EntryScreen keep;
    // The order is set here as well as by each_voucher, so print_voucher finds the vouchers in
    // number order.
    t->pott_bpt.set_order(POTT_BPT1);
    each_voucher(t->pott_bpt, "       CETAK BPT       ", [&] { print_voucher(*t); });
}

void BPT9() {
    // Only users holding the "\EDP" token get past this, and only POTT_BPT is opened.
    if (!shell::HAS_TOKEN("\\EDP")) return;
    data::close_all();
    storage::WorkArea* bpt = books::open_area(pott_bpt_layout());
    if (!bpt) return;
    shell::EntryScreen keep;
    each_voucher(*bpt, "     SET CETAK BPT     ", [bpt] { clear_printed(*bpt); });
}

void BPT90() {
    // Also limited to the "\EDP" token. It clears the printed mark of a receipt header in TT_HDR
    // rather than a voucher.
    if (!shell::HAS_TOKEN("\\EDP")) return;
    data::close_all();
    storage::WorkArea* tt_hdr = books::open_area(books::tt_hdr_layout());
    if (!tt_hdr) return;
    shell::EntryScreen keep;
    storage::WorkArea& h = *tt_hdr;
    for (;;) {
        shell::ISHADOW(9, 24, 14, 56, kBoxColour, true);
        shell::CETAK(10, 28, "      SET CETAK TT     ", kBoxColour);
        shell::CETAK(12, 27, "CABANG :", kBoxColour);
        shell::CETAK(13, 27, "NOMOR  :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(12, 36, std::string(6, ' '), "@!");
        f.text(13, 36, std::string(7, ' '), "@!");
        const screen::ReadResult r = f.read();
        const std::string nomor = data::trim(f.field(1).str());
        if (r.escaped || nomor.empty()) return;
        // receipt_key is given the branch as typed and the trimmed number. A key that is not found
        // does nothing and the box asks again.
        if (h.seek(books::receipt_key(f.field(0).str(), nomor))) clear_printed(h);
    }
}

}  // namespace deductions
