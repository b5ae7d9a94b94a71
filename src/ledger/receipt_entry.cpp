// Receipt entry (LN): the header, the grid of receipt lines with their checks, the
// information panel and the save into TT_HDR, TT_DTL and the giro register.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/payment_codes.h"
#include "ledger/payment_code_list.h"
#include "ledger/receivable_entry_common.h"
#include "ledger/receipts.h"
#include "books/receipts.h"
#include "books/ledger.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "data/counters.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"

namespace ledger {

using namespace books;

using storage::Date;
using storage::Decimal;
using storage::Value;

// Joins the code and text with one space, then pads the result to the width of the KTR column.
std::string ledger_ktr(std::string_view code, std::string_view text) {
    return pad(std::string(code) + " " + std::string(text), kKtrWidth);
}

namespace {

using screen::scr;

// A zero with two decimals; show_panel resets the invoice debit to it when the line has no
// invoice.
const Decimal kZero{0, 2};

// Formats the amount with thousands separators, then trims it for use inside messages.
std::string amount_text(Decimal v) { return trim(screen::format_number(v, "999,999,999.99")); }
// Right-aligns to at least four characters and leaves longer numbers as they are: 100 becomes "
// 100", and 12345 stays "12345".
std::string str4(int n) {
    std::string s = std::to_string(n);
    if (s.size() < 4) s.insert(0, 4 - s.size(), ' ');
    return s;
}

// The tables of the entry, opened by open_tables.
struct Tables {
    // Set to order otl_mbr2, which group_of seeks by a padded customer code.
    storage::WorkArea& otl_mbr;  // on otl_mbr2
    storage::WorkArea& giro_rl;
    storage::WorkArea& giro;
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
    storage::WorkArea& tt_hdr;
    storage::WorkArea& tt_dtl;
    // Hands the areas to save_receipt_lines in the order ReceiptAreas takes them.
    ReceiptAreas receipt() const { return {&tt_hdr, &tt_dtl, &giro, &piutang, &relasi}; }
};

// One line of the grid: a receipt line with its invoice's due date.
struct Line : ReceiptLine {
    Date tempo;  // due date of the invoice
    // Every text field starts blank at its full width, so equality tests against padded values
    // (the number in remaining, the invoice in show_panel) match.
    Line() {
        nota = pad("", kNotaWidth);
        id = "  ";
        nomor = pad("", kNomorWidth);
        ktr = pad("", kKtrWidth);
    }
    bool has_nota() const { return !trim(nota).empty(); }
    bool has_amount() const { return !kredit.is_zero(); }
};

// The receipt being entered.
struct Receipt {
    explicit Receipt(const Tables& tables) : t(tables) {}
    const Tables& t;
    std::string kdcb = pad("", kKdcbWidth);
    std::string tt = pad("", kTtWidth);
    Date tanggal;
    std::vector<Line> lines;
    // Replaced by the value of MAXITT in run before the grid starts.
    int limit = 100;
    Decimal invoice_debit{0, 2};  // of the current line's invoice (for the percentage ceiling)
    std::string offered;           // the number the counter proposed for a new receipt
    bool is_new = false;           // no receipt of this number existed when it was chosen
    std::string refusal;           // why the last save was refused, shown once it is rolled back
    int refused_line = -1;         // and the line it is about
    // The branch and receipt number joined by receipt_key; the header, detail and ledger seeks use
    // this key.
    std::string key() const { return receipt_key(kdcb, tt); }
};

// The day limit as a number, read from the trimmed setup text; text that is not a number gives 0.
int hari_batas() { return std::atoi(trim(data::g().ZHARIBATAS).c_str()); }

// ---- tables ---------------------------------------------------------------------------

std::optional<Tables> open_tables() {
    storage::WorkArea *otl_mbr = nullptr, *giro_rl = nullptr, *giro = nullptr, *relasi = nullptr, *piutang = nullptr,
                      *tt_hdr = nullptr, *tt_dtl = nullptr;
    // The chain stops at the first table that fails to open. The tables opened before it stay
    // open, and run closes every area when nullopt comes back.
    if ((otl_mbr = open_area("OTL_MBR", {"otl_mbr2"}, 0)) && (giro_rl = open_area(giro_rl_layout(), books::GIRO_RL2)) &&
        (giro = open_area(giro_layout(), books::GIRO2)) && (relasi = open_area("RELASI", {"RELASI"}, 0)) &&
        (piutang = open_area(piutang_layout(), PIUTANG3)) && (tt_hdr = open_area(tt_hdr_layout(), TT_HDR1)) &&
        (tt_dtl = open_area(tt_dtl_layout(), TT_DTL1)) && data::OPEN_SETUP())
        return Tables{*otl_mbr, *giro_rl, *giro, *relasi, *piutang, *tt_hdr, *tt_dtl};
    return std::nullopt;
}

// Puts the ledger area on the first row of an invoice in kind order (PIUTANG3), with a
// kind: the entry reads the invoice's rows from there.
bool seek_invoice(storage::WorkArea& p, std::string_view nota, std::string_view form = {}) {
    // The seek key is the invoice number followed by the kind, so the area must be in PIUTANG3
    // order first.
    p.set_order(PIUTANG3);
    // With no form the key is the padded invoice number alone.
    return p.seek(pad(nota, kNotaWidth) + std::string(form));
}

// The invoice data of the ledger row the area stands on.
void take_invoice(storage::WorkArea& p, Line& l) {
    l.relasi = p.str("RELASI");
    l.tipe = p.str("TIPE");
    l.code_id = p.str("CODE_ID");
    l.sales = p.str("SALES");
    l.pajak = p.str("PAJAK");
    l.tempo = p.date("TEMPO");
}

// The date of the receipt's first posted ledger row (kind "PIUT-" under its branch and
// number); nullopt when it has none. The ledger's order and place are kept.
std::optional<Date> posted_on(storage::WorkArea& p, const std::string& key) {
    // Order and record position return to what they were when this function exits, whichever
    // return it takes.
    const KeepPlace kept(p);
    p.set_order(PIUTANG4);
    if (!p.seek(key + std::string(kPiutMinus))) return std::nullopt;
    return p.date("TANGGAL");
}

// The outlet group of a customer (OTL_MBR on otl_mbr2); empty when none.
std::string group_of(storage::WorkArea& m, std::string_view relasi) {
    // A blank customer or a missing member row gives an empty group, and check_number never takes
    // an empty group as a match.
    if (trim(relasi).empty() || !m.seek(pad(relasi, kRelasiWidth))) return {};
    return m.str("KODE");
}

// ---- figures --------------------------------------------------------------------------

// Remaining value of a number: its register balance without this receipt's own use rows,
// less the amounts of the grid lines on the same number (but `skip_line`).
Decimal remaining(const Receipt& r, std::string_view nomor, int skip_line) {
    // Starts from the register balance without this receipt's saved use rows, then subtracts the
    // grid lines on the same number. For example, a balance of 1,000.00 with lines of 300.00 and
    // 200.00 on the number, skipping the 200.00 line, gives 700.00.
    Decimal v = books::note_balance(r.t.giro, nomor, r.key());
    const std::string n = pad(nomor, kNomorWidth);
    for (int i = 0; i < static_cast<int>(r.lines.size()); ++i)
        if (i != skip_line && r.lines[static_cast<std::size_t>(i)].nomor == n)
            v -= r.lines[static_cast<std::size_t>(i)].kredit;
    return v;
}

int lines_with_amount(const Receipt& r) {
    // Counts only the lines whose amount is not zero; a line with an invoice and no amount does
    // not count.
    return static_cast<int>(std::count_if(r.lines.begin(), r.lines.end(), [](const Line& l) { return l.has_amount(); }));
}

// ---- the screen -----------------------------------------------------------------------

constexpr int kGridTop = 5, kGridBottom = 15;
const char* const kTitle = "INPUT PENERIMAAN PIUTANG (TT)";

// Draws the fixed parts of the form: the title, the header box, the key help on row 17 and the
// panel labels on rows 18 to 22.
void draw_screen() {
    auto& s = scr();
    s.set_colour("W+/B");
    s.clear(screen::parse_attr("W+/B"));
    shell::CENTER(1, kTitle, "GR+/B");
    shell::ISHADOW(2, 0, 4, 79, "W+/B", true, true);
    s.put(3, 2, "CABANG : ......   No. TT : .......    Tgl. TT : ..........");
    shell::CETAK(17, 1, "Esc", "GR+/B");
    shell::CETAK(17, 4, ") Batal,", "W+/B");
    shell::CETAK(17, 12, " F10", "GR+/B");
    shell::CETAK(17, 16, ") Simpan", "W+/B");
    shell::CETAK(17, 24, " Del", "GR+/B");
    shell::CETAK(17, 28, ") Hapus", "W+/B");
    s.put(18, 1, "Relasi :");
    s.put(19, 1, "Tg. Invoice :");
    s.put(20, 1, "Tg. Tempo :");
    s.put(21, 1, "Piutang :");
    s.put(22, 1, "Terbayar :");
    s.put(19, 40, "Data Pelunasan :");
    s.put(20, 40, "Tanggal :");
    s.put(21, 40, "Sisa :");
    s.put(22, 40, "Saldo Piutang :");
}

// Pads the value to the field's width, so a shorter value fully overwrites the one shown before.
void put_value(int row, int col, std::string_view text, int width) {
    scr().put(row, col, pad(text, width), screen::parse_attr("GR+/B"));
}

// The panel of the current line, and the total on row 16.
void show_panel(Receipt& r, int row) {
    // The total covers every grid line, including lines that have no invoice yet.
    Decimal total{0, 2};
    for (const auto& l : r.lines) total += l.kredit;
    put_value(16, 1, "Jumlah : " + screen::format_number(total, "999,999,999,999.99"), 40);

    // A row outside the grid, such as -1, shows a blank panel built from a default line.
    Line empty;
    const Line& l = row >= 0 && row < static_cast<int>(r.lines.size()) ? r.lines[static_cast<std::size_t>(row)] : empty;
    std::string name, city;
    if (!trim(l.relasi).empty()) {
        storage::WorkArea& rel = r.t.relasi;
        if (rel.seek(pad(l.relasi, kRelasiWidth))) {
            name = rel.str("NAMA").substr(0, 30);
            city = trim(rel.str("KOTA"));
        }
    }
    put_value(18, 10, name, 30);
    put_value(18, 41, city, 38);

    std::string nomor, note_date, note_left;
    // The instrument part is shown only for codes that carry a number and only when a number has
    // been entered.
    if (ISINOMOR(l.id) && !trim(l.nomor).empty()) {
        nomor = l.nomor;
        storage::WorkArea& g = r.t.giro;
        g.set_order(books::GIRO2);
        if (g.seek(pad(l.nomor, kNomorWidth))) note_date = g.date("TANGGAL").dmy();
        // Passing -1 skips no line, so the remainder shown counts every grid line on the number,
        // including the current one.
        note_left = screen::format_number(remaining(r, l.nomor, -1), "999,999,999.99");
    }
    put_value(19, 57, nomor, 20);
    put_value(20, 57, note_date, 14);
    put_value(21, 57, note_left, 14);

    std::string inv_date, inv_due, piutang, terbayar, saldo;
    // Reset before the lookup so that valid_jumlah's ceiling for a line without an invoice is
    // computed from zero. valid_jumlah relies on this function having run for the current row
    // through on_move.
    r.invoice_debit = kZero;
    storage::WorkArea& p = r.t.piutang;
    if (l.has_nota() && seek_invoice(p, l.nota)) {
        inv_date = p.date("TANGGAL").dmy();
        inv_due = p.date("TEMPO").dmy();
        Decimal debet{0, 2}, kredit{0, 2};
        const std::string key = l.nota;
        const std::string own = r.key();
        // Walks every row of the invoice from its first row in PIUTANG3 order and adds up the
        // debit of each. This receipt's own PIUT- rows are left out of the credit because the grid
        // lines below stand in for them.
        for (; !p.eof() && p.str("NOTA") == key; p.skip()) {
            debet += p.num("DEBET");
            if (p.str("KDCB") + p.str("TT") == own && p.str("FORM") == kPiutMinus) continue;
            kredit += p.num("KREDIT");
        }
        // For example: debit 1,000.00, an earlier receipt's credit of 400.00, this receipt's saved
        // 300.00 skipped and a grid line of 250.00 give Terbayar 650.00 and Saldo 350.00.
        for (const auto& o : r.lines)
            if (o.nota == l.nota) kredit += o.kredit;
        r.invoice_debit = debet;
        piutang = screen::format_number(debet, "999,999,999.99");
        terbayar = screen::format_number(kredit, "999,999,999.99");
        saldo = screen::format_number(debet - kredit, "999,999,999.99");
    }
    put_value(19, 15, inv_date, 14);
    put_value(20, 15, inv_due, 14);
    put_value(21, 15, piutang, 14);
    put_value(22, 15, terbayar, 14);
    put_value(22, 57, saldo, 14);
}

// ---- the grid -------------------------------------------------------------------------

enum Col { ColNo = 0, ColNota, ColId, ColNomor, ColJumlah, ColKtr };

// Lets the grid read and write the receipt's lines directly: each row is one Line and each column
// is one of its fields.
class Lines : public screen::GridData {
public:
    explicit Lines(Receipt& r) : r_(r) {}
    int rows() const override { return static_cast<int>(r_.lines.size()); }
    Value get(int row, int col) const override {
        const Line& l = r_.lines[static_cast<std::size_t>(row)];
        switch (col) {
        // The No column is computed from the row position and counts from 1; put ignores it.
        case ColNo: return Value::num(Decimal::from_int(row + 1));
        case ColNota: return Value::text(l.nota);
        case ColId: return Value::text(l.id);
        case ColNomor: return Value::text(l.nomor);
        case ColJumlah: return Value::num(l.kredit);
        default: return Value::text(l.ktr);
        }
    }
    void put(int row, int col, const Value& v) override {
        Line& l = r_.lines[static_cast<std::size_t>(row)];
        switch (col) {
        case ColNota: l.nota = pad(v.s, kNotaWidth); break;
        case ColId: l.id = pad(v.s, 2); break;
        case ColNomor: l.nomor = pad(v.s, kNomorWidth); break;
        // Amounts are kept at two decimals whatever scale the grid returns.
        case ColJumlah: l.kredit = v.n.rescaled(2); break;
        case ColKtr: l.ktr = pad(v.s, kKtrWidth); break;
        default: break;
        }
    }
    bool remove_row(int row) override {
        // The last remaining line cannot be removed, so the grid always has a row to edit.
        if (r_.lines.size() <= 1) return false;
        r_.lines.erase(r_.lines.begin() + row);
        return true;
    }

private:
    Receipt& r_;
};

// Steps 4 to 8 of the number check (4 and 5 only, or with the kind and customer checks):
// the number's register row, or nullopt when refused. The number is blanked where a
// refusal says so.
std::optional<books::NoteRow> check_number(Receipt& r, Line& l, std::string& nomor, bool kind_checks,
                                           bool date_check) {
    // An unknown number is blanked. An inactive number is refused but kept as it was.
    const std::optional<books::NoteRow> note = books::find_note(r.t.giro, nomor);
    if (!note) {
        shell::PESAN("Nomor belum didata");
        nomor = pad("", kNomorWidth);
        return std::nullopt;
    }
    if (!note->realisasi) {
        shell::PESAN("Nomor " + trim(nomor) + " ini tidak aktif");
        return std::nullopt;
    }
    // With kind_checks off, only the register row and its active flag are checked.
    if (!kind_checks) return note;
    // A refusal shown as an alert keeps the number; a refusal shown as a message blanks it.
    if (auto refusal = kind_refusal(l.id, note->form, note->ket)) {
        if (refusal->alert) {
            screen::alert(refusal->text);
        } else {
            shell::PESAN(refusal->text);
            nomor = pad("", kNomorWidth);
        }
        return std::nullopt;
    }
    const std::string& row_relasi = note->relasi;
    const bool retur = books::is_return_kind(note->form);
    // A note of another customer is accepted when both customers share a non-empty outlet group,
    // or when GIRO_RL has a row for the number and the line's customer.
    if (row_relasi != pad(l.relasi, kRelasiWidth)) {
        const std::string g1 = group_of(r.t.otl_mbr, row_relasi), g2 = group_of(r.t.otl_mbr, l.relasi);
        bool ok = !g1.empty() && g1 == g2;
        if (!ok) ok = r.t.giro_rl.seek(pad(nomor, kNomorWidth) + pad(l.relasi, kRelasiWidth));
        if (!ok) {
            if (retur)
                shell::PESAN("relasi tidak sesuai" + trim(row_relasi) + " " + trim(l.relasi));
            else
                shell::PESAN("relasi " + trim(l.relasi) + " tidak termasuk dalam kelompok");
            nomor = pad("", kNomorWidth);
            return std::nullopt;
        }
    }
    // For codes starting with B or C, the receipt date may not fall before the date in the note's
    // register row.
    if (date_check && (l.id[0] == 'B' || l.id[0] == 'C') && r.tanggal < note->tanggal) {
        shell::PESAN("Tanggal TT harus >= tanggal Jatuh Tempo BG");
        return std::nullopt;
    }
    return note;
}

// The invoice field asks with a lookup over PIUTANG in PIUTANG3 order. The invoice is then refused
// when it is not found, is dated after the receipt, is a PIUTP invoice, or belongs to another
// branch.
bool valid_nota(Receipt& r, int row, Value& v) {
    Line& l = r.lines[static_cast<std::size_t>(row)];
    std::string text = v.s;
    shell::Lookup lk;
    lk.alias = "PIUTANG";
    lk.fields = {"NOTA", "RELASI", "TIPE", "TANGGAL", "FORM"};
    lk.headings = {"Invoice", "Relasi", "Tepe", "tangga", "form"};
    storage::WorkArea& p = r.t.piutang;
    p.set_order(PIUTANG3);
    if (!shell::ASK_CODE(text, lk)) {
        v.s = pad(text, kNotaWidth);
        return false;
    }
    v.s = pad(text, kNotaWidth);
    // Without a form the seek lands on the invoice's first row in PIUTANG3 order, and the date and
    // FORM checks read that row.
    if (trim(v.s).empty() || !seek_invoice(p, v.s)) return false;
    const Date inv = p.date("TANGGAL");
    if (inv > r.tanggal) {
        shell::PESAN("Tanggal Nota " + inv.dmy() + " > dari tanggal TT " + r.tanggal.dmy());
        return false;
    }
    if (p.str("FORM") == kPiutP) {
        shell::PESAN("Piutang Tidak Normal ( PIUTP ), tidak boleh dilunaskan");
        return false;
    }
    // The invoice data is copied before the branch check, so a line refused for its branch still
    // carries the customer and type.
    take_invoice(p, l);
    if (p.str("KDCB") != r.kdcb) {
        shell::PESAN("kode cabang tidak sama");
        return false;
    }
    return true;
}

// A blank code is refused. A "?" anywhere in the code opens the code pick list, and its choice
// replaces the field.
bool valid_id(Receipt& r, int row, Value& v) {
    Line& l = r.lines[static_cast<std::size_t>(row)];
    std::string code = pad(v.s, 2);
    if (trim(code).empty()) return false;
    if (code.find('?') != std::string::npos) {
        auto picked = pick_code();
        if (!picked) return false;
        code = pad(*picked, 2);
        v.s = code;
    }
    if (!code_exists(code)) return false;
    // Whether the code is allowed is tested against the invoice type that valid_nota copied into
    // the line.
    if (!khusus_allows(code, l.tipe)) {
        shell::PESAN("Tipe SURAT JALAN tidak sesuai ");
        v.s = "  ";
        return false;
    }
    // A code without an instrument keeps no giro number or due date from the line's
    // earlier code (a line copied from a giro line and changed to a discount).
    if (!ISINOMOR(code)) {
        l.nomor = pad("", kNomorWidth);
        l.giro = Date();
    }
    return true;
}

// For codes without an instrument the number field is blanked and accepted without a lookup.
bool valid_nomor(Receipt& r, int row, Value& v) {
    Line& l = r.lines[static_cast<std::size_t>(row)];
    if (!ISINOMOR(l.id)) {
        v.s = pad("", kNomorWidth);
        return true;
    }
    std::string text = v.s;
    shell::Lookup lk = note_lookup();
    // The lookup box is widened to columns 1 to 76.
    lk.left = 1;
    lk.right = 76;
    r.t.giro.set_order(books::GIRO2);
    const bool asked = shell::ASK_CODE(text, lk);
    std::string nomor = pad(text, kNomorWidth);
    // The field takes the padded text even when the lookup was escaped, so the grid shows what was
    // typed.
    v.s = nomor;
    if (!asked) return false;
    if (trim(nomor).empty()) {
        shell::PESAN("Kolom Nomor ini harus diisi");
        return false;
    }
    const std::optional<books::NoteRow> note = check_number(r, l, nomor, true, true);
    v.s = nomor;
    if (!note) return false;
    // The line keeps the date from the number's register row.
    l.giro = note->tanggal;
    return true;
}

// An amount on a numbered line may not exceed the number's remainder. For example, a balance of
// 1,000.00 with another line of 700.00 on it allows at most 300.00 here. Other codes are capped by
// MAXDC's ceiling for the branch and code unless the \EDP token is held.
bool valid_jumlah(Receipt& r, int row, Value& v) {
    Line& l = r.lines[static_cast<std::size_t>(row)];
    const Decimal amount = v.n.rescaled(2);
    const bool numbered = ISINOMOR(l.id);
    if (numbered) {
        const Decimal left = remaining(r, l.nomor, row);
        if (amount > left) {
            shell::PESAN("Sisa nilai tinggal " + amount_text(left));
            return false;
        }
    } else if (auto c = MAXDC(r.kdcb, l.id)) {
        const Decimal ceiling = c->limit(r.invoice_debit);
        if (amount > ceiling && !shell::HAS_TOKEN("\\EDP")) {
            shell::PESAN("Maximal nilai " + l.id + " " + amount_text(ceiling));
            return false;
        }
    }
    if (numbered) {
        const std::string code = l.id;
        // On the amount column the number is checked again without the date test. The kind and
        // customer tests run only for BT, BC, BL, BS and codes starting with R.
        const bool kinds = code == "BT" || code == "BC" || code == "BL" || code == "BS" || code[0] == 'R';
        std::string nomor = l.nomor;
        const bool ok = check_number(r, l, nomor, kinds, false).has_value();
        // check_number may have blanked the number, and the line takes that result.
        l.nomor = nomor;
        if (!ok) return false;
    }
    return true;
}

// The check every column makes first.
bool line_limit_ok(Receipt& r, int row) {
    const Line& l = r.lines[static_cast<std::size_t>(row)];
    if (ISINOMOR(l.id) && !trim(l.nomor).empty() && lines_with_amount(r) > r.limit) {
        shell::PESAN("jumlah tt per nomor hanya " + str4(r.limit));
        return false;
    }
    return true;
}

// ---- save -----------------------------------------------------------------------------

// Each number's register balance (without this receipt's own earlier use rows; a new
// receipt has none, whatever number it ends up with) still covers the receipt's lines
// on it. Otherwise the save is refused with the remainder left, about the first line
// on that number.
bool remainders_hold(Receipt& r, const std::vector<ReceiptLine>& lines) {
    std::map<std::string, Decimal> used;
    for (const ReceiptLine& l : lines)
        if (l.registered) used[l.nomor] += l.kredit;
    for (const auto& [nomor, amount] : used) {
        // A new receipt passes an empty key, so no rows are left out of the balance.
        const Decimal left = books::note_balance(r.t.giro, nomor, r.is_new ? std::string() : r.key());
        if (amount <= left) continue;
        r.refusal = "Sisa nilai tinggal " + amount_text(left);
        // The refusal points at the first registered line on the failing number, which on_save
        // moves the cursor to.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].registered && lines[i].nomor == nomor) {
                r.refused_line = static_cast<int>(i);
                break;
            }
        return false;
    }
    return true;
}

// Saving runs in this order: the line limit, confirmation, building the lines, the locks and
// remainders, taking the number for a new receipt, the detail lines, then the header and counter.
// A false result from any step stops the steps after it.
bool SIMPAN(Receipt& r) {
    const int with_amount = lines_with_amount(r);
    if (with_amount > r.limit) {
        shell::PESAN("maximal baris per nomor TT adalah : " + str4(r.limit));
        return false;
    }
    if (!shell::TANYA("Yakin data akan disimpan (Y/T)")) return false;
    if (r.is_new && with_amount == 0) return true;  // a new receipt without amounts leaves nothing behind

    // Receipt lines and the register rows of the numbers used.
    std::vector<ReceiptLine> lines;
    for (const Line& l : r.lines) {
        ReceiptLine x = l;
        // Only lines with both an invoice and an amount are saved; only saved lines with a number
        // and an instrument code touch the register.
        x.saved = l.has_nota() && l.has_amount();
        x.registered = x.saved && !trim(l.nomor).empty() && ISINOMOR(l.id);
        lines.push_back(std::move(x));
    }
    // The remainders the grid checked may have been spent meanwhile by another
    // workstation: checked again under the numbers' locks, which last to the commit.
    if (!lock_notes(r.t.giro, lines) || !remainders_hold(r, lines)) return false;

    // hold is passed to TAKE_NUMBER and lasts until SIMPAN returns.
    data::NumberHold hold;  // another new receipt of the branch waits until this one is written
    if (r.is_new) {
        // A new receipt takes its number under the counter's lock: when another
        // workstation saved that number meanwhile, this one moves on to the next free
        // number (and says so) instead of writing over the other receipt.
        auto in_use = [&r](const std::string& n) {
            storage::WorkArea& hh = r.t.tt_hdr;
            storage::WorkArea& dd = r.t.tt_dtl;
            hh.set_order(TT_HDR1);
            dd.set_order(TT_DTL1);
            const std::string k = receipt_key(r.kdcb, pad(n, kTtWidth));
            return hh.seek(k) || dd.seek(k);
        };
        // Tells TAKE_NUMBER whether the number was changed from the one offered when the branch
        // was chosen.
        const bool typed = trim(r.tt) != r.offered;
        auto taken =
            data::TAKE_NUMBER(data::receipt_counter_key(r.kdcb), r.tt, data::kReceiptNumber, in_use, typed, &hold);
        if (!taken) return false;
        // From here on the receipt counts as an existing one under the number taken.
        r.tt = pad(*taken, kTtWidth);
        r.offered = *taken;
        r.is_new = false;
    }
    const Date today = data::today();
    const std::string nik = data::g().MNIK;
    if (!save_receipt_lines(r.t.receipt(), r.kdcb, r.tt, r.tanggal, lines, today, nik)) return false;

    // Header and counter.
    if (with_amount > 0) {
        if (!save_receipt_header(r.t.tt_hdr, r.kdcb, r.tt, r.tanggal, today, nik)) return false;
        data::SETUP_COUNTER(data::receipt_counter_key(r.kdcb), r.tt, data::kReceiptNumber);
    }
    // Without amounts the header stays as it was.
    r.t.piutang.set_order(PIUTANG3);
    return true;
}

// ---- header ---------------------------------------------------------------------------

// Loads an existing receipt's lines into the grid.
void load_lines(Receipt& r) {
    // Each TT_DTL row under the receipt key becomes a line, and its invoice data comes from the
    // invoice's PIUT+ row, or its PIUTP row when there is no PIUT+ row.
    r.lines.clear();
    storage::WorkArea& d = r.t.tt_dtl;
    storage::WorkArea& p = r.t.piutang;
    d.set_order(TT_DTL1);
    const std::string key = r.key();
    // The loop runs only when the seek found the key and stops at the first row of another
    // receipt.
    for (bool ok = d.seek(key); ok && !d.eof() && d.str("KDCB") + d.str("TT") == key; d.skip()) {
        Line l;
        l.nota = d.str("NOTA");
        l.id = d.str("ID");
        l.nomor = d.str("NOMOR");
        l.kredit = d.num("KREDIT").rescaled(2);
        l.ktr = d.str("KTR");
        l.giro = d.date("GIRO");
        if (seek_invoice(p, l.nota, kPiutPlus) || seek_invoice(p, l.nota, kPiutP)) take_invoice(p, l);
        r.lines.push_back(l);
    }
}

// A "?" opens a lookup over TT_HDR limited to the branch. A blank number clears the form's gets
// and is accepted, and run then ends on it.
bool CNT(Receipt& r, screen::Form& form, screen::Field& f) {
    std::string text = f.str();
    if (text.find('?') != std::string::npos) {
        shell::Lookup lk;
        lk.alias = "TT_HDR";
        lk.fields = {"KDCB", "TT", "TANGGAL", "CECKING"};
        lk.headings = {"CABANG", "NO. TT", "TANGGAL", "TG. INPUT"};
        lk.ret = 2;
        lk.prefix = r.kdcb;
        r.t.tt_hdr.set_order(TT_HDR1);
        const bool ok = shell::ASK_CODE(text, lk);
        f.set_str(pad(text, kTtWidth));
        if (!ok) return false;
    }
    r.tt = pad(f.str(), kTtWidth);
    if (trim(r.tt).empty()) {
        form.clear_gets();
        return true;
    }
    const std::string key = r.key();
    // The number offered for a new receipt, saved meanwhile by another workstation, stays
    // a new one (the save moves it on).
    const bool offered = data::IS_OFFERED(r.tt, r.offered);
    // A number already posted to the ledger is refused unless the \ACC token is held. The number
    // offered when the branch was chosen skips this test.
    if (const std::optional<Date> posted = offered ? std::nullopt : posted_on(r.t.piutang, key)) {
        if (!shell::HAS_TOKEN("\\ACC")) {
            shell::PESAN("TT " + trim(r.tt) + " Sudah pernah dibuat : " + posted->dmy());
            return false;
        }
    }
    r.t.piutang.set_order(PIUTANG3);
    storage::WorkArea& h = r.t.tt_hdr;
    h.set_order(TT_HDR1);
    r.lines.clear();
    // The receipt is new when its number is the offered one or has no header.
    r.is_new = offered || !h.seek(key);
    if (!r.is_new) {
        const Date date = h.date("TANGGAL");
        // A printed receipt can be changed only at levels from "8" up, compared as text.
        if (h.logical("CETAK") && data::g().MLEVEL < std::string("8")) {
            shell::PESAN("TT sudah dicetak tidak boleh dikoreksi");
            return false;
        }
        if (!shell::HAS_TOKEN("\\EDP")) {
            const auto& st = data::g();
            const int days = hari_batas();
            // Compares months counted as year*12+month: a receipt from December of the year before
            // the processing month's January gives year*12, one less than the processing month's
            // year*12+1, so it is refused.
            if (date.year() * 12 + date.month() < st.ZTGPROSES.year() * 12 + st.ZTGPROSES.month()) {
                shell::PESAN("Periode : " + shell::CBULAN(date) + " " + std::to_string(date.year()) +
                             " sudah tutup buku, tidak boleh diralat");
                return false;
            }
            // A receipt dated more than the day limit after the processing date is refused.
            if (date > st.ZTGPROSES.add_days(days)) {
                shell::PESAN("Lakukan tutup buku Periode : " + shell::CBULAN(st.ZTGPROSES) + " " +
                             std::to_string(date.year()) + " dulu...");
                return false;
            }
            // Refused once the days between the CECKING date and the limit date reach the day
            // limit.
            if (st.ZTGLBATAS - h.date("CECKING") >= days) {
                shell::PESAN("batas waktu koreksi TT maximal " + trim(st.ZHARIBATAS) + " hari");
                return false;
            }
        }
        r.tanggal = date;
        // The form's date field takes the existing receipt's date.
        form.field(2).set_date(date);
        load_lines(r);
    }
    // A blank line always follows the loaded ones, so there is a row to enter new data.
    r.lines.push_back(Line{});
    return true;
}

// Without the \EDP token the date must be set and lie within the day limit of the limit date on
// either side. With a limit of 7, a date 7 days away passes and one 8 days away is refused.
bool CECKTANGGAL(const screen::Field& f) {
    if (shell::HAS_TOKEN("\\EDP")) return true;
    const Date d = f.date();
    if (d.empty()) return false;
    const int days = hari_batas();
    return std::abs(d - data::g().ZTGLBATAS) <= days;
}

// The grid of the receipt, until it is saved or left.
void run_grid(Receipt& r) {
    Lines data(r);
    std::vector<screen::GridColumn> cols(6);
    cols[ColNo] = {" No", 3, "999", false, {}, {}};
    cols[ColNota] = {"Nota ", 17, "@s17!", true, {}, {}};
    cols[ColId] = {"Id", 2, "@!", true, {}, {}};
    cols[ColNomor] = {"No. Giro", 17, "@S17!", true, {}, {}};
    cols[ColJumlah] = {"          Jumlah", 16, "9,999,999,999.99", true, {}, {}};
    cols[ColKtr] = {"Keterangan", 18, "@s18!", true, {}, {}};
    // Wraps each column check so that the line limit is tested first. The Keterangan column has no
    // check of its own and only gets the limit.
    auto guard = [&r](std::function<bool(Receipt&, int, Value&)> check) {
        return [&r, check](screen::Grid&, int row, Value& v) {
            if (!line_limit_ok(r, row)) return false;
            return check ? check(r, row, v) : true;
        };
    };
    cols[ColNota].valid = guard(valid_nota);
    cols[ColId].valid = guard(valid_id);
    cols[ColNomor].valid = guard(valid_nomor);
    cols[ColJumlah].valid = guard(valid_jumlah);
    cols[ColKtr].valid = guard({});

    screen::Grid grid(kGridTop, 1, kGridBottom, 78, cols, data, "W+/B,N/W");
    grid.frozen = 3;
    grid.go(0, ColNota);
    grid.on_move = [&r](screen::Grid& g) { show_panel(r, g.row()); };
    // Up and Down move a row. Columns before Keterangan move one column right. After Keterangan,
    // an incomplete line goes back to the Nota column.
    grid.after_edit = [&r](screen::Grid& g, int row, int col, int key) {
        if (key == screen::key::Up) {
            g.go(row - 1, col);
            return;
        }
        if (key == screen::key::Down) {
            g.go(row + 1, col);
            return;
        }
        if (col < ColKtr) {
            g.go(row, col + 1);
            return;
        }
        const Line& l = r.lines[static_cast<std::size_t>(row)];
        if (!l.has_amount() || !l.has_nota() || trim(l.id).empty()) {
            g.go(row, ColNota);
            return;
        }
        // Completing the last line appends a copy with the same invoice, code, number and invoice
        // data but no amount or description, ready for the next entry.
        if (row == static_cast<int>(r.lines.size()) - 1) {
            Line copy;
            copy.nota = l.nota;
            copy.id = l.id;
            copy.nomor = l.nomor;
            copy.giro = l.giro;
            copy.tempo = l.tempo;
            copy.relasi = l.relasi;
            copy.tipe = l.tipe;
            copy.code_id = l.code_id;
            copy.sales = l.sales;
            copy.pajak = l.pajak;
            r.lines.push_back(copy);
        }
        g.go(row + 1, ColNota);
    };
    // SIMPAN runs inside SAVE_WHOLE. Only success leaves the grid, so a refused save keeps the
    // lines for correction.
    grid.on_save = [&r](screen::Grid& g) {
        r.refusal.clear();
        r.refused_line = -1;
        if (shell::SAVE_WHOLE([&r] { return SIMPAN(r); })) return screen::Grid::Action::Leave;
        // Told once the save is rolled back and its locks are free; the lines stay.
        if (!r.refusal.empty()) {
            shell::PESAN(r.refusal);
            if (r.refused_line >= 0) g.go(r.refused_line, ColJumlah);
        }
        return screen::Grid::Action::Continue;
    };
    grid.run();
}

// Every area is closed before the tables open and again if opening fails. The grid limit is read
// once for the whole session.
void run() {
    data::close_all();
    const std::optional<Tables> t = open_tables();
    if (!t) {
        data::close_all();
        return;
    }
    screen::SavedScreen saved(screen::SavedScreen::Colour);
    const int limit = MAXITT();
    for (;;) {
        draw_screen();
        Receipt r(*t);
        r.limit = limit;
        r.tanggal = data::today();
        screen::Form form("W+/B,N/W");
        form.text(3, 11, r.kdcb, "@!")
            .valid([&r](screen::Form& fm, screen::Field& f) {
                std::string code = f.str();
                std::string number;
                if (!shell::CARICABANG(code, false, "gr+/br", &number)) return false;
                f.set_str(pad(code, kKdcbWidth));
                r.kdcb = pad(code, kKdcbWidth);
                fm.field(1).set_str(pad(number, kTtWidth));
                r.offered = trim(number);
                return true;
            });
        form.text(3, 29, r.tt, "@!").valid([&r](screen::Form& fm, screen::Field& f) { return CNT(r, fm, f); });
        form.date(3, 50, r.tanggal).valid([](screen::Form&, screen::Field& f) { return CECKTANGGAL(f); });
        const screen::ReadResult res = form.read();
        // Esc or a blank number ends the entry loop.
        if (res.escaped || trim(form.field(1).str()).empty()) break;
        r.kdcb = pad(form.field(0).str(), kKdcbWidth);
        r.tt = pad(form.field(1).str(), kTtWidth);
        r.tanggal = form.field(2).date();
        // Keeps at least one line for the grid when the number check added none.
        if (r.lines.empty()) r.lines.push_back(Line{});
        run_grid(r);
    }
    // The screen as it was before the entry comes back before the tables are closed.
    saved.put_back();
    data::close_all();
}

}  // namespace

// Runs the entry through run_guarded with the failure message "Gagal input TT".
void LN() { run_guarded("Gagal input TT", run); }

}  // namespace ledger
