/*
 * Builds three per-customer receivable recaps (MNK, PL13, MND) from the ledger read in PIUTANG1
 * order. due_recap_text wires three callbacks into a walk over the ledger. `row` filters each
 * ledger row and adds its debit and credit to the current invoice. `invoice` turns the invoice
 * balance into a column of the customer's sums. `customer_end` totals the customer, prints the
 * customer's line when it is visible, and adds it to the page and grand sums. MNK walks with
 * scan_invoices and PL13 and MND with walk. due_recap_open must succeed first, and run closes
 * every table afterwards.
 */
#include "reports/due/due_classes.h"

#include <array>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::due {

namespace {

// Columns of a customer line. MNK and PL13 print the first six, MND all fourteen.
enum Col {
    // The order is relied on: put_sums prints indices 0 to kTotal for MNK and PL13, and
    // customer_end adds up indices below kTotal. So only the five due classes make up kTotal, and
    // the MND extras after it stay outside that total.
    kCashLast, kLast, kCashToDate, kToDate, kNotYet, kTotal,  // the due classes and their sum
    kTab, kReturnable, kColConsignment, kSaldo, kJasa, kDoubtful, kColCompensation, kDeposit,
    kCols
};
using Sums = Amounts<kCols>;

// The printed column of a due class.
Col column_of(DueClass c) {
    // kNotYetDue and any value not listed fall through to kNotYet.
    switch (c) {
        case kCashDueLastYear: return kCashLast;
        case kDueLastYear: return kLast;
        case kCashDueToDate: return kCashToDate;
        case kDueToDate: return kToDate;
        case kNotYetDue: break;
    }
    return kNotYet;
}

// PL13's classes: a due year before the year of D1 falls due last year; else, for an
// invoice dated on or before D1, due up to D2 or not yet due. A term below 15 days
// (last year) or below 30 days (up to D2) makes the invoice a cash one, as in MNK.
int pl13_column(Date invoice, Date due, Date d1, Date d2) {
    // Example: an invoice of 1 March with due 20 March, D1 and D2 both 31 March, in the same year.
    // The term is 19, which is below 30, so the column is kCashToDate. A due of 1 May, later than
    // D2, gives kNotYet.
    const int term = due - invoice;
    if (due.year() < d1.year()) return term < 15 ? kCashLast : kLast;
    // The caller skips a -1, so the invoice adds to no column.
    if (invoice > d1) return -1;
    if (due <= d2) return term < 30 ? kCashToDate : kToDate;
    return kNotYet;
}

// Share of a "TD" balance that goes to T A B, by the month of D2.
Decimal td_share(int month, bool distributor) {
    // The result is tenths as a decimal of scale 1. Example: a distributor in June gives 0.4, so a
    // TD balance of 1,000,000 adds 400,000 to T A B. For months outside April to August the share
    // is zero and a TD balance adds nothing.
    int tenths = 0;
    switch (month) {
        case 4: tenths = 1; break;
        case 5: tenths = distributor ? 0 : 2; break;
        case 6: tenths = distributor ? 4 : 2; break;
        case 7: tenths = distributor ? 0 : 2; break;
        case 8: tenths = distributor ? 5 : 3; break;
        default: break;
    }
    return Decimal(tenths, 1);
}

// Running debit and credit of one invoice, with the dates of its head.
struct Invoice {
    Date tanggal, tempo;
    Decimal debet = kZero, kredit = kZero;
    // The sums of two parts of an invoice (the dates come from its head).
    Invoice& operator+=(const Invoice& o) {
        // Only the amounts merge, and the left side keeps its own dates.
        debet += o.debet;
        kredit += o.kredit;
        return *this;
    }
};

// The invoices of the customers from `start` while `keep` holds for the code, in
// PIUTANG1 order; `invoice(head, inv)` per invoice, `customer_end(code)` after each
// customer's last invoice. False when no customer code begins with `start`.
template <class Keep, class RowFn, class InvFn, class EndFn>
bool walk(LedgerRow& l, const std::string& start, Keep&& keep, RowFn&& row, InvFn&& invoice, EndFn&& customer_end) {
    // The area must be ordered so that all rows of one customer, and of one invoice, lie together
    // from the seek point on.
    if (!l.area().seek(start)) return false;
    InvoiceHead h;
    std::string current;
    bool any = false;
    while (!l.eof() && keep(l.relasi()) && keep_going()) {
        h.take(l);
        // A change of customer code flushes the previous customer before the new invoice is
        // counted, so each customer's sums are closed exactly once.
        if (any && h.relasi != current) customer_end(current);
        current = h.relasi;
        any = true;
        Invoice inv;
        inv.tanggal = h.tanggal;
        inv.tempo = h.tempo;
        // Every row that shares the head (h.same) passes through `row` before `invoice` sees the
        // invoice once. The do-while takes the head row itself even though h.same is not checked
        // for it.
        do {
            row(l, inv);
            l.skip();
        } while (!l.eof() && h.same(l));
        invoice(h, inv);
    }
    // The last customer has no following code to trigger its flush.
    if (any) customer_end(current);
    return true;
}

// The patterns that begin with '|' draw the vertical bars that line up with the '|' in the MND
// heading.
const Pic& pic_mnk() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& pic_pl13() { static const Pic p(" 999,999,999"); return p; }
const Pic& pic_mnd() { static const Pic p(" 9,999,999,999"); return p; }
const Pic& pic_mnd_big() { static const Pic p(" 99,999,999,999"); return p; }
const Pic& pic_mnd_bar() { static const Pic p("|9,999,999,999"); return p; }
const Pic& pic_mnd_saldo() { static const Pic p("|99,999,999,999"); return p; }

// MND prints the five classes, then the total with a wider pattern, then the extras in heading
// order. Saldo sits between consignment and jasa, which is not the enum order.
void put_sums(DueRecap kind, Line& ln, const Sums& s) {
    if (kind == DueRecap::MNK) {
        for (int i = 0; i <= kTotal; ++i) ln.num(s[static_cast<std::size_t>(i)], pic_mnk());
    } else if (kind == DueRecap::PL13) {
        for (int i = 0; i <= kTotal; ++i) ln.num(s[static_cast<std::size_t>(i)], pic_pl13());
    } else {
        for (int i = 0; i < kTotal; ++i) ln.num(s[static_cast<std::size_t>(i)], pic_mnd());
        ln.num(s[kTotal], pic_mnd_big());
        ln.num(s[kTab], pic_mnd_bar()).num(s[kReturnable], pic_mnd()).num(s[kColConsignment], pic_mnd());
        ln.num(s[kSaldo], pic_mnd_saldo());
        ln.num(s[kJasa], pic_mnd_bar()).num(s[kDoubtful], pic_mnd()).num(s[kColCompensation], pic_mnd());
        ln.num(s[kDeposit], pic_mnd());
    }
}

// Widths of the rules drawn above and below the heading and the totals.
int width_of(DueRecap kind) { return kind == DueRecap::MNK ? 136 : kind == DueRecap::PL13 ? 125 : 244; }

// A customer's deposits: KREDIT less DEBET of all its TITIPAN rows.
Decimal deposits(storage::WorkArea& t, std::string_view customer) {
    // The table must be ordered by RELASI so that a customer's rows follow the seek. Example:
    // credits of 500 and 200 and a debit of 100 give 600. A customer with no rows gives zero.
    const int f_rel = t.field("RELASI"), f_db = t.field("DEBET"), f_cr = t.field("KREDIT");
    Decimal sum = kZero;
    const std::string code = pad(customer, 9);
    if (!t.seek(code)) return sum;
    while (!t.eof() && t.raw(f_rel) == code) {
        sum += t.num(f_cr) - t.num(f_db);
        t.skip(1);
    }
    return sum;
}

}  // namespace

// The result is false only when the ledger seek finds no start. In that case the pager is never
// started and nothing is written.
bool due_recap_text(const DueRecapTables& t, DueRecap kind, const DueRecapParams& p, Sink& out) {
    const bool mnd = kind == DueRecap::MND, pl13 = kind == DueRecap::PL13;
    const int width = width_of(kind);
    LedgerRow l(*t.ledger);
    const Prefix company(p.company), branch(p.branch), sales(p.sales), nota(p.nota), types(p.tipe);
    const KindFilter kinds(p.company);
    const Range range(p.customer, p.to);
    const Prefix customers(p.customer);
    const std::string branch_text = shell::KETCABANG(trim(p.branch));
    // Ledger dates are compared as dtos text against tanggal_raw, so no row date has to be
    // converted.
    const std::string d1 = dtos(p.d1), d3 = dtos(p.d3);

    // `customer` is cleared after each customer and `page` is cleared in the heading callback.
    // `grand` is never cleared, so it runs on over all pages.
    Sums customer, page, grand;
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("REKAPILTULASI PIUTANG, RELASI : ").str(p.customer);
            if (mnd) ln.str(" s/d ").str(p.to); else ln.str(" Tipe : ").str(p.tipe);
            pg.line(ln.view());
            if (mnd) {
                ln.clear().str("Penjualan s/d : ").date(p.d1).str(" Jatuh Tempo s/d : ").date(p.d2);
                ln.str("  TT s/d : ").date(p.d3).str(branch_text);
            } else {
                ln.clear().str("Penjualan  s/d : ").date(p.d1).str("  Jatuh Tempo s/d : ").date(p.d2);
                ln.str(" TT s/d : ").date(p.d3).str(branch_text);
                if (pl13) ln.blanks(35).str("(dalam 000)");
            }
            pg.line(ln.view());
            if (mnd) pg.line("");
            pg.line(company_rule(static_cast<std::size_t>(width), p.company));
            if (kind == DueRecap::MNK) {
                pg.line("                                                 PIUTANG CASH        PIUTANG   PIUTANG CASH        PIUTANG        PIUTANG          TOTAL");
                pg.line("RELASI    NAMA                      KOTA          JATUH TEMPO    JATUH TEMPO    JATUH TEMPO    JATUH TEMPO          BELUM        PIUTANG");
                pg.line("                                                   TAHUN LALU     TAHUN LALU   s/d HARI INI   s/d HARI INI    JATUH TEMPO               ");
            } else if (pl13) {
                pg.line("                                                       PIUT. CASH     PIUTANG  PIUT. CASH     PIUTANG     PIUTANG       TOTAL");
                pg.line("RELASI    NAMA                           KOTA            JT TEMPO   JTH TEMPO    JT TEMPO    JT TEMPO       BELUM     PIUTANG");
                pg.line("                                                          TH LALU     TH LALU  s/d HR INI  s/d HR INI    JT TEMPO            ");
            } else {
                pg.line("                                                PIUTANG CASH       PIUTANG  PIUTANG CASH       PIUTANG       PIUTANG          TOTAL|      PIUTANG       PIUTANG       PIUTANG|         SALDO|      PIUTANG       PIUTANG       PIUTANG              ");
                pg.line("RELASI    NAMA                      KOTA         JATUH TEMPO   JATUH TEMPO   JATUH TEMPO   JATUH TEMPO         BELUM        PIUTANG|        T A B    RETURNABLE    KONSINYASI|       PIUTANG|      J A S A     RAGU-RAGU    KOMPENSASI       TITIPAN");
                pg.line("                                                  TAHUN LALU    TAHUN LALU  s/d HARI INI  s/d HARI INI   JATUH TEMPO          PUTUS|                                         |  s/d HARI INI|                                                       ");
            }
            pg.line(rule(static_cast<std::size_t>(width)));
            // Clearing here makes each page's subtotal cover only the customers printed on that
            // page.
            page.clear();
        },
        [&](Pager& pg) {
            // The footer prints the page subtotal, then the grand total so far, on one layout per
            // kind. MNK's total line has no label, only 46 blanks.
            pg.line(rule(static_cast<std::size_t>(width)));
            if (kind == DueRecap::MNK) {
                ln.clear().col("pl13", 46);
                put_sums(kind, ln, page);
                pg.line(ln.view());
                ln.clear().blanks(46);
            } else if (pl13) {
                ln.clear().col("pl13", 36).str("** Sub Total **  ");
                put_sums(kind, ln, page);
                pg.line(ln.view());
                ln.clear().str("                                    ** T O T A L **  ");
            } else {
                ln.clear().str("                            ** Sub Total **   ");
                put_sums(kind, ln, page);
                pg.line(ln.view());
                ln.clear().str("                            ** T O T A L **   ");
            }
            put_sums(kind, ln, grand);
            pg.line(ln.view());
        });

    bool started = false;
    const auto row = [&](LedgerRow& r, Invoice& inv) {
        // A row that fails a filter adds nothing, yet the invoice it belongs to is still handed to
        // `invoice`, possibly with zero sums.
        if (!company.match(r.code_id()) || !branch.match(r.kdcb()) || !kinds.counts(r.form())) return;
        if (pl13 && !sales.match(r.sales())) return;
        if ((pl13 || mnd) && !nota.match(r.nota())) return;
        const std::string_view d = r.tanggal_raw();
        if (pl13) {
            // PL13 takes the invoice's dates from its kPiutPlus row and overrides the head's
            // dates.
            if (r.form() == books::kPiutPlus) {
                inv.tanggal = r.tanggal();
                inv.tempo = r.tempo();
            }
            // PL13 counts a credit only on rows dated up to both D1 and D3. MNK and MND count any
            // credit up to D3. Example: a payment dated after D1 but before D3 lowers the balance
            // in MNK and MND, but not in PL13.
            if (d <= d1) {
                inv.debet += r.debet();
                if (d <= d3) inv.kredit += r.kredit();
            }
        } else {
            if (d <= d1) inv.debet += r.debet();
            if (d <= d3) inv.kredit += r.kredit();
        }
    };
    const auto invoice = [&](const InvoiceHead& h, const Invoice& inv) {
        Decimal b = inv.debet - inv.kredit;
        if (mnd) {
            // MND skips invoices dated after D1 and does not apply the type filter.
            if (inv.tanggal > p.d1) return;
            const std::string_view t = h.tipe;
            auto starts = [&](std::string_view s) { return t.substr(0, s.size()) == s; };
            // Order matters: "TD" is tested before "T", or a TD balance would go to T A B whole
            // instead of by td_share. Example: a TD balance of 500,000 for a non-distributor in
            // August adds 150,000.
            if (starts("J")) customer[kJasa] += b;
            else if (starts("B")) customer[kDoubtful] += b;
            else if (starts("C")) customer[kColCompensation] += b;
            else if (starts("R")) customer[kReturnable] += b;
            else if (starts("TD"))
                customer[kTab] += b * td_share(p.d2.month(), shell::CHKDISTRIBUTOR(h.relasi));
            else if (starts("T") || starts("A")) customer[kTab] += b;
            else if (starts("KS")) customer[kColConsignment] += b;
            else customer[column_of(due_class(inv.tanggal, inv.tempo, p.d1, p.d2))] += b;
            return;
        }
        if (!types.match(h.tipe)) return;
        if (pl13) {
            const int c = pl13_column(inv.tanggal, inv.tempo, p.d1, p.d2);
            // Raising the scale by 3 divides by 1000 without rounding. Example: 1234567 units at
            // scale 2 (12,345.67) become scale 5, which is 12.34567.
            if (c >= 0) customer[static_cast<std::size_t>(c)] += Decimal(b.units(), b.scale() + 3);  // thousands, exact
            return;
        }
        const DueClass c = due_class(inv.tanggal, inv.tempo, p.d1, p.d2);
        if (c == kNotYetDue && b < kZero) return;  // MNK keeps only what is owed
        customer[column_of(c)] += b;
    };
    const auto customer_end = [&](const std::string& code) {
        // The total holds the five due classes only.
        Decimal total = kZero;
        for (int i = 0; i < kTotal; ++i) total += customer[static_cast<std::size_t>(i)];
        customer[kTotal] = total;
        Decimal shown = total;
        // Example: a total of 1,000, T A B of 200 and doubtful of 50 show 1,250. Compensation is
        // not added. With deposits of 300 the saldo is 950.
        if (mnd) {
            customer[kDeposit] = deposits(*t.deposits, code);
            shown = total + customer[kTab] + customer[kReturnable] + customer[kColConsignment] + customer[kJasa] +
                    customer[kDoubtful];
            customer[kSaldo] = shown - customer[kDeposit];
        }
        // A customer whose line is not shown adds nothing to the page or grand sums.
        if (visible(shown)) {
            if (!started) {
                pager.start();
                started = true;
            } else if (pager.rows() >= p.lines) {
                pager.next_page();
            }
            const std::string name = shell::CNM(code), city = shell::CKT(code);
            ln.clear().col(code, 9).blanks(1);
            if (pl13) ln.col(name, 30).blanks(1).col(city, 12);
            else ln.col(name, 25).blanks(1).col(city, 10);
            put_sums(kind, ln, customer);
            pager.row(ln.view());
            page += customer;
            grand += customer;
        }
        // Cleared whether or not the line was printed, ready for the next customer.
        customer.clear();
    };
    bool found = false;
    // scan_invoices hands over whole invoices but not customer breaks. The break-and-flush logic
    // of walk is repeated here for that reason.
    if (kind == DueRecap::MNK) {
        // MNK's sums do not depend on the order of an invoice's rows: they are gathered in
        // one pass in record order, the invoices handed over in PIUTANG1 order.
        std::string current;
        bool any = false;
        found = scan_invoices<Invoice>(l, customers, row, [&](const InvoiceHead& h, const Invoice& sums) {
            if (any && h.relasi != current) customer_end(current);
            current = h.relasi;
            any = true;
            // The sums arrive without dates, so the dates come from the head.
            Invoice inv = sums;
            inv.tanggal = h.tanggal;
            inv.tempo = h.tempo;
            invoice(h, inv);
        });
        if (any) customer_end(current);
    } else {
        // MND walks from the range start until a code lies above the range end. PL13 walks while
        // the code keeps the customer prefix.
        found = walk(
            l, mnd ? range.from() : customers.text(),
            [&](std::string_view code) { return mnd ? !range.above(code) : customers.match(code); }, row, invoice,
            customer_end);
    }
    if (!found) return false;
    // Customers were found but none was visible, so a page with only the heading and totals is
    // still written.
    if (!started) pager.start();
    pager.finish();
    return true;
}

// The tables depend on the kind. Tipe is opened except for MND, otl_grp and otl_mbr except for
// MNK, and Titipan only for MND, where it is bound to t.deposits.
bool due_recap_open(DueRecapTables& t, DueRecap kind) {
    std::vector<AreaOpen> o = {{nullptr, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}},
                               {nullptr, "General", {"General"}}};
    if (kind != DueRecap::MND) o.push_back({nullptr, "Tipe", {"Tipe"}});
    if (kind != DueRecap::MNK) {
        o.push_back({nullptr, "otl_grp", {"otl_grp"}});
        o.push_back({nullptr, "otl_mbr", {"otl_mbr2"}});
    }
    if (kind == DueRecap::MND) o.push_back({&t.deposits, "Titipan", {"Titipan3"}});
    if (!open_areas(o)) return false;
    // The ledger opens last. If it fails, every table opened so far is closed.
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

namespace {

Screen<DueRecapParams> make_screen(DueRecap kind) {
    const char* title = kind == DueRecap::MNK    ? " REKAPITULASI  PIUTANG "
                        : kind == DueRecap::PL13 ? " REKAPITULASI  PIUTANG (K)"
                                                 : "REKAPITULASI PIUTANG (ex menu D)";
    const bool mnd = kind == DueRecap::MND, pl13 = kind == DueRecap::PL13;
    // One more than the number of fields each kind shows: 9 for MND, 10 for PL13 and 8 for MNK.
    // The box's bottom row is 9 + rows.
    const int rows = mnd ? 10 : pl13 ? 11 : 9;
    Screen<DueRecapParams> s(title, 8, 20, 9 + rows, 60);
    int row = 9;
    // Prints the text on the next free row and returns that row, so the fields stack from row 9 in
    // call order.
    auto label = [&](const char* text) { s.line(text); return row++; };
    s.code(&DueRecapParams::company, label("        Perusahaan : ....             "), 42, 4).valid = company_picker();
    s.code(&DueRecapParams::customer, label("            Relasi : .........        "), 42, 9).valid = customer_picker();
    if (mnd) {
        s.code(&DueRecapParams::to, label("        s/d Relasi : .........        "), 42, 9).valid = customer_picker();
        s.code(&DueRecapParams::nota, label("   No. Surat Jalan :                  "), 42, 20, {}, -1, "@!S10");
    }
    s.code(&DueRecapParams::branch, label("            Cabang : ......           "), 42, 6).valid = branch_picker();
    if (pl13) {
        s.code(&DueRecapParams::sales, label("     Kode Salesman : ....             "), 42, 4);
        s.code(&DueRecapParams::nota, label("        Nomor Nota :                  "), 42, 20, {}, -1, "@!S10");
    }
    s.date(&DueRecapParams::d1, label(" Penj. s/d Tanggal : ..........       "), 42);
    s.date(&DueRecapParams::d2, label(mnd ? " Jt. Tempo Tanggal : ..........       " : " Tempo s/d Tanggal : ..........       "), 42);
    s.date(&DueRecapParams::d3, label(mnd ? "    TT s/d Tanggal : .                " : "    TT s/d Tanggal : ..........       "), 42);
    if (!mnd) s.code(&DueRecapParams::tipe, label("      Tipe Piutang : .                "), 42, 2).valid = type_picker();
    s.number(&DueRecapParams::lines, label("     Baris/Halaman : ...              "), 42, 50, "999");
    return s;
}

void run(DueRecap kind) {
    // Without the login right no table is opened, and close_all still runs.
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    DueRecapTables t;
    if (!due_recap_open(t, kind)) return;
    Screen<DueRecapParams> screen = make_screen(kind);
    Run<DueRecapParams> r;
    // MND stops when D1 is later than D2. The other kinds stop when D1 is empty.
    r.check = [kind](const DueRecapParams& p) {
        if (kind == DueRecap::MND) return p.d1 > p.d2 ? Step::Leave : Step::Go;
        return p.d1.empty() ? Step::Leave : Step::Go;
    };
    r.build = [kind, &t](const DueRecapParams& p) {
        const std::string customer(trim(p.customer));
        produce(PagesOut{.build = [&](Sink& out) { return due_recap_text(t, kind, p, out), true; },
                         .width = kind == DueRecap::MNK ? 138 : kind == DueRecap::PL13 ? 126 : 245,
                         .title = "REKAPITULASI PIUTANG : " + (kind == DueRecap::MND ? std::string() : customer),
                         .fixed = kind == DueRecap::MND ? 36 : 48,
                         .header_lines = kind == DueRecap::MND ? 8 : 7});
    };
    run_report(screen, r);
    // Every table is closed once the report screen ends.
    data::close_all();
}

}  // namespace

// Entry points, one for each recap kind.
void MNK() { run(DueRecap::MNK); }
void PL13() { run(DueRecap::PL13); }
void MND() { run(DueRecap::MND); }

}  // namespace reports::due
