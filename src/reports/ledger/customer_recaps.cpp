/*
 * Builds two per-customer recaps from the PIUTANG1 receivable ledger. PL4 sorts each invoice's
 * balance, in thousands, into due-date and type buckets, adds the customer's deposits, and prints
 * text pages or fills a workbook. PL5 sums the opening, sales, payments, closing and bad-debt
 * movements of a date range into text pages. Each entry checks rights, opens its tables, reads its
 * parameter screen and hands produce a builder. pl4_each and pl5_each feed one row per customer to
 * the writers, which keep page totals and grand totals.
 */
#include "reports/ledger/customer_recaps.h"

#include <algorithm>
#include <array>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/login.h"
#include "data/table_access.h"

namespace reports::ledger {

namespace {

constexpr std::string_view kAmountFormat = "#,##0.00_);[Red](#,##0.00)";

// Name and city of a customer of RELASI (blank for an unknown code).
class CustomerCard {
public:
    // f_rel_ uses field, while the name and city use field_index. A negative index leaves that
    // part blank.
    explicit CustomerCard(storage::WorkArea& customers)
        : rel_(customers), f_rel_(rel_.field("RELASI")), f_nama_(rel_.field_index("NAMA")),
          f_kota_(rel_.field_index("KOTA")) {}
    void find(std::string_view code) {
        nama.clear();
        kota.clear();
        // The seek may land on a neighbouring record, so the key is compared exactly. An unknown
        // code leaves both the name and the city blank.
        if (!rel_.seek(code) || rel_.raw(f_rel_) != code) return;
        if (f_nama_ >= 0) nama.assign(rel_.raw(f_nama_));
        if (f_kota_ >= 0) kota.assign(rel_.raw(f_kota_));
    }
    std::string nama, kota;

private:
    storage::WorkArea& rel_;
    int f_rel_, f_nama_, f_kota_;
};

// An amount in thousands, exact.
Decimal thousands(Decimal v) { return Decimal(v.units(), v.scale() + 3); }

using Row4 = Amounts<k4Columns>;

// The bucket of an invoice of the recap.
int pl4_bucket(const InvoiceHead& h, storage::Date due_cut) {
    // A type routed to a family is bucketed by that family first. A negative route falls through
    // to the due-date buckets.
    static const TypeRoute families{{"J", k4Jasa}, {"B", k4Doubtful}, {"C", k4Compensation}, {"R", k4Returnable},
                                    {"T", k4Tab}, {"KS", k4Consignment}};
    const int f = families.route(h.tipe);
    if (f >= 0) return f;
    // An invoice with no due date is counted as consignment.
    if (h.tempo.empty()) return k4Consignment;
    // Cash when the due date falls under 15 days after the invoice date: 9 days is cash, 15 is
    // credit.
    const bool cash = h.tempo - h.tanggal < 15;
    // A due date in an earlier calendar year than due_cut goes to last year. Otherwise a due date
    // on or before due_cut is due, and a later one is not due.
    if (h.tempo.year() < due_cut.year()) return cash ? k4LastYearCash : k4LastYearCredit;
    if (h.tempo <= due_cut) return cash ? k4DueCash : k4DueCredit;
    return k4NotDue;
}

// Sum of KREDIT less DEBET of the customer's deposits (TITIPAN in TITIPAN3 order).
Decimal deposit_of(storage::WorkArea& t, std::string_view customer) {
    const int f_rel = t.field("RELASI"), f_d = t.field("DEBET"), f_k = t.field("KREDIT");
    Decimal sum = kZero;
    // A customer with no deposit record gives zero. Records are read only while RELASI equals the
    // customer, so the TITIPAN3 order must keep a customer's records together.
    if (!t.seek(customer)) return sum;
    while (!t.eof() && t.raw(f_rel) == customer) {
        sum += t.num(f_k) - t.num(f_d);
        t.skip(1);
    }
    return sum;
}

// An invoice's debit up to the sales cut-off and credit up to the receipts cut-off
// (parts add up with +=).
struct Pl4Invoice {
    Decimal debet = kZero, kredit = kZero;
    Pl4Invoice& operator+=(const Pl4Invoice& o) {
        debet += o.debet;
        kredit += o.kredit;
        return *this;
    }
};

// The listed customers of the recap with their fourteen values. The invoices are
// gathered in one pass in record order (walking PIUTANG1 reads every record on its
// own), then taken in PIUTANG1 order.
template <class Fn>
void pl4_each(const LedgerTables& t, const Pl4Params& p, Fn&& each) {
    LedgerRow l(*t.ledger);
    const Range range(p.from, p.to);
    const Prefix company(p.company), branch(p.branch), sales(p.sales), nota(p.nota);
    const KindFilter kind(p.company);
    // As a seek of the range's start in PIUTANG1: nothing is listed when no customer
    // code begins with it.
    bool started = false;
    std::string customer;
    Row4 acc;
    // Lists the finished customer. The eleven bucket values exclude TOTAL, SALDO and TITIPAN, and
    // a customer whose eleven-value sum is not visible is dropped before its deposits are read.
    auto flush = [&] {
        if (customer.empty()) return;
        Decimal eleven = kZero;
        for (int c = 0; c < k4Columns; ++c)
            if (c != k4Total && c != k4Saldo && c != k4Deposit) eleven += acc[c];
        if (!visible(eleven)) return;
        // Deposits are in thousands like the buckets. TOTAL adds only the five aging buckets, and
        // SALDO is the eleven less the deposit: an eleven-value sum of 1,200 and a deposit of 200
        // give 1,000.
        acc[k4Deposit] = thousands(deposit_of(*t.deposits, customer));
        acc[k4Total] = acc[k4LastYearCash] + acc[k4LastYearCredit] + acc[k4DueCash] + acc[k4DueCredit] + acc[k4NotDue];
        acc[k4Saldo] = eleven - acc[k4Deposit];
        each(std::string_view(customer), static_cast<const Row4&>(acc));
    };
    // Every ledger record is read (empty prefix). The first callback sums each invoice's records;
    // the second receives each finished invoice in PIUTANG1 order.
    scan_invoices<Pl4Invoice>(
        l, Prefix(""),
        [&](LedgerRow& r, Pl4Invoice& inv) {
            const std::string_view rel = r.relasi();
            // Set before the filters run, by any record whose customer begins with the range
            // start.
            if (!started && rel.substr(0, range.from().size()) == range.from()) started = true;
            if (!range.contains(rel) || !company.match(r.code_id()) || !branch.match(r.kdcb()) ||
                !sales.match(r.sales()) || !nota.match(r.nota()) || !kind.counts(r.form()))
                return;
            const storage::Date d = r.tanggal();
            // Debits and credits have separate cut-offs, so a payment dated after sales_cut but by
            // pay_cut still reduces the balance.
            if (d <= p.sales_cut) inv.debet += r.debet();
            if (d <= p.pay_cut) inv.kredit += r.kredit();
        },
        [&](const InvoiceHead& h, const Pl4Invoice& inv) {
            if (!started || !range.contains(h.relasi)) return;
            // Heads arrive grouped by customer, so a new code closes the previous customer's row.
            if (h.relasi != customer) {
                flush();
                customer = h.relasi;
                acc.clear();
            }
            // An invoice dated after sales_cut still makes its customer current but adds nothing.
            if (h.tanggal > p.sales_cut) return;
            // A debit of 1,500,000 less a credit of 500,000 adds 1,000.00 to the invoice's bucket.
            // thousands shifts the scale by three, so no digits are rounded away.
            acc[static_cast<std::size_t>(pl4_bucket(h, p.due_cut))] += thousands(inv.debet - inv.kredit);
        });
    // The last customer has no following code to close its row.
    flush();
}

// The eleven-wide picture is used only right after a "|" in a row, so rows and the twelve-wide
// footer sums keep the same width.
const Pic& p12() { static const Pic p(" 999,999,999"); return p; }
const Pic& p11() { static const Pic p("999,999,999"); return p; }

}  // namespace

bool pl4_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    // One open per statement: the lists' temporaries are then made and destroyed on
    // every path.
    bool ok = (t.ledger = open_ledger(books::PIUTANG1)) != nullptr;
    if (ok)
        ok = open_areas({{&t.deposits, "Titipan", {"Titipan3"}},
                         {&t.groups, "otl_grp", {"otl_grp"}},
                         {&t.members, "otl_mbr", {"otl_mbr"}}});
    // Any failure after the first group closes every table.
    if (!ok) data::close_all();
    return ok;
}

void pl4_text(const LedgerTables& t, const Pl4Params& p, Sink& out) {
    constexpr std::size_t kWidth = 221;
    Row4 page_sum, total;
    Line ln;
    const std::string branch_label = shell::KETCABANG(trim(p.branch));
    // Writes all fourteen values in column order with the twelve-wide picture; used by the
    // footers.
    auto sums = [&](const Row4& r) {
        for (int c = 0; c < k4Columns; ++c) ln.num(r[c], p12());
    };
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("REKAPILTULASI PIUTANG, RELASI : " + p.from + " s/d " + p.to);
            ln.clear().str("Penjualan s/d : ").date(p.sales_cut).str(" Jatuh Tempo s/d : ").date(p.due_cut);
            pg.line(ln.str("  TT s/d : ").date(p.pay_cut).str(branch_label).view());
            // The blanks push the note toward the right edge of the 221-character page.
            pg.line(std::string(208, ' ') + "( dalam 000 )");
            pg.line(company_rule(kWidth, p.company));
            pg.line("                                                       PIUT. CASH     PIUTANG  PIUT. CASH     "
                    "PIUTANG     PIUTANG       TOTAL|    PIUTANG     PIUTANG     PIUTANG|      SALDO|    PIUTANG     "
                    "PIUTANG     PIUTANG            ");
            pg.line("RELASI    NAMA                           KOTA            JT TEMPO    JT TEMPO    JT TEMPO    "
                    "JT TEMPO       BELUM     PIUTANG|      T A B  RETURNABLE  KONSINYASI|    PIUTANG|    J A S A   "
                    "RAGU-RAGU  KOMPENSASI     TITIPAN");
            pg.line("                                                          TH LALU     TH LALU  s/d HR INI  s/d "
                    "HR INI    JT TEMPO       PUTUS|                                   | s/d HR INI|                  "
                    "                             ");
            pg.line("========================================================================================="
                    "====================================|===================================|===========|======="
                    "========================================");
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth));
            ln.clear().str("Pl4                                ** Sub Total **   ");
            sums(page_sum);
            pg.line(ln.view());
            ln.clear().str("                                   ** T O T A L **   ");
            sums(total);
            pg.line(ln.view());
            // Only the page sum starts over; total keeps running until the last page's footer.
            page_sum.clear();
        });
    CustomerCard card(*t.customers);
    pager.start();
    pl4_each(t, p, [&](std::string_view code, const Row4& r) {
        // A new page starts once the body holds p.lines rows.
        if (pager.rows() >= p.lines) pager.next_page();
        card.find(code);
        ln.clear().col(code, 9).blanks(1).col(card.nama, 30).blanks(1).col(card.kota, 12);
        // The six columns from last-year cash to total sit next to each other in the enum.
        for (int c = k4LastYearCash; c <= k4Total; ++c) ln.num(r[c], p12());
        ln.str("|").num(r[k4Tab], p11()).num(r[k4Returnable], p12()).num(r[k4Consignment], p12()).str("|");
        ln.num(r[k4Saldo], p11()).str("|").num(r[k4Jasa], p11()).num(r[k4Doubtful], p12());
        ln.num(r[k4Compensation], p12()).num(r[k4Deposit], p12());
        pager.row(ln.view());
        page_sum += r;
        total += r;
    });
    pager.finish();
}

void pl4_sheet(const LedgerTables& t, const Pl4Params& p, sheet::Workbook& wb) {
    wb.set_font("Arial", 10);
    // Written out row by row, the block bordered as its rows go.
    wb.stream_rows();
    // Columns 5 to 18 hold the fourteen values, enum column c going to column 5 + c.
    wb.column_format(5, 18, kAmountFormat);
    wb.borders_from(4, 1, 18, sheet::kThin);
    wb.text(1, 1, "REKAPILTULASI PIUTANG, RELASI : " + p.from + " s/d " + p.to);
    wb.text(2, 1, "PENJUALAN s/d : " + p.sales_cut.dmy() + " JATUH TEMPO s/d : " + p.due_cut.dmy() + "  TT s/d : " +
                      p.pay_cut.dmy());
    const std::string due = p.due_cut.dmy();
    // Headings without a sub-heading span rows 4-5.
    const std::pair<int, const char*> single[] = {{1, "NO."}, {2, "RELASI"}, {3, "NAMA"}, {4, "KOTA"},
                                                  {9, "BLM TEMPO"}, {10, "TOTAL PIUTAN"}, {18, "TITIPAN"}};
    for (const auto& [c, t] : single) {
        wb.text(4, c, t);
        wb.merge(4, c, 5, c);
    }
    wb.text(4, 14, "SALDO s/d " + due);
    wb.merge(4, 14, 5, 14);
    const struct {
        int c1, c2;
        std::string head;
    } groups[] = {{5, 6, "JATUH TEMPO TH. LALU"}, {7, 8, "JATUH TEMPO s/d " + due}, {11, 13, "PIUTANG"},
                  {15, 17, "PIUTANG"}};
    for (const auto& g : groups) {
        wb.text(4, g.c1, g.head);
        wb.merge(4, g.c1, 4, g.c2);
    }
    const std::pair<int, const char*> subs[] = {{5, "PIUT. CASH"}, {6, "PIUT. KREDIT"}, {7, "PIUT. CASH"},
                                                {8, "PIUT. KREDIT"}, {11, "TAB"}, {12, "RETURNABLE"},
                                                {13, "KONSINYASI"}, {15, "JASA"}, {16, "RAGU-RAGU"},
                                                {17, "KOMPENSASI"}};
    for (const auto& [c, t] : subs) wb.text(5, c, t);
    wb.center(4, 1, 5, 18);
    wb.bold(4, 1, 5, 18);
    int row = 6;
    Row4 total;
    CustomerCard card(*t.customers);
    pl4_each(t, p, [&](std::string_view code, const Row4& r) {
        card.find(code);
        // Serial number: the first data row, 6, is numbered 1.
        wb.number(row, 1, static_cast<double>(row - 5));
        wb.text(row, 2, rtrim(code));
        wb.text(row, 3, rtrim(card.nama));
        wb.text(row, 4, rtrim(card.kota));
        for (int c = 0; c < k4Columns; ++c) wb.number(row, 5 + c, r[c]);
        total += r;
        ++row;
    });
    wb.text(row, 4, "TOTAL");
    for (int c = 0; c < k4Columns; ++c) wb.number(row, 5 + c, total[c]);
    wb.fill(row, 1, row, 18, 45);
    wb.bold(row, 1, row, 18);
    wb.autofit(1, 18);
    // Closes the bordered block begun at row 4, taking in the total row.
    wb.borders_to(row);
}

namespace {

Screen<Pl4Params> make_pl4_screen() {
    Screen<Pl4Params> s("REKAPITULASI PIUTANG ( menu D )", 7, 20, 20, 62);
    const int pc = 24;
    s.code(&Pl4Params::company, 9, 42, 4, "Perusahaan", pc).valid = company_picker();
    s.code(&Pl4Params::from, 10, 42, 9, "Relasi", pc).valid = customer_picker();
    s.code(&Pl4Params::to, 11, 42, 9, "s/d Relasi", pc).valid = customer_picker();
    s.code(&Pl4Params::nota, 12, 42, 20, "Nomor Surat Jalan", pc, "@!S10");
    s.code(&Pl4Params::branch, 13, 42, 6, "Cabang", pc).valid = branch_picker();
    s.code(&Pl4Params::sales, 14, 42, 4, "Kode Salesman", pc);
    s.date(&Pl4Params::sales_cut, 15, 42, "Penj. s/d Tanggal", pc);
    s.date(&Pl4Params::due_cut, 16, 42, "Jt. Tempo Tanggal", pc);
    s.date(&Pl4Params::pay_cut, 17, 42, "TT s/d Tanggal", pc);
    s.number(&Pl4Params::lines, 18, 42, 50, "999", "Baris/Halaman", pc);
    return s;
}

Screen<Pl5Params> make_pl5_screen() {
    Screen<Pl5Params> s("REKAP MUTASI PIUTANG per TANGGAL", 7, 20, 17, 62);
    const int pc = 24;
    s.code(&Pl5Params::company, 9, 42, 4, "Perusahaan", pc).valid = company_picker();
    s.code(&Pl5Params::customer, 10, 42, 9, "Relasi", pc);
    s.code(&Pl5Params::branch, 11, 42, 6, "Cabang", pc).valid = branch_picker();
    s.date(&Pl5Params::period, &Period::from, 12, 42, "Tanggal", pc);
    s.date(&Pl5Params::period, &Period::to, 13, 42, "s/d Tanggal", pc);
    s.yesno(&Pl5Params::exclude_tn, 14, 42, false, "Exclude TN", pc);
    s.number(&Pl5Params::lines, 15, 42, 50, "999", "Baris/Halaman", pc);
    return s;
}

}  // namespace

void PL4() {
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!pl4_open(t)) return;
    Screen<Pl4Params> screen = make_pl4_screen();
    Run<Pl4Params> r;
    // A sales cut-off later than the due cut-off leaves instead of building.
    r.check = [](const Pl4Params& p) { return p.sales_cut > p.due_cut ? Step::Leave : Step::Go; };
    r.build = [&t](const Pl4Params& p) {
        produce(Output{
            .title = "OUTPUT LAPORAN",
            .buttons = {"Excell", "Monitor"},
            .pages_button = 2,
            .book_button = 1,
            .pages_otherwise = true,
            .pages = {.build = [&](Sink& out) { return pl4_text(t, p, out), true; },
                      .width = 222, .title = "REKAPITULASI PIUTANG : ", .fixed = 36, .header_lines = 8},
            .book = {.stem = "REKAP", .fill = [&](sheet::Workbook& wb) { return pl4_sheet(t, p, wb), true; },
                     .progress = std::nullopt},
        });
    };
    run_report(screen, r);
    // Reached once the screen round ends, closing the tables pl4_open opened.
    data::close_all();
}

// ---- Rekap mutasi ---------------------------------------------------------------------

namespace {

// kPl5Columns counts the five columns and sizes Row5.
enum { kOpening, kSales, kPayments, kClosing, kBadDebt5, kPl5Columns };
using Row5 = Amounts<kPl5Columns>;

// The customers' sums in code order.
template <class Fn>
void pl5_each(const LedgerTables& t, const Pl5Params& p, Fn&& each) {
    LedgerRow l(*t.ledger);
    const Prefix customers(p.customer), company(p.company), branch(p.branch);
    // The company is given to the kind filter only when exclude_tn is off.
    const KindFilter kind(p.exclude_tn ? std::string_view{} : std::string_view(p.company));
    CustomerSums<Row5> sums;
    const bool whole = sums.gather(l, 0, [&](LedgerRow& r, CustomerSums<Row5>& by_code) {
        if (!customers.match(r.relasi()) || !company.match(r.code_id()) || !branch.match(r.kdcb()) ||
            !kind.counts(r.form()))
            return;
        const storage::Date d = r.tanggal();
        // Records after the period are skipped; those before it only feed the opening and closing
        // balances.
        if (d > p.period.to) return;
        Row5& acc = by_code[r.relasi()];
        const Decimal diff = r.debet() - r.kredit();
        // A type starting with B goes wholly to bad debt, whatever its date, and never into
        // opening or closing.
        if (r.tipe().substr(0, 1) == "B") {
            acc[kBadDebt5] += diff;
        } else if (d < p.period.from) {
            acc[kOpening] += diff;
            acc[kClosing] += diff;
        } else {
            // Opening 100, sales 50 and payments 30 give a closing balance of 120.
            acc[kSales] += r.debet();
            acc[kPayments] += r.kredit();
            acc[kClosing] += diff;
        }
    });
    // A gather that did not come out whole lists nothing.
    if (!whole) return;
    // Only customers with some nonzero column are listed.
    const auto listed = sums.listed([](const Row5& acc) {
        bool any = false;
        for (const Decimal& v : acc.v) any = any || !v.is_zero();
        return any;
    });
    for (const auto* c : listed) {
        // Stops between customers when keep_going says so.
        if (!keep_going()) return;
        each(std::string_view(c->code), c->sums);
    }
}

const Pic& p16() { static const Pic p(" 999,999,999,999"); return p; }

}  // namespace

bool pl5_open(LedgerTables& t) {
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}}}))
        return false;
    // Needs only the customers and the ledger; a failed ledger open closes everything.
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

void pl5_text(const LedgerTables& t, const Pl5Params& p, Sink& out) {
    constexpr std::size_t kWidth = 133;
    Row5 page_sum, total;
    Line ln;
    const std::string branch_label = shell::KETCABANG(trim(p.branch));
    auto sums = [&](const Row5& r) {
        for (const Decimal& v : r.v) ln.num(v, p16());
    };
    Pager pager(
        out,
        [&](Pager& pg) {
            ln.clear().str("REKAP MUTASI PIUTANG, RELASI : ").str(p.customer).str("  PERIODE : ").date(p.period.from);
            pg.line(ln.str(" s/d ").date(p.period.to).str(branch_label).view());
            // One less than the page width; the rule below spans the full 133.
            pg.line(company_rule(kWidth - 1, p.company));
            pg.line("KODE      NAMA RELASI                    KOTA        |          SALDO       PENJUALAN       "
                    "PELUNASAN           SALDO|            BAD");
            pg.line("                                                     |           AWAL         (DEBET)        "
                    "(KREDIT)           AKHIR|          DEBET");
            pg.line(rule(kWidth));
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth));
            // 31 + 15 + 7 = 53 characters, the width of a row's code, name and city (9 + 1 + 30 +
            // 1 + 12), so the sums line up under the row values.
            ln.clear().col("pl5", 31).str("** Sub Total **").blanks(7);
            sums(page_sum);
            pg.line(ln.view());
            ln.clear().blanks(31).str("** T O T A L **").blanks(7);
            sums(total);
            pg.line(ln.view());
            page_sum.clear();
        });
    CustomerCard card(*t.customers);
    pager.start();
    pl5_each(t, p, [&](std::string_view code, const Row5& r) {
        // A new page starts once the body holds p.lines rows.
        if (pager.rows() >= p.lines) pager.next_page();
        card.find(code);
        ln.clear().col(code, 9).blanks(1).col(card.nama, 30).blanks(1).col(card.kota, 12);
        sums(r);
        pager.row(ln.view());
        page_sum += r;
        total += r;
    });
    pager.finish();
}

void PL5() {
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!pl5_open(t)) return;
    Screen<Pl5Params> screen = make_pl5_screen();
    Run<Pl5Params> r;
    // There is no check step, so any date range is built.
    r.build = [&t](const Pl5Params& p) {
        produce(PagesOut{.build = [&](Sink& out) { return pl5_text(t, p, out), true; },
                         .width = 134, .title = "REKAP MUTASI PIUTANG : " + p.customer, .fixed = 40, .header_lines = 5});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::ledger
