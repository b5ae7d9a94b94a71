// Delivery-note printing (STK2E): the note built from the sales tables of a branch, its
// printer copy in ESC/P with the warehouse attachment, its screen view through the
// report engine, and the printed mark.
#include "documents/delivery_note_print.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include "books/areas.h"
#include "books/sales_tables.h"
#include "books/setting_keys.h"
#include "ledger/receivable_entry_common.h"
#include "os/host.h"
#include "print/escp.h"
#include "print/print.h"
#include "reports/kernel/picture.h"
#include "screen/alert.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"
#include "data/text.h"

namespace documents {

using namespace books;

using storage::Date;
using storage::Decimal;
using data::pad;
using data::trim;

namespace {

namespace escp = print::escp;

// Screen colours: kColour for the dialog box, its heading and its labels, kFieldColour for the
// input fields of the dialog in STK2E.
constexpr const char* kColour = "w+/b";
constexpr const char* kFieldColour = "gr+/b,n/w";
// Picture shared by every money column and by all totals lines on paper and on screen, so those
// figures line up in one column.
constexpr std::string_view kAmount = " 9,999,999,999.99";

// Negative widths give an empty string, so callers can pass a computed width minus a length
// without checking it first.
std::string sp(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }
std::string num(Decimal v, std::string_view picture) { return reports::figure(v, picture); }
// Right-aligned in the width (cut to it).
std::string right(std::string_view s, int w) {
    // The text is trimmed first and then cut to the width, so a value longer than w keeps its
    // first w characters. For example, right(" 12 ", 4) gives "  12".
    std::string t = trim(s).substr(0, static_cast<std::size_t>(w));
    return sp(w - static_cast<int>(t.size())) + t;
}

// One printed row of the note, possibly built from several Kartu rows of the same item. When c_qty
// is non-zero, c_qty and c_harga are used instead of qty and harga. c_box and c_pak are text
// cells, printed only when box and pak are both zero.
struct PrintLine {
    std::string kode, nama, c_box, c_pak;
    Decimal box{0, 0}, pak{0, 0}, qty{0, 0}, c_qty{0, 0};
    Decimal harga{0, 2}, c_harga{0, 2};
    Decimal d1{0, 2}, d2{0, 2};
    // Figures as printed (the unit price unrounded, the amount in cents).
    Decimal unit{0, 2}, col1{0, 2}, col2{0, 2};
    Decimal amount{0, 2};
};

// One raw Kartu row with its warehouse. Unlike PrintLine, these rows are never merged, so the
// attachment lists each row as stored.
struct AttachLine {
    std::string kode, nama, gudang;
    Decimal box{0, 0}, pak{0, 0}, qty{0, 0};
};

// Everything the paper note, the attachment and the screen view need. build() fills it once, so
// the printed copy and any attachment printed after it show the same figures.
struct Note {
    std::string invoice, form, nomor, relasi, sales, tipe, ktr1, ktr2, op, operator_name, code_id;
    Date tanggal, pesan, kirim, tempo, tg_cetak;
    bool batal = false, cetak = false;
    Decimal h1{0, 2}, h2{0, 2}, tax{10, 0};
    std::string nama, alamat, alamat2, telp, kota;
    std::vector<PrintLine> lines;
    std::vector<AttachLine> attach;
    // The distinct warehouses in the order they are first met. Its size decides whether the header
    // shows " / warehouse" (exactly one) or an attachment is offered (more than one).
    std::vector<std::string> gudang;
    bool has_remark = false;
    std::string remark1, remark2;
    // Totals.
    Decimal box{0, 0}, pak{0, 0};
    Decimal total{0, 2}, free{0, 2};
    bool has_free = false;
    // Filled only when netto is off. With netto, the header discounts are already inside the line
    // prices.
    std::vector<std::pair<Decimal, Decimal>> header_cuts;  // rate, amount
    Decimal ppn{0, 2}, net{0, 2};
};

// Reads the tax percentage from Setup. When the setting is missing or does not parse as a number,
// 10 is used.
Decimal tax_rate() {
    if (auto raw = data::SETUP_RAW(books::kPotongPpn))
        if (auto d = Decimal::parse(trim(*raw))) return *d;
    return Decimal(10, 0);
}

// Looks the user up by the code padded to 10 characters under order 1. This moves the area's
// record pointer. An unknown code is shown trimmed instead of a name.
std::string user_name(storage::WorkArea& t, const std::string& nik) {
    t.set_order(1);
    if (t.seek(pad(nik, 10))) return trim(t.str("NAMA"));
    return trim(nik);
}

// Reads the header the Invoice area currently stands on, so the caller must position it first. It
// then seeks the customer, the remark and the item names, which changes the order and position of
// those areas, and merges the lines. Prices, amounts and totals are derived last.
Note build(const NoteTables& t, const NoteOptions& o) {
    storage::WorkArea& h = t.invoice;
    storage::WorkArea& k = t.kartu;
    Note n;
    n.invoice = h.str("INVOICE");
    n.form = trim(h.str("FORM"));
    n.nomor = h.str("NOMOR");
    n.relasi = h.str("RELASI");
    n.sales = h.str("SALES");
    n.tipe = h.str("TIPE");
    n.ktr1 = h.str("KTR1");
    n.ktr2 = h.str("KTR2");
    n.op = trim(h.str("OP"));
    n.code_id = trim(h.str("CODE_ID"));
    n.operator_name = user_name(t.transak, h.str("OPERATOR"));
    n.tanggal = h.date("TANGGAL");
    n.pesan = h.date("PESAN");
    n.kirim = h.date("KIRIM");
    n.tempo = h.date("TEMPO");
    n.tg_cetak = h.date("TG_CETAK");
    n.batal = h.logical("BATAL");
    n.cetak = h.logical("CETAK");
    n.h1 = h.num("DISCOUNT");
    n.h2 = h.num("DISCOUNT2");
    n.tax = tax_rate();

    storage::WorkArea& r = t.relasi;
    r.set_order(1);
    // For an unknown customer the fields are blank but still padded, so the right-hand header
    // columns stay aligned.
    const bool known = r.seek(n.relasi);
    auto rf = [&](const char* f, int w) { return pad(known ? r.str(f) : std::string(), static_cast<std::size_t>(w)); };
    n.nama = rf("NAMA", 40);
    n.alamat = rf("ALAMAT", 40);
    n.alamat2 = rf("ALAMAT2", 40);
    n.telp = rf("TELP", 20);
    n.kota = rf("KOTA", 20);

    storage::WorkArea& c = t.catatan;
    c.set_order(1);
    if (c.seek(n.invoice)) {
        n.has_remark = true;
        n.remark1 = c.str("CATATAN1");
        n.remark2 = c.str("CATATAN2");
    }

    storage::WorkArea& m = t.mastbrj;
    m.set_order(1);
    auto item_name = [&](const std::string& kode) { return m.seek(kode) ? m.str("NAMA") : std::string(); };

    // Notes of form kKrcb merge every row of an item whatever its price. When KELUAR is zero they
    // take MASUK as the quantity.
    const bool krcb = n.form == kKrcb;
    // Walks the Kartu rows of this note, passing the untrimmed FORM as stored in the header.
    walk_lines(k, h.str("FORM"), n.invoice, [&] {
        PrintLine l;
        l.kode = k.str("KODE");
        l.nama = item_name(l.kode);
        l.c_box = k.str("C_BOX");
        l.c_pak = k.str("C_PAK");
        l.box = k.num("I_BOX");
        l.pak = k.num("I_PAK");
        l.qty = k.num("KELUAR");
        if (krcb && l.qty.is_zero()) l.qty = k.num("MASUK");
        l.c_qty = k.num("C_QTY");
        l.harga = k.num("HARGA");
        l.c_harga = k.num("C_HARGA");
        l.d1 = k.num("DISCOUNT");
        l.d2 = k.num("DISCOUNT2");
        const std::string gudang = k.str("GUDANG");
        // The attachment and the warehouse list are fed before merging, so they see every row.
        n.attach.push_back({l.kode, l.nama, gudang, l.box, l.pak, l.qty});
        if (std::find(n.gudang.begin(), n.gudang.end(), gudang) == n.gudang.end()) n.gudang.push_back(gudang);

        // Only the most recent printed line with the same code is tried. Rows A at 100, A at 120,
        // A at 100 give three lines, because the third row meets the 120 line first and stops
        // there.
        PrintLine* into = nullptr;
        for (auto it = n.lines.rbegin(); it != n.lines.rend(); ++it)
            if (it->kode == l.kode) {
                if (krcb || (it->harga == l.harga && it->d1 == l.d1 && it->d2 == l.d2 && it->c_harga == l.c_harga))
                    into = &*it;
                break;
            }
        // A merged row adds only its quantities. The prices and discounts stay those of the first
        // row, which match it anyway unless the form is kKrcb.
        if (into) {
            into->box += l.box;
            into->pak += l.pak;
            into->qty += l.qty;
            into->c_qty += l.c_qty;
        } else {
            n.lines.push_back(l);
        }
    });

    // Prices and amounts.
    const bool oy = trim(n.tipe) == "OY";
    const Decimal hundred(100, 0), one(1, 0), zero(0, 2);
    // The base price is p / ((100 + tax) / 100), that is p * 100 / (100 + tax): the
    // division is taken once, for the unit price and for the amount each.
    const Decimal divisor = o.ppn ? hundred + n.tax : one;
    for (PrintLine& l : n.lines) {
        const bool alt = !l.c_qty.is_zero();
        const Decimal q = alt ? l.c_qty : l.qty;
        const Decimal p = (alt ? l.c_harga : l.harga).times(o.ppn ? 100 : 1);
        const Decimal f1 = storage::after_discount(l.d1);
        // A d2 of 100 or more is left out of the factor, so a free line keeps its full amount.
        // That amount is removed later through n.free.
        const Decimal f2 = l.d2 < hundred ? storage::after_discount(l.d2) : one;
        const bool shown = oy ? !l.d1.is_zero() : o.disc;
        Decimal unit_factor = f1 * f2, amount_factor = f1 * f2;
        // With netto, the unit price and the amount carry both line and header discounts. With
        // shown discounts, the unit stays gross and the columns hold the percentages, while the
        // amount stays net of the line discounts. Otherwise the unit is already net and the
        // columns print zero.
        if (o.netto) {
            unit_factor = amount_factor = f1 * f2 * storage::after_discount(n.h1) * storage::after_discount(n.h2);
        } else if (shown) {
            unit_factor = one;
            l.col1 = l.d1;
            l.col2 = l.d2 < hundred ? l.d2 : zero;
        }
        l.unit = Decimal::quotient(p * unit_factor, divisor, storage::kQuotientScale);
        // The amount is worked from q * p, not from the unrounded unit, so the unit's rounding
        // never enters the totals.
        l.amount = Decimal::quotient(q * p * amount_factor, divisor, 2);  // printed in cents, and summed so
        // Zeroing comes after the calculation, so every money total becomes zero while box and pak
        // are still summed.
        if (o.tanpa_harga) {
            l.unit = l.col1 = l.col2 = zero;
            l.amount = zero;
        }
        n.box += l.box;
        n.pak += l.pak;
        n.total += l.amount;
        // Only a d2 of exactly 100 marks the line as free.
        if (l.d2 == hundred) {
            n.has_free = true;
            n.free += l.amount;
        }
    }
    // Header discounts, tax and net are all worked on the total less the free lines.
    Decimal running = n.total - n.free;
    // The two header rates apply one after the other, the second on what the first leaves. Each
    // cut is rounded to two places before it is subtracted.
    if (!o.netto)
        for (const Decimal& rate : {n.h1, n.h2})
            if (!rate.is_zero()) {
                const Decimal cut = (running * rate).shifted(2).rescaled(2);
                n.header_cuts.push_back({rate, cut});
                running -= cut;
            }
    // Tax is charged on the amount after the header cuts, and only when prices were printed
    // without tax.
    if (o.ppn) n.ppn = (running * n.tax).shifted(2).rescaled(2);
    n.net = running + n.ppn;
    return n;
}

// Dashes are followed by the code, padded with dashes to at least four characters. For example,
// (89, "AB") gives 89 dashes and then "AB--". A longer code is kept whole.
std::string company_rule(int dashes, const std::string& code) {
    std::string tail = code;
    if (tail.size() < 4) tail += std::string(4 - tail.size(), '-');
    return std::string(static_cast<std::size_t>(dashes), '-') + tail;
}

// Empty unless shipping terms are wanted. For OP "TU", a not-for-billing notice replaces KTR1.
std::string terms(const Note& n, const NoteOptions& o) {
    if (!o.keterangan) return "";
    return n.op == "TU" ? "-=TIDAK UNTUK PENAGIHAN=-" : n.ktr1;
}

std::string single_gudang(const Note& n) { return n.gudang.size() == 1 ? " / " + n.gudang.front() : ""; }

// Always ten characters wide. When box or pak is non-zero, the figures are printed and a zero one
// is left blank; otherwise the text cells are used, cut to 4 and 6 characters.
std::string qty_cells(const PrintLine& l) {
    if (!l.box.is_zero() || !l.pak.is_zero()) {
        const std::string b = l.box.is_zero() ? sp(4) : right(l.box.to_string(), 4);
        const std::string p = l.pak.is_zero() ? sp(6) : right(l.pak.to_string(), 6);
        return b + p;
    }
    return right(l.c_box.substr(0, std::min<std::size_t>(4, l.c_box.size())), 4) +
           right(l.c_pak.substr(0, std::min<std::size_t>(6, l.c_pak.size())), 6);
}

// The totals block shared by paper and screen: (text, deduction-or-tax line).
struct TotalsLayout {
    int free_pad, cut_pad, ppn_pad, net_pad;
    std::string free_text, ppn_text, net_text;
};

// Lines in this order: free goods if any, one per header cut, tax if asked, then net. The net line
// is always there, so the result is never empty.
std::vector<std::string> totals_block(const Note& n, const NoteOptions& o, const TotalsLayout& t) {
    std::vector<std::string> v;
    if (n.has_free) v.push_back(sp(t.free_pad) + t.free_text + num(n.free, kAmount));
    for (const auto& [rate, cut] : n.header_cuts)
        v.push_back(sp(t.cut_pad) + "POTONGAN : " + num(rate, "999.99") + "%" + " Rp." + num(cut, kAmount));
    if (o.ppn) v.push_back(sp(t.ppn_pad) + t.ppn_text + num(n.ppn, kAmount));
    v.push_back(sp(t.net_pad) + t.net_text + num(n.net, kAmount));
    return v;
}

// Spells the net amount in words, split into two lines for a width of 70.
std::pair<std::string, std::string> words(const Note& n) { return shell::TERBILANG(n.net, 70); }

// ---- paper ----------------------------------------------------------------------

class Paper {
public:
    // Every non-empty line is indented three spaces, while an empty call emits only the printer's
    // newline.
    void line(const std::string& s = "") {
        if (!s.empty()) b_ += sp(3) + s;
        b_ += escp::kNewLine;
    }
    void raw(std::string_view s) { b_ += s; }
    std::string b_;
};

// Prints the note on one form. body counts the rows below the column heads, and blank or "GRATIS"
// filler lines pad it to 22, so the words and footer land at the same place on each form. A longer
// body gets no filler.
std::string paper_note(const Note& n, const NoteOptions& o) {
    Paper p;
    p.raw(escp::kNormalPitch);
    for (int i = 0; i < 6; ++i) p.line();
    p.raw(escp::kEliteOn);
    p.line("NO. DEBITUR  : " + n.relasi +
           (n.batal ? std::string(escp::kBoldOn) + " (SRT JLN DIBATALKAN) " + std::string(escp::kBoldOff) : sp(22)) +
           "NOMOR SURAT JALAN   : " + std::string(escp::kTallOn) + n.invoice + std::string(escp::kTallOff));
    p.line("KEPADA YTH.                                   TANGGAL SURAT JALAN : " + n.tanggal.dmy());
    p.line(n.nama + "      TANGGAL PO / ORDER  : " + n.pesan.dmy());
    p.line(n.alamat + " TANGGAL PENGIRIMAN  : " + n.kirim.dmy());
    p.line(n.alamat2 + " TANGGAL JATUH TEMPO : " + n.tempo.dmy());
    p.line(n.telp + "      KODE SALES/TIPE JUAL: " + n.sales + " / " + n.tipe + single_gudang(n));
    p.line(n.kota + "                               SYARAT PENGIRIMAN   : " + terms(n, o));
    p.line("NOMOR PO     : " + n.nomor + sp(38) + n.ktr2);
    p.line(company_rule(89, n.code_id));
    p.line("         BARANG                    SATUAN ");
    p.line("------------------------------- -----------     Qty      HARGA     DISC.               JUMLAH");
    p.line("KODE       NAMA                  BOK    PAK               (Rp)       %                   (Rp)");
    p.line(std::string(93, '-'));
    int body = 0;
    for (const PrintLine& l : n.lines) {
        p.line(pad(l.kode, 10) + " " + pad(l.nama, 20) + qty_cells(l) + num(l.qty, " 9999999") +
               num(l.unit, " 9999999.99") + num(l.col1, " 999.99") + "+" + num(l.col2, "999.99") +
               num(l.amount, kAmount));
        ++body;
    }
    if (n.has_remark) {
        p.line("Keterangan :" + std::string(escp::kItalicOn));
        p.line(n.remark1);
        p.line(n.remark2 + std::string(escp::kItalicOff));
        body += 3;
    }
    p.line(std::string(93, '-'));
    p.line(sp(18) + "JUMLAH --->" + num(n.box, " 999999") + num(n.pak, " 999999") + sp(30) + "Rp." +
           num(n.total, kAmount));
    const auto totals =
        totals_block(n, o, {61, 54, 61, 57, "POTONGAN : Rp .", " P.P.N    : Rp.", "JUMLAH BERSIH : Rp."});
    for (const auto& t : totals) p.line(t);
    // The net line is not counted toward the 22 rows.
    body += static_cast<int>(totals.size()) - 1;
    p.line();
    const bool fg = trim(n.tipe) == "FG";
    for (int i = body; i < 22; ++i)
        p.line(fg ? " GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS "
                  : "");
    p.line();
    if (o.tanpa_harga) {
        p.line();
        p.line();
    } else {
        const auto w = words(n);
        p.line("TERBILANG : " + w.first);
        p.line(sp(12) + w.second);
    }
    for (int i = 0; i < 6; ++i) p.line();
    // Notes of form kJualP print no date, time and operator footer. Elite pitch is switched off
    // either way before the form feed.
    if (n.form != kJualP) {
        const os::DateTime now = os::now();
        p.line(data::today().dtos() + "." + now.time() + "." + n.operator_name + std::string(escp::kEliteOff));
    } else {
        p.raw(escp::kEliteOff);
    }
    p.raw(escp::kFormFeed);
    return p.b_;
}

// Lists every raw row numbered from 1, then the signature block. It is shared by the paper
// attachment and by the second screen page.
std::vector<std::string> attachment_head(const Note& n, bool screen_view) {
    std::vector<std::string> v;
    if (n.batal) v.push_back("           SURAT JALAN INI DIBATALKAN : " + n.ktr2);
    v.push_back("NO. DEBITUR  : " + n.relasi + sp(8) + "NOMOR SURAT JALAN      : " + n.invoice);
    v.push_back("KEPADA YTH." + sp(21) + "TANGGAL SURAT JALAN    : " + n.tanggal.dmy());
    v.push_back(n.nama + "    TANGGAL PO : " + n.pesan.dmy());
    v.push_back(n.alamat + "TG. KIRIM : " + n.kirim.dmy());
    v.push_back(n.alamat2 + "TG. TEMPO : " + n.tempo.dmy());
    v.push_back(n.kota + "                             SL/TYPE    : " + n.sales + " / " + n.tipe);
    v.push_back("SYARAT PENGIRIMAN : " + n.ktr1);
    v.push_back("NOMOR PO          : " + n.nomor + sp(27) + n.ktr2);
    const std::string rule(69, '-');
    v.push_back(rule);
    v.push_back("            BARANG                     S A T U A N                   ");
    v.push_back("No.------------------------------- -------------------       Qty GDNG");
    v.push_back("   KODE       NAMA                       BOX       PAK               ");
    v.push_back(rule);
    int i = 0;
    for (const AttachLine& a : n.attach)
        v.push_back(num(Decimal::from_int(++i), "99") + " " + pad(a.kode, 10) + " " + pad(a.nama, 20) +
                    num(a.box, " 9,999,999") + num(a.pak, " 9,999,999") + num(a.qty, " 9,999,999") + " " + a.gudang);
    v.push_back(rule);
    v.push_back("");
    v.push_back("");
    v.push_back(" HORMAT KAMI                   DISIAPKAN               MENGETAHUI    ");
    for (int j = 0; j < 4; ++j) v.push_back("");
    v.push_back("................              .............           ...............");
    v.push_back(" ADM. MARKETING                BAG. GUDANG             WAREHOUSE MGR ");
    (void)screen_view;
    return v;
}

std::string paper_attachment(const Note& n) {
    Paper p;
    p.raw(escp::kNormalPitch);
    for (int i = 0; i < 6; ++i) p.line();
    for (const auto& l : attachment_head(n, false)) p.line(l);
    p.raw(escp::kFormFeed);
    return p.b_;
}

// ---- screen view ------------------------------------------------------------------

void show_note(const Note& n, const NoteOptions& o) {
    // When the report cannot start or open a page, nothing is shown.
    shell::LineReport r;
    if (!r.ok() || !r.new_page()) return;
    auto L = [&](const std::string& s) { r.line(s); };
    if (n.batal) L("           SURAT JALAN INI DIBATALKAN : " + n.ktr2);
    // Marks the view as a monitor copy only.
    L("NO. DEBITUR  : " + n.relasi + "        hanya untuk cetak monitor       NOMOR : " + n.invoice);
    L("KEPADA YTH.                                                   TANGGAL : " + n.tanggal.dmy());
    L(n.nama + "                   TANGGAL PO : " + n.pesan.dmy());
    L(n.alamat + "           TANGGAL KIRIM : " + n.kirim.dmy());
    L(n.alamat2 + "     TANGGAL JATUH TEMPO : " + n.tempo.dmy());
    L(n.kota + "                                  KODE SALES/TIPE JUAL : " + n.sales + " / " + n.tipe +
      single_gudang(n));
    L(n.telp + "            SYARAT PENGIRIMAN : " + terms(n, o));
    L("NOMOR PO     : " + n.nomor + sp(27) + n.ktr2);
    L(company_rule(92, n.code_id));
    L("            BARANG                    SATUAN ");
    L("No.------------------------------- -----------     Qty        HARGA    DISC.              JUMLAH");
    L("   KODE       NAMA                  BOK    PAK                 (Rp)      %                  (Rp)");
    L(std::string(96, '-'));
    int i = 0;
    for (const PrintLine& l : n.lines)
        L(num(Decimal::from_int(++i), "99") + " " + pad(l.kode, 10) + " " + pad(l.nama, 20) + qty_cells(l) +
          num(l.qty, " 9999999") + num(l.unit, " 9999999.99") + num(l.col1, " 999.99") + "+" + num(l.col2, "999.99") +
          num(l.amount, kAmount));
    if (n.has_remark) {
        L("KETERANGAN :");
        L(n.remark1);
        L(n.remark2);
    }
    L(std::string(96, '-'));
    L(sp(23) + "JUMLAH --->" + num(n.box, " 9999") + num(n.pak, " 9999") + sp(32) + "Rp." + num(n.total, kAmount));
    for (const auto& t : totals_block(n, o, {65, 57, 65, 62, "POTONGAN : Rp.", "P.P.N    : Rp.", "JUMLAH BERSIH Rp."}))
        L(t);
    // Screen copies of types other than "FG" carry a notice that they may not be used for billing.
    if (trim(n.tipe) == "FG") {
        for (int j = 0; j < 2; ++j)
            L(" GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS GRATIS ");
    } else {
        L(" Perhatian : SJ ini tidak boleh untuk penagihan SJ ini tidak boleh untuk penagihan");
        L("             SJ ini tidak boleh untuk penagihan SJ ini tidak boleh untuk penagihan");
    }
    if (!o.tanpa_harga) {
        const auto w = words(n);
        L("TERBILANG : " + w.first);
        L(sp(12) + w.second);
    }
    // As on paper, the warehouse attachment appears only for notes with more than one warehouse,
    // on its own page.
    if (n.gudang.size() > 1) {
        r.new_page();
        for (const auto& l : attachment_head(n, true)) L(l);
    }
    // Hands the collected lines to the report output at 96 columns, the width of the rules above.
    r.CETLAPOR(96, "CBR", 3, 0, 1, false, false);
}

// False when the print did not go through. STK2E then unlocks the header without marking it
// printed.
bool to_printer(const std::string& bytes) { return shell::print_document("SURAT JALAN", bytes); }

// The areas are opened in turn and the chain stops at the first failure. The returned references
// point into open areas and stay valid only until close_all.
std::optional<NoteTables> open_tables(const std::string& letter) {
    storage::WorkArea *mastbrj = nullptr, *catatan = nullptr, *relasi = nullptr, *transak = nullptr;
    books::SalesAreas sales;
    const bool ok = (sales = open_sales_areas(letter)).invoice && (mastbrj = books::open_area(mastbrj_layout(), 1)) &&
                    (catatan = books::open_area(catatan_layout(), 1)) &&
                    (relasi = books::open_area("Relasi", {"Relasi"}, 1, "Relasi")) &&
                    (transak = books::open_area("transak", {"transak"}, 1, "Transak")) && data::OPEN_SETUP();
    if (!ok) return std::nullopt;
    return NoteTables{*sales.invoice, *sales.kartu, *mastbrj, *catatan, *relasi, *transak};
}

// The branch letter of the run: nullopt when the user may not go on.
std::optional<std::string> branch_letter() {
    // With PERWAKILAN set, the user must pass the log-in, and the branch comes from the user's
    // CABANG confirmed by branch_to_work_on. Without it, the program code must contain L and the
    // letter is empty.
    if (!trim(data::g().PERWAKILAN).empty()) {
        const std::string name = shell::KUNCI("I", "3");
        if (!shell::LOGIN_OK(name)) {
            data::close_all();
            return std::nullopt;
        }
        // The log-in leaves the user's row in its TRANSAK area, found here by name.
        const std::string letter = data::upper(trim(data::ws().area("TRANSAK").str("CABANG")));
        data::close_all();
        return shell::branch_to_work_on(letter);
    }
    if (data::g().PROGKODE.find('L') == std::string::npos) {
        shell::PESAN("Modul ini Kode Programnya L, Level Minimal 3, anda tidak berhak menjalankan");
        return std::nullopt;
    }
    return std::string();
}

// Marks the note the header area stands on (locked) printed and unlocks it.
void mark_printed(storage::WorkArea& h) {
    h.put("CETAK", true);
    // The print date is set only on the first print, so later reprints keep the original date.
    if (h.date("TG_CETAK").empty()) h.put("TG_CETAK", data::today());
    h.unlock_record();
}

}  // namespace

// The header must be positioned as for build. The attachment is produced only for notes spread
// over more than one warehouse.
std::string note_bytes(const NoteTables& t, const NoteOptions& o, bool attachment) {
    const Note n = build(t, o);
    if (!attachment) return paper_note(n, o);
    return n.gudang.size() > 1 ? paper_attachment(n) : std::string();
}

// A first print is always allowed. A reprint is allowed only for form kJualP or when the user
// holds the "\ACC" token.
bool may_print(std::string_view form, bool printed) {
    return !printed || trim(form) == kJualP || shell::HAS_TOKEN("\\ACC");
}

// Closes every area first, then picks the branch and opens its tables. The dialog repeats until
// Escape or a blank number, and each printed note moves the number on to the next header.
void STK2E() {
    data::close_all();
    const auto letter = branch_letter();
    if (!letter) return;
    const std::optional<NoteTables> opened = open_tables(*letter);
    if (!opened) {
        data::close_all();
        return;
    }
    const NoteTables& t = *opened;
    NoteOptions o;
    // Kept across rounds, so the next invoice after a printed one comes up already filled in.
    std::string nomor(kInvoiceWidth, ' ');
    ledger::run_entry(kColour, "", [&] {
        for (;;) {
            shell::ISHADOW(8, 18, 17, 62, kColour, true);
            shell::CENTER(9, "          MENCETAK SURAT JALAN          ", kColour);
            const char* labels[] = {"Nomor Sj      :", "Netto         :", "Disc. dicetak :", "Ppn dicetak   :",
                                    "Tanpa Harga   :", "Keterangan    :"};
            for (int i = 0; i < 6; ++i) shell::CETAK(10 + i, 20, labels[i], kColour);
            screen::Form f(kFieldColour);
            f.end_keys = {};
            shell::Lookup lk;
            lk.alias = std::string(kInvoiceAlias);
            lk.fields = {"FORM", "INVOICE", "RELASI", "TANGGAL", "SALES"};
            lk.headings = {"Form", "Invoice", "Relasi", "Tanggal", "Sales"};
            lk.ret = 2;
            // The lookup runs under INVOICE3 and the order goes back to INVOICE1 before seeking. A
            // blank number clears the form so the read ends. An unknown number is refused, and so
            // is a note with no lines unless its form is kKnvs.
            f.text(10, 36, nomor, "@!").valid([&](screen::Form& form, screen::Field& fld) {
                storage::WorkArea& h = t.invoice;
                h.set_order(INVOICE3);
                std::string typed = fld.str();
                const bool asked = shell::ASK_CODE(typed, lk);
                h.set_order(INVOICE1);
                fld.set_str(pad(typed, kInvoiceWidth));
                if (!asked) return false;
                if (trim(typed).empty()) {
                    form.clear_gets();
                    return true;
                }
                if (!h.seek(pad(typed, kInvoiceWidth))) {
                    shell::PESAN("Surat Jalan tidak terdaftar");
                    return false;
                }
                bool any = false;
                walk_lines(t.kartu, h.str("FORM"), h.str("INVOICE"), [&] { any = true; });
                if (trim(h.str("FORM")) != kKnvs && !any) {
                    shell::PESAN("Surat Jalan tidak ada isinya");
                    return false;
                }
                return true;
            });
            f.logical(11, 36, o.netto, "Y");
            f.logical(12, 36, o.disc, "Y");
            f.logical(13, 36, o.ppn, "Y");
            f.logical(14, 36, o.tanpa_harga, "Y");
            f.logical(15, 36, o.keterangan, "Y");
            const screen::ReadResult r = f.read();
            nomor = pad(f.field(0).str(), kInvoiceWidth);
            // Escape or a blank number leaves the dialog.
            if (r.escaped || trim(nomor).empty()) break;
            o.netto = f.field(1).logical();
            o.disc = f.field(2).logical();
            o.ppn = f.field(3).logical();
            o.tanpa_harga = f.field(4).logical();
            o.keterangan = f.field(5).logical();
            storage::WorkArea& h = t.invoice;
            h.set_order(INVOICE1);
            // Seeks again, since the lookup may have left the area elsewhere.
            if (!h.seek(nomor)) continue;
            if (trim(h.str("FORM")) == kKnvs) break;
            if (h.logical("CETAK")) shell::PESAN("surat jalan pernah dicetak tg. " + h.date("TG_CETAK").dmy());
            const int k = shell::PESAN("Cetak SURAT JALAN, tekan tombol  P)-Printer, M)-monitor, [Esc]=batal");
            // The screen view takes no lock and leaves the note unmarked.
            if (k == 'M' || k == 'm') {
                show_note(build(t, o), o);
                continue;
            }
            if (k != 'P' && k != 'p') continue;
            // The header stays locked from the check to the mark, so that two
            // workstations never both print a note that may go out once.
            if (!data::LOCK_REC(h)) continue;
            if (!may_print(h.str("FORM"), h.logical("CETAK"))) {
                h.unlock_record();
                screen::alert(kPrintedOnce, {"Ok"});
                continue;
            }
            const Note n = build(t, o);
            if (!to_printer(paper_note(n, o))) {
                h.unlock_record();
                continue;
            }
            // The attachment is optional and its print result is not checked. The note is marked
            // printed either way once the note itself was printed.
            if (n.gudang.size() > 1) {
                const int a = shell::PESAN("Tekan [P], untuk cetak lampiran");
                if (a == 'P' || a == 'p') to_printer(paper_attachment(n));
            }
            mark_printed(h);
            // Moves to the next header so its number is offered in the next round. At end of file
            // the last number stays.
            h.skip();
            if (!h.eof()) nomor = h.str("INVOICE");
        }
    });
}

}  // namespace documents
