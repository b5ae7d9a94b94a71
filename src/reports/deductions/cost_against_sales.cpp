/*
 * Builds RPBP, which gives, per customer, the period's net sales, the deductions that count as
 * cost, and the cost as a percentage of sales. rpbp_open opens the customer, setup and ledger
 * tables. rpbp_lines walks the ledger customer by customer through a Pager, and CostCodes decides,
 * caching the answer per code, whether a deduction code is a cost. RPBP puts up the parameter
 * screen and hands rpbp_lines to produce. rpbp_lines runs the walk under write_whole, which
 * repeats it when a save came in between, so each try builds its totals from zero.
 */
#include "reports/deductions/cost_against_sales.h"

#include <algorithm>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/names.h"
#include "reports/kernel/pickers.h"
#include "data/table_access.h"

namespace reports::deductions {

namespace {

// Line width of the report, used both for the rules and as the page width given to produce.
constexpr std::size_t kWidth = 84;

const Pic& p16() { static const Pic p(" 999,999,999,999"); return p; }
const Pic& p_pct() { static const Pic p(" 999.99"); return p; }

// Cost as a percentage of sales; nothing when there are no sales.
storage::Decimal percent(storage::Decimal biaya, storage::Decimal jual) {
    return storage::percent_of(biaya, jual, 2);
}

// Whether a deduction code of the payment-code table counts as cost ("5" first in its
// line), looked up once per code.
class CostCodes {
public:
    // The two field positions are looked up once, here, rather than on every cost() call.
    explicit CostCodes(storage::WorkArea& settings) : s_(settings), f_key_(s_.field("SETUP")), f_ket_(s_.field("KET")) {}
    bool cost(std::string_view code) {
        // A cached answer is returned without touching the table, so each code reads the settings
        // table at most once per CostCodes object.
        if (const char* b = cache_.find(code)) return *b != 0;
        const std::string key = "\xFD" + std::string(code);
        const std::size_t w = s_.raw(f_key_).size();
        bool c = false;
        // seek can land on the nearest key, so the code counts only when the whole key field
        // equals the key padded to that field's width. It then counts as cost when KET starts with
        // "5".
        if (s_.seek(key) && s_.raw(f_key_) == pad(key, w)) c = s_.raw(f_ket_).substr(0, 1) == "5";
        cache_[code] = c ? 1 : 0;
        return c;
    }

private:
    storage::WorkArea& s_;
    int f_key_, f_ket_;
    CodeMap<char> cache_;
};

}  // namespace

// When the ledger fails to open, the areas already opened are closed with everything else before
// false is returned.
bool rpbp_open(RpbpTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {&t.settings, "Setup", {"Setup"}}})) return false;
    if ((t.ledger = open_ledger(books::PIUTANG2))) return true;
    data::close_all();
    return false;
}

namespace {

// One try of rpbp_lines (write_whole runs it again when a save came in between).
void rpbp_lines_try(const RpbpTables& t, const RpbpParams& p, Sink& out) {
    // A lines-per-page value below one is treated as one; for example, 0 gives one customer line a
    // page.
    const long per_page = std::max(1L, p.per_page);
    const Prefix customers(p.customer);
    CustomerNames names(*t.customers);
    CostCodes codes(*t.settings);
    LedgerRow l(*t.ledger);
    Line ln;

    storage::Decimal total_jual = kZero, total_biaya = kZero;
    long number = 0;
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("Rekap Penjualan vs Biaya Potongan TT", "C");
            pg.line(ln.clear().str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to).view(), "C");
            pg.line(rule(kWidth), "C");
            pg.line(" No. Kode      Relasi                                    Jual           Biaya   %   ", "C");
            pg.line(rule(kWidth), "C");
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth), "C");
            // The 45 blanks span a row's number, code, blank and name columns (5 + 9 + 1 + 30), so
            // the totals line up under Jual, Biaya and %.
            pg.line(ln.clear()
                        .blanks(45)
                        .num(total_jual, p16())
                        .num(total_biaya, p16())
                        .num(percent(total_biaya, total_jual), p_pct())
                        .view(),
                    "C");
        });

    pager.start();
    // Dates are compared as text against the raw ledger dates, which works because both sides are
    // in the dtos form.
    const std::string first = dtos(p.period.from), last = dtos(p.period.to);
    // A soft seek on the prefix lands on the first customer at or after it; the loop ends at the
    // first customer that no longer matches.
    l.area().seek(customers.text(), true);
    while (!l.eof() && customers.match(l.relasi())) {
        const std::string code(l.relasi());
        storage::Decimal jual = kZero, biaya = kZero;
        // This inner loop consumes every row of one customer. A row outside the period still
        // advances the loop through the for step.
        for (; !l.eof() && l.relasi() == code; l.skip()) {
            const std::string_view d = l.tanggal_raw();
            if (d < first || d > last) continue;
            const std::string_view form = l.form(), ktr = l.ktr();
            // A PiutPlus row adds its debit to sales. A PiutMinus row subtracts its credit when
            // KTR starts with "R", and adds its credit to cost when KTR starts with "D" and its
            // first two characters are a cost code. Every other row counts for nothing.
            if (form == books::kPiutPlus) {
                jual += l.debet();
            } else if (form == books::kPiutMinus) {
                if (ktr.substr(0, 1) == "R") jual -= l.kredit();
                else if (ktr.substr(0, 1) == "D" && codes.cost(ktr.substr(0, 2))) biaya += l.kredit();
            }
        }
        // A customer whose sales net to zero and who has no cost is neither printed nor numbered;
        // for example, sales of 100 fully returned, with no cost, leave no line.
        if (jual.is_zero() && biaya.is_zero()) continue;
        // The page check comes before the row, so a page holds at most per_page customer lines.
        if (pager.rows() >= per_page) pager.next_page();
        total_jual += jual;
        total_biaya += biaya;
        ++number;
        pager.row(ln.clear()
                .num(storage::Decimal(number, 0), Pic("9999 "))
                .col(code, 9)
                .blanks(1)
                .col(rtrim(names.name(code)), 30)
                .num(jual, p16())
                .num(biaya, p16())
                .num(percent(biaya, jual), p_pct())
                .view(),
            "C");
    }
    pager.finish();
}

}  // namespace

void rpbp_lines(const RpbpTables& t, const RpbpParams& p, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { rpbp_lines_try(t, p, out); });
}

void RPBP() {
    RpbpTables t;
    if (!rpbp_open(t)) return;
    Screen<RpbpParams> screen(" Rekap Penjualan vs Biaya Potongan TT ", 5, 20, 12, 60);
    screen.code(&RpbpParams::customer, 7, 40, 9, "Relasi", 22).valid = customer_picker();
    screen.date(&RpbpParams::period, &Period::from, 8, 40, "Tanggal", 22);
    screen.date(&RpbpParams::period, &Period::to, 9, 40, "s/d Tanggal", 22);
    screen.number(&RpbpParams::per_page, 10, 40, 50, "99", "Baris/Halaman", 22);
    Run<RpbpParams> r;
    // The build captures the tables by reference, so they must stay open until run_report returns;
    // they are closed only after that.
    r.build = [&t](RpbpParams p) {
        produce(PagesOut{.build = [&](Sink& out) { return rpbp_lines(t, p, out), true; },
                         .width = static_cast<int>(kWidth),
                         .progress = std::nullopt,
                         .table = PagesOut::Table{.left_margin = 10, .fixed_cols = 0, .header_lines = 6}});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::deductions
