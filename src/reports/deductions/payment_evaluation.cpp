// Payment evaluations per customer group and per customer.
#include "reports/deductions/payment_evaluation.h"

#include "books/ledger.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/open.h"
#include "reports/kernel/params.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"
#include "data/text.h"

namespace reports::deductions {

namespace {

using reports::Line;
using reports::Pic;
using storage::Date;
using storage::Decimal;

// Column pictures for `figures`; their widths have to line up with the fixed heading text in each
// report.
const Pic& count_pic() { static const Pic p(" 99,999"); return p; }
const Pic& days_pic() { static const Pic p(" 999,999"); return p; }
const Pic& avg_pic() { static const Pic p(" 999.99"); return p; }
const Pic& money_pic() { static const Pic p(" 999,999,999,999"); return p; }

// One shape for an invoice, a customer, a group and the grand total, so `add` can fold any level
// into the next. `late` counts late invoices, `days` sums their days to first payment,
// `late_value` sums their values, and `tunai`/`kredit` split payments by whether the first payment
// came by the due date.
struct Sums {
    long late = 0;
    long days = 0;
    Decimal late_value{0, 2}, value{0, 2}, tunai{0, 2}, kredit{0, 2}, paid{0, 2}, returns{0, 2}, deductions{0, 2};
    void add(const Sums& o) {
        late += o.late;
        days += o.days;
        late_value += o.late_value;
        value += o.value;
        tunai += o.tunai;
        kredit += o.kredit;
        paid += o.paid;
        returns += o.returns;
        deductions += o.deductions;
    }
    Decimal average() const {
        // Days per late invoice to two decimals; for example, 45 days over 3 late invoices gives
        // 15.00.
        return Decimal::quotient(Decimal(days, 0), Decimal(late, 0), 2);  // zero without late invoices
    }
};

// Ledger rows of any other form add nothing to an invoice's figures.
bool counted_form(std::string_view form) {
    return form == books::kPiutPlus || form == books::kPiutMinus || form == books::kPiutZero;
}
bool in_range(Date d, const EvaParams& p) { return reports::within(d, p.period.from, p.period.to); }

// One invoice's figures. `row_dates`: rows count only when dated in the range (EVA2D).
struct InvoiceEval {
    Sums s;
    Date first_payment;
    void row(const books::LedgerRow& l, const reports::InvoiceHead& h, bool row_dates, const EvaParams& p) {
        // Skips, in order: a form that is not counted, a row type starting with B or C, and (EVA2D
        // only) a row dated outside the period.
        if (!counted_form(l.form())) return;
        if (l.tipe().starts_with('B') || l.tipe().starts_with('C')) return;
        if (row_dates && !in_range(l.tanggal(), p)) return;
        // The debit counts before the `tt` test, so rows without a payment text still add to the
        // invoice value.
        s.value += l.debet();
        if (data::trim_view(l.tt()).empty()) return;
        // The first row with a non-blank `tt` sets the payment date, whatever its `ktr`, so a
        // return or deduction row can fix it.
        if (first_payment.empty()) first_payment = l.tanggal();
        const std::string_view ktr = l.ktr();
        const Decimal k = l.kredit();
        // A `ktr` starting with C or B is a payment. It goes to `tunai` when the invoice's first
        // payment date is on or before the due date and to `kredit` otherwise, so every payment of
        // one invoice lands on the same side.
        if (ktr.starts_with('C') || ktr.starts_with('B')) {
            s.paid += k;
            if (!(h.tempo < first_payment)) s.tunai += k;
            else s.kredit += k;
        } else if (ktr.starts_with("RT")) {
            s.returns += k;
        } else if (ktr.starts_with('D')) {
            s.deductions += k;
        }
    }
    // An invoice with no payment row is never late, however old it is.
    bool late(const reports::InvoiceHead& h) const { return !first_payment.empty() && h.tempo < first_payment; }
};

// Pages of the evaluation: headings at the top of each page, `lines` lines a page.
class Pages {
public:
    // `lines` is clamped to at least 1. The heading callback prints every heading line and shows
    // the page number on the screen at row 24, column 65.
    Pages(reports::Sink& out, std::vector<std::string> heading, int lines)
        : heading_(std::move(heading)), lines_(std::max(1, lines)), pager_(out, [this](reports::Pager& pg) {
              for (const auto& h : heading_) pg.line(h);
              shell::CETAK(24, 65, "Halaman : " + std::to_string(pg.sink().pages()));
          }) {}
    void line(const std::string& t) {
        // The pager starts only when the first line comes, so nothing is written until a body line
        // arrives.
        if (pager_.page() == 0) pager_.start();
        else if (pager_.rows() >= lines_) pager_.next_page();
        pager_.row(t);
    }
    // Closing lines never break a page and may run past `lines`; before any body line, the first
    // one still starts the pager.
    void tail(const std::string& t) {
        if (pager_.page() == 0) line(t);
        else pager_.line(t);
    }

private:
    std::vector<std::string> heading_;
    int lines_;
    reports::Pager pager_;
};

// `split` adds the late-value, tunai and kredit columns of the group heading; without it the
// columns match the per-customer heading.
void figures(Line& l, const Sums& s, bool split) {
    l.num(Decimal::from_int(s.late), count_pic()).num(Decimal::from_int(s.days), days_pic()).num(s.average(), avg_pic());
    if (split) l.num(s.late_value, money_pic());
    l.num(s.value, money_pic());
    if (split) l.num(s.tunai, money_pic()).num(s.kredit, money_pic());
    l.num(s.paid, money_pic()).num(s.returns, money_pic()).num(s.deductions, money_pic());
}

}  // namespace

namespace {

// One try of eva1_text (write_whole runs it again when a save came in between).
void eva1_text_try(const reports::LedgerTables& t, const EvaParams& p, reports::Sink& out) {
    storage::WorkArea &grp = *t.groups, &mbr = *t.members;
    books::LedgerRow ledger(*t.ledger);
    const std::string kind = data::trim(p.select);
    const std::string tipe = data::trim(p.tipe);
    Pages pages(out,
                {std::string(164, '='), "                               -------------TERLAMBAT---------------",
                 "                               JUMLAH  TOT hr   C=            JUMLAH           TOTAL ---------------"
                 "TOTAL PEMBAYARAN----------------           TOTAL           TOTAL",
                 "RELASI                         SJ (a)   Bayar  b/a          NILAI SJ           OMSET           TUNAI"
                 "          KREDIT          JUMLAH           RETUR        POTONGAN",
                 std::string(148, '=') + std::string(16, '-')},
                p.lines);
    Sums total;
    Line l;
    for (grp.go_top(); !grp.eof(); grp.skip()) {
        // Only groups whose JENIS begins with the chosen kind letter are listed.
        if (!grp.str("JENIS").starts_with(kind)) continue;
        Sums group;
        const std::string code = grp.str("KODE");
        // Reads the members of the group from the seek onward until KODE changes, so a group's
        // members must lie together in the table's order.
        for (bool ok = mbr.seek(code); ok && !mbr.eof() && mbr.str("KODE") == code; mbr.skip()) {
            InvoiceEval e;
            // The three callbacks run per invoice: the first resets the figures, the second feeds
            // each ledger row, and the third closes the invoice with its head.
            reports::walk_customer_invoices(
                ledger, mbr.str("MEMBER"), [&](const reports::InvoiceHead&) { e = InvoiceEval{}; },
                [&](books::LedgerRow& r, const reports::InvoiceHead& h) { e.row(r, h, false, p); },
                [&](const reports::InvoiceHead& h) {
                    // Every ledger row of an invoice counted; here the invoice is kept or dropped
                    // whole, by its own date and sales type.
                    if (!in_range(h.tanggal, p) || !h.tipe.starts_with(tipe)) return;
                    if (e.late(h)) {
                        ++e.s.late;
                        // Counted from the invoice date, not the due date. For example, an invoice
                        // dated 1 March and first paid on 20 April adds the days between those two
                        // dates.
                        e.s.days = e.first_payment - h.tanggal;
                        e.s.late_value = e.s.value;
                    }
                    // On-time invoices in range add their value and payments as well; only the
                    // late columns are limited to late invoices.
                    group.add(e.s);
                });
        }
        total.add(group);
        // Every group of the chosen kind gets a line, even one whose figures are all zero.
        l.clear().col(grp.str("NAMA"), 30);
        figures(l, group, true);
        pages.line(l.text());
    }
    pages.tail(std::string(148, '='));
    l.clear().str("               T O T A L      ");
    figures(l, total, true);
    pages.tail(l.text());
}

}  // namespace

void eva1_text(const reports::LedgerTables& t, const EvaParams& p, reports::Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { eva1_text_try(t, p, out); });
}

namespace {

// One try of eva2_text (write_whole runs it again when a save came in between).
void eva2_text_try(const reports::LedgerTables& t, const EvaParams& p, reports::Sink& out) {
    storage::WorkArea& rel = *t.customers;
    books::LedgerRow ledger(*t.ledger);
    const std::string prefix = data::trim(p.select);
    const std::string tipe = data::trim(p.tipe);
    Pages pages(out,
                {std::string(126, '='),
                 "                                         JUMLAH  TOT hr   C=             TOTAL           TOTAL"
                 "           TOTAL           TOTAL",
                 "KODE      RELASI                         SJ (a)   Bayar  b/a          NILAI SJ      PEMBAYARAN"
                 "           RETUR        POTONGAN",
                 std::string(126, '=')},
                p.lines);
    Sums total;
    Line l;
    // The seek passes `true` together with the prefix, and the loop below stops at the first
    // RELASI that no longer begins with the prefix.
    if (prefix.empty()) rel.go_top();
    else rel.seek(prefix, true);
    for (; !rel.eof() && rel.str("RELASI").starts_with(prefix); rel.skip()) {
        Sums customer;
        InvoiceEval e;
        reports::walk_customer_invoices(
            ledger, rel.str("RELASI"), [&](const reports::InvoiceHead&) { e = InvoiceEval{}; },
            [&](books::LedgerRow& r, const reports::InvoiceHead& h) {
                // The sales type filter uses the invoice head's type, and rows count only when
                // they are dated in the period; the invoice's own date is not checked.
                if (h.tipe.starts_with(tipe)) e.row(r, h, true, p);
            },
            [&](const reports::InvoiceHead& h) {
                // Only invoices paid after their due date reach the customer's sums, so every
                // figure on a customer line covers late invoices alone.
                if (!e.late(h)) return;
                e.s.late = 1;
                e.s.days = e.first_payment - h.tanggal;
                customer.add(e.s);
            });
        // Customers with nothing late have all of these at zero and get no line.
        if ((customer.value + customer.paid + customer.returns + customer.deductions).is_zero()) continue;
        total.add(customer);
        l.clear().col(rel.str("RELASI"), 10).col(rel.str("NAMA"), 30);
        figures(l, customer, false);
        pages.line(l.text());
    }
    pages.tail(std::string(126, '='));
    l.clear().str("                         T O T A L      ");
    figures(l, total, false);
    pages.tail(l.text());
}

}  // namespace

void eva2_text(const reports::LedgerTables& t, const EvaParams& p, reports::Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { eva2_text_try(t, p, out); });
}

namespace {

reports::Screen<EvaParams> make_screen(bool groups) {
    reports::Screen<EvaParams> s("     EVALUASI PEMBAYARAN      ", 7, 18, 15, 62);
    const int pc = 20;
    // EVA1D asks for a one-letter group kind; EVA2D asks for a customer prefix of up to 10
    // characters.
    if (groups) s.code(&EvaParams::select, 9, 40, 1, "Jenis Grup : . [D/S/G/L]", pc, "!");
    else s.code(&EvaParams::select, 9, 40, 10, "Relasi : .", pc);
    s.date(&EvaParams::period, &reports::Period::from, 10, 40, "Tanggal", pc);
    s.date(&EvaParams::period, &reports::Period::to, 11, 40, "s/d Tanggal", pc);
    // The sales type is checked against the TIPE table through a lookup window showing the TIPE
    // and NM_TIPE columns.
    s.code(&EvaParams::tipe, 12, 40, 2, "Tipe Penjualan", pc).valid = shell::CODE_VALID(
        shell::Lookup{"TIPE", 8, 5, 18, 69, {"TIPE", "NM_TIPE"}, {"Tipe", "Nama"}, 1, "gr+/br", "", {}});
    s.number(&EvaParams::lines, 13, 40, 50, "99", "Baris/Halaman", pc);
    return s;
}

void run(bool groups) {
    reports::LedgerTables t;
    // TIPE is opened only for the screen lookup, so no handle is kept for it.
    std::vector<reports::AreaOpen> tables{{&t.customers, "RELASI", {"RELASI"}}, {nullptr, "TIPE", {"TIPE"}}};
    if (groups) {
        // The group and member tables are opened only for EVA1D.
        tables.push_back({&t.groups, "otl_grp", {"otl_grp"}, "OTL_GRP"});
        tables.push_back({&t.members, "otl_mbr", {"otl_mbr"}, "OTL_MBR"});
    }
    if (!reports::open_areas(tables)) return;
    // If the ledger does not open, the areas already opened are closed before returning.
    if (!(t.ledger = reports::open_ledger(books::PIUTANG1))) {
        data::close_all();
        return;
    }
    reports::Screen<EvaParams> screen = make_screen(groups);
    reports::Run<EvaParams> r;
    r.build = [groups, &t](EvaParams p) {
        shell::WARNING("Tunggu sedang buat laporan");
        // The widths match the heading widths of the two reports: 164 for groups and 126 for
        // customers.
        reports::produce(reports::PagesOut{.build =
                                               [&](reports::Sink& out) {
                                                   if (groups) eva1_text(t, p, out);
                                                   else eva2_text(t, p, out);
                                                   return true;
                                               },
                                           .width = groups ? 164 : 126,
                                           .title = "EVALUASI per GROUP RELASI",
                                           .progress = std::nullopt});
    };
    reports::run_report(screen, r);
    data::close_all();
}

}  // namespace

void EVA1D() { run(true); }
void EVA2D() { run(false); }

}  // namespace reports::deductions
