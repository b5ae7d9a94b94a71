// Receipt form print and posting (CLN): the form "FORM PELUNASAN PIUTANG (TT)" through
// the report engine and, once it reached a printer, the receipt's lines posted into
// PIUTANG as "PIUT-" rows with the customers' balances lowered.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/payment_codes.h"
#include "books/receipts.h"
#include "ledger/receivable_entry_common.h"
#include "ledger/receipts.h"
#include "books/ledger.h"
#include "reports/kernel/picture.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "shell/login.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace ledger {

using namespace books;

using storage::Date;
using storage::Decimal;

namespace {

// Every form line is built to this width; the heading rules, the group bars at 122 and 206 and the
// row layout in row_line all assume 225 columns.
constexpr int kWidth = 225;
const char* const kFormTitle = "FORM PELUNASAN PIUTANG (TT)";

// The tables of the form print, opened by open_tables.
struct Tables {
    // References, not pointers: a Tables only exists once open_tables has opened all six areas, so
    // no member can be null.
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
    storage::WorkArea& karyawan;
    storage::WorkArea& giro;
    storage::WorkArea& tt_hdr;
    storage::WorkArea& tt_dtl;
};

// The receipt chosen in the box.
struct Chosen {
    std::string kdcb, tt;
    // The header's CECKING date, which is printed in the last line of the form as "tg. input".
    Date tanggal, cecking;
    std::string operator_text;
    std::string key() const { return receipt_key(kdcb, tt); }
};

// Amounts of one printed row or of a sum line: cash, BG, transfer, payment sum, return,
// discount, cost, PPN, FS, FB, deduction sum, total.
struct Sums {
    // Slots 3 (payment sum), 10 (deduction sum) and 11 (total) are never set directly; add fills
    // them from the other nine.
    std::array<Decimal, 12> v{};
    // Example: add(Giro, 100) adds 100 to v[1], v[3] and v[11]; add(Tax, 10) adds 10 to v[7],
    // v[10] and v[11]. A column missing from the map makes at() throw std::out_of_range.
    void add(FormColumn c, Decimal amount) {
        static const std::map<FormColumn, int> at = {
            {FormColumn::Cash, 0},     {FormColumn::Giro, 1}, {FormColumn::Transfer, 2}, {FormColumn::Return, 4},
            {FormColumn::Discount, 5}, {FormColumn::Cost, 6}, {FormColumn::Tax, 7},      {FormColumn::FS, 8},
            {FormColumn::FB, 9}};
        const int i = at.at(c);
        v[static_cast<std::size_t>(i)] += amount;
        if (i <= 2) v[3] += amount;
        else v[10] += amount;
        v[11] += amount;
    }
    // Adds a row into its company group and a group into the grand total, slot by slot, so the
    // derived sums stay consistent.
    void add(const Sums& o) {
        for (std::size_t i = 0; i < v.size(); ++i) v[i] += o.v[i];
    }
};

std::string num(Decimal v, std::string_view picture) { return reports::figure(v, picture); }

// The three caption lines and rules of a page.
void heading(shell::LineReport& rep, const Chosen& c) {
    // The title is 27 characters, so the left part is padded to 198 and the title ends at the last
    // column.
    std::string first = pad("NOMOR TT : " + trim(c.kdcb) + " / " + trim(c.tt), kWidth - static_cast<int>(std::string(kFormTitle).size()));
    rep.line(first + kFormTitle, "CBH");
    rep.line("TANGGAL  : " + c.tanggal.dmy(), "C");
    rep.line(std::string(kWidth, '='), "C");
    // Group spans: payment 41..121, deduction 122..205, total 206..224.
    auto centre = [](std::string& line, int from, int to, std::string_view text) {
        // Example: "P E L U N A S A N" (17 chars) over 41..121 gives w = 81 and starts at 41 +
        // 64/2 = 73; std::max keeps a text longer than its span starting at `from`.
        const int w = to - from + 1;
        const int at = from + std::max(0, (w - static_cast<int>(text.size())) / 2);
        line.replace(static_cast<std::size_t>(at), text.size(), text);
    };
    std::string groups(kWidth, ' ');
    centre(groups, 41, 121, "P E L U N A S A N");
    centre(groups, 122, 205, "P O T O N G A N");
    centre(groups, 206, 224, "T O T A L");
    rep.line(groups, "C");
    std::string cols(kWidth, ' ');
    cols.replace(4, 8, "NO. NOTA");
    cols.replace(16, 6, "RELASI");
    cols.replace(116, 6, "JUMLAH");
    cols.replace(200, 6, "JUMLAH");
    rep.line(cols, "C");
    std::string caps(kWidth, ' ');
    auto cap = [&caps](int at, std::string_view t) { caps.replace(static_cast<std::size_t>(at), t.size(), t); };
    cap(42, "CASH");
    cap(54, "TGL");
    cap(65, "BG");
    cap(77, "TGL");
    cap(88, "TRANSFER");
    cap(100, "TGL");
    cap(123, "RETUR");
    cap(135, "DISCOUNT");
    cap(147, "BIAYA");
    cap(159, "PPN");
    cap(171, "FS");
    cap(183, "FB");
    rep.line(caps, "C");
    std::string rule(kWidth, '=');
    // These bars mark where the payment, deduction and total groups meet, and they line up with
    // the bars row_line writes.
    rule[122] = '|';
    rule[206] = '|';
    rep.line(rule, "C");
}

// Layout: 3 + 1 + 12 + 25 = 41 columns before the cash amount; if each figure is as wide as its
// picture, the bars fall at 122 and 206 and the trailing blank ends the line at 225.
std::string row_line(int no, std::string_view nota, std::string_view name, const Sums& s,
                     const std::array<Date, 3>& dates) {
    std::string no_text = std::to_string(no);
    // Right-aligns the number in three columns: 7 becomes "  7"; a number of four or more digits
    // is left unpadded and pushes the line wider.
    no_text.insert(0, 3 - std::min<std::size_t>(3, no_text.size()), ' ');
    std::string l = no_text + " " + pad(nota, 12) + pad(name, 25);
    // Each payment kind takes an amount and the date found for it; an empty date prints as ten
    // blanks.
    for (int i = 0; i < 3; ++i)
        l += " " + num(s.v[static_cast<std::size_t>(i)], "999,999,999") + " " + pad(dates[static_cast<std::size_t>(i)].empty() ? "" : dates[static_cast<std::size_t>(i)].dmy(), 10);
    l += " " + num(s.v[3], "999,999,999");
    l += "|" + num(s.v[4], "999,999,999");
    for (int i = 5; i <= 10; ++i) l += " " + num(s.v[static_cast<std::size_t>(i)], "999,999,999");
    l += "|" + num(s.v[11], "99,999,999,999.99") + " ";
    return l;
}

// The sums' wider pictures end under their columns: the label takes 3 columns less than
// a row's number, invoice and name, so the line stays within the form's width.
std::string sum_line(std::string_view label, const Sums& s, bool bars) {
    // With bars false the grand total line uses blanks where the sub totals show '|'.
    const std::string bar = bars ? "|" : " ";
    std::string l = pad(label, 38);
    // Each triple is 1 + 14 + 1 + 7 = 23 columns, the same as a row's 1 + 11 + 1 + 10, so amounts
    // end under the row amounts.
    for (int i = 0; i < 3; ++i) l += " " + num(s.v[static_cast<std::size_t>(i)], "99,999,999,999") + " " + std::string(7, ' ');
    l += " " + num(s.v[3], "99,999,999,999");
    l += bar + num(s.v[4], "999,999,999");
    for (int i = 5; i <= 10; ++i) l += " " + num(s.v[static_cast<std::size_t>(i)], "999,999,999");
    l += bar + num(s.v[11], "99,999,999,999.99");
    return l;
}

// Builds the form's pages and the posting list.
bool build_form(const Tables& t, shell::LineReport& rep, const Chosen& c, int rows_per_page,
                std::vector<ReceiptLine>& posting) {
    storage::WorkArea& d = t.tt_dtl;
    storage::WorkArea& p = t.piutang;
    storage::WorkArea& g = t.giro;
    storage::WorkArea& rel = t.relasi;
    // The nested loops take a receipt's detail rows in TT_DTL3 order; a company whose rows come
    // back after another company's would start a second group with its own sub total.
    d.set_order(TT_DTL3);
    p.set_order(PIUTANG3);
    g.set_order(books::GIRO2);
    const std::string key = c.key();

    int body = 0;
    // Breaks the page once more than rows_per_page + 1 body lines are written; sub totals count 3.
    // Example: with 50 rows per page the break comes when body reaches 52.
    auto new_page_if_full = [&] {
        if (body > rows_per_page + 1) {
            rep.new_page();
            heading(rep, c);
            body = 0;
        }
    };
    rep.new_page();
    heading(rep, c);

    Sums total;
    // If the receipt has no detail rows the form still prints its headings and a zero total, and
    // the posting list stays empty.
    bool ok = d.seek(key);
    while (ok && !d.eof() && d.str("KDCB") + d.str("TT") == key) {
        const std::string company = d.str("CODE_ID");
        Sums group;
        int no = 0;
        while (!d.eof() && d.str("KDCB") + d.str("TT") == key && d.str("CODE_ID") == company) {
            const std::string nota = d.str("NOTA");
            Sums row;
            std::array<Date, 3> dates{};
            // The invoice's first ledger row in kind order, and its customer.
            std::string relasi, tipe, sales, pajak, name;
            // When the invoice has no ledger row, the row prints with an empty name and its
            // posting lines carry empty relasi, tipe, sales and pajak.
            if (p.seek(nota)) {
                relasi = p.str("RELASI");
                tipe = p.str("TIPE");
                sales = p.str("SALES");
                pajak = p.str("PAJAK");
                if (rel.seek(relasi)) name = rel.str("NAMA");
            }
            while (!d.eof() && d.str("KDCB") + d.str("TT") == key && d.str("CODE_ID") == company &&
                   d.str("NOTA") == nota) {
                const std::string id = d.str("ID");
                const Decimal amount = d.num("KREDIT").rescaled(2);
                const FormColumn col = form_column(id);
                row.add(col, amount);
                // Only cash, BG and transfer have date slots (0, 1, 2); the first detail row with
                // a giro number found in the register sets its slot, and later ones do not replace
                // it.
                const int di = col == FormColumn::Cash ? 0 : col == FormColumn::Giro ? 1 : col == FormColumn::Transfer ? 2 : -1;
                if (di >= 0 && dates[static_cast<std::size_t>(di)].empty() && !trim(d.str("NOMOR")).empty() &&
                    g.seek(d.str("NOMOR")))
                    dates[static_cast<std::size_t>(di)] = g.date("TANGGAL");
                ReceiptLine e;
                e.relasi = relasi;
                e.nota = nota;
                e.tipe = tipe;
                e.sales = sales;
                e.kredit = amount;
                e.ktr = ledger_ktr(id, d.str("KTR"));
                e.nomor = d.str("NOMOR");
                e.giro = d.date("GIRO");
                e.code_id = d.str("CODE_ID");
                e.pajak = pajak;
                e.urut = d.str("URUT");
                // Every detail row goes into the posting list, even those whose amounts land in
                // deduction columns.
                posting.push_back(e);
                d.skip();
            }
            new_page_if_full();
            rep.line(row_line(++no, nota, name, row, dates), "C");
            ++body;
            group.add(row);
        }
        new_page_if_full();
        rep.line(std::string(kWidth, '-'), "C");
        rep.line(sum_line("                     ** SUB TOTAL **", group, true), "C");
        rep.line(std::string(kWidth, '-'), "C");
        body += 3;
        total.add(group);
    }
    rep.line(std::string(kWidth, '='), "C");
    rep.line(sum_line("                     ** T O T A L **", total, false), "C");
    rep.line("", "C");
    rep.line("tg. input : " + c.cecking.dmy() + ", operator : " + c.operator_text, "C");
    p.set_order(PIUTANG3);
    // The result depends only on the report's state, not on whether the receipt's detail rows were
    // found.
    return rep.ok();
}

// Posts the list into the ledger (the receipt's "PIUT-" rows with the customers'
// balances).
bool post(const Tables& t, const Chosen& c, const std::vector<ReceiptLine>& posting) {
    // Brace initialization fills ReceiptAreas in its member declaration order, so this order has
    // to match that declaration.
    const ReceiptAreas into{&t.tt_hdr, &t.tt_dtl, &t.giro, &t.piutang, &t.relasi};
    return post_receipt(into, c.kdcb, c.tt, c.tanggal, posting, ReceiptKind::Payment, data::today(), data::g().MNIK);
}

std::optional<Tables> open_tables() {
    storage::WorkArea *relasi = nullptr, *piutang = nullptr, *karyawan = nullptr, *giro = nullptr, *tt_hdr = nullptr,
                      *tt_dtl = nullptr;
    // Each open runs only if the ones before it succeeded; on any failure the caller closes
    // whatever was opened.
    if ((relasi = open_area("RELASI", {"RELASI"}, 0)) && (piutang = open_area(piutang_layout(), PIUTANG3)) &&
        (karyawan = open_area("KARYAWAN", {"Karyawan"}, 0)) && (giro = open_area(giro_layout(), books::GIRO2)) &&
        data::OPEN_SETUP() && (tt_hdr = open_area(tt_hdr_layout(), TT_HDR1)) &&
        (tt_dtl = open_area(tt_dtl_layout(), TT_DTL3)))
        return Tables{*relasi, *piutang, *karyawan, *giro, *tt_hdr, *tt_dtl};
    return std::nullopt;
}

// The receipt's date, first-save date and operator text (employee's name and NIK).
void take_header(const Tables& t, Chosen& c, storage::WorkArea& h) {
    c.tanggal = h.date("TANGGAL");
    c.cecking = h.date("CECKING");
    const std::string op = h.str("OPERATOR");
    std::string name;
    storage::WorkArea& k = t.karyawan;
    // The employee table is searched with the operator code padded to 10; if none is found the
    // text is just " (code)".
    if (k.seek(pad(op, 10))) name = trim(k.str("NAMA"));
    c.operator_text = name + " (" + trim(op) + ")";
}

// The receipt number check of the box.
bool CNT_(const Tables& t, Chosen& c, screen::Field& kdcb, screen::Field& f) {
    std::string text = f.str();
    c.kdcb = pad(kdcb.str(), kKdcbWidth);
    // A '?' anywhere in the field opens a lookup of TT_HDR headers limited to the chosen branch;
    // the field takes the lookup's text even when the lookup is left without a choice.
    if (text.find('?') != std::string::npos) {
        shell::Lookup lk;
        lk.alias = "TT_HDR";
        lk.fields = {"KDCB", "TT", "TANGGAL"};
        lk.headings = {"CABANG", "NO. TT", "Tanggal"};
        lk.ret = 2;
        lk.prefix = c.kdcb;
        t.tt_hdr.set_order(TT_HDR1);
        const bool ok = shell::ASK_CODE(text, lk);
        f.set_str(pad(text, kTtWidth));
        if (!ok) return false;
    }
    c.tt = pad(f.str(), kTtWidth);
    // An empty number is accepted so that the box can be left; run then ends the loop.
    if (trim(c.tt).empty()) return true;
    storage::WorkArea& h = t.tt_hdr;
    h.set_order(TT_HDR1);
    if (!h.seek(c.key())) return false;
    // A receipt already printed can be printed again only by a user holding the \EDP token.
    if (h.logical("CETAK") && !shell::HAS_TOKEN("\\EDP")) {
        shell::PESAN("TT cuma sekali cetak");
        return false;
    }
    take_header(t, c, h);
    return true;
}

// Prints one receipt and posts it. The receipt's header row stays locked from the
// moment it is chosen until it is marked printed, so that a second workstation waits
// and then finds it printed.
void print_and_post(const Tables& t, Chosen& c, int rows_per_page) {
    storage::WorkArea& h = t.tt_hdr;
    h.set_order(TT_HDR1);
    // If the header is gone or another workstation holds its lock, nothing is printed and no
    // message is given.
    if (!h.seek(c.key()) || !data::LOCK_REC(h)) return;
    // Checked again under the lock, since another workstation may have printed the receipt after
    // CNT_ passed it.
    const bool printed_before = h.logical("CETAK");
    if (printed_before && !shell::HAS_TOKEN("\\EDP")) {
        h.unlock_record();
        shell::PESAN("TT cuma sekali cetak");
        return;
    }
    take_header(t, c, h);
    // The record number is kept because posting works on the same header area, and the mark and
    // the unlock must hit this receipt's row.
    const std::uint32_t rec = h.recno();
    std::vector<ReceiptLine> posting;
    bool reached_printer = false;
    {
        shell::LineReport rep;
        if (build_form(t, rep, c, rows_per_page, posting))
            reached_printer = rep.CETLAPOR(kWidth, "FORM PELUNASAN", 2, 0, 10, true, false, true);
    }
    // A form that did not reach a printer posts nothing and leaves CETAK unset, so the receipt can
    // be printed again.
    if (reached_printer) {
        // The ledger rows and the printed mark go together.
        shell::SAVE_WHOLE([&] {
            if (!post(t, c, posting)) return false;
            // If posting fails the lambda returns false before the mark is set, so the header is
            // not marked printed.
            h.go_to(rec);
            h.put("CETAK", true);
            return true;
        });
    }
    // The unlock runs on every path past the lock, printed or not.
    h.go_to(rec);
    h.unlock_record();
}

void run() {
    // Closes whatever areas are open so that open_tables starts from none.
    data::close_all();
    const std::optional<Tables> t = open_tables();
    if (!t) {
        data::close_all();
        return;
    }
    auto& s = screen::scr();
    screen::SavedScreen saved(screen::SavedScreen::Colour);
    for (;;) {
        shell::ISHADOW(8, 20, 14, 59, "W+/B", true);
        shell::CENTER(9, "CETAK FORM PELUNASAN (TT)", "GR+/B");
        s.put(11, 22, "Kode Cabang : ", screen::parse_attr("W+/B"));
        s.put(12, 22, "Nomor TT : ", screen::parse_attr("W+/B"));
        s.put(13, 22, "Baris/Halaman : ", screen::parse_attr("W+/B"));
        Chosen c;
        screen::Form form("W+/B,N/W");
        form.text(11, 38, pad("", kKdcbWidth), "@!").valid([](screen::Form&, screen::Field& f) {
            std::string code = f.str();
            if (!shell::CARICABANG(code, false)) return false;
            f.set_str(pad(code, kKdcbWidth));
            return true;
        });
        form.text(12, 38, pad("", kTtWidth), "@!").valid([&t, &c](screen::Form& fm, screen::Field& f) {
            return CNT_(*t, c, fm.field(0), f);
        });
        // Rows per page, 50 by default; with 0 the page breaks once two body lines are written.
        form.number(13, 38, Decimal::from_int(50), "99");
        const screen::ReadResult r = form.read();
        // CNT_ passes an empty receipt number, so leaving the number empty is how the user leaves
        // the box.
        if (r.escaped || trim(form.field(1).str()).empty()) break;
        c.kdcb = pad(form.field(0).str(), kKdcbWidth);
        c.tt = pad(form.field(1).str(), kTtWidth);
        const int rows = static_cast<int>(form.field(2).num().int_part());
        // The form's box goes before the output dialogs, which open at its rows.
        saved.show();
        print_and_post(*t, c, rows);
        saved.show();
    }
    // Restores the screen that was there before the box.
    saved.put_back();
    data::close_all();
}

}  // namespace

// The CLN entry: run goes through run_guarded with "Gagal cetak TT" as its failure text.
void CLN() { run_guarded("Gagal cetak TT", run); }

}  // namespace ledger
