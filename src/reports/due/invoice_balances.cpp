/*
 * Lists each customer's invoices with their receivable, payment, return, deduction and balance as
 * of a date. Customers are taken group by group, then the customers in no group. walk drives the
 * order, and customer_invoices folds the ledger rows of each invoice into one Shown line. Both
 * pass results through the Out callbacks, so the text pages and the spreadsheet share the
 * selection and the sums and differ only in layout. pl121_open must succeed before either writer
 * runs. PL121 ties the input screen to the two outputs.
 */
#include "reports/due/invoice_balances.h"

#include <functional>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports::due {

namespace {

// PIUTANG, BAYAR, RETUR, POTONG, SALDO.
using Sums = Amounts<5>;

// One invoice line as handed to Out::invoice. customer_invoices reuses a single instance for all
// invoices of a customer, so a callback must copy anything it keeps.
struct Shown {
    std::string relasi, name, nota, tipe;
    Date tanggal, tempo;
    Sums sums;
};

// What the text and the spreadsheet do with the list.
struct Out {
    std::function<void(const Shown&)> invoice;
    // A sub-total after a group (code, name) or a customer with more than one invoice.
    std::function<void(std::string_view code, std::string_view name, const Sums&)> subtotal;
};

// The invoices of one customer: runs of rows with the same customer and the same first
// 15 characters of NOTA, in PIUTANG1 order.
int customer_invoices(const Pl121Params& p, LedgerRow& l, std::string_view customer, Sums& group, const Out& out) {
    // The code is padded to 9 characters so the seek key and the l.relasi() comparisons match the
    // fixed-width stored code.
    const std::string code = pad(customer, 9);
    const KindFilter kinds;
    const Prefix types(p.tipe);
    const Exclusion hidden(p.hide_types);
    // The cut-off date is held as a dtos string and compared with tanggal_raw(), so rows dated
    // later than p.date compare greater and are left out.
    const std::string cut = dtos(p.date);
    int shown = 0;
    // When the seek fails the customer has no ledger rows; it shows nothing and adds nothing to
    // group.
    if (!l.area().seek(code)) return 0;
    Shown s;
    s.relasi = code;
    s.name = shell::CNM(code);
    // Each pass of this loop builds one invoice: NOTA, TIPE, TANGGAL and TEMPO come from the first
    // row of the run, and the inner loop then consumes the rest.
    while (!l.eof() && l.relasi() == code) {
        const std::string nota(l.nota().substr(0, 15));
        s.nota = nota;
        s.tipe.assign(l.tipe());
        s.tanggal = l.tanggal();
        s.tempo = l.tempo();
        s.sums.clear();
        // The inner loop advances over every row of the run, filtered or not, so the outer loop
        // always moves forward and ends at the customer's last row.
        for (; !l.eof() && l.relasi() == code && l.nota().substr(0, 15) == nota; l.skip()) {
            // Rows after the cut-off, outside the type prefix or of a kind KindFilter does not
            // count still end the run properly but add nothing.
            if (l.tanggal_raw() > cut || !types.match(l.tipe()) || !kinds.counts(l.form())) continue;
            s.sums[0] += l.debet();
            const Decimal cr = l.kredit();
            const std::string_view ktr = l.ktr();
            // The first character of KTR picks the bucket for a credit: 'R' goes to RETUR, 'D' to
            // POTONG, and anything else, including an empty KTR, goes to BAYAR.
            if (!ktr.empty() && ktr[0] == 'R') s.sums[2] += cr;
            else if (!ktr.empty() && ktr[0] == 'D') s.sums[3] += cr;
            else s.sums[1] += cr;
        }
        // The balance is the debit less all three credit buckets. For example, 1,000 receivable
        // with 300 paid, 100 returned and 50 deducted gives 550.
        s.sums[4] = s.sums[0] - s.sums[1] - s.sums[2] - s.sums[3];
        // An invoice whose balance visible() rejects, or whose type is in the hide list, is
        // dropped. It is neither added to group nor counted, so it cannot trigger a sub-total.
        if (!visible(s.sums[4]) || hidden.excludes(s.tipe)) continue;
        out.invoice(s);
        group += s.sums;
        ++shown;
    }
    return shown;
}

// Groups are walked first, then, unless groups_only is set, the customers of no group. One
// LedgerRow is shared by all customers, because customer_invoices seeks it afresh each time.
void walk(const LedgerTables& t, const Pl121Params& p, const Out& out) {
    LedgerRow l(*t.ledger);
    storage::WorkArea &groups = *t.groups, &members = *t.members;
    const Prefix customers(p.customer);
    std::string group, group_name;
    Sums sums;
    int shown = 0;
    // A group's sub-total is written only when more than one of its invoices was shown. The sums
    // and the count are reset either way.
    auto group_end = [&] {
        if (shown > 1) out.subtotal(group, group_name, sums);
        sums.clear();
        shown = 0;
    };
    bool any = false;
    walk_groups(groups, members, Prefix(p.group), customers, [&](const GroupMember& m) {
        // The previous group is closed when the group code changes; the first member has nothing
        // to close.
        if (any && m.group != group) group_end();
        any = true;
        group = m.group;
        group_name = m.group_name;
        shown += customer_invoices(p, l, m.member, sums, out);
    });
    // Closes the last group, which no later member can close.
    if (any) group_end();
    if (p.groups_only) return;
    walk_ungrouped(l, customers, grouped_customers(members), [&](std::string_view code) {
        const std::string c(code);
        Sums one;
        // An ungrouped customer gets its own sub-total, with its name from shell::CNM, only when
        // it showed more than one invoice.
        if (customer_invoices(p, l, c, one, out) > 1) out.subtotal(c, shell::CNM(c), one);
    });
}

// Width of the text report and of every rule line in it.
constexpr std::size_t kWidth = 161;

const Pic& pic_amt() { static const Pic p(" 999,999,999,999"); return p; }

}  // namespace

namespace {

// One try of pl121_text (write_whole runs it again when a save came in between).
void pl121_text_try(const LedgerTables& t, const Pl121Params& p, Sink& sink) {
    Line ln;
    Sums total;
    // The heading is written on every page: title, date, rule, column captions and rule.
    Pager pager(sink, [&](Pager& pg) {
        pg.line(ln.clear().str("SALDO PIUTANG per NOTA, RELASI : ").str(p.customer).view());
        pg.line(ln.clear().str("Per Tanggal : ").date(p.date).view());
        pg.line(rule(kWidth));
        pg.line("RELASI    NAMA RALASI                    NOTA            TP TANGGAL    TG. TEMPO          PIUTANG       "
                "    BAYAR           RETUR          POTONG           SALDO");
        pg.line(rule(kWidth));
    });
    pager.count_from(1);  // the line under the heading
    pager.start();
    auto amounts = [&](const Sums& s) {
        // Writes the five amounts in Sums order: PIUTANG, BAYAR, RETUR, POTONG and SALDO.
        for (std::size_t i = 0; i < 5; ++i) ln.num(s[i], pic_amt());
    };
    auto room = [&] {
        // A new page starts once the rows on the page exceed the line limit. The limit is floored
        // at 1, so a typed 0 or a negative number still allows one row per page.
        if (pager.rows() > std::max(1, p.lines)) pager.next_page();
    };
    Out out;
    out.invoice = [&](const Shown& s) {
        // room() is checked before invoice lines only, so a sub-total and its free line can run
        // past the limit of the current page.
        room();
        ln.clear().col(s.relasi, 9).blanks(1).col(s.name, 30).blanks(1).col(s.nota, 15).blanks(1).col(s.tipe, 2);
        ln.blanks(1).date(s.tanggal).blanks(1).date(s.tempo);
        amounts(s.sums);
        pager.row(ln.view());
        // The grand total adds invoice lines only, so the sub-totals are not counted twice.
        total += s.sums;
    };
    out.subtotal = [&](std::string_view code, std::string_view name, const Sums& s) {
        pager.row(rule(kWidth, '-'));
        // to(81) pads the line so its amounts fall under the invoice amounts: 9+1+30+1+15+1+2,
        // plus a blank and a date twice, makes 81 when a date takes 10 characters.
        ln.clear().col(code, 9).blanks(1).col(name, 30).blanks(1).str("       JUMLAH  ").to(81);
        amounts(s);
        pager.row(ln.view());
        pager.count_ahead();  // a line kept free under the sub-total
    };
    walk(t, p, out);
    pager.line(rule(kWidth));
    // The TOTAL caption is padded to column 41 and the amounts start at column 81, the same column
    // as the invoice amounts.
    ln.clear().to(41).str("       TOTAL   ").to(81);
    amounts(total);
    pager.line(ln.view());
    pager.finish();
}

}  // namespace

// write_whole runs the try again when the ledger was saved during it. The try therefore builds all
// of its state from scratch on each run.
void pl121_text(const LedgerTables& t, const Pl121Params& p, Sink& sink) {
    reports::write_whole({t.ledger}, sink, [&] { pl121_text_try(t, p, sink); });
}

namespace {

// One try of pl121_sheet (write_whole runs it again when a save came in between).
void pl121_sheet_try(const LedgerTables& t, const Pl121Params& p, sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    // Written out row by row, the block bordered as its rows go.
    wb.stream_rows();
    // Columns 7 to 11 hold the five amounts, shown with two decimals and with negatives red and in
    // parentheses.
    wb.column_format(7, 11, "#,##0.00_);[Red](#,##0.00)");
    wb.column_width(1, 1, 12);
    // The thin borders start at the heading row 4 across columns 1 to 11 and are closed by
    // borders_to(row) once the last row is known.
    wb.borders_from(4, 1, 11, sheet::kThin);
    wb.text(1, 1, "SALDO PIUTANG per NOTA, RELASI : " + p.customer);
    wb.text(2, 1, "per Tanggal " + p.date.dmy());
    const char* heads[] = {"RELASI", "NAMA", "NOTA", "TP", "TANGGAL", "TG.TEMPO",
                           "PIUTANG", "BAYAR", "RETUR", "POTONGAN", "SALDO"};
    for (int c = 0; c < 11; ++c) wb.text(4, c + 1, heads[c]);
    // Data rows start at 5, just under the column captions in row 4.
    int row = 5;
    Sums total;
    auto amounts = [&](const Sums& s) {
        // Amount i goes to column 7 + i, so PIUTANG lands in 7 and SALDO in 11.
        for (int i = 0; i < 5; ++i) wb.number(row, 7 + i, s[static_cast<std::size_t>(i)]);
    };
    Out out;
    out.invoice = [&](const Shown& s) {
        wb.text(row, 1, rtrim(s.relasi));
        wb.text(row, 2, rtrim(s.name));
        wb.text(row, 3, rtrim(s.nota));
        wb.text(row, 4, rtrim(s.tipe));
        // An empty date is written as empty text rather than as a formatted date.
        wb.text(row, 5, s.tanggal.empty() ? "" : s.tanggal.dmy());
        wb.text(row, 6, s.tempo.empty() ? "" : s.tempo.dmy());
        amounts(s.sums);
        total += s.sums;
        ++row;
    };
    out.subtotal = [&](std::string_view code, std::string_view name, const Sums& s) {
        wb.text(row, 1, rtrim(code));
        wb.text(row, 2, rtrim(name));
        wb.text(row, 3, "JUMLAH");
        amounts(s);
        // A sub-total row is filled with colour 36. row then moves by 2, which leaves one blank
        // row under it.
        wb.fill(row, 1, row, 11, 36);
        row += 2;
    };
    walk(t, p, out);
    wb.text(row, 3, "TOTAL");
    amounts(total);
    // The TOTAL row, summed from the invoice rows only, is filled with colour 45.
    wb.fill(row, 1, row, 11, 45);
    wb.autofit(2, 11);
    // Must come after the last row is written, since it ends the bordered block begun at row 4.
    wb.borders_to(row);
}

}  // namespace

void pl121_sheet(const LedgerTables& t, const Pl121Params& p, sheet::Workbook& wb) {
    reports::write_whole({t.ledger}, wb, [&] { pl121_sheet_try(t, p, wb); });
}

// Opens the group, member, customer, setup and general tables, then the PIUTANG1 ledger. When the
// ledger fails to open, everything opened so far is closed and false is returned.
bool pl121_open(LedgerTables& t) {
    if (!open_areas({{&t.groups, "otl_grp", {"otl_grp"}},
                     {&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}},
                     {&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

namespace {

Screen<Pl121Params> pl121_screen() {
    // The window title and geometry of the input box. The fields below are placed at rows 8 to 14,
    // column 40.
    Screen<Pl121Params> s("        SALDO PIUTANG (R)        ", 7, 23, 15, 57);
    s.line("    Kode Group : .........       ");
    s.line("   Kode Relasi : .........       ");
    s.line("  Tipe Piutang : ..              ");
    s.line("   per Tanggal : ..........      ");
    s.line("    Group Saja :                 ");
    s.line("    tak Tampil : .               ");
    s.line("     Baris/Hal : ..              ");
    s.code(&Pl121Params::group, 8, 40, 9);
    s.code(&Pl121Params::customer, 9, 40, 9);
    s.code(&Pl121Params::tipe, 10, 40, 2);
    s.date(&Pl121Params::date, 11, 40);
    s.yesno(&Pl121Params::groups_only, 12, 40, false);
    s.code(&Pl121Params::hide_types, 13, 40, 10);
    // Lines per page default to 50 and are entered through the picture "999".
    s.number(&Pl121Params::lines, 14, 40, 50, "999");
    return s;
}

}  // namespace

// Opens the tables, shows the screen and, for each confirmed input, lets the user send the report
// to the monitor or to a workbook. All tables are closed when the screen is left.
void PL121() {
    LedgerTables t;
    if (!pl121_open(t)) return;
    Screen<Pl121Params> screen = pl121_screen();
    Run<Pl121Params> r;
    // The builder captures the opened tables by reference; they stay open until run_report
    // returns.
    r.build = [&t](const Pl121Params& p) {
        produce(Output{
            .title = "Output Laporan",
            .buttons = {"Monitor", "Excell", "Batal"},
            .pages = {.build = [&](Sink& out) { return pl121_text(t, p, out), true; },
                      .width = 162, .title = "PIUTANG BELUM LUNAS : ", .fixed = 25, .header_lines = 5,
                      .progress = std::nullopt},
            .book = {.stem = "SALDOR", .fill = [&](sheet::Workbook& wb) { return pl121_sheet(t, p, wb), true; }},
        });
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::due
