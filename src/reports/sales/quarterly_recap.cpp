/*
 * Builds the quarterly receivable recap per customer: the balance before the quarter, each month's
 * and the whole quarter's sales (debits) and payments (credits) with the percentage paid, and the
 * closing balance. quarter_ends finds the month ends from the chosen date. hp3c_text_try walks the
 * ledger invoice by invoice through walk_invoices, folds each customer's rows into a Quarter and
 * prints one line when the customer changes. HP3C asks for the parameters over the tables
 * hp3b_open opens. Each page closes with its own subtotal and the running total.
 */
#include "reports/sales/quarterly_recap.h"

#include <array>

#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/sales/receivable_payment_recap.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::sales {

namespace {

constexpr std::size_t kWidth = 221;

const Pic& amount14() {
    static const Pic p(" 9,999,999,999");
    return p;
}
const Pic& percent() {
    static const Pic p(" 999.99");
    return p;
}

// SALDO AWAL; PENJUALAN and PELUNASAN of the three months and the quarter; SALDO.
struct Quarter {
    // awal is the balance up to e0; saldo is awal plus the quarter's debits less credits.
    storage::Decimal awal = kZero, saldo = kZero;
    // Indexes 0 to 2 hold the three months, index 3 the quarter.
    std::array<storage::Decimal, 4> sales{kZero, kZero, kZero, kZero}, paid{kZero, kZero, kZero, kZero};
    // True when any figure is non-zero; a customer with none gets no line.
    bool any() const {
        if (awal != kZero || saldo != kZero) return true;
        for (std::size_t i = 0; i < 4; ++i)
            if (sales[i] != kZero || paid[i] != kZero) return true;
        return false;
    }
    void add(const Quarter& q) {
        awal += q.awal;
        saldo += q.saldo;
        for (std::size_t i = 0; i < 4; ++i) {
            sales[i] += q.sales[i];
            paid[i] += q.paid[i];
        }
    }
};

// Writes awal, then sales, payments and payments as a percentage of sales (two decimals) for the
// three months and the quarter, then saldo.
void values(Line& ln, const Quarter& q) {
    ln.num(q.awal, amount14());
    for (std::size_t i = 0; i < 4; ++i) {
        ln.num(q.sales[i], amount14()).num(q.paid[i], amount14());
        ln.num(storage::percent_of(q.paid[i], q.sales[i], 2), percent());
    }
    ln.num(q.saldo, amount14());
}

}  // namespace

QuarterEnds quarter_ends(storage::Date d) {
    QuarterEnds e;
    // e3 is the last day of the date's month; taking each end's day count off it lands on the last
    // day of the month before. A day in month 5 gives the ends of months 5, 4, 3 and 2.
    e.e3 = *storage::Date::from_ymd(d.year(), d.month(), storage::days_in_month(d.year(), d.month()));
    e.e2 = e.e3.add_days(-e.e3.day());
    e.e1 = e.e2.add_days(-e.e2.day());
    e.e0 = e.e1.add_days(-e.e1.day());
    return e;
}

namespace {

// One try of hp3c_text (write_whole runs it again when a save came in between).
void hp3c_text_try(const LedgerTables& t, const Hp3cParams& p, Sink& out) {
    const QuarterEnds e = quarter_ends(p.date);
    // The quarter starts the day after e0, the first day of e1's month.
    const storage::Date first = e.e0.add_days(1);
    // Ledger dates are compared as stored text with these four ends.
    const std::string d0 = dtos(e.e0), d1 = dtos(e.e1), d2 = dtos(e.e2), d3 = dtos(e.e3);
    Quarter page, total;
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("REKAPITULASI PIUTANG TRI WULANAN periode ").date(first).str(" s/d ").date(e.e3);
            pg.line(ln.view());
            pg.line("RELASI : " + p.customer + " TIPE PENJUALAN : " + p.tipe);
            pg.line(company_rule(kWidth, p.company));
            ln.clear().blanks(67);
            const storage::Date ends[] = {e.e1, e.e2, e.e3};
            // Each month's heading says 01 to its end in a 35-wide column, followed by the
            // quarter's span.
            for (storage::Date m : ends) {
                Line t;
                t.str("01 s/d ").date(m);
                ln.col(t.view(), 35);
            }
            Line q;
            q.date(first).str(" s/d ").date(e.e3);
            ln.col(q.view(), 35);
            pg.line(rtrim(ln.view()));
            pg.line("RELASI    NAMA                           KOTA                  AWAL  ------------------------------"
                    "- % -------------------------------- % -------------------------------- % -------------------------"
                    "------- %         SALDO");
            ln.clear().blanks(57).date(first).str(
                "     PENJUALAN     PELUNASAN            PENJUALAN     PELUNASAN            PENJUALAN     PELUNASAN   "
                "         PENJUALAN     PELUNASAN              PIUTANG");
            pg.line(ln.view());
            pg.line(rule(kWidth));
        },
        [&](Pager& pg) {
            // Prints the page's subtotal and then the running total, both labelled Sub Total, and
            // clears the page sum so the next page starts at zero.
            pg.line(rule(kWidth));
            ln.clear().col("Sub Total", 53);
            values(ln, page);
            pg.line(ln.view());
            ln.clear().col("Sub Total", 53);
            values(ln, total);
            pg.line(ln.view());
            page = Quarter{};
        });
    pager.start();
    LedgerRow l(*t.ledger);
    // recap_kind gives the filter for the rows by the tax-invoice option.
    auto kind = recap_kind(t, p.pajak);
    const Prefix company(p.company), branch(p.branch);
    // The type is padded to two to match the raw field.
    const std::string tipe = pad(p.tipe, 2);
    std::string customer;
    Quarter q;
    auto emit = [&] {
        if (customer.empty() || !q.any()) return;
        if (pager.rows() >= p.lines) pager.next_page();
        ln.clear().col(customer, 9).blanks(1).str(shell::CNM(customer)).blanks(1).str(shell::CKT(customer));
        values(ln, q);
        pager.row(ln.view());
        page.add(q);
        total.add(q);
    };
    walk_invoices(
        l, Prefix(p.customer),
        [&](LedgerRow& r, const InvoiceHead& h) {
            // The customer switch comes before the filters, so a customer whose rows are all
            // filtered out keeps an empty Quarter and prints nothing.
            if (h.relasi != customer) {
                emit();
                customer = h.relasi;
                q = Quarter{};
            }
            if (r.tipe() != tipe || !company.match(r.code_id()) || !branch.match(r.kdcb()) || !kind(r)) return;
            std::string_view d = r.tanggal_raw();
            const storage::Decimal db = r.debet(), cr = r.kredit();
            // Rows up to e0 go to the opening balance only.
            if (d <= d0) {
                q.awal += db - cr;
                q.saldo += db - cr;
                return;
            }
            // Example: a row dated after e1 and up to e2 falls in month 1, its debet adding to
            // sales[1] and sales[3] and to saldo.
            std::size_t m = d <= d1 ? 0 : d <= d2 ? 1 : d <= d3 ? 2 : 3;
            // Rows after e3 count nowhere, not even in saldo.
            if (m == 3) return;
            q.sales[m] += db;
            q.paid[m] += cr;
            q.sales[3] += db;
            q.paid[3] += cr;
            q.saldo += db - cr;
        },
        [](const InvoiceHead&) {});
    // The last customer's line is printed after the walk.
    emit();
    pager.finish();
}

}  // namespace

void hp3c_text(const LedgerTables& t, const Hp3cParams& p, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { hp3c_text_try(t, p, out); });
}

void HP3C() {
    LedgerTables t;
    if (!hp3b_open(t)) return;
    Screen<Hp3cParams> screen = [] {
        Screen<Hp3cParams> s("REKAPITULASI PIUTANG TRI WULANAN", 7, 20, 17, 62);
        const int pc = 22;
        s.code(&Hp3cParams::company, 9, 42, 4, "Perusahaan", pc).valid = company_picker();
        s.code(&Hp3cParams::customer, 10, 42, 9, "Relasi", pc).valid = customer_picker();
        s.code(&Hp3cParams::branch, 11, 42, 6, "Cabang", pc).valid = branch_picker();
        s.date(&Hp3cParams::date, 12, 42, "Tanggal", pc);
        s.code(&Hp3cParams::tipe, 13, 42, 2, "Tipe Piutang", pc).valid = type_picker();
        s.yesno(&Hp3cParams::pajak, 14, 42, false, "Faktur Pajak", pc);
        s.number(&Hp3cParams::lines, 15, 42, 50, "999", "Baris/Halaman", pc);
        return s;
    }();
    Run<Hp3cParams> r;
    r.build = [&t](Hp3cParams p) {
        // At least one row per page, so the page break test always allows a row.
        p.lines = std::max(1, p.lines);
        // Without a date no report is produced.
        if (p.date.empty()) return;
        produce(PagesOut{.build = [&](Sink& out) { return hp3c_text(t, p, out), true; },
                         .width = 223,
                         .title = "REKAPITULASI PIUTANG TRI WULANAN: " + std::string(trim(p.customer)),
                         .fixed = 36,
                         .header_lines = 7,
                         .progress = std::nullopt});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
