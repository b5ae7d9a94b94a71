// Print of a deduction request.
#include "deductions/request_print.h"

#include <cstdio>

#include "books/giro_register.h"
#include "books/sales_tables.h"
#include "deductions/deduction_requests.h"
#include "deductions/deduction_tables.h"
#include "books/ledger.h"
#include "reports/kernel/picture.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/table_access.h"
#include "data/text.h"

namespace deductions {

using namespace books;

namespace {

using storage::Date;
using storage::Decimal;

constexpr const char* kBoxColour = "W+/b";
constexpr const char* kFormColour = "W+/b,Gr+/r";

// Formats a figure through a report picture; each picture below carries its own leading or
// trailing space as the gap between columns.
std::string fmt(Decimal v, const char* picture) { return reports::figure(v, picture); }

// An absent field yields zero at two decimals instead of failing, so a table without DISCOUNT or
// DISCOUNT2 still prints the line.
Decimal field_num(storage::WorkArea& a, const char* name) {
    const int i = a.field_index(name);
    return i < 0 ? Decimal(0, 2) : a.num(i);
}
Date field_date(storage::WorkArea& a, const char* name) {
    const int i = a.field_index(name);
    return i < 0 ? Date{} : a.date(i);
}

// The lines of one request line: the invoice line, completed by its first payment, and
// one indented line per further payment.
std::vector<std::string> request_lines(const DeductionTables& t, storage::WorkArea& d, int position, Decimal& value) {
    storage::WorkArea& p = t.piutang;
    storage::WorkArea& rel = t.relasi;
    storage::WorkArea& inv = t.invoice;
    storage::WorkArea& krt = t.kartu;
    storage::WorkArea& giro = t.giro;
    const std::string nota = d.str("NOTA");
    const std::string tnota = data::trim(nota);
    // The print order is the card's two discounts first, then the invoice's two, although the
    // invoice is read first; a missing row leaves its pair at zero.
    Decimal disc[4] = {Decimal(0, 2), Decimal(0, 2), Decimal(0, 2), Decimal(0, 2)};
    Date inv_date, sent;
    if (inv.seek(std::string(books::kJualPlus) + tnota)) {
        disc[2] = field_num(inv, "DISCOUNT");
        disc[3] = field_num(inv, "DISCOUNT2");
        inv_date = field_date(inv, "TANGGAL");
        sent = field_date(inv, "KIRIM");
    }
    if (krt.seek(std::string(books::kJualPlus) + tnota)) {
        disc[0] = field_num(krt, "DISCOUNT");
        disc[1] = field_num(krt, "DISCOUNT2");
    }
    // The ledger is put in PIUTANG3 order before the seek, because the key is the note padded to
    // kNotaWidth plus kPiutPlus and the payment walk needs the note's rows to follow that row.
    p.set_order(books::PIUTANG3);
    const bool has_invoice = p.seek(data::pad(nota, books::kNotaWidth) + std::string(books::kPiutPlus));
    const Decimal debet = has_invoice ? p.num("DEBET") : Decimal(0, 2);
    // The caller passes zero for each line, so value comes back equal to the invoice debet, or
    // zero when there is no ledger row.
    value += debet;
    const std::string relasi = d.str("RELASI");
    const std::string name = rel.seek(relasi) ? rel.str("NAMA") : std::string();
    char pos[16];
    std::snprintf(pos, sizeof pos, "%3d ", position);
    std::string head = std::string(pos) + data::pad(relasi, 9) + " " + data::pad(name, 25) + " " + data::pad(nota, 15) +
                       " " + inv_date.dmy() + " " + sent.dmy() + " " + data::pad(has_invoice ? p.str("TIPE") : "", 2) +
                       fmt(debet, " 9,999,999,999.99");
    for (const Decimal& x : disc) head += fmt(x, " 999.99");
    head += " " + data::pad(d.str("KDTT"), 2) + fmt(d.num("TARIF"), " 999.99") + fmt(d.num("POTONGAN"), " 999,999,999.99 ") +
            data::pad(d.str("NO_BPT"), 10) + " ";
    std::vector<std::string> out;
    // The balance runs down from the debet; for example, 1,000.00 with payments of 400.00 and
    // 600.00 shows 600.00 and then 0.00 under SISA.
    Decimal balance = debet;
    if (has_invoice) {
        const std::string key = data::pad(nota, books::kNotaWidth);
        // The first skip moves past the invoice row itself, and every following row with the same
        // padded NOTA counts as a payment.
        for (p.skip(); !p.eof() && p.str("NOTA") == key; p.skip()) {
            const std::string nomor = data::trim(p.str("NOMOR")).empty() ? p.str("KTR") : p.str("NOMOR");
            const Decimal k = p.num("KREDIT");
            balance -= k;
            Date cleared;
            // A clearing date is sought only for payments with a NOMOR, keyed by NOMOR padded to
            // kNomorWidth plus kGiroPlus; otherwise, or when no giro row matches, TG.CAIR stays
            // empty.
            if (!data::trim_view(p.str("NOMOR")).empty() &&
                giro.seek(data::pad(p.str("NOMOR"), books::kNomorWidth) + std::string(books::kGiroPlus)))
                cleared = giro.date("TG_JURNAL");
            const Date g = p.date("GIRO");
            // The day count is zero when either date is empty, rather than a difference taken
            // against an empty date.
            const int days = g.empty() || inv_date.empty() ? 0 : g - inv_date;
            const std::string pay = data::pad(nomor, 20) + fmt(k, " 9,999,999,999.99 ") + cleared.dmy() +
                                    fmt(Decimal::from_int(days), " 999") + fmt(balance, " 9,999,999,999.99 ");
            // The first payment completes the head; the 162 spaces match the head's width, so
            // later payments line up under it, and widening a head column means changing this
            // count.
            out.push_back((out.empty() ? head : std::string(162, ' ')) + pay);
        }
    }
    // A line without a ledger invoice, or without payments, still prints its head alone.
    if (out.empty()) out.push_back(head);
    return out;
}

// Expects h to stand on the request header, and d in an order where seeking the request number
// finds its detail rows together.
void print_request(const DeductionTables& t, int per_page) {
    storage::WorkArea& h = t.pott_hdr;
    storage::WorkArea& d = t.pott_dtl;
    const std::string nomor = h.str("NOMOR");
    const std::string rule(231, '=');
    shell::LineReport rep;
    auto heading = [&] {
        rep.new_page();
        rep.line("PENGAJUAN POTONGAN PELUNASAN ");
        rep.line("NOMOR     : " + nomor + ", CABANG : " + h.str("KDCB") + ",  TANGGAL : " + h.date("TANGGAL").dmy());
        rep.line("TG. INPUT : " + h.date("TGINPUT").dtos() + ", NIK    : " + h.str("OPERATOR"));
        rep.line(rule);
        rep.line("    -------------------------------------------------SURAT JALAN-----------------------------------"
                 "-------------------------- -------------POTONGAN------------- -------------------PEMBAYARAN--------"
                 "-----------------            SISA");
        rep.line("NO  KODE      NAMA RELASI               INVOICE         TANGGAL    TG KIRIM   TP     NOM. INVOICE  "
                 "         DISCOUNT          KD    %          NOMINAL NOMOR BPT  NOMOR GIRO                    NOMINAL "
                 "TG.CAIR     HR          PIUTANG");
        rep.line(rule);
    };
    Decimal value(0, 2), deduction(0, 2);
    // value and deduction are never reset, so each footer shows the totals up to its page; the
    // signature block repeats on every page.
    auto footer = [&] {
        rep.line(rule);
        rep.line(std::string(85, ' ') + fmt(value, "99,999,999,999.99") + std::string(36, ' ') +
                 fmt(deduction, "99,999,999,999.99"));
        rep.line(" Yang Membuat       Mengetahui              Mengetahui         Mengetahui          Mengetahui");
        for (int i = 0; i < 4; ++i) rep.line("");
        rep.line("(Administrasi)    (    AAO     )           (   BM K1   )      (   BM K2   )      (    B O M    )");
    };
    heading();
    int on_page = 0, position = 0;
    for (bool ok = d.seek(nomor); ok && !d.eof() && d.str("NOMOR") == nomor; d.skip()) {
        Decimal line_value(0, 2);
        const std::vector<std::string> lines = request_lines(t, d, ++position, line_value);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The break is checked before each printed line, so a line's payments can continue on
            // the next page under a fresh heading.
            if (on_page >= per_page) {
                footer();
                heading();
                on_page = 0;
            }
            // The line's amounts count from the page that prints its invoice line.
            if (i == 0) {
                value += line_value;
                deduction += d.num("POTONGAN");
            }
            rep.line(lines[i]);
            ++on_page;
        }
    }
    footer();
    // The record number is kept and restored before the mark is written, so CETAK lands on this
    // request even if the area moved during output.
    const std::uint32_t rec = h.recno();
    if (!rep.CETLAPOR(231, " CETAK FORM ", 10, 0, 1, false, h.logical("CETAK"), true)) return;
    h.go_to(rec);
    if (!data::LOCK_REC(h)) return;
    h.put("CETAK", true);
    h.flush();
    h.unlock_record();
}

}  // namespace

// Prompts repeatedly for a request number and a number of lines per page; Esc or a blank number
// ends the loop, and an unknown number just prompts again.
void CPOTDRAF() {
    data::close_all();
    const std::optional<DeductionTables> t = open_deduction_tables();
    if (!t) return;
    const screen::SavedScreen saved(screen::SavedScreen::Colour);
    storage::WorkArea& h = t->pott_hdr;
    h.set_order(1);
    long per_page = 55;
    for (;;) {
        shell::ISHADOW(9, 22, 14, 58, kBoxColour, true);
        shell::CETAK(10, 28, "  CETAK DRAFT POTONGAN  ", kBoxColour);
        shell::CETAK(12, 25, "NOMOR   :", kBoxColour);
        shell::CETAK(13, 25, "BRS/HAL :", kBoxColour);
        screen::Form f(kFormColour);
        f.text(12, 35, std::string(kRequestWidth, ' '), "@!");
        f.number(13, 35, Decimal::from_int(per_page), "99");
        const screen::ReadResult r = f.read();
        const std::string nomor = data::trim(f.field(0).str());
        if (r.escaped || nomor.empty()) break;
        // The two-digit field has a floor of one (0 becomes 1), and the value is offered again at
        // the next prompt.
        per_page = std::max<long>(1, f.field(1).num().int_part());
        if (h.seek(data::pad(nomor, kRequestWidth))) print_request(*t, static_cast<int>(per_page));
    }
    data::close_all();
}

}  // namespace deductions
