/*
 * Builds receivable aging as of a cut-off date, as an invoice list with customer sub-totals
 * (`umur_text`) or as one line per customer (`umrr_text`). Both reports go through `age_invoices`,
 * which scans the ledger once with `scan_invoices`. For each invoice it sums debit minus credit
 * over the rows dated up to the cut-off, calls back per visible invoice with its aging column, and
 * calls back again whenever the customer changes. `Names` keeps the last customer looked up, so
 * consecutive invoices of one customer do not seek again. `run` opens the tables, checks that a
 * ledger row begins with the customer prefix, produces the pages, and closes everything
 * afterwards.
 */
#include "reports/due/aging.h"

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports::due {

namespace {

using Nine = Amounts<kAgingColumns>;

// Three widths are used: `pic_bad` for the bad-debt column, `pic_col` for the seven columns after
// it, and `pic_sum` for the total.
const Pic& pic_bad() { static const Pic p(" 9,999,999,999"); return p; }
const Pic& pic_col() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& pic_sum() { static const Pic p(" 999,999,999,999"); return p; }
const Pic& pic_no() { static const Pic p("9999 "); return p; }

// Writes nine figures: column 0, columns 1 to 7, then the total.
void put_nine(Line& ln, const Nine& a) {
    ln.num(a[0], pic_bad());
    for (int i = 1; i < 8; ++i) ln.num(a[static_cast<std::size_t>(i)], pic_col());
    ln.num(a[kAgingTotal], pic_sum());
}

// Customer names and cities, looked up once per customer.
class Names {
public:
    explicit Names(storage::WorkArea& rel) : rel_(rel), f_rel_(rel_.field("RELASI")), f_nama_(rel_.field("NAMA")),
              f_kota_(rel_.field("KOTA")) {}
    void find(std::string_view code) {
        // Consecutive invoices of one customer reuse the names found last time.
        if (code == code_) return;
        code_.assign(code);
        // The raw RELASI is compared after the seek, so a seek that lands on another customer
        // gives blank names instead of wrong ones.
        if (rel_.seek(code_) && rel_.raw(f_rel_) == code_) {
            name_.assign(rel_.raw(f_nama_));
            city_.assign(rel_.raw(f_kota_));
        } else {
            name_.clear();
            city_.clear();
        }
    }
    const std::string& name() const { return name_; }
    const std::string& city() const { return city_; }

private:
    storage::WorkArea& rel_;
    int f_rel_, f_nama_, f_kota_;
    std::string code_, name_, city_;
};

// The walk both reports share: every invoice of the customers aged as of the cut-off,
// handed over when it is listed; `customer_end` after each customer's last invoice.
// The balances are gathered in one pass over the ledger, then taken in PIUTANG1 order.
template <class InvoiceFn, class EndFn>
bool age_invoices(storage::WorkArea& ledger, const UmurParams& p, InvoiceFn&& invoice, EndFn&& customer_end) {
    LedgerRow l(ledger);
    const KindFilter kinds;
    const Prefix customers(p.customer), sales(p.sales), types(p.tipe);
    const std::string cut = dtos(p.cutoff);
    std::string current;
    bool any = false;
    const bool found = scan_invoices<storage::Decimal>(
        l, customers,
        [&](LedgerRow& row, storage::Decimal& balance) {
            // Rows dated after the cut-off, or of forms not counted, leave the balance untouched.
            if (row.tanggal_raw() <= cut && kinds.counts(row.form())) balance += row.debet() - row.kredit();
        },
        [&](const InvoiceHead& h, const storage::Decimal& b) {
            // The end callback fires when the customer changes, before the new customer's first
            // invoice is handled, so invoices must arrive grouped by customer.
            if (any && h.relasi != current) customer_end(current);
            current = h.relasi;
            any = true;
            // `current` is already updated, so a customer whose invoices are all hidden still gets
            // its end callback with nothing gathered; callers skip zero totals.
            if (!visible(b) || !sales.match(h.sales) || !types.match(h.tipe)) return;
            // The invoice's age in days, cut-off minus invoice date, is passed with its type to
            // pick the column.
            invoice(h, b, aging_column(h.tipe, p.cutoff - h.tanggal));
        });
    if (any) customer_end(current);
    return found;
}

// These are the rule widths; `run` passes each one plus 1 as the page width.
constexpr int kUmurWidth = 221;
constexpr int kUmrrWidth = 196;

}  // namespace

bool umur_text(const LedgerTables& t, const UmurParams& p, Sink& out) {
    Names names(*t.customers);
    Nine customer, grand;
    int listed = 0, number = 0;
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("UMUR PIUTANG, per TANGGAL ").date(p.cutoff);
            pg.line(ln.view());
            pg.line("");
            pg.line(company_rule(kUmurWidth, ""));
            pg.line("                                                                                      |             |"
                    "              |              |                            UMUR PIUTANG                            "
                    "      |               ");
            pg.line("No.  Relasi    Nama                      Nota            Sls  Tp Tanggal    Tg. Tempo |    Bad Debet|"
                    "    Kompensasi|    Konsinyasi|------------------------------------------------------------------------"
                    "--|         Jumlah");
            pg.line("                                                                                      |             |"
                    "              |              |    00-30 hari     31-60 hari     61-90 hari    91-120 hari      >120 h"
                    "ari|               ");
            pg.line(rule(kUmurWidth));
            shell::CETAK(24, 65, "Halaman : " + Pic("9999")(storage::Decimal(pg.page(), 0)));
        },
        [&](Pager& pg) {
            pg.line(rule(kUmurWidth));
            ln.clear().blanks(5).blanks(10).str("          ** TOTAL **    ").to(86);
            put_nine(ln, grand);
            pg.line(ln.view());
        });
    // Aging total lines below the heading.
    pager.count_from(1);  // the line under the heading
    bool started = false;
    const bool found = age_invoices(
        *t.ledger,
        p,
        [&](const InvoiceHead& h, storage::Decimal b, int col) {
            // The heading is printed only once the first invoice arrives.
            if (!started) {
                pager.start();
                started = true;
            } else if (pager.rows() > p.lines) {
                pager.next_page();
            }
            names.find(h.relasi);
            // Each invoice fills only its aging column and the total, so the sub-total and grand
            // total grow column by column.
            Nine row;
            row[static_cast<std::size_t>(col)] = b;
            row[kAgingTotal] = b;
            customer += row;
            grand += row;
            ++listed;
            // The number runs across the whole report, not per customer.
            ln.clear().num(storage::Decimal(++number, 0), pic_no()).col(h.relasi, 9).blanks(1).col(names.name(), 25);
            ln.blanks(1).col(h.nota, 15).blanks(1).col(h.sales, 4).blanks(1).col(h.tipe, 2).blanks(1).date(h.tanggal);
            ln.blanks(1).date(h.tempo);
            put_nine(ln, row);
            pager.row(ln.view());
        },
        [&](const std::string&) {
            // A sub-total is printed only for customers with more than one listed invoice and a
            // non-zero total.
            if (listed > 1 && !customer[kAgingTotal].is_zero()) {
                pager.row(rule(kUmurWidth, '-'));
                ln.clear().blanks(51).col(names.name(), 25).str(" Jumlah ->");
                put_nine(ln, customer);
                pager.row(ln.view());
                pager.row("");
            }
            customer.clear();
            listed = 0;
        });
    if (!found) return false;
    // When nothing was listed, the heading and a zero total are still written.
    if (!started) pager.start();
    pager.finish();
    return true;
}

bool umrr_text(const LedgerTables& t, const UmurParams& p, Sink& out) {
    Names names(*t.customers);
    Nine customer, grand;
    int number = 0;
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("REKAP UMUR PIUTANG, per TANGGAL ").date(p.cutoff);
            pg.line(ln.view());
            ln.clear().str("TIPE : ").str(p.tipe).str(", Sales : ").str(p.sales);
            pg.line(ln.view());
            pg.line(company_rule(kUmrrWidth, ""));
            pg.line("                                                             |             |              |      "
                    "        |                            UMUR PIUTANG                                  |               ");
            pg.line("No.  Relasi    Nama                           Kota           |    Bad Debet|    Kompensasi|    Kon"
                    "sinyasi|--------------------------------------------------------------------------|         Jumlah");
            pg.line("                                                             |             |              |      "
                    "        |    00-30 hari     31-60 hari     61-90 hari    91-120 hari      >120 hari|               ");
            pg.line(rule(kUmrrWidth));
            shell::CETAK(24, 65, "Halaman : " + Pic("9999")(storage::Decimal(pg.page(), 0)));
        },
        [&](Pager& pg) {
            pg.line(rule(kUmrrWidth));
            ln.clear().str("                                              ** T O T A L **");
            put_nine(ln, grand);
            pg.line(ln.view());
        });
    bool started = false;
    const bool found = age_invoices(
        *t.ledger,
        p,
        [&](const InvoiceHead&, storage::Decimal b, int col) {
            customer[static_cast<std::size_t>(col)] += b;
            customer[kAgingTotal] += b;
        },
        [&](const std::string& code) {
            // Customers whose balances cancel to zero, or who had no visible invoice, get no line.
            if (!customer[kAgingTotal].is_zero()) {
                if (!started) {
                    pager.start();
                    started = true;
                } else if (pager.rows() >= p.lines) {
                    pager.next_page();
                }
                // `code` is the customer whose invoices were just summed, taken from the walk and
                // not from the names cache.
                names.find(code);
                grand += customer;
                ln.clear().num(storage::Decimal(++number, 0), pic_no()).col(code, 9).blanks(1).col(names.name(), 30);
                ln.blanks(1).col(names.city(), 15);
                put_nine(ln, customer);
                pager.row(ln.view());
            }
            customer.clear();
        });
    if (!found) return false;
    if (!started) pager.start();
    pager.finish();
    return true;
}

bool umur_open(LedgerTables& t) {
    // Setup, General and Tipe need no handle. A failure leaves nothing open, as the header states.
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

namespace {

Screen<UmurParams> make_screen(bool recap) {
    // The title is left blank because the window text comes from the lines below, and each field
    // sits over its row of dots.
    Screen<UmurParams> s("", 5, 25, 13, 54);
    s.line(recap ? "     REKAP UMUR PIUTANG     " : "        UMUR PIUTANG        ");
    s.line("");
    s.line("   Kode Relasi : .........  ");
    s.line("          Tipe : ..         ");
    s.line("         Sales : ....       ");
    s.line("   per Tanggal : .......... ");
    s.line(" Baris/Halaman : ...        ");
    s.code(&UmurParams::customer, 8, 43, 9);
    s.code(&UmurParams::tipe, 9, 43, 2);
    s.code(&UmurParams::sales, 10, 43, 4);
    s.date(&UmurParams::cutoff, 11, 43);
    s.number(&UmurParams::lines, 12, 43, 50, "999");
    return s;
}

void run(bool recap) {
    LedgerTables t;
    if (!umur_open(t)) return;
    Screen<UmurParams> screen = make_screen(recap);
    Run<UmurParams> r;
    r.build = [recap, &t](UmurParams p) {
        // If no ledger row begins with the customer prefix, nothing is produced and the screen
        // comes back.
        if (!t.ledger->seek(trim(p.customer))) return;
        // `header_lines` is 7, the number of lines each heading callback writes: title, subtitle
        // or blank, company rule, three column lines and the rule.
        produce(PagesOut{.build = [&](Sink& out) { return (recap ? umrr_text(t, p, out) : umur_text(t, p, out)), true; },
                         .width = (recap ? kUmrrWidth : kUmurWidth) + 1,
                         .title = recap ? "REKAP UMUR PIUTANG: " : "UMUR PIUTANG: ",
                         .fixed = 45,
                         .header_lines = 7});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

void UMUR() { run(false); }
void UMRR() { run(true); }

}  // namespace reports::due
