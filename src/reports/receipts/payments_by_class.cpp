/*
 * Builds the payments-by-class receipts report (PL11). pl11_open opens the customer, setup and
 * general tables and the ledger in PIUTANG5 order. pl11_fill walks that ledger from the first
 * salesman in range and folds each salesman/customer/invoice run into one Pl11Row: the invoice
 * amount, what was paid before the period, and the period's receipts split into user-chosen class
 * columns whose codes prefix the ledger's KTR. pl11_text prints the rows in pages of 46, with the
 * first pl11_first_part columns on a main sheet and any remaining columns, plus the balance, on a
 * second sheet for the same page. PL11 ties these together behind an input screen: open, fill,
 * then print.
 */
#include "reports/receipts/payments_by_class.h"

#include <algorithm>

#include "books/ledger.h"
#include "reports/kernel/column_layout.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "screen/screen.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::receipts {

namespace {

// Count of class column slots on the screen; the roman label table below must hold exactly this
// many entries.
constexpr int kColumns = 18;
// Detail rows per printed page; the same slice of rows goes on both the main and the second sheet
// of that page.
constexpr std::size_t kRowsPerPage = 46;

// Fifteen-character picture for invoice, paid, first-part sum and balance figures; the
// 14-character one below is for each class column, which is why widths step by 14.
const Pic& p15() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& p14() { static const Pic p(" 9,999,999,999"); return p; }

// The company's name: slot 2 of its GENERAL rows.
std::string company_name(storage::WorkArea* g, std::string_view id) {
    // With no general area the company title line is left blank.
    if (!g) return {};
    // Key is the company prefix, the id padded to four characters and slot "2"; the prefix check
    // after the seek stops a near match on another company or slot from supplying the name.
    const std::string key = shell::kCompanyPrefix + pad(id, 4) + "2";
    if (!g->seek(key) || g->raw(g->field("SETUP")).substr(0, key.size()) != key) return {};
    return std::string(trim(g->raw(g->field("KET"))));
}

}  // namespace

// The three lookup areas are opened first; if the ledger then fails to open, data::close_all is
// called before reporting failure.
bool pl11_open(Pl11Tables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {&t.settings, "Setup", {"Setup"}},
                     {&t.general, "General", {"General"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG5))) return true;
    data::close_all();
    return false;
}

std::vector<Pl11Row> pl11_fill(const Pl11Tables& t, const Pl11Params& p) {
    // The walk in PIUTANG5 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> std::vector<Pl11Row> {
        const std::size_t n = p.columns.size();
        // total_col stays n when no column is a total column; with several, the last one wins
        // because the loop keeps overwriting it.
        std::size_t total_col = n;
        for (std::size_t c = 0; c < n; ++c)
            if (is_total_column(p.columns[c])) total_col = c;
        // The salesman range bounds the walk itself, since PIUTANG5 order starts with the
        // salesman; customer and company are matched as prefixes.
        const Range salesmen(p.sales_from, p.sales_to);
        const Prefix customers(p.customer), company(p.company);
        const KindFilter kinds(p.company);
        const std::string first = dtos(p.period.from), last = dtos(p.period.to);
        std::vector<Pl11Row> rows;
        LedgerRow l(*t.ledger);
        // With no ledger row found for the first salesman, the report has no rows.
        if (!l.area().seek(salesmen.from())) return rows;
        while (!l.eof() && !salesmen.above(l.sales())) {
            Pl11Row r;
            r.sales = std::string(l.sales());
            r.relasi = std::string(l.relasi());
            r.nota = std::string(l.nota());
            r.no_tt = std::string(l.tt());
            r.tg_nota = l.tanggal();
            // When the run's first row is already a receipt, its own date is the receipt date
            // until a later receipt replaces it.
            if (!trim(r.no_tt).empty()) r.tg_tt = r.tg_nota;
            r.piutang = r.terbayar = kZero;
            r.v.assign(n, kZero);
            shell::CETAK(24, 0, fit("Rec." + std::to_string(l.area().recno()), 20));
            // One Pl11Row per consecutive run of equal salesman, customer and invoice; the loop
            // leaves the cursor on the next run's first row, so the outer loop needs no skip.
            for (; !l.eof() && l.sales() == r.sales && l.relasi() == r.relasi && l.nota() == r.nota; l.skip()) {
                if (!company.match(l.code_id()) || !kinds.counts(l.form())) continue;
                const std::string_view d = l.tanggal_raw();
                // Rows after the period end count for nothing, not even toward the invoice amount.
                if (d > last) continue;
                r.piutang += l.debet();
                const bool receipt = !trim(l.tt()).empty();
                if (receipt) {
                    r.no_tt = std::string(l.tt());
                    r.tg_tt = l.tanggal();
                }
                // Receipts before the period count as already paid, not in any column: debit 1,000
                // with a 400 receipt last month and 250 this month gives piutang 1,000, terbayar
                // 400 and 250 in the matching column.
                if (d < first) {
                    if (receipt) r.terbayar += l.kredit();
                    continue;
                }
                if (!receipt) continue;
                // A receipt goes to the first non-total column whose trimmed code prefixes its
                // KTR, and also into the total column; a receipt matching no column lands in
                // neither.
                for (std::size_t c = 0; c < n; ++c) {
                    const std::string_view code = trim(p.columns[c]);
                    if (is_total_column(code) || l.ktr().substr(0, code.size()) != code) continue;
                    r.v[c] += l.kredit();
                    if (total_col < n) r.v[total_col] += l.kredit();
                    break;
                }
            }
            // The customer filter runs only after the run is consumed, so skipping here still
            // advances the walk.
            if (!customers.match(r.relasi)) continue;
            // Runs with nothing outstanding and no receipts in the period are dropped.
            bool shown = r.piutang - r.terbayar != kZero;
            for (const Decimal& x : r.v) shown = shown || x != kZero;
            if (!shown) continue;
            r.nama = shell::CNM(r.relasi);
            r.kota = shell::CKT(r.relasi);
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

// Starting at 134 characters, a 14-wide column is added while the width is still below 224. With
// 10 columns the width goes 134, 148 and so on to 218, then 232, so k is 7; with 3 columns k is 3.
std::size_t pl11_first_part(std::size_t columns) {
    std::size_t k = 0, width = 134;
    while (k < columns && width < 224) {
        ++k;
        width += 14;
    }
    return k;
}

void pl11_text(const Pl11Tables& t, const Pl11Params& p, const std::vector<Pl11Row>& rows, Sink& out) {
    const std::size_t n = p.columns.size();
    const std::size_t k = pl11_first_part(n);
    const bool second = k < n;
    // Main sheet: 104 characters of row text, two 15-wide amounts, then k columns. Second sheet:
    // 35 of text, the 15-wide first-part sum, its columns and the 15-wide balance.
    const std::size_t w1 = 134 + 14 * k, w2 = 65 + 14 * (n - k);
    std::vector<std::string> names;
    // Column captions come from the setup area and are printed under each sheet's figures.
    for (const std::string& c : p.columns) names.push_back(std::string(trim(shell::CKTR(*t.settings, trim(c)))));
    Line ln;
    const std::string period = receipts_period(p.period.from, p.period.to);
    auto centred = [&](std::size_t span) { centred_period(ln, period, span); };
    auto titles = [&](std::size_t width) {
        out.line(shell::JUDUL(static_cast<int>(width), company_name(t.general, p.company)));
        out.line(shell::JUDUL(static_cast<int>(width), p.name));
        out.line(shell::JUDUL(static_cast<int>(width), ln.clear().str("Periode : ").date(p.period.from).str(" s/d ")
                                                            .date(p.period.to).str(", Salesman : ").str(p.sales_from)
                                                            .str(" s/d ").str(p.sales_to).view()));
        out.line(company_rule(width, p.company));
    };
    // Balance still owed: invoice amount minus earlier payments minus this period's class columns,
    // leaving out total columns so receipts are not subtracted twice.
    auto saldo = [&](const Pl11Row& r) {
        Decimal b = r.piutang - r.terbayar;
        for (std::size_t c = 0; c < n; ++c)
            if (!is_total_column(p.columns[c])) b -= r.v[c];
        return b;
    };
    auto first_sum = [&](const Pl11Row& r) { return columns_sum(p.columns, r.v, k); };
    auto add = [&](Pl11Row& to, const Pl11Row& r) {
        to.piutang += r.piutang;
        to.terbayar += r.terbayar;
        for (std::size_t c = 0; c < n; ++c) to.v[c] += r.v[c];
    };
    Pl11Row zero;
    zero.piutang = zero.terbayar = kZero;
    zero.v.assign(n, kZero);
    Pl11Row total = zero;
    // Right-aligns the page number in three characters, so 7 becomes two spaces then 7; longer
    // numbers are left as they are.
    auto page_number = [](std::size_t page) {
        std::string s = std::to_string(page);
        return s.size() >= 3 ? s : std::string(3 - s.size(), ' ') + s;
    };
    std::size_t page_no = 0;
    // The from == 0 test lets an empty report still print one page of headings and zero totals;
    // the break at the loop's end stops it there.
    for (std::size_t from = 0; from < rows.size() || from == 0; from += kRowsPerPage) {
        const std::size_t to = std::min(rows.size(), from + kRowsPerPage);
        ++page_no;
        // page restarts each page while total keeps growing, so T O T A L shows the running total
        // up to this page.
        Pl11Row page = zero;
        // main part
        titles(w1);
        ln.clear().blanks(116).str("NILAI").to(134);
        centred(14 * k);
        out.line(ln.view());
        out.line(std::string(ln.clear()
                                 .str("RELASI    NAMA                           KOTA         NO. NOTA        SLS  "
                                      "TG. NOTA   NO. TT  TG. TT            PIUTANG       TERBAYAR")
                                 .chars('-', 14 * k)
                                 .view()));
        ln.clear().blanks(134);
        for (std::size_t c = 0; c < k; ++c) ln.str(right_in(trim(p.columns[c]), 14));
        out.line(ln.view());
        out.line(rule(w1));
        // values1 appends the amounts to whatever row text ln already holds, so callers fill the
        // left part first; 104 characters of text plus two 15-wide amounts put the first column at
        // 134.
        auto values1 = [&](const Pl11Row& r) {
            ln.num(r.piutang, p15()).num(r.terbayar, p15());
            for (std::size_t c = 0; c < k; ++c) ln.num(r.v[c], p14());
            return ln.view();
        };
        for (std::size_t i = from; i < to; ++i) {
            const Pl11Row& r = rows[i];
            add(page, r);
            add(total, r);
            ln.clear().col(r.relasi, 9).blanks(1).col(r.nama, 30).blanks(1).col(r.kota, 12).blanks(1).col(r.nota, 15);
            ln.blanks(1).col(r.sales, 4).blanks(1).date(r.tg_nota).blanks(1).col(r.no_tt, 7).blanks(1).date(r.tg_tt);
            out.line(values1(r));
        }
        out.line(rule(w1));
        // Padding to 104 puts the totals under the piutang and terbayar columns.
        ln.clear().str("Sub Total :").to(104);
        out.line(values1(page));
        ln.clear().str("Halaman : ").str(page_number(page_no)).to(93).str("T O T A L :");
        out.line(values1(total));
        ln.clear().blanks(134);
        for (std::size_t c = 0; c < k; ++c) ln.str(right_in(names[c], 14));
        out.line(ln.view());
        out.page_break();
        // Only when some columns did not fit the main sheet are the same rows printed again with
        // the remaining columns and the balance.
        if (second) {
            titles(w2);
            out.line(std::string(ln.clear().str("Relasi    Nama                           Sub Total")
                                     .chars('-', 14 * (n - k)).str("          SALDO").view()));
            ln.clear().blanks(50);
            for (std::size_t c = k; c < n; ++c) ln.str(right_in(trim(p.columns[c]), 14));
            out.line(ln.str("        PIUTANG").view());
            out.line(rule(w2));
            auto values2 = [&](const Pl11Row& r) {
                ln.num(first_sum(r), p15());
                for (std::size_t c = k; c < n; ++c) ln.num(r.v[c], p14());
                ln.num(saldo(r), p15());
                return ln.view();
            };
            for (std::size_t i = from; i < to; ++i) {
                ln.clear().col(rows[i].relasi, 9).blanks(1).col(rows[i].nama, 25);
                out.line(values2(rows[i]));
            }
            out.line(rule(w2));
            ln.clear().str("Sub Total :").to(35);
            out.line(values2(page));
            ln.clear().str("Halaman : ").str(page_number(page_no)).to(24).str("T O T A L :");
            out.line(values2(total));
            ln.clear().blanks(50);
            for (std::size_t c = k; c < n; ++c) ln.str(right_in(names[c], 14));
            out.line(ln.view());
            out.page_break();
        }
        if (rows.empty()) break;
    }
}

namespace {

const char* const roman[kColumns] = {"IX",  "X",   "XI",   "XII",   "XIII", "XIV",  "XV",    "XVI",    "XVII",
                                     "XVIII", "XIX", "XX", "XXI", "XXII", "XXIII", "XXIV", "XXV", "XXVI"};

void make_screen(Screen<Pl11Params>& s, ColumnLayout& layout) {
    s.colour("W/B");
    layout.code(s, &Pl11Params::code, 2, 16, " Kode Laporan :", 0);
    layout.slot(s, &Pl11Params::name, 3, 16, 60, " Nama Laporan :", 0, "");
    layout.slot(s, &Pl11Params::sales_from, 4, 16, 4, " Kode Sales   :", 0);
    layout.slot(s, &Pl11Params::sales_to, 5, 16, 4, " s/d  Sales   :", 0);
    s.date(&Pl11Params::period, &Period::from, 6, 16, " Periode Awal :", 0).reset = true;
    s.date(&Pl11Params::period, &Period::to, 7, 16, " Periode Akhr :", 0).reset = true;
    s.code(&Pl11Params::customer, 8, 16, 9, " Kode Relasi  :", 0);
    s.code(&Pl11Params::company, 9, 16, 4, " Perusahaan   :", 0).valid = company_picker();
    for (int i = 0; i < 9; ++i) s.line("");
    s.line(" Kolom   I-IV : Kode + Nama Relasi + Kota + NOTA");
    s.line(" Kolom      V : Tanggal NOTA");
    s.line(" Kolom     VI : Tanggal Pelunasan Terakhir");
    s.line(" Kolom    VII : Jumlah Piutang");
    s.line(" Kolom   VIII : Jumlah yang telah dibayar");
    // Prompts pad the numeral to six characters. Slots 1 to 7 go in rows 16 to 22 at column 16, 8
    // to 14 in the same rows at column 40, and 15 to 18 in rows 16 to 19 at column 63.
    for (int i = 1; i <= kColumns; ++i) {
        const std::string prompt = " Kolom " + std::string(6 - std::string_view(roman[i - 1]).size(), ' ') + roman[i - 1] + " :";
        if (i <= 7)
            layout.column(s, &Pl11Params::columns, 15 + i, 16, prompt, 0);
        else if (i <= 14)
            layout.column(s, &Pl11Params::columns, 8 + i, 40, prompt, 24);
        else
            layout.column(s, &Pl11Params::columns, 1 + i, 63, prompt, 47);
    }
}

}  // namespace

void PL11() {
    ColumnLayout layout('\xFE', std::vector<std::string>(std::begin(roman), std::end(roman)),
                        LayoutRules{.total_column = true, .codes_once = true, .keep_typed = true});
    Screen<Pl11Params> s("", 1, 0, 23, 79);
    make_screen(s, layout);
    Pl11Tables t;
    const auto build = [&t](Pl11Params p) {
        // Typed text fields are trimmed before use; the company and the column codes are passed on
        // as entered.
        for (std::string* x : {&p.code, &p.name, &p.sales_from, &p.sales_to, &p.customer}) *x = std::string(trim(*x));
        shell::WARNING("Tunggu sedang mengambil data");
        // When seeking the first salesman fails, no report is produced and the waiting message is
        // just cleared.
        if (t.ledger->seek(p.sales_from)) {
            const auto rows = pl11_fill(t, p);
            shell::WARNING("");
            produce(PagesOut{.build = [&](Sink& out) { return pl11_text(t, p, rows, out), true; },
                             .width = static_cast<int>(134 + 14 * pl11_first_part(p.columns.size()) + 2),
                             .title = p.code, .fixed = 38, .header_lines = 8, .progress = std::nullopt});
        }
        shell::WARNING("");
    };
    // The opener hands the settings area to the layout run on success and nullptr when opening
    // failed.
    layout.run([&t] { return pl11_open(t) ? t.settings : nullptr; }, s, build, true);
}

}  // namespace reports::receipts
