/*
 * Builds the PL9 report from the ledger walked in PIUTANG5 order. For each salesman in the sales
 * master it sums the opening balance before the period, the period's debits as sales, and the
 * period's receipt credits spread over payment-code columns that the user lays out on a form.
 * pl9_open opens the tables, pl9_fill gathers one row per salesman, and pl9_text prints the rows
 * 46 to a page. When more columns are chosen than fit the first part, each page is followed by a
 * continuation part with the remaining columns and the balance. PL9 joins the form, the opener and
 * these steps through a ColumnLayout.
 */
#include "reports/receipts/receipts_by_columns.h"

#include <algorithm>

#include "books/ledger.h"
#include "reports/kernel/column_layout.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "screen/screen.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::receipts {

namespace {

const Pic& p16() { static const Pic p(" 999,999,999,999"); return p; }
const Pic& p14() { static const Pic p(" 9,999,999,999"); return p; }
const Pic& p15() { static const Pic p(" 99,999,999,999"); return p; }


}  // namespace

// The masters are opened first and the ledger only after all of them succeed; if the ledger fails,
// every area is closed before returning false.
bool pl9_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {&t.settings, "Setup", {"Setup"}},
                     {&t.salesmen, "Sales", {"Sales"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG5))) return true;
    data::close_all();
    return false;
}

std::vector<Pl9Row> pl9_fill(const LedgerTables& t, const Pl9Params& p) {
    // The walk in PIUTANG5 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> std::vector<Pl9Row> {
        const std::size_t n = p.columns.size();
        // total_col ends as the index of the last TOTAL column, or as n when there is none, so a
        // test against n means no total column.
        std::size_t total_col = n;
        for (std::size_t c = 0; c < n; ++c)
            if (is_total_column(p.columns[c])) total_col = c;
        const std::string prefix(trim(p.customer));
        const Prefix company(trim(p.company));
        const std::string first = dtos(p.period.from), last = dtos(p.period.to);
        std::vector<Pl9Row> rows;
        storage::WorkArea& s = *t.salesmen;
        const int f_sales = s.field("SALES"), f_nama = s.field_index("NAMA");
        LedgerRow l(*t.ledger);
        for (s.go_top(); !s.eof(); s.skip(1)) {
            const std::string code(s.raw(f_sales));
            // Seeking salesman code plus customer prefix skips salesmen with no ledger row for the
            // prefix; the inner loop then runs while rows keep that salesman and prefix.
            if (!l.area().seek(code + prefix)) continue;
            Pl9Row r{code, f_nama >= 0 ? std::string(s.raw(f_nama)) : std::string(), kZero, kZero,
                     std::vector<Decimal>(n, kZero)};
            for (; !l.eof() && l.sales() == code && l.relasi().substr(0, prefix.size()) == prefix; l.skip()) {
                const std::string_view form = l.form();
                // Only rows of the company and of the three receivable forms count.
                if (!company.match(l.code_id()) ||
                    (form != books::kPiutPlus && form != books::kPiutMinus && form != books::kPiutZero))
                    continue;
                const std::string_view d = l.tanggal_raw();
                // Dates are compared as stored text against dtos of the bounds. Rows before the
                // period add debit minus credit to the opening balance, and rows after it are
                // dropped.
                if (d < first) {
                    r.opening += l.debet() - l.kredit();
                    continue;
                }
                if (d > last) continue;
                r.sold += l.debet();
                // A row without a receipt number still adds its debit to sold, but its credit goes
                // to no column.
                if (trim(l.tt()).empty()) continue;
                // The credit goes to the first non-total column whose trimmed code prefixes KTR,
                // and also to TOTAL; a credit matching no column is counted nowhere. Example:
                // columns {"B", "TOTAL"}, KTR "BG1" and credit 500 give v[0]=500 and v[1]=500.
                for (std::size_t c = 0; c < n; ++c) {
                    const std::string_view cc = trim(p.columns[c]);
                    if (c == total_col || cc.empty() || l.ktr().substr(0, cc.size()) != cc) continue;
                    r.v[c] += l.kredit();
                    if (total_col < n) r.v[total_col] += l.kredit();
                    break;
                }
            }
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

// Adds 14-wide columns to a 58-wide base while fewer than 12 are taken and the width is under 224.
// Example: 5 columns give 5, and 15 columns give 12, leaving 3 for the continuation part.
std::size_t pl9_first_part(std::size_t columns) {
    std::size_t width = 58, k = 0;
    while (k < columns && k < 12 && width < 224) {
        width += 14;
        ++k;
    }
    return k;
}

void pl9_text(const LedgerTables& t, const Pl9Params& p, const std::vector<Pl9Row>& rows, Sink& out) {
    const std::size_t n = p.columns.size();
    const std::size_t k = pl9_first_part(n);
    const bool second = k < n;
    // w1 is the first part's width; w2 is the continuation's 42-wide lead plus its columns plus
    // the 15-wide balance.
    const std::size_t w1 = 58 + 14 * k, w2 = 42 + 14 * (n - k) + 15;
    std::vector<std::string> names;
    for (const std::string& c : p.columns) names.push_back(payment_code_name(*t.settings, trim(c)));
    Line ln;
    const std::string period = receipts_period(p.period.from, p.period.to);
    auto centred = [&](std::size_t span) { centred_period(ln, period, span); };
    // The balance subtracts every column but TOTAL, since TOTAL repeats the credits of the other
    // columns.
    auto balance = [&](const Pl9Row& r) {
        Decimal b = r.opening + r.sold;
        for (std::size_t c = 0; c < n; ++c)
            if (!is_total_column(p.columns[c])) b -= r.v[c];
        return b;
    };
    // The sum of the first k columns, printed as the continuation part's Sub Total.
    auto first_sum = [&](const Pl9Row& r) { return columns_sum(p.columns, r.v, k); };
    auto add = [&](Pl9Row& to, const Pl9Row& r) {
        to.opening += r.opening;
        to.sold += r.sold;
        for (std::size_t c = 0; c < n; ++c) to.v[c] += r.v[c];
    };
    const Pl9Row zero{"", "", kZero, kZero, std::vector<Decimal>(n, kZero)};
    Pl9Row total = zero;
    auto period_line = [&] {
        return std::string(ln.clear().str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to).str("  Relasi : ").str(p.customer).view());
    };
    // Runs at least once even with no rows, so headings and zero totals still print. The page and
    // total sums are built in the first part and reused by the continuation.
    for (std::size_t from = 0; from < rows.size() || from == 0; from += 46) {
        const std::size_t to = std::min(rows.size(), from + 46);
        Pl9Row page = zero;
        // first part
        out.line(p.name);
        out.line(period_line());
        out.line(company_rule(w1, p.company) + (second ? "" : rule(15)));
        ln.clear().str("                                   SALDO             NILAI");
        centred(14 * k);
        out.line(ln.view());
        ln.clear().str("SALES NAMA                         PIUTANG       PENJUALAN").chars('-', 14 * k);
        if (!second) ln.str("          SALDO");
        out.line(ln.view());
        ln.clear().blanks(58);
        for (std::size_t c = 0; c < k; ++c) ln.str(right_in(trim(p.columns[c]), 14));
        out.line(ln.view());
        out.line(rule(w1 + (second ? 0 : 15)));
        // Writes into ln, which is the same Line the caller cleared and prefixed. The balance
        // joins the first part only when there is no continuation.
        auto values1 = [&](Line&, const Pl9Row& r) {
            ln.num(r.opening, p16()).num(r.sold, p16());
            for (std::size_t c = 0; c < k; ++c) ln.num(r.v[c], p14());
            if (!second) ln.num(balance(r), p15());
            return ln.view();
        };
        for (std::size_t i = from; i < to; ++i) {
            add(page, rows[i]);
            add(total, rows[i]);
            out.line(values1(ln.clear().col(rows[i].sales, 4).blanks(1).col(rows[i].name, 20).blanks(1), rows[i]));
        }
        out.line(rule(w1 + (second ? 0 : 15)));
        out.line(values1(ln.clear().str("              Sub Total : "), page));
        out.line(values1(ln.clear().str("              T O T A L : "), total));
        ln.clear().blanks(58);
        for (std::size_t c = 0; c < k; ++c) ln.str(right_in(names[c], 14));
        out.line(ln.view());
        out.page_break();
        // Without a continuation each page has one part; otherwise the same rows print again with
        // the columns from k on.
        if (!second) {
            if (rows.empty()) break;
            continue;
        }
        // continuation
        out.line(p.name);
        out.line(period_line());
        out.line(rule(w2));
        ln.clear().blanks(42);
        centred(14 * (n - k));
        out.line(ln.view());
        out.line(std::string(ln.clear().str("SALES NAMA                       Sub Total").chars('-', 14 * (n - k)).str("          SALDO").view()));
        ln.clear().blanks(42);
        for (std::size_t c = k; c < n; ++c) ln.str(right_in(trim(p.columns[c]), 14));
        out.line(ln.str("        PIUTANG").view());
        out.line(rule(w2));
        auto values2 = [&](Line&, const Pl9Row& r) {
            ln.num(first_sum(r), p16());
            for (std::size_t c = k; c < n; ++c) ln.num(r.v[c], p14());
            ln.num(balance(r), p15());
            return ln.view();
        };
        for (std::size_t i = from; i < to; ++i)
            out.line(values2(ln.clear().col(rows[i].sales, 4).blanks(1).col(rows[i].name, 20).blanks(1), rows[i]));
        out.line(values2(ln.clear().str("                Sub Total : "), page));
        out.line(values2(ln.clear().str("                T O T A L : "), total));
        ln.clear().blanks(42);
        for (std::size_t c = k; c < n; ++c) ln.str(right_in(names[c], 14));
        out.line(ln.view());
        out.page_break();
        if (rows.empty()) break;
    }
}

namespace {

constexpr int kColumns = 19;

const char* const roman[kColumns] = {"V",  "VI",  "VII",  "VIII",  "IX",  "X",  "XI",  "XII",  "XIII", "XIV",
                                     "XV", "XVI", "XVII", "XVIII", "XIX", "XX", "XXI", "XXII", "XXIII"};

void make_screen(Screen<Pl9Params>& s, ColumnLayout& layout) {
    layout.code(s, &Pl9Params::code, 2, 16, " Kode Laporan :", 0);
    layout.slot(s, &Pl9Params::name, 3, 16, 60, " Nama Laporan :", 0, "");
    s.date(&Pl9Params::period, &Period::from, 4, 16, " Periode Awal :", 0).reset = true;
    s.date(&Pl9Params::period, &Period::to, 5, 16, " Periode Akhr :", 0).reset = true;
    s.code(&Pl9Params::customer, 6, 16, 9, " Kode Relasi  :", 0);
    s.code(&Pl9Params::company, 7, 16, 4, " Perusahaan   :", 0).valid = company_picker();
    for (int i = 0; i < 7; ++i) s.line("");
    s.line("Kolom   I-IV : Kode + Nama Sales + SALDO PIUTANG + PENJUALAN");
    for (int i = 1; i <= kColumns; ++i) {
        const std::string r = roman[i - 1];
        if (i <= 11)
            layout.column(s, &Pl9Params::columns, 9 + i, 16, " Kolom " + std::string(6 - r.size(), ' ') + r + " :", 0);
        else
            layout.column(s, &Pl9Params::columns, i - 2, 40, "Kolom " + std::string(5 - r.size(), ' ') + r + " :", 26);
    }
}

}  // namespace

void PL9() {
    ColumnLayout layout('\xF8', std::vector<std::string>(std::begin(roman), std::end(roman)),
                        LayoutRules{.total_column = true, .codes_once = true, .keep_typed = true});
    Screen<Pl9Params> s("", 1, 0, 21, 79);
    make_screen(s, layout);
    LedgerTables t;
    // Trims the typed texts and gathers the rows before printing; the page width comes from the
    // same first-part count that pl9_text uses.
    const auto build = [&t](Pl9Params p) {
        for (std::string* x : {&p.code, &p.name, &p.customer}) *x = std::string(trim(*x));
        const auto rows = pl9_fill(t, p);
        produce(PagesOut{.build = [&](Sink& out) { return pl9_text(t, p, rows, out), true; },
                         .width = static_cast<int>(58 + 14 * pl9_first_part(p.columns.size()) + 17),
                         .title = p.code, .fixed = 25, .header_lines = 7, .progress = std::nullopt});
    };
    // The opener hands the layout the settings area, or null when opening fails.
    layout.run([&t] { return pl9_open(t) ? t.settings : nullptr; }, s, build, true);
}

}  // namespace reports::receipts
