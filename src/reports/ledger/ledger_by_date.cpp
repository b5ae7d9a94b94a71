/*
 * Builds the by-date receivables list (PL2) as paged text or as a spreadsheet, from one walk over
 * the ledger opened in PIUTANG6 order. each_row seeks the period start and keeps rows that match
 * the customer, branch and type prefixes and the company, and that have a non-zero debit. It hands
 * each kept row to a per-output routine. pl2_text and pl2_sheet run their tries through
 * write_whole. PL2 checks the login, opens the tables with pl2_open, shows the parameter screen
 * and offers text or book output, then closes every table.
 */
#include "reports/ledger/ledger_by_date.h"

#include <algorithm>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/names.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::ledger {

namespace {

// Width of the heading rules and of the company line; the pages themselves are declared 112 wide
// in PL2.
constexpr std::size_t kWidth = 111;
// Spreadsheet number format: thousands separators and two decimals, with negatives in red
// parentheses.
constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";

// Each picture is built once, on first use, and is then shared by every later report run.
const Pic& pic_debet() { static const Pic p(" ###,###,###.## "); return p; }
const Pic& pic_sum() { static const Pic p("##,###,###,###.##"); return p; }

// The listed rows of the period in PIUTANG6 order; false when the period holds no
// ledger row at all.
// `begin` is called first when the period has any row.
template <class BeginFn, class RowFn>
bool each_row(storage::WorkArea& ledger, const Pl2Params& p, BeginFn&& begin, RowFn&& fn) {
    LedgerRow l(ledger);
    // Dates are compared as 8-character DTOS text, so the string comparisons here and below follow
    // date order.
    l.area().seek(dtos(p.period.from), true);
    // Returns false before begin when nothing lies at or after the start, or when the first such
    // row is already past the end; the text output then opens no page at all.
    if (l.eof() || l.tanggal_raw() > dtos(p.period.to)) return false;
    // begin runs before any filtering, so a period whose rows all fail the filters still starts
    // and finishes a page holding only headings and totals.
    begin();
    const Prefix customer(p.customer), branch(p.branch);
    const RowFilter filter(p.company, p.tipe);
    // Rows whose debit is zero are never listed, whatever the other filters say.
    walk_dates(l, p.period.from, p.period.to, [&](LedgerRow& r) {
        if (customer.match(r.relasi()) && !r.debet().is_zero() && branch.match(r.kdcb()) && r.pass(filter)) fn(r);
    });
    return true;
}

}  // namespace

bool pl2_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    // The ledger is opened last; if it fails, the areas opened above are closed before false is
    // returned.
    if ((t.ledger = open_ledger(books::PIUTANG6))) return true;
    data::close_all();
    return false;
}

namespace {

// One try of pl2_text (write_whole runs it again when a save came in between).
void pl2_text_try(const LedgerTables& t, const Pl2Params& p, Sink& out) {
    // page_sum restarts after each footer while total keeps running, so every footer shows the
    // cumulative total up to that page.
    storage::Decimal page_sum = kZero, total = kZero;
    Line ln;
    // The branch label is looked up once per try, not once per page.
    const std::string branch_label = shell::KETCABANG(trim(p.branch));
    // The first routine writes the page heading and the second the page footer; both share ln with
    // the row routine, so each clears it before use.
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("DAFTAR PIUTANG, RELASI : " + p.customer);
            ln.clear().str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to).str(branch_label);
            // The type clause appears only when the type prefix is not blank.
            if (!trim(p.tipe).empty()) ln.str(", Tipe : ").str(p.tipe);
            pg.line(ln.view());
            pg.line(company_rule(kWidth, p.company));
            pg.line("TANGGAL    RELASI    NAMA PELANGGAN       NOMOR INVOICE   CABANG  KETERANGAN              "
                    "DEBET(Rp.) TG_TEMPO");
            pg.line(rule(kWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth));
            pg.line(ln.clear().blanks(67).str("** Sub Total ** ").num(page_sum, pic_sum()).view());
            pg.line(ln.clear().blanks(67).str("** T O T A L ** ").num(total, pic_sum()).view());
            // Reset after printing, so the next page's subtotal starts from zero.
            page_sum = kZero;
        });
    CustomerNames names(*t.customers);
    bool started = false;
    const bool any = each_row(*t.ledger, p, [&] {
        pager.start();
        started = true;
    }, [&](LedgerRow& r) {
        // A line count below 1 is treated as 1, so a page always holds at least one row; with 0
        // entered, each row gets its own page.
        if (pager.rows() >= std::max(1, p.lines)) pager.next_page();
        // Column widths: customer 9, name 20, invoice 15, branch 6, remark 20, then the debit and
        // the due date; names come from CustomerNames over Relasi.
        ln.clear().dtos_date(r.tanggal_raw()).blanks(1).col(r.relasi(), 9).blanks(1).col(names.name(r.relasi()), 20);
        ln.blanks(1).col(r.nota(), 15).blanks(1).col(r.kdcb(), 6).blanks(1).col(r.ktr(), 20);
        ln.num(r.debet(), pic_debet()).dtos_date(r.tempo_raw());
        pager.row(ln.view());
        page_sum += r.debet();
        total += r.debet();
    });
    // The closing footer is written only when begin ran; an empty period writes nothing.
    if (any && started) pager.finish();
}

}  // namespace

void pl2_text(const LedgerTables& t, const Pl2Params& p, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { pl2_text_try(t, p, out); });
}

namespace {

// One try of pl2_sheet (write_whole runs it again when a save came in between).
void pl2_sheet_try(const LedgerTables& t, const Pl2Params& p, sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    // Written out row by row, the block bordered as its rows go.
    wb.stream_rows();
    // Column 7 holds the amounts, and columns 1 and 8 hold the invoice and due dates.
    wb.column_format(7, 7, kAmountFormat);
    wb.column_format(1, 1, "dd-mmm-yyyy");
    wb.column_format(8, 8, "dd-mmm-yyyy");
    // The bordered block starts at the heading row 4 across ten columns; borders_to at the end
    // closes it at the total row.
    wb.borders_from(4, 1, 10, sheet::kThin);
    wb.text(1, 1, "DAFTAR PIUTANG, RELASI : " + p.customer);
    wb.text(2, 1, "Periode : " + p.period.from.dmy() + " s/d " + p.period.to.dmy());
    wb.font_size(1, 1, 2, 1, 12);
    const char* heads[] = {"TANGGAL", "RELASI", "NAMA", "NOTA", "CABANG", "KETERANGAN", "NILAI", "TG TEMPO", "SALES",
                           "TYPE"};
    for (int c = 0; c < 10; ++c) wb.text(4, c + 1, heads[c]);
    wb.center(4, 1, 4, 10);
    wb.bold(4, 1, 4, 10);
    // Data starts at row 5, under the headings; after the walk, row is one past the last item,
    // which is where JUMLAH goes.
    int row = 5;
    storage::Decimal total = kZero;
    CustomerNames names(*t.customers);
    // An empty date becomes an empty cell instead of a date value.
    auto put_date = [&](int col, storage::Date d) {
        if (d.empty()) wb.empty(row, col);
        else wb.date(row, col, d);
    };
    // There is no begin action, so the sheet always has its headings and a JUMLAH row, even for an
    // empty period.
    each_row(*t.ledger, p, [] {}, [&](LedgerRow& r) {
        put_date(1, r.tanggal());
        wb.text(row, 2, rtrim(r.relasi()));
        wb.text(row, 3, rtrim(names.name(r.relasi())));
        wb.text(row, 4, rtrim(r.nota()));
        wb.text(row, 5, rtrim(r.kdcb()));
        wb.text(row, 6, rtrim(r.ktr()));
        wb.number(row, 7, r.debet());
        put_date(8, r.tempo());
        wb.text(row, 9, rtrim(r.sales()));
        wb.text(row, 10, rtrim(r.tipe()));
        total += r.debet();
        ++row;
    });
    wb.text(row, 6, "JUMLAH");
    wb.number(row, 7, total);
    wb.autofit(2, 10);
    wb.borders_to(row);
}

}  // namespace

void pl2_sheet(const LedgerTables& t, const Pl2Params& p, sheet::Workbook& wb) {
    reports::write_whole({t.ledger}, wb, [&] { pl2_sheet_try(t, p, wb); });
}

namespace {

Screen<Pl2Params> make_screen() {
    Screen<Pl2Params> s(" DAFTAR PIUTANG per TANGGAL ", 7, 20, 17, 60);
    const int pc = 24;
    s.code(&Pl2Params::company, 9, 42, 4, "Perusahaan", pc).valid = company_picker();
    s.code(&Pl2Params::customer, 10, 42, 9, "Relasi", pc).valid = customer_picker();
    s.code(&Pl2Params::branch, 11, 42, 6, "Cabang", pc).valid = branch_picker();
    s.date(&Pl2Params::period, &Period::from, 12, 42, "Tanggal", pc);
    s.date(&Pl2Params::period, &Period::to, 13, 42, "s/d Tanggal", pc);
    s.code(&Pl2Params::tipe, 14, 42, 2, "Tipe Piutang", pc).valid = type_picker();
    s.number(&Pl2Params::lines, 15, 42, 50, "999", "Baris/Halaman", pc);
    return s;
}

}  // namespace

// Access is checked before any table opens; a refused login still closes all tables.
void PL2() {
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!pl2_open(t)) return;
    Screen<Pl2Params> screen = make_screen();
    Run<Pl2Params> r;
    // build runs for each confirmed screen and captures t by reference; run_report returns before
    // t goes out of scope.
    r.build = [&t](const Pl2Params& p) {
        produce(Output{.title = "Output laporan",
                       .buttons = {"Monitor", "Excel", "batal"},
                       .pages = {.build = [&](Sink& out) { return pl2_text(t, p, out), true; },
                                 .width = 112, .title = "DAFTAR PIUTANG", .fixed = 42, .header_lines = 5},
                       .book = {.stem = "PIUTANG", .fill = [&](sheet::Workbook& wb) { return pl2_sheet(t, p, wb), true; }}});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::ledger
