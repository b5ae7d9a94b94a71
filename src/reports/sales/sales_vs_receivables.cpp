/*
 * Compares the sales invoices of a date range in a branch's sales tables with the receivable
 * ledger, and adds ledger rows for sales that have none. ppj_open opens every table and sets the
 * headers to date order and the lines to kind + number order, which walk_period and sales_value
 * rely on; every other function takes the opened PpjTables. ppj_rows values each header through
 * its lines, sums the ledger's DEBET for it (or, for a return, the return register's) and keeps
 * the mismatches for ppj_text. genpiut_candidates lists sales with no ledger row at all, and
 * genpiut_add writes one under the header's record lock after checking the ledger again.
 */
#include "reports/sales/sales_vs_receivables.h"

#include <algorithm>
#include <cstdlib>

#include "books/sales_tables.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "screen/alert.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/run_state.h"
#include "data/table_access.h"

namespace reports::sales {

namespace {

// Width of the rules around the page head and above the totals; PPJ produces the page 127 wide.
constexpr std::size_t kWidth = 125;
// Rows per page; once a page holds this many, ppj_text starts a new one and the footer prints the
// totals so far.
constexpr int kLinesPerPage = 50;

// Value of the invoice the header area stands on: a sale over KELUAR × HARGA (or
// C_QTY × C_HARGA when C_QTY is set and `carton_price`), a return over MASUK × HARGA;
// positive both ways; exact (unrounded).
storage::Decimal sales_value(const PpjTables& t, bool retur, bool carton_price = true) {
    storage::WorkArea& h = *t.sales.invoice;
    storage::WorkArea& k = *t.sales.kartu;
    std::vector<books::SalesLine> v;
    // walk_lines visits the line records of the header's FORM and INVOICE, so the lines must be in
    // the kind + number order that ppj_open sets.
    books::walk_lines(k, h.str("FORM"), h.str("INVOICE"), [&] {
        books::SalesLine l;
        if (retur) {
            l.keluar = k.num("MASUK");
            l.harga = k.num("HARGA");
        } else if (carton_price && k.num("C_QTY") != storage::Decimal(0, 0)) {
            l.keluar = k.num("C_QTY");
            l.harga = k.num("C_HARGA");
        } else {
            l.keluar = k.num("KELUAR");
            l.harga = k.num("HARGA");
        }
        // Line discounts stay with each line; the header's two discounts go to document_value for
        // the whole document.
        l.d1 = k.num("DISCOUNT");
        l.d2 = k.num("DISCOUNT2");
        v.push_back(l);
    });
    return books::document_value(v, h.num("DISCOUNT"), h.num("DISCOUNT2"));
}

// Ledger rows of an invoice (NOTA + FORM order): `row` on each; false when none.
template <class Fn>
bool walk_nota(const PpjTables& t, std::string_view nota, Fn&& row) {
    storage::WorkArea& p = *t.ledger;
    const int fn = p.field("NOTA");
    // An empty number or a failed seek counts as no ledger row, and row is never called.
    if (nota.empty() || !p.seek(nota)) return false;
    bool any = false;
    // The loop goes on only while the trimmed NOTA equals nota exactly, so a seek that lands on
    // another number yields no row.
    for (; !p.eof() && rtrim(p.raw(fn)) == nota; p.skip()) {
        // The second argument is true only on the invoice's first ledger row; ppj_rows takes the
        // ledger-side customer and dates from that row.
        row(p, !any);
        any = true;
    }
    return any;
}

// Walks the invoices dated start..end in date order.
template <class Fn>
void walk_period(const PpjTables& t, storage::Date start, storage::Date end, Fn&& fn) {
    storage::WorkArea& h = *t.sales.invoice;
    const int ft = h.field("TANGGAL");
    const std::string last = dtos(end);
    // Seeks the first header dated on or after start. The loop then compares the stored TANGGAL
    // text with dtos(end), so it stops at the first header past end.
    h.seek(dtos(start), true);
    for (; !h.eof() && std::string_view(h.raw(ft)) <= last; h.skip()) fn(h);
}

}  // namespace

std::optional<PpjTables> ppj_open(std::string_view letter) {
    PpjTables t;
    if (!open_areas({{&t.settings, "Setup", {"Setup"}}, {&t.customers, "Relasi", {"Relasi"}}})) return std::nullopt;
    if (!(t.ledger = open_ledger(books::PIUTANG3)) || !(t.giros = open_register(books::GIRO1)) ||
        !(t.sales = books::open_sales_areas(letter)).invoice) {
        // Any later failure closes every open area, Setup and Relasi included, so the caller never
        // gets half of the tables.
        data::close_all();
        return std::nullopt;
    }
    // Both orders are set here because walk_period needs the headers by date and walk_lines needs
    // the lines by kind + number.
    t.sales.invoice->set_order(books::INVOICE4);
    t.sales.kartu->set_order(books::KSTOCK2);
    return t;
}

std::vector<PpjRow> ppj_rows(const PpjTables& t, storage::Date start, storage::Date end) {
    // The sales headers in date order with their lines, the ledger and the register
    // looked up, seen as one state of the tables: run again when a save came in between.
    const std::vector<storage::WorkArea*> areas{t.sales.invoice, t.sales.kartu, t.ledger, t.giros};
    // gathered_whole may call the lambda more than once, so it starts from an empty out each time.
    return reports::gathered_whole(areas, [&]() -> std::vector<PpjRow> {
        std::vector<PpjRow> out;
        storage::WorkArea& g = *t.giros;
        walk_period(t, start, end, [&](storage::WorkArea& h) {
            if (!rtrim(h.raw("NOMOR_ID")).empty()) return;
            const std::string form(rtrim(h.raw("FORM")));
            const bool retur = form == books::kJualMinus;
            // Only sale (kJualPlus) and return (kJualMinus) headers are compared; any other FORM
            // is skipped.
            if (!retur && form != books::kJualPlus) return;
            PpjRow r;
            r.retur = retur;
            r.invoice = std::string(rtrim(h.raw("INVOICE")));
            r.relasi = std::string(rtrim(h.raw("RELASI")));
            r.tanggal = h.date("TANGGAL");
            r.tempo = h.date("TEMPO");
            const storage::Decimal value = sales_value(t, retur);
            // piutang starts at zero in cents. An invoice with no ledger or register row is
            // therefore compared against 0 and is listed whenever its value has a non-zero integer
            // part.
            r.piutang = storage::Decimal(0, 2);
            if (!retur) {
                walk_nota(t, r.invoice, [&](storage::WorkArea& p, bool first) {
                    if (first) {
                        r.p_relasi = std::string(rtrim(p.raw("RELASI")));
                        r.p_tanggal = p.date("TANGGAL");
                        r.p_tempo = p.date("TEMPO");
                    }
                    r.piutang += p.num("DEBET");
                });
            } else if (!r.invoice.empty()) {
                // Return notes: "RETR+" rows of the register under the invoice number.
                const std::string key = std::string(books::kRetrPlus) + r.invoice;
                const int fn = g.field("NOMOR"), ff = g.field("FORM");
                bool first = true;
                // A return with no register rows keeps an empty p_relasi and a piutang of 0.
                if (g.seek(key)) {
                    for (; !g.eof() && rtrim(g.raw(ff)) == books::kRetrPlus && rtrim(g.raw(fn)) == r.invoice; g.skip()) {
                        if (first) r.p_relasi = std::string(rtrim(g.raw("RELASI")));
                        first = false;
                        r.piutang += g.num("DEBET");
                    }
                }
            }
            // Compared on the integer parts of the exact values; printed (and summed) in cents.
            if (value.int_part() == r.piutang.int_part()) return;
            // A return's value is shown negative, while its register amount stays positive as
            // DEBET holds it.
            r.sales = (retur ? -value : value).rescaled(2);
            out.push_back(std::move(r));
        });
        return out;
    });
}

void ppj_text(storage::Date start, storage::Date end, const std::vector<PpjRow>& rows, Sink& out) {
    storage::Decimal total_sales(0, 2), total_piutang(0, 2);
    // The first lambda prints each page head and the second each page foot. The foot reads
    // total_sales and total_piutang by reference, so every page end shows the totals of the rows
    // printed so far, and the last one shows the grand totals.
    Pager pager(
        out,
        [&](Pager& pg) {
            Line t;
            t.str("PERBANDINGAN PANJUALAN vs PIUTANG ").date(start).str(" s/d ").date(end);
            pg.line(t.view());
            pg.line(rule(kWidth));
            pg.line(" NO. NOTA/INVOICE         RELASI    RELASI    TANGGAL    TANGGAL    TEMPO      TEMPO   "
                    "           PENJUALAN           PIUTANG");
            pg.line(rule(kWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth));
            Line ln;
            ln.blanks(90).num(total_sales, pic::amount()).num(total_piutang, pic::amount_sp());
            pg.line(ln.view());
        });
    pager.start();
    static const Pic number("9999");
    int n = 0;
    for (const PpjRow& r : rows) {
        // Checked before each row, so a new page begins only when the next row is about to be
        // written.
        if (pager.rows() >= kLinesPerPage) pager.next_page();
        Line ln;
        // Rows are numbered from 1 across all pages.
        ln.num(storage::Decimal(++n, 0), number).blanks(1).col(r.invoice, 20).blanks(1).col(r.relasi, 9).blanks(1);
        ln.col(r.p_relasi, 9).blanks(1).date(r.tanggal).blanks(1).date(r.p_tanggal).blanks(1).date(r.tempo).blanks(1);
        ln.date(r.p_tempo).blanks(1).num(r.sales, pic::amount()).num(r.piutang, pic::amount_sp());
        pager.row(ln.view());
        // The totals grow after the row is placed, so a foot printed by next_page before this row
        // does not count it.
        total_sales += r.sales;
        total_piutang += r.piutang;
    }
    pager.finish();
}

std::vector<GenpiutCandidate> genpiut_candidates(const PpjTables& t, storage::Date start, storage::Date end) {
    std::vector<GenpiutCandidate> out;
    walk_period(t, start, end, [&](storage::WorkArea& h) {
        if (rtrim(h.raw("FORM")) != books::kJualPlus) return;
        const std::string inv(rtrim(h.raw("INVOICE")));
        // An invoice with any ledger row at all is not a candidate, whatever its amount; the empty
        // callback only tests whether a row exists.
        if (inv.empty() || walk_nota(t, inv, [](storage::WorkArea&, bool) {})) return;
        // The ledger row is valued on the unit quantity and price only, in cents as DEBET holds it.
        const storage::Decimal value = sales_value(t, false, false).rescaled(2);
        // A sale valued at zero gets no ledger row.
        if (value == storage::Decimal(0, 0)) return;
        // The record number lets genpiut_add return to this header later, after the prompts have
        // moved the table.
        out.push_back({h.recno(), inv, value});
    });
    return out;
}

bool genpiut_add(const PpjTables& t, const GenpiutCandidate& c) {
    storage::WorkArea& h = *t.sales.invoice;
    // Moves to the candidate's header so that the fields and the lock taken below belong to that
    // invoice.
    h.go_to(c.recno);
    // The invoice's record lock keeps two workstations from adding its row both; the
    // ledger is looked at again under it.
    if (!data::LOCK_REC(h)) return false;
    // Checks again under the lock: if a row was added after genpiut_candidates ran, this returns
    // false without writing.
    if (walk_nota(t, c.invoice, [](storage::WorkArea&, bool) {})) {
        h.unlock_record();
        return false;
    }
    storage::WorkArea& p = *t.ledger;
    // When the append fails, only the header's lock has to be released.
    if (!data::APP_REC(p)) {
        h.unlock_record();
        return false;
    }
    try {
        p.put("RELASI", h.str("RELASI"));
        p.put("TIPE", h.str("TIPE"));
        p.put("TANGGAL", h.date("TANGGAL"));
        p.put("NOTA", c.invoice);
        p.put("SALES", h.str("SALES"));
        p.put("KDCB", h.str("KDCB"));
        p.put("KTR", h.str("KTR1"));
        p.put("DEBET", c.value);
        // The due date is the header's TEMPO plus the days in OP; OP " 30" adds 30 days, and text
        // that atoi cannot read adds 0.
        p.put("TEMPO", h.date("TEMPO").add_days(std::atoi(std::string(trim(h.raw("OP"))).c_str())));
        p.put("CECKING", h.date("AUDIT"));
        p.put("CODE_ID", h.str("CODE_ID"));
        p.put("OPERATOR", h.str("OPERATOR"));
        p.put("FORM", std::string(books::kPiutPlus));
        p.flush();
    } catch (const std::exception& e) {
        shell::PESAN(data::fault_message("Piutang gagal ditambahkan", e));
        try {
            p.unlock_all();
            h.unlock_record();
        } catch (...) {
        }
        return false;
    }
    p.unlock_record();
    h.unlock_record();
    return true;
}

void PPJ() {
    if (!shell::LOGIN_THEN_CLOSE("L", "4")) return;
    const std::optional<std::string> letter = shell::branch_to_work_on(data::g().PERWAKILAN);
    if (!letter) return;
    const std::optional<PpjTables> opened = ppj_open(*letter);
    if (!opened) return;
    const PpjTables& t = *opened;
    Screen<Period> screen = [] {
        Screen<Period> s("Perbandingan PENJUALAN  Vs PIUTANG ", 7, 20, 12, 62);
        s.date(&Period::from, 9, 42, "        Tanggal :", 24).reset = true;
        s.date(&Period::to, 10, 42, "    s/d Tanggal :", 24).reset = true;
        return s;
    }();
    Run<Period> r;
    // Every run of the screen rebuilds the rows for the period typed, so a later run sees the
    // saves made since.
    r.build = [&t](const Period& p) {
        shell::WARNING("Tunggu sedang Buat File Laporan", "Gr+/r");
        const std::vector<PpjRow> rows = ppj_rows(t, p.from, p.to);
        produce(PagesOut{.build = [&](Sink& out) { return ppj_text(p.from, p.to, rows, out), true; },
                         .width = 127,
                         .title = "Penjualan vs Piutang",
                         .fixed = 25,
                         .header_lines = 4,
                         .progress = std::nullopt});
    };
    run_report(screen, r);
    // The tables opened by ppj_open stay open for all runs and close only when the screen is left.
    data::close_all();
}

void GENPIUT() {
    if (!shell::LOGIN_THEN_CLOSE("I", "5")) return;
    const std::optional<std::string> letter = shell::branch_to_work_on(data::g().PERWAKILAN);
    if (!letter) return;
    const std::optional<PpjTables> opened = ppj_open(*letter);
    if (!opened) return;
    const PpjTables& t = *opened;
    Screen<Period> screen = [] {
        Screen<Period> s("    GENERATE PIUTANG      ", 9, 25, 12, 52);
        s.date(&Period::from, 10, 37, "   Tanggal :", 26).reset = true;
        s.date(&Period::to, 11, 37, "       s/d :", 26).reset = true;
        return s;
    }();
    Run<Period> r;
    r.build = [&t](const Period& p) {
        // Candidates are gathered once per run and then offered in turn: choice 1 ("Tambahkan")
        // adds the invoice's row, and "Lewat" leaves it.
        for (const GenpiutCandidate& c : genpiut_candidates(t, p.from, p.to)) {
            // Shows the header's record number before its prompt.
            shell::WARNING(std::to_string(c.recno));
            const std::string text = "INVOICE " + c.invoice + " = " + Pic(" 999,999,999.99")(c.value) +
                                     "; belum masuk piutang";
            if (screen::alert(text, {"Tambahkan", "Lewat"}) == 1) genpiut_add(t, c);
        }
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
