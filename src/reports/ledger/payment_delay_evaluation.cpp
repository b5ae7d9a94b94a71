/*
 * Lists, per invoice, how promptly a customer paid within a period. Each line shows the invoice
 * amount, the due date, the payment date, the days late, and the period's payments split into
 * received, deduction and return, with the balance left and grand totals at the end. Report walks
 * either the codes matching a customer prefix or the members of matching groups. Each invoice's
 * ledger rows are folded into an Evaluation through walk_customer_invoices, and a line is printed
 * when the invoice passes its filters. evaluation_text wraps one Report run in write_whole, and
 * run shows the screen and pages the text.
 */
#include <algorithm>

#include "books/ledger.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/names.h"
#include "reports/ledger/payment_delay_evaluation.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::ledger {

namespace {

const Pic& pic_amount() { static const Pic p(" 99,999,999,999 "); return p; }
const Pic& pic_days() { static const Pic p(" 99999"); return p; }
const Pic& pic_sum() { static const Pic p(" 99,999,999,999"); return p; }

// The three heading lines; the groups' customer block also holds the type and its
// Return column is one wider.
std::vector<std::string> columns(bool groups) {
    // In the group layout the customer block gets three extra characters for the type, and the
    // Return cell is 16 characters wide against 15.
    const std::string wide = groups ? "   " : "";
    const std::string ret1 = groups ? "|              |" : "|             |";
    const std::string ret2 = groups ? "|        Return|" : "|       Return|";
    return {"       Surat Jalan        |                 Relasi                 " + wide +
                "|              | Tanggal  |   Tanggal|Trlbt|              |              |              " + ret1 +
                "               ",
            "--------------------------|----------------------------------------" + std::string(wide.size(), '-') +
                "|       Piutang| Jatuh    |     Bayar|Bayar|     Pelunasan|    Penerimaan|      Potongan" + ret2 +
                "          Saldo",
            "Tanggal    Nomor          |Relasi    Nama                          " + (groups ? std::string(" Tp") : "") +
                "|              | Tempo    |          | (hr)|              |              |              " + ret1 +
                "               "};
}

// One invoice's figures.
struct Evaluation {
    storage::Decimal amount = kZero, paid = kZero, received = kZero, deduction = kZero, ret = kZero;
    storage::Date payment;
    void clear() { *this = Evaluation{}; }
};

class Report {
public:
    Report(const LedgerTables& t, const EvaluationParams& p, Sink& out)
        : t_(t), p_(p), rule_(p.groups ? 188 : 185, '='), pager_(out, [this](Pager& pg) { heading(pg); }) {
        pager_.count_from(1);  // the line under the heading
    }

    void run() {
        pager_.start();
        // Groups: every member of the groups matching the code prefix, with no member prefix.
        // Otherwise: the Relasi codes matching the customer prefix.
        if (p_.groups) {
            walk_groups(*t_.groups, *t_.members, Prefix(p_.code), Prefix(),
                        [&](const GroupMember& m) { customer(pad(m.member, 9)); });
        } else {
            storage::WorkArea& rel = *t_.customers;
            const Prefix customers(p_.code);
            walk_range(rel, rel.field("RELASI"), Range(customers.text(), customers.text()),
                       [&](std::string_view code) { customer(std::string(code)); });
        }
        pager_.line(rule_);
        Line ln;
        // The totals amount starts at column 70 for groups or 67 otherwise; the 27 blanks stand
        // where each line has its due date, payment date and days.
        ln.blanks(27).str("** T O T A L **").to(p_.groups ? 70 : 67).num(total_.amount, pic_amount()).blanks(27);
        ln.num(total_.paid, pic_sum()).num(total_.received, pic_sum()).num(total_.deduction, pic_sum());
        // The outstanding total is the total amount minus the total paid.
        ln.num(total_.ret, pic_sum()).num(total_.amount - total_.paid, pic_sum());
        pager_.line(ln.view());
        pager_.finish();
    }

private:
    void customer(const std::string& code) {
        LedgerRow l(*t_.ledger);
        // Filters are built fresh for each customer; kinds decides which row forms count at all.
        const KindFilter kinds;
        const Prefix types(p_.tipe);
        const std::string first = dtos(p_.period.from), last = dtos(p_.period.to);
        Evaluation e;
        // e is cleared in the first routine, filled per row in the second and read in the last.
        walk_customer_invoices(
            l, code, [&](const InvoiceHead&) { e.clear(); },
            [&](LedgerRow& r, const InvoiceHead&) {
                if (!kinds.counts(r.form())) return;
                const char t = r.tipe().empty() ? ' ' : r.tipe()[0];
                // Type B and C rows are left out of every figure.
                if (t == 'B' || t == 'C') return;
                // The debit counts toward the amount whatever the row's date; a row with a blank
                // tt contributes nothing more.
                e.amount += r.debet();
                if (rtrim(r.tt()).empty()) return;
                const std::string_view d = r.tanggal_raw();
                // Credits before the period reduce the amount instead of counting as period
                // payments: an amount of 1,000 with 300 credited earlier shows 700.
                if (d < first) {
                    e.amount -= r.kredit();
                    return;
                }
                // Credits after the period are ignored.
                if (d > last) return;
                const storage::Decimal k = r.kredit();
                e.paid += k;
                const char c = r.ktr().empty() ? ' ' : r.ktr()[0];
                // KTR starting with C or B counts as received, R as return, anything else as
                // deduction; only return and deduction rows set the first payment date.
                if (c == 'C' || c == 'B') {
                    e.received += k;
                } else {
                    (c == 'R' ? e.ret : e.deduction) += k;
                    if (e.payment.empty()) e.payment = r.tanggal();
                }
                const storage::Date giro = raw_date(r.giro_raw());
                // A giro date later than the payment date replaces it.
                if (giro - e.payment > 0) e.payment = giro;
            },
            [&](const InvoiceHead& h) {
                // An invoice prints only when its amount is visible, its type matches, and neither
                // its date nor its due date lies after the period end.
                if (!visible(e.amount) || !types.match(h.tipe) || h.tanggal > p_.period.to ||
                    h.tempo > p_.period.to)
                    return;
                line(h, e);
            });
    }

    void line(const InvoiceHead& h, const Evaluation& e) {
        // Breaks once the page holds more than the line count, with at least one row per page.
        if (pager_.rows() > std::max(1, p_.lines)) pager_.next_page();
        Line ln;
        ln.date(h.tanggal).blanks(1).col(h.nota, 15).blanks(1).col(h.relasi, 9).blanks(1);
        ln.col(names_.name(h.relasi), 30);
        if (p_.groups) ln.blanks(1).col(h.tipe, 2);
        ln.num(e.amount, pic_amount()).date(h.tempo).blanks(1).date(e.payment);
        // Days late: to the payment, or to today while unpaid; unknown without a due date.
        if (h.tempo.empty()) ln.blanks(6);
        else ln.num(storage::Decimal((e.payment.empty() ? storage::Date::today() : e.payment) - h.tempo, 0),
                    pic_days());
        ln.num(e.paid, pic_sum()).num(e.received, pic_sum()).num(e.deduction, pic_sum()).num(e.ret, pic_sum());
        ln.num(e.amount - e.paid, pic_sum());
        pager_.row(ln.view());
        // Totals add up only the invoices that were printed.
        total_.amount += e.amount;
        total_.paid += e.paid;
        total_.received += e.received;
        total_.deduction += e.deduction;
        total_.ret += e.ret;
    }

    // Six lines (title, rule, three column lines, rule), matching header_lines = 6 in run.
    void heading(Pager& pg) {
        Line ln;
        ln.str(p_.groups ? "GROUP RELASI : " : "RELASI : ").str(p_.code).str(" Tanggal : ").date(p_.period.from);
        ln.str(" s/d ").date(p_.period.to);
        pg.line(ln.view());
        pg.line(rule_);
        for (const auto& c : columns(p_.groups)) pg.line(c);
        pg.line(rule_);
    }

    const LedgerTables& t_;
    const EvaluationParams& p_;
    std::string rule_;
    Pager pager_;
    // The initialiser reads t_, which is declared earlier and so is set first.
    CustomerNames names_{*t_.customers};
    Evaluation total_;
};

Screen<EvaluationParams> make_screen(bool groups) {
    Screen<EvaluationParams> s("    EVALUASI TEPAT BAYAR      ", 6, 20, 14, 60);
    const int pc = 24;
    if (groups) {
        // The group code is checked by CHKGRP; the name, city and kind it fills are discarded.
        s.code(&EvaluationParams::code, 8, 43, 9, "Group Relasi", pc).valid = shell::PICKER_VALID([](std::string& c) {
            std::string name, city, kind;
            return shell::CHKGRP(c, name, city, kind);
        });
    } else {
        s.code(&EvaluationParams::code, 8, 43, 9, "Relasi", pc).valid = customer_picker();
    }
    s.date(&EvaluationParams::period, &Period::from, 9, 43, "Tanggal", pc);
    s.date(&EvaluationParams::period, &Period::to, 10, 43, "s/d Tanggal", pc);
    s.code(&EvaluationParams::tipe, 11, 43, 2, "Tipe Penjualan", pc).valid = type_picker();
    s.number(&EvaluationParams::lines, 12, 43, 50, "999", "Baris/Halaman", pc);
    return s;
}

void run(bool groups) {
    LedgerTables t;
    if (!evaluation_open(t, groups)) return;
    Screen<EvaluationParams> screen = make_screen(groups);
    Run<EvaluationParams> r;
    r.base.groups = groups;
    // The page width is the length of the last heading line plus one.
    r.build = [&t](const EvaluationParams& p) {
        produce(PagesOut{.build = [&](Sink& out) { return evaluation_text(t, p, out), true; },
                         .width = evaluation_width(p.groups) + 1,
                         .title = p.groups ? "EVALUASI per GROUP RELASI" : "EVALUASI per RELASI",
                         .fixed = 26,
                         .header_lines = 6,
                         .progress = std::nullopt});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

// The width comes from the last heading line, so changes to the column layout carry over to the
// page width.
int evaluation_width(bool groups) { return static_cast<int>(columns(groups).back().size()); }

bool evaluation_open(LedgerTables& t, bool groups) {
    std::vector<AreaOpen> o = {{&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}},
                               {nullptr, "General", {"General"}}, {nullptr, "Tipe", {"Tipe"}}};
    if (groups) {
        o.push_back({&t.groups, "otl_grp", {"otl_grp"}});
        o.push_back({&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}});
    }
    if (!open_areas(o)) return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

namespace {

// One try of evaluation_text (write_whole runs it again when a save came in between).
void evaluation_text_try(const LedgerTables& t, const EvaluationParams& p, Sink& out) {
    Report r(t, p, out);
    r.run();
}

}  // namespace

void evaluation_text(const LedgerTables& t, const EvaluationParams& p, Sink& out) {
    reports::write_whole({t.ledger}, out, [&] { evaluation_text_try(t, p, out); });
}

// PTBPD2 lists by customer and PTBPD by customer group.
void PTBPD2() { run(false); }
void PTBPD() { run(true); }

}  // namespace reports::ledger
