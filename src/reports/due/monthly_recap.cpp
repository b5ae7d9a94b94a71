/*
 * Computes seven receivable figures per customer for the month that contains the chosen date. The
 * figures are the opening balance due before the month, the opening balance due within it, their
 * sum, amounts received and the shortfall. RblnFold does the arithmetic in two steps: row() folds
 * each ledger row into one invoice's opening and received parts, and invoice() places that
 * invoice's parts into the customer's sums; close() derives the shortfall last. rbln_customer
 * applies this to one customer. rbln_text scans the ledger once for all matching customers, then
 * prints by outlet group from otl_grp and otl_mbr and then the customers in no group. RBLN opens
 * the tables and runs the screen.
 */
#include "reports/due/monthly_recap.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/invoices.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/scan.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::due {

using storage::Decimal;

namespace {

// Zero with two decimal places, so every sum starts at the scale of money amounts.
const Decimal kNil{0, 2};
// Indices into RblnSums, in the same order as the A to G columns of the report.
enum { A, B, C, D, E, F, G };

RblnSums zero() {
    RblnSums s;
    s.fill(kNil);
    return s;
}

void add(RblnSums& to, const RblnSums& s) {
    for (std::size_t i = 0; i < to.size(); ++i) to[i] += s[i];
}

// A customer is printed only when the integer part of A+B+E+F is nonzero. For example, figures
// adding up to 0.40 give 0, and the customer is left out.
bool counts(const RblnSums& s) { return (s[A] + s[B] + s[E] + s[F]).wide_int_part() != 0; }
// True when any of the seven figures is nonzero; used to skip group lines whose sums are all zero.
bool nonzero(const RblnSums& s) {
    for (const Decimal& v : s)
        if (!v.is_zero()) return true;
    return false;
}

}  // namespace

namespace {

// An invoice's part: what was open before the month and what was received in it up to
// the date. Parts add up with +=.
struct RblnInvoice {
    Decimal opening = kNil, received = kNil;
    RblnInvoice& operator+=(const RblnInvoice& o) {
        opening += o.opening;
        received += o.received;
        return *this;
    }
};

// The rows' and the invoices' share of the figures.
class RblnFold {
public:
    // m0_ is the first day of the date's month, prev_ the day before it, and m1_ the last day of
    // the month. For a date in a 30-day month, m1_ is day 30.
    explicit RblnFold(const RblnParams& p)
        : p_(p), m0_(*storage::Date::from_ymd(p.date.year(), p.date.month(), 1)), prev_(m0_.add_days(-1)),
          m1_(*storage::Date::from_ymd(p.date.year(), p.date.month(),
                                       storage::days_in_month(p.date.year(), p.date.month()))),
          sales_(p.sales), tipe_(p.tipe) {}

    void row(const LedgerRow& l, RblnInvoice& inv) const {
        // Rows of a kind KindFilter does not count, or outside the sales or type prefix, add
        // nothing.
        if (!kinds_.counts(l.form()) || !sales_.match(l.sales()) || !tipe_.match(l.tipe())) return;
        const storage::Date t = l.tanggal();
        // Undated rows and rows before the month add debit less credit to the opening. Rows inside
        // the month up to the report date add only their credit to received. Rows after the date
        // are ignored.
        if (t.empty() || t < m0_) inv.opening += l.debet() - l.kredit();
        else if (prev_ < t && !(p_.date < t)) inv.received += l.kredit();
    }
    // Invoices of the ordinary kinds with a due date count.
    void invoice(const InvoiceHead& h, const RblnInvoice& inv, RblnSums& s) const {
        const char t0 = h.tipe.empty() ? ' ' : h.tipe[0];
        // Types starting with B, C or R, and invoices with no due date, add nothing at all.
        if (t0 == 'B' || t0 == 'C' || t0 == 'R' || h.tempo.empty()) return;
        // G collects everything received this month from the invoices that count.
        s[G] += inv.received;
        // Receipts on invoices dated before the month and due by its end go to E; all other
        // receipts go to F.
        if (h.tanggal < m0_ && !(m1_ < h.tempo)) s[E] += inv.received;
        else s[F] += inv.received;
        // The opening balance goes to A when the invoice fell due before the month, to B when it
        // falls due within it, and nowhere when it is due later. Only A and B add to C.
        if (h.tempo < m0_) s[A] += inv.opening;
        else if (!(m1_ < h.tempo)) s[B] += inv.opening;
        else return;
        s[C] += inv.opening;
    }
    // D = C - E. For example, A 500 and B 200 give C 700; with E 300, D is 400. It must run after
    // all invoices.
    static void close(RblnSums& s) { s[D] = s[C] - s[E]; }

private:
    const RblnParams& p_;
    storage::Date m0_, prev_, m1_;
    Prefix sales_, tipe_;
    KindFilter kinds_;
};

}  // namespace

// The begin callback resets the invoice parts, each row folds into them, and the end callback
// places them into the sums. close() then derives D once.
RblnSums rbln_customer(const LedgerTables& t, const RblnParams& p, const std::string& customer) {
    RblnSums s = zero();
    LedgerRow l(*t.ledger);
    const RblnFold fold(p);
    RblnInvoice inv;
    walk_customer_invoices(
        l, customer, [&](const InvoiceHead&) { inv = RblnInvoice{}; },
        [&](LedgerRow& r, const InvoiceHead&) { fold.row(r, inv); },
        [&](const InvoiceHead& h) { fold.invoice(h, inv, s); });
    RblnFold::close(s);
    return s;
}

void rbln_text(const LedgerTables& t, const RblnParams& p, Sink& out) {
    // Picture strings for the amount columns and for the four-digit row number.
    static const Pic amount(" 999,999,999,999"), number("9999");
    Pager pager(out, [&](Pager& pg) {
        Line ln;
        ln.str("REKAP PIUTANG RELASI : ").str(trim(p.customer)).str(", SALES : ").str(trim(p.sales));
        ln.str(", TIPE : ").str(trim(p.tipe)).str(", per TANGGAL : ").date(p.date);
        pg.line(ln.view());
        pg.line(rule(170));
        pg.line(" NO. RELASI    NAMA                           KOTA            s/d BLN LALU       BULAN INI     s/d BLN "
                "INI    KEK. BLN INI      TT BLN INI   TUNAI BLN INI TOT. TT BLN INI");
        pg.line(rule(170));
    });
    auto put = [&](const std::string& text) {
        // A page break happens once the page holds more rows than p.lines; here the limit has no
        // floor.
        if (pager.rows() > p.lines) pager.next_page();
        pager.row(text);
    };
    auto amounts = [&](Line& ln, const RblnSums& s) {
        for (const Decimal& v : s) ln.num(v, amount);
    };
    int n = 0;
    // n numbers the printed lines across groups and ungrouped customers alike; sum lines take no
    // number.
    auto row = [&](const std::string& code, std::string_view name, std::string_view city, const RblnSums& s) {
        Line ln;
        ln.num(Decimal(++n, 0), number).blanks(1).col(code, 9).blanks(1).col(name, 30).blanks(1).col(city, 12);
        amounts(ln, s);
        put(ln.text());
    };
    pager.start();
    // Every customer's figures in one pass in record order (walking PIUTANG1 per
    // customer reads every record on its own), the customers in code order.
    const Prefix customers(p.customer);
    CodeMap<RblnSums> figures;
    std::vector<std::string> in_ledger;
    {
        LedgerRow l(*t.ledger);
        const RblnFold fold(p);
        RblnSums* s = nullptr;
        // A single scan in record order serves every customer. A fresh zeroed entry is started
        // whenever the invoice's customer differs from the last one seen, and in_ledger keeps
        // those customers in that same order.
        scan_invoices<RblnInvoice>(
            l, customers, [&](LedgerRow& r, RblnInvoice& inv) { fold.row(r, inv); },
            [&](const InvoiceHead& h, const RblnInvoice& inv) {
                if (in_ledger.empty() || in_ledger.back() != h.relasi) {
                    in_ledger.push_back(h.relasi);
                    s = &figures[h.relasi];
                    *s = zero();
                }
                fold.invoice(h, inv, *s);
            });
        // D is derived only after all invoices have been placed.
        figures.each([](RblnSums& s) { RblnFold::close(s); });
    }
    auto customer = [&](const std::string& code) {
        // The key is padded to kRelasiWidth because figures is keyed by RELASI as stored. A
        // customer with no entry gets all zeros.
        const RblnSums* s = figures.find(pad(code, books::kRelasiWidth));
        return s ? *s : zero();
    };
    RblnSums total = zero();
    storage::WorkArea &grp = *t.groups, &mbr = *t.members;
    // A customer in two groups is reported under the first of them only.
    std::unordered_set<std::string> reported;
    // Groups come in otl_grp order; their members are found by seeking otl_mbr on the code padded
    // to 9.
    for (grp.go_top(); !grp.eof(); grp.skip()) {
        const std::string code(rtrim(grp.raw("KODE")));
        RblnSums gs = zero();
        // Members are read while KODE still equals the group code, so the loop stops at the next
        // group or when the seek fails.
        for (bool ok = mbr.seek(pad(code, 9)); ok && !mbr.eof() && rtrim(mbr.raw("KODE")) == code; mbr.skip()) {
            const std::string member(rtrim(mbr.raw("MEMBER")));
            // Empty members, members outside the customer prefix and members already reported
            // under an earlier group are skipped.
            if (member.empty() || !customers.match(mbr.raw("MEMBER")) || !reported.insert(member).second) continue;
            const RblnSums s = customer(member);
            // A member that fails counts() adds nothing to the group sum or to the grand total.
            if (!counts(s)) continue;
            add(gs, s);
            if (p.per_member) row(member, shell::CNM(member), shell::CKT(member), s);
        }
        // The group sum is added to the total before the nonzero check; an all-zero group adds
        // zero and prints nothing.
        add(total, gs);
        if (!nonzero(gs)) continue;
        // With per_member, the member lines are followed by a dash rule, the group name with its
        // sum and a blank line. Otherwise only one numbered line per group is printed, with its
        // town only when otl_grp has a KOTA field.
        if (p.per_member) {
            put(std::string(170, '-'));
            Line ln;
            ln.blanks(15).col(grp.raw("NAMA"), 30).str("    Jumlah   ");
            amounts(ln, gs);
            put(ln.text());
            put("");
        } else {
            row(code, grp.raw("NAMA"), grp.field_index("KOTA") >= 0 ? grp.raw("KOTA") : "", gs);
        }
    }
    // The customers of the ledger in no group.
    const auto grouped = grouped_customers(mbr);
    for (const std::string& c : in_ledger) {
        if (grouped.count(c)) continue;
        // The stored code is trimmed for printing; customer() pads it again for the lookup.
        const std::string code(rtrim(c));
        const RblnSums s = customer(code);
        if (!counts(s)) continue;
        add(total, s);
        row(code, shell::CNM(code), shell::CKT(code), s);
    }
    put(rule(170));
    Line ln;
    // 58 blanks cover the number, code, name and town columns (4+1+9+1+30+1+12), so the totals
    // line up under the amounts.
    ln.blanks(58);
    amounts(ln, total);
    put(ln.text());
}

namespace {

// Labels are drawn at column pc and the fields at column 40, on rows 9 to 14.
Screen<RblnParams> make_screen() {
    Screen<RblnParams> s("    REKAP LAPORAN PIUTANG    ", 7, 22, 15, 58);
    s.colour("W+/b");
    const int pc = 24;
    s.code(&RblnParams::customer, 9, 40, 9, "  Kode Relasi :", pc);
    s.date(&RblnParams::date, 10, 40, "  Per Tanggal :", pc);
    s.code(&RblnParams::sales, 11, 40, 4, "        Sales :", pc);
    s.code(&RblnParams::tipe, 12, 40, 2, "         Tipe :", pc);
    s.yesno(&RblnParams::per_member, 13, 40, false, " Sub Per Grup :", pc);
    // Lines per page default to 50 and are entered through the picture "99".
    s.number(&RblnParams::lines, 14, 40, 50, "99", "    Baris/Hal :", pc);
    return s;
}

}  // namespace

// Opens the customer, setup, general, group and member tables, then the PIUTANG1 ledger. When the
// ledger fails to open, the other tables are closed again.
void RBLN() {
    LedgerTables t;
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {&t.groups, "otl_grp", {"otl_grp"}},
                     {&t.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}}}))
        return;
    if (!(t.ledger = open_ledger(books::PIUTANG1))) {
        data::close_all();
        return;
    }
    Screen<RblnParams> screen = make_screen();
    Run<RblnParams> r;
    r.build = [&t](RblnParams p) {
        // Without a date there is no month to report on, so nothing is produced.
        if (p.date.empty()) return;
        produce(PagesOut{.build = [&](Sink& out) { return rbln_text(t, p, out), true; },
                         .width = 171,
                         .title = "REKAP PIUTANG",
                         .fixed = 40,
                         .header_lines = 4,
                         .progress = std::nullopt});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::due
