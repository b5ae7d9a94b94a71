/*
 * Builds two due-date receivable reports from the PIUTANG ledger, walked invoice by invoice. PL10A
 * sums balances per salesman, and MNZ sums them per customer. Each report has a gather step that
 * runs inside gathered_whole. In that step, walk_invoices sums each row's amounts, and an
 * end-of-invoice callback puts the balance into the column that column_of picks from the invoice
 * type and due date. The text writer and the sheet writer both call the gather step, and both
 * return false without writing anything when no ledger row begins with the customer prefix. The
 * entry functions first open the tables, then show the parameter screen, run the chosen output and
 * close all tables.
 */
#include "reports/due/due_by_month.h"

#include <optional>
#include <set>

#include "books/ledger.h"
#include "reports/due/due_months.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "shell/lookups.h"
#include "data/table_access.h"
#include "sheet/workbook.h"

namespace reports::due {

namespace {

using namespace months;
// Columns run from index 0 up to kTotal inclusive, so the count is one more than kTotal; Sums
// holds one amount per column.
constexpr int kCols = kTotal + 1;
using Sums = Amounts<kCols>;

// A rupiah amount in thousands, exactly.
Decimal thousands(Decimal v) { return Decimal(v.units(), v.scale() + 3); }

// One PL10A row: the code and name as printed, the column amounts in thousands, and shops, the
// count of distinct customers whose counted invoices carry this salesman.
struct Salesman {
    std::string code, name;
    Sums sums;
    long shops = 0;
};

std::string dates_line(const Pl10aParams& p) { return months::dates_line(p.d1, p.d2, p.d3); }

}  // namespace

namespace {

// The total entry and the salesmen (those of the master in index order, then the ones
// missing from it); nothing when no ledger row begins with the customer prefix.
std::optional<std::vector<Salesman>> pl10a_gather(const LedgerTables& t, const Pl10aParams& p) {
    // The walk in PIUTANG1 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> std::optional<std::vector<Salesman>> {
        // The salesmen in index order behind the total entry.
        std::vector<Salesman> list(1);
        // Index 0 is the grand total. The lookup below searches from index 1, so a salesman coded
        // pl10 never lands on it, and the writers print it last.
        list[0].code = "pl10";
        list[0].name = "* J U M L A H *";
        {
            storage::WorkArea& s = *t.salesmen;
            const int f_sales = s.field("SALES"), f_nama = s.field("NAMA");
            // Every master salesman gets an entry even with no invoices; the writers drop those
            // whose total stays zero.
            for (s.go_top(); !s.eof(); s.skip(1)) {
                Salesman m;
                m.code = std::string(s.raw(f_sales));
                // Cut to 15 characters, the width of the text column.
                m.name = std::string(s.raw(f_nama).substr(0, 15));
                list.push_back(std::move(m));
            }
        }
        // Codes are compared trimmed, so padding differences never split one salesman in two. An
        // unknown code is appended as "belum terdaftar". The returned reference points into the
        // vector, so it is used before any further lookup can append.
        auto salesman = [&](std::string_view code) -> Salesman& {
            for (std::size_t i = 1; i < list.size(); ++i)
                if (trim(list[i].code) == trim(code)) return list[i];
            Salesman m;
            m.code = std::string(code);
            m.name = "belum terdaftar";
            list.push_back(std::move(m));
            return list.back();
        };

        LedgerRow l(*t.ledger);
        const Prefix company(p.company), branch(p.branch), customers(p.customer), nota(p.nota), types(p.tipe);
        const Exclusion except(p.except);
        const KindFilter kinds(p.company);
        // Cut-off as text, compared with each row's raw date text.
        const std::string d3 = dtos(p.d3);
        Decimal debet = kZero, kredit = kZero;
        std::set<std::string> pairs;
        // The first callback runs for each ledger row of an invoice and the second at each
        // invoice's end; found is false when no row begins with the customer prefix.
        const bool found = walk_invoices(
            l, customers,
            [&](LedgerRow& r, const InvoiceHead& h) {
                (void)h;
                if (!company.match(r.code_id()) || !branch.match(r.kdcb()) || !kinds.counts(r.form())) return;
                if (except.excludes_as_stored(r.tipe()) || !nota.match(r.nota())) return;
                // Charges count whatever their date; only receipts are cut off at d3.
                debet += r.debet();
                if (r.tanggal_raw() <= d3) kredit += r.kredit();
            },
            [&](const InvoiceHead& h) {
                const Decimal b = thousands(debet - kredit);
                // Reset before any filter can return, so a skipped invoice never leaks into the
                // next invoice's balance.
                debet = kredit = kZero;
                if (h.tempo > p.d2 || h.tanggal > p.d1 || !types.match(h.tipe)) return;
                // Debet 1,500,000 and kredit 1,499,400 give 0.6, which is skipped; a balance of
                // 1,000 gives 1 and is kept.
                if (b > Decimal(-1, 0) && b < Decimal(1, 0)) return;  // no whole thousand
                // An invoice that falls in no column is dropped entirely, and it does not count
                // towards shops either.
                const int c = column_of(h.tipe, h.tempo, p.d2, false);
                if (c < 0) return;
                Salesman& m = salesman(h.sales);
                // The salesman and the total get the same amount; t here shadows the tables
                // parameter.
                for (Salesman* t : {&m, &list[0]}) {
                    t->sums[static_cast<std::size_t>(c)] += b;
                    // Doubtful amounts keep their own column but stay out of the total.
                    if (c != kRagu) t->sums[kTotal] += b;
                }
                // Keyed on salesman plus customer: two invoices of one customer under salesman A
                // add 1, and the same customer under salesman B adds another 1, to B and to the
                // total's count as well.
                if (pairs.insert(h.sales + "|" + h.relasi).second) {
                    ++m.shops;
                    ++list[0].shops;
                }
            });
        if (!found) return std::nullopt;
        return list;
    });
}

}  // namespace

bool pl10a_text(const LedgerTables& t, const Pl10aParams& p, Sink& out) {
    const auto gathered = pl10a_gather(t, p);
    if (!gathered) return false;
    const std::vector<Salesman>& list = *gathered;

    // Built once; the picture widths match the heading columns below.
    static const Pic p_ragu(" 999,999"), p_last(" 999,999,999"), p_month(" 9,999,999"), p_total(" 999,999,999"),
        p_shops(" 9999");
    Line ln;
    auto put = [&](const Salesman& m) {
        ln.clear().col(upper(m.code), 4).str(" ").col(upper(m.name), 15);
        ln.num(m.sums[kRagu], p_ragu).num(m.sums[kLastYear], p_last);
        // Prints the columns between the last-year column and the total in index order, under the
        // month, consignment and returnable headings.
        for (int i = kJan; i <= kRetur; ++i) ln.num(m.sums[static_cast<std::size_t>(i)], p_month);
        ln.num(m.sums[kTotal], p_total).num(Decimal(m.shops, 0), p_shops);
        out.line(ln.view());
    };
    out.line("REKAP PIUTANG JATUH TEMPO / SALES, TIPE " + p.tipe);
    out.line(dates_line(p) + shell::KETCABANG(trim(p.branch)) + "           ( dalam 000 )");
    out.line(company_rule(198, p.company));
    // The year of the due cut-off labels the current-year months.
    const std::string year = std::to_string(p.d2.year());
    out.line("                    |PIUTANG|    PIUTANG|                                            T A H U N   S E K A R A N G  / TH. " +
             year + std::string(35, ' ') + " |         |         |           ");
    out.line("KODE SALESMAN       |   RAGU|    JT.TMPO|-----------------------------------------------------------------------------------------------------------------------|  PIUTANG|  PIUTANG|  T O T A L  JUM");
    out.line("                    |   RAGU|    TH.LALU|      JAN       PEB       MAR       APR       MEI       JUN       JUL       AGT       SEP       OKT       NOP       DES|    KONS.|RETUNABLE|    PIUTANG TOKO");
    out.line(rule(197));
    // Salesmen whose total is zero are left out, including one with only doubtful amounts, since
    // those never reach kTotal.
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].sums[kTotal] != kZero) put(list[i]);
    out.line(rule(197));
    out.line("");
    // The total comes after a blank line; with no pager, the whole report is one page closed by
    // the page break.
    put(list[0]);
    out.page_break();
    return true;
}

bool pl10a_sheet(const LedgerTables& t, const Pl10aParams& p, sheet::Workbook& wb) {
    const auto list = pl10a_gather(t, p);
    if (!list) return false;
    wb.set_font("Arial", 10);
    wb.text(1, 1, "REKAP PIUTANG JATUH TEMPO / SALES, TIPE " + p.tipe);
    wb.text(2, 1, dates_line(p));
    wb.text(3, 1, shell::KETCABANG(trim(p.branch)) + " ( dalam 000 )");
    sheet_heading(wb, {"KODE", "NAMA SALES", "PIUTANG RAGU-RAGU", "PIUTANG JT. TEMPO THLALU"},
                  "TAHUN SEKARANG / TH. " + std::to_string(p.d2.year()),
                  {"PIUTANG KONSINYASI", "PIUTANG RETURNABLE", "TOTAL PIUTANG", "JUM TOKO"});
    // Data rows start below the title lines and the heading; the border block starts at row 4.
    int row = 6;
    auto put = [&](const Salesman& m) {
        wb.text(row, 1, upper(trim(m.code)));
        wb.text(row, 2, upper(trim(m.name)));
        // Amounts fill columns from 3 onward, one column per Sums index, and shops go in column
        // 20.
        for (int i = 0; i < kCols; ++i) wb.number(row, 3 + i, m.sums[static_cast<std::size_t>(i)]);
        wb.number(row, 20, Decimal(m.shops, 0));
    };
    for (std::size_t i = 1; i < list->size(); ++i) {
        if ((*list)[i].sums[kTotal] == kZero) continue;
        put((*list)[i]);
        // Row advances only after data rows, so the total lands right after the last printed
        // salesman and row is left pointing at it for the bold, format and border calls.
        ++row;
    }
    put((*list)[0]);
    wb.bold(row, 1, row, 20);
    // Covers every amount from row 6 down to the total row; negative amounts show red in
    // parentheses.
    wb.number_format(6, 3, row, 20, "#,##0_);[Red](#,##0)");
    wb.column_width(1, 1, 10);
    wb.autofit(2, 20);
    wb.borders(4, 1, row, 20);
    return true;
}

// Opens the lookup tables and the salesman master, then the ledger; if the ledger fails,
// everything already opened is closed, so the caller just returns.
bool pl10a_open(LedgerTables& t) {
    if (!open_areas({{nullptr, "Setup", {"Setup"}},
                     {&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Tipe", {"Tipe"}},
                     {nullptr, "General", {"General"}},
                     {&t.salesmen, "Sales", {"Sales"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

void PL10A() {
    LedgerTables t;
    // Without the tables, the screen is never shown.
    if (!pl10a_open(t)) return;
    Screen<Pl10aParams> s = [] {
        Screen<Pl10aParams> s("PIUTANG JATUH TEMPO (Z)", 8, 20, 19, 60);
        s.line("        Perusahaan : ....             ");
        s.line("       Relasi/Tipe : .........        ");
        s.line("       Surat Jalan : .........        ");
        s.line("            Cabang : ......           ");
        s.line(" Penj. s/d Tanggal : ..........       ");
        s.line(" Tempo s/d Tanggal : ..........       ");
        s.line("    TT s/d Tanggal : ..........       ");
        s.line("      Tipe Piutang : .                ");
        s.line("      Kecuali Tipe :                  ");
        s.line("     Baris/Halaman : ...              ");
        // Fields sit on rows 9 to 18, beside the ten prompt lines, at column 42 past the labels.
        s.code(&Pl10aParams::company, 9, 42, 4).valid = company_picker();
        s.code(&Pl10aParams::customer, 10, 42, 9).valid = customer_picker();
        s.code(&Pl10aParams::nota, 11, 42, 15, {}, -1, "@!S15");
        s.code(&Pl10aParams::branch, 12, 42, 6).valid = branch_picker();
        s.date(&Pl10aParams::d1, 13, 42);
        s.date(&Pl10aParams::d2, 14, 42);
        s.date(&Pl10aParams::d3, 15, 42);
        s.code(&Pl10aParams::tipe, 16, 42, 2).valid = type_picker();
        s.code(&Pl10aParams::except, 17, 42, 50, {}, -1, "@!S15");
        s.number(nullptr, 18, 42, 50, "999");  // shown, the page holds what it holds
        return s;
    }();
    Run<Pl10aParams> r;
    // p is taken by value, so each run works on its own copy of the screen values.
    r.build = [&t](Pl10aParams p) {
        excel_or_text(
            "PL10A", [&](sheet::Workbook& wb) { return pl10a_sheet(t, p, wb); },
            [&](Sink& out) { return pl10a_text(t, p, out); },
            200, "REKAP PIUTANG JATUH TEMPO / SALES", 19, 8);
    };
    run_report(s, r);
    data::close_all();
}

namespace {

// One MNZ row: raw amounts, not thousands. printed decides whether it shows, but a hidden customer
// still adds to the totals.
struct MnzCustomer {
    std::string code;
    Sums sums;
    bool printed = false;
};

// Every customer of the prefix with its columns, in code order; printed when the whole
// part of doubtful + total is not zero and the salesman of its last invoice matches.
// Nothing when no ledger row begins with the prefix.
std::optional<std::vector<MnzCustomer>> mnz_gather(const LedgerTables& t, const MnzParams& p) {
    // The walk in PIUTANG1 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> std::optional<std::vector<MnzCustomer>> {
        LedgerRow l(*t.ledger);
        const Prefix company(p.company), branch(p.branch), customers(p.customer), sales(p.sales), types(p.tipe);
        const KindFilter kinds(p.company);
        // The sales and receipt cut-offs as text, compared with each row's raw date.
        const std::string d1 = dtos(p.d1), d3 = dtos(p.d3);
        std::vector<MnzCustomer> out;
        MnzCustomer c;
        std::string last_sales;
        Decimal debet = kZero, kredit = kZero;
        // Closes the current customer. Ragu -0.4 plus total 0.9 gives 0.5, so it is hidden; 0.5
        // plus 0.7 gives 1.2, so it is shown. The entry is kept either way, and the sums are
        // cleared while code and printed are overwritten later.
        auto customer_end = [&] {
            const Decimal shown = c.sums[kRagu] + c.sums[kTotal];
            c.printed = !(shown > Decimal(-1, 0) && shown < Decimal(1, 0)) && sales.match(last_sales);
            out.push_back(c);
            c.sums.clear();
        };
        const bool found = walk_invoices(
            l, customers,
            [&](LedgerRow& r, const InvoiceHead& h) {
                // A new customer is noticed before the row filters run, so a customer whose rows
                // are all filtered out still gets an entry, with zero sums and hidden; the empty
                // code means there is nothing to close before the first customer.
                if (h.relasi != c.code) {
                    if (!c.code.empty()) customer_end();
                    c.code = h.relasi;
                }
                if (!company.match(r.code_id()) || !branch.match(r.kdcb()) || !kinds.counts(r.form())) return;
                const std::string_view d = r.tanggal_raw();
                // Unlike PL10A, charges dated after d1 are left out.
                if (d <= d1) debet += r.debet();
                if (d <= d3) kredit += r.kredit();
            },
            [&](const InvoiceHead& h) {
                const Decimal b = debet - kredit;
                debet = kredit = kZero;
                // Set before the filters, so the printed test uses the salesman of the customer's
                // last walked invoice, even when that invoice itself is skipped.
                last_sales = h.sales;
                // Only exactly zero balances are skipped here; small ones go into the sums, and
                // the customer-level test decides whether they show.
                if (h.tempo > p.d2 || h.tanggal > p.d1 || !types.match(h.tipe) || b == kZero) return;
                // MNZ tells consignment by the type.
                const int col = column_of(h.tipe, h.tempo, p.d2, true);
                if (col < 0) return;
                c.sums[static_cast<std::size_t>(col)] += b;
                if (col != kRagu) c.sums[kTotal] += b;
            });
        if (!found) return std::nullopt;
        // The last customer has no following row to close it, so it is closed after the walk.
        customer_end();
        return out;
    });
}

std::string mnz_dates(const MnzParams& p) { return months::dates_line(p.d1, p.d2, p.d3); }

}  // namespace

bool mnz_text(const LedgerTables& t, const MnzParams& p, Sink& out) {
    const auto list = mnz_gather(t, p);
    if (!list) return false;
    static const Pic p_col("|9999999999"), p_total("|999999999999"), p_sum(" 9999999999"),
        p_sum_total(" 999999999999");
    // page holds the current page's sums, reset by the header; grand runs across the whole report.
    Sums page, grand;
    Line ln;
    auto put_sums = [&](const Sums& s, const Pic& col, const Pic& total) {
        for (int i = 0; i < kTotal; ++i) ln.num(s[static_cast<std::size_t>(i)], col);
        ln.num(s[kTotal], total);
    };
    Pager pager(
        out,
        [&](Pager& pg) {
            // Writes seven heading lines, the count the output's header_lines states.
            pg.line(ln.clear().str("REKAP PIUTANG JATUH TEMPO : ").str(p.customer).str(" TIPE ").str(p.tipe).view());
            pg.line(mnz_dates(p) + shell::KETCABANG(trim(p.branch)));
            pg.line(rule(224));
            pg.line("                                   |   PIUTANG|   PIUTANG|                                            "
                    "T A H U N   S E K A R A N G  / TH. " +
                    std::to_string(p.d2.year()) +
                    "                                                |          |          |");
            pg.line("RELASI    NAMA                     | RAGU-RAGU| JT. TEMPO|-------------------------------------------"
                    "----------------------------------------------------------------------------------------|   PIUTANG|"
                    "   PIUTANG|   T O T A L");
            pg.line("                                   |          |  TH. LALU|       JAN|       PEB|       MAR|       APR|"
                    "       MEI|       JUN|       JUL|       AGT|       SEP|       OKT|       NOP|       DES|KONSINYASI|"
                    " RETUNABLE|     PIUTANG");
            pg.line("===================================|==========|==========|==========|==========|==========|=========="
                    "|==========|==========|==========|==========|==========|==========|==========|==========|=========="
                    "|==========|============");
            page.clear();
        },
        [&](Pager& pg) {
            // The footer prints the page subtotal under the pl10 label, then the running grand
            // total; on the last page, that running total is the report total.
            pg.line(rule(224));
            ln.clear().col("pl10", 35);
            put_sums(page, p_sum, p_sum_total);
            pg.line(ln.view());
            ln.clear().blanks(35);
            put_sums(grand, p_sum, p_sum_total);
            pg.line(ln.view());
        });
    pager.start();
    for (const MnzCustomer& c : *list) {
        // Hidden customers still add to the sums of the page they fall on.
        if (c.printed && pager.rows() >= p.lines) pager.next_page();
        page += c.sums;
        grand += c.sums;
        if (!c.printed) continue;
        // 9 + 1 + 25 = 35 characters, the left-column width the heading and footer use.
        ln.clear().col(c.code, 9).blanks(1).col(shell::CNM(c.code), 25);
        put_sums(c.sums, p_col, p_total);
        pager.row(ln.view());
    }
    pager.finish();
    return true;
}

bool mnz_sheet(const LedgerTables& t, const MnzParams& p, sheet::Workbook& wb) {
    const auto list = mnz_gather(t, p);
    if (!list) return false;
    wb.set_font("Arial", 10);
    // Written out row by row, the block bordered as its rows go.
    wb.stream_rows();
    wb.column_width(1, 1, 10);
    // Borders are opened from row 4 over 19 columns and closed by borders_to once the total row is
    // known.
    wb.borders_from(4, 1, 19);
    wb.text(1, 1, "REKAP PIUTANG JATUH TEMPO : " + p.customer + " TIPE : " + p.tipe);
    wb.text(2, 1, mnz_dates(p));
    sheet_heading(wb, {"RELASI", "NAMA", "PIUTANG RAGU-RAGU", "PIUTANG JT. TEMPO THLALU"},
                  "PIUTANG JATUH TEMPO TAHUN INI", {"PIUTANG KONSINYASI", "PIUTANG RETURNABLE", "TOTAL PIUTANG"});
    int row = 6;
    Sums grand;
    auto amounts = [&](const Sums& s) {
        for (int i = 0; i < kCols; ++i) wb.number(row, 3 + i, s[static_cast<std::size_t>(i)]);
        // Applied per row as each row is written, over the amount columns 3 to 19.
        wb.number_format(row, 3, row, 19, "#,##0_);[Red](#,##0)");
    };
    // grand includes hidden customers, so the JUMLAH row can exceed the sum of the rows shown.
    for (const MnzCustomer& c : *list) {
        grand += c.sums;
        if (!c.printed) continue;
        wb.text(row, 1, std::string(trim(c.code)));
        wb.text(row, 2, std::string(trim(shell::CNM(c.code))));
        amounts(c.sums);
        ++row;
    }
    // The total takes the row after the last customer and row is not advanced, so bold and
    // borders_to treat it as the last row.
    wb.text(row, 1, "pl10");
    wb.text(row, 2, "JUMLAH");
    amounts(grand);
    wb.bold(row, 1, row, 19);
    wb.autofit(2, 19);
    wb.borders_to(row);
    return true;
}

// Same as pl10a_open without the salesman master; MNZ names customers through CNM.
bool mnz_open(LedgerTables& t) {
    if (!open_areas({{nullptr, "Setup", {"Setup"}},
                     {&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Tipe", {"Tipe"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

void MNZ() {
    LedgerTables t;
    if (!mnz_open(t)) return;
    Screen<MnzParams> s = [] {
        Screen<MnzParams> s("PIUTANG JATUH TEMPO", 8, 20, 18, 60);
        s.line("        Perusahaan : ....             ");
        s.line("            Relasi : .........        ");
        s.line("             Sales :                  ");
        s.line("            Cabang : ......           ");
        s.line(" Penj. s/d Tanggal : ..........       ");
        s.line(" Tempo s/d Tanggal : ..........       ");
        s.line("    TT s/d Tanggal : ..........       ");
        s.line("      Tipe Piutang : .                ");
        s.line("     Baris/Halaman : ...              ");
        s.code(&MnzParams::company, 9, 42, 4).valid = company_picker();
        s.code(&MnzParams::customer, 10, 42, 9).valid = customer_picker();
        s.code(&MnzParams::sales, 11, 42, 4);
        s.code(&MnzParams::branch, 12, 42, 6).valid = branch_picker();
        s.date(&MnzParams::d1, 13, 42);
        s.date(&MnzParams::d2, 14, 42);
        s.date(&MnzParams::d3, 15, 42);
        s.code(&MnzParams::tipe, 16, 42, 2).valid = type_picker();
        // Unlike PL10A, the page length is bound to a field here.
        s.number(&MnzParams::lines, 17, 42, 50, "999");
        return s;
    }();
    Run<MnzParams> r;
    // The button numbers count from one: Excel fills the workbook under stem MNZ, and Printer
    // builds the text pages.
    r.build = [&t](const MnzParams& p) {
        produce(Output{
            .title = "Output Laporan ",
            .buttons = {"Excel", "Printer", "Batal"},
            .pages_button = 2,
            .book_button = 1,
            .pages = {.build = [&](Sink& out) { return mnz_text(t, p, out); },
                      .width = 226, .title = "PIUTANG JATUH TEMPO : " + std::string(trim(p.customer)), .fixed = 36,
                      .header_lines = 7, .progress = std::nullopt},
            .book = {.stem = "MNZ", .fill = [&](sheet::Workbook& wb) { return mnz_sheet(t, p, wb); }},
        });
    };
    // Closes all tables once the screen is left, whatever was run.
    run_report(s, r);
    data::close_all();
}

}  // namespace reports::due
