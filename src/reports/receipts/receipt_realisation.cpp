/*
 * Builds a text recap of receipts per salesman, with each amount classified by the month its
 * invoice falls due, in two variants. PL7T walks PIUTANG1 invoice by invoice and also derives a
 * target per salesman. PL7I gathers delivery and receipt rows of PIUTANG6 into a spill sorted by
 * invoice number, so each receipt meets its invoice's head. Both feed classify through a SalesRows
 * table and write the same layout. run checks the login key, opens the variant's tables, shows the
 * screen and produces the pages.
 */
#include "reports/receipts/receipt_realisation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <limits>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "reports/kernel/spill.h"
#include "shell/menu.h"
#include "shell/login.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"

namespace reports::receipts {

namespace {

// Columns of a salesman row.
enum { kPenerimaan, kInsentif, kTunai, kKonsRtn, kM0, kM1, kM1w, kM2, kM2w, kM3, kM3w, kOlder, kTarget, kRealColumns };
using RealRow = Amounts<kRealColumns>;

// The result is a month count from year zero, so adjacent months differ by one: June 2024 gives
// 2024·12 + 5 = 24293. An empty date gives −1.
int month_key(storage::Date d) { return d.empty() ? -1 : d.year() * 12 + d.month() - 1; }

// A share in percent of an amount, exact.
Decimal percent(Decimal v, int pct) { return v.times(pct).shifted(2); }

struct SalesRow {
    std::string code, name;
    RealRow v;
};

// The salesman rows: the total first, then the master's salesmen, then codes met in
// the ledger that the master lacks (blank name).
class SalesRows {
public:
    // Row 0 is always the total (code "####"). The master's codes are cut or padded to 4
    // characters and names to 20. A missing NAMA field gives blank names.
    explicit SalesRows(storage::WorkArea& s) {
        rows_.push_back({"####", "  ** J U M L A H ** ", {}});
        const int f_sales = s.field("SALES"), f_nama = s.field_index("NAMA");
        for (s.go_top(); !s.eof(); s.skip(1))
            rows_.push_back({fit(s.raw(f_sales), 4), f_nama >= 0 ? fit(s.raw(f_nama), 20) : fit("", 20), {}});
    }
    // The search starts at 1, so the total row is never returned. The code is fitted to 4
    // characters first. With duplicate master codes the first one wins. An unknown code is
    // appended with a blank name, and references to earlier rows may then be invalidated.
    RealRow& operator[](std::string_view code) {
        const std::string c = fit(code, 4);
        for (std::size_t i = 1; i < rows_.size(); ++i)
            if (rows_[i].code == c) return rows_[i].v;
        rows_.push_back({c, fit("", 20), {}});
        return rows_.back().v;
    }
    RealRow& total() { return rows_[0].v; }
    const std::vector<SalesRow>& rows() const { return rows_; }

private:
    std::vector<SalesRow> rows_;
};

// Adds a value to the salesman's row and to the total row.
struct Both {
    RealRow& s;
    RealRow& t;
    void add(int col, Decimal v) {
        s[static_cast<std::size_t>(col)] += v;
        t[static_cast<std::size_t>(col)] += v;
    }
};

// Classifies a receipt amount A of an invoice (type, due date, invoice date) received on
// R. `per_invoice` is the order of PL7T, else that of PL7I.
void classify(Both b, const std::array<int, 5>& months, storage::Date end, bool per_invoice, std::string_view tipe,
              storage::Date due, storage::Date invoice, storage::Date receipt, Decimal a) {
    // Every amount counts as PENERIMAAN. Consignment or return types, or a missing due date, go to
    // KONS/RTN with full incentive. Receipts in the invoice's own month, or due after the end
    // date, go to TUNAI with full incentive. Otherwise the due month picks the column: the end
    // month at 100 %, then 75 %, 50 % and 25 % incentive, and anything older gets none.
    b.add(kPenerimaan, a);
    // PL7T counts only KS… and R… types as consignment or return, while PL7I counts any K… type.
    const bool kons = per_invoice ? (tipe.substr(0, 2) == "KS" || tipe.substr(0, 1) == "R")
                                  : (tipe.substr(0, 1) == "K" || tipe.substr(0, 1) == "R");
    if (kons || due.empty()) {
        b.add(kKonsRtn, a);
        b.add(kInsentif, a);
        return;
    }
    const bool own_month = !receipt.empty() && month_key(receipt) == month_key(invoice);
    if (own_month || due > end) {
        b.add(kTunai, a);
        b.add(kInsentif, a);
        return;
    }
    // Example with end 30-06-2024: an invoice of 10-03 is due 20-04 and 1,000 is received on
    // 05-06. April is months[2], so M2 gets 1,000 and both M2w and the incentive get 500.
    // months[4] is never matched here.
    const int m = month_key(due);
    if (m == months[0]) {
        b.add(kM0, a);
        b.add(kInsentif, a);
    } else if (m == months[1]) {
        b.add(kM1, a);
        b.add(kM1w, percent(a, 75));
        b.add(kInsentif, percent(a, 75));
    } else if (m == months[2]) {
        b.add(kM2, a);
        b.add(kM2w, percent(a, 50));
        b.add(kInsentif, percent(a, 50));
    } else if (m == months[3]) {
        b.add(kM3, a);
        b.add(kM3w, percent(a, 25));
        b.add(kInsentif, percent(a, 25));
    } else {
        b.add(kOlder, a);
    }
}

std::array<int, 5> month_keys(storage::Date end) {
    std::array<int, 5> k{};
    const auto m = real_months(end);
    for (std::size_t i = 0; i < 5; ++i) k[i] = month_key(m[i]);
    return k;
}

const Pic& p15() { static const Pic p(" 99,999,999,999"); return p; }

void write(const RealParams& p, SalesRows& rows, bool target, Sink& out) {
    // There are 12 amount columns of 15 characters, plus 25 for code and name, giving 205; the
    // target column adds 15, giving 220.
    const std::size_t width = target ? 220 : 205;
    Line ln;
    ln.str("Rekap Real Peneriamaan per Sales, Relasi : ").str(p.customer).str(", Cabang : ").str(p.branch);
    out.line(ln.str(",  Tipe : ").str(p.tipe).view());
    out.line(ln.clear().str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to).view());
    out.line(rule(width));
    const std::string labels = real_month_labels(p.period.to);
    if (target) {
        out.line("                                   TOTAL ----------T O T A L----------                -----------"
                 "-----------------------------------------------JATUH TEMPO PEMBAYARAN--------------------------------"
                 "----------------------");
        out.line("KODE NAMA                         TARGET     PENERIMAAN       INSENTIF          TUNAI       KONS/RTN" +
                 labels);
    } else {
        out.line("                          ----------T O T A L----------                -----------------------------"
                 "-----------------------------JATUH TEMPO PEMBAYARAN------------------------------------------------"
                 "------");
        out.line("KODE NAMA                     PENERIMAAN       INSENTIF          TUNAI       KONS/RTN" + labels);
    }
    out.line(rule(width));
    // kTarget is printed first when wanted; the loop covers PENERIMAAN through kOlder in enum
    // order, which leaves kTarget out.
    auto values = [&](const RealRow& v) {
        if (target) ln.num(v[kTarget], p15());
        for (int c = kPenerimaan; c <= kOlder; ++c) ln.num(v[static_cast<std::size_t>(c)], p15());
    };
    for (std::size_t i = 1; i < rows.rows().size(); ++i) {
        const SalesRow& r = rows.rows()[i];
        const Decimal shown = target ? r.v[kPenerimaan] + r.v[kTarget] : r.v[kPenerimaan];
        // Salesman rows whose shown value is zero are left out; the total row is always printed.
        if (shown.is_zero()) continue;
        ln.clear().col(r.code, 4).blanks(1).col(r.name, 20);
        values(r.v);
        out.line(ln.view());
    }
    out.line(rule(width));
    ln.clear().blanks(5).str("  ** J U M L A H ** ");
    values(rows.total());
    out.line(ln.view());
    out.page_break();
}

}  // namespace

std::array<storage::Date, 5> real_months(storage::Date end) {
    std::array<storage::Date, 5> m{};
    m[0] = end;
    // Each entry is one day before AWALBULAN of the entry before it, giving five dates whose
    // months classify compares with due months.
    for (std::size_t i = 1; i < 5; ++i) m[i] = shell::AWALBULAN(m[i - 1]).add_days(-1);
    return m;
}

// Each label is a 9-character lead, three letters of CBULAN, a blank and a two-digit year, 15
// characters in all like p15. The eight labels head M0, M1, M1 75 %, M2, M2 50 %, M3, M3 25 % and
// the older column. A year such as 2005 is padded to "05".
std::string real_month_labels(storage::Date end) {
    const auto m = real_months(end);
    auto label = [](std::string_view lead, storage::Date d) {
        const std::string y = std::to_string(d.year() % 100);
        return std::string(lead) + shell::CBULAN(d).substr(0, 3) + " " + (y.size() < 2 ? "0" + y : y);
    };
    const std::string nine(9, ' ');
    return label(nine, m[0]) + label(nine, m[1]) + label("    75 % ", m[1]) + label(nine, m[2]) +
           label("    50 % ", m[2]) + label(nine, m[3]) + label("    25 % ", m[3]) + label("     s/d ", m[4]);
}

bool pl7t_open(LedgerTables& t) {
    if (!open_areas({{nullptr, "Setup", {"Setup"}}, {&t.salesmen, "Sales", {"Sales"}}, {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    // When the ledger fails, the areas opened above are closed again.
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

bool pl7i_open(LedgerTables& t) {
    if (!open_areas({{nullptr, "Setup", {"Setup"}}, {&t.salesmen, "Sales", {"Sales"}}, {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    // PIUTANG6 is opened as "target" and PIUTANG3 as "master"; both must open, else every area is
    // closed.
    if ((t.ledger = open_ledger(books::PIUTANG6, "target")) && books::open_piutang(books::PIUTANG3, "master"))
        return true;
    data::close_all();
    return false;
}

namespace {

// An invoice's part of PL7T, gathered from its rows in record order: the base (the
// period's debit and what was open before it), the giro and cash received, and the date
// of its last receipt row (the latest in PIUTANG1 order). Parts add up with +=.
struct RealSums {
    Decimal base = kZero, received = kZero;
    // The minimum int32 marks "no receipt"; since += takes the maximum, it never wins over a real
    // date.
    std::int32_t receipt = std::numeric_limits<std::int32_t>::min();
    RealSums& operator+=(const RealSums& o) {
        base += o.base;
        received += o.received;
        receipt = std::max(receipt, o.receipt);
        return *this;
    }
};

}  // namespace

void pl7t_text(const LedgerTables& t, const RealParams& p, Sink& out) {
    SalesRows rows(*t.salesmen);
    const auto months = month_keys(p.period.to);
    const Prefix customers(p.customer), tipe(p.tipe);
    const KindFilter kind;
    LedgerRow l(*t.ledger);
    const std::string from = dtos(p.period.from), to = dtos(p.period.to);
    // In one pass in record order: walking PIUTANG1 reads every record on its own.
    scan_invoices<RealSums>(
        l, customers,
        [&](LedgerRow& r, RealSums& s) {
            // Raw date texts are compared with dtos strings. Rows after the period are ignored
            // entirely. Rows before it add debit minus credit, the balance open at the start.
            // Period rows add only their debit.
            const std::string_view d = r.tanggal_raw();
            if (!kind.counts(r.form()) || d > to) return;
            if (d < from) {
                s.base += r.debet() - r.kredit();
                return;
            }
            s.base += r.debet();
            if (trim(r.tt()).empty()) return;
            // Only rows with a TT are receipts. Their latest date is kept, and only giro or cash
            // credits (KTR B or C) count as received.
            s.receipt = std::max(s.receipt, raw_date(d).days());
            const char k = r.ktr().empty() ? ' ' : r.ktr()[0];
            if (k == 'B' || k == 'C') s.received += r.kredit();
        },
        [&](const InvoiceHead& h, const RealSums& s) {
            if (!tipe.match(h.tipe)) return;
            Both b{rows[h.sales], rows.total()};
            const char t0 = h.tipe.empty() ? ' ' : h.tipe[0];
            // Types starting with B or C get no target. Consignment-like ones (no due date, KS, R)
            // get 35 % of the base, so 2,000 gives 700. Others get the whole base only when
            // invoiced before the period and due by its end.
            if (t0 != 'B' && t0 != 'C') {
                if (h.tempo.empty() || h.tipe.substr(0, 2) == "KS" || t0 == 'R')
                    b.add(kTarget, percent(s.base, 35));
                else if (h.tanggal < p.period.from && h.tempo <= p.period.to)
                    b.add(kTarget, s.base);
            }
            const storage::Date receipt = s.receipt == std::numeric_limits<std::int32_t>::min()
                                              ? storage::Date{}
                                              : storage::Date::from_days(s.receipt);
            classify(b, months, p.period.to, true, h.tipe, h.tempo, h.tanggal, receipt, s.received);
        });
    write(p, rows, true, out);
}

namespace {

// A row of PL7I's gathering, sorted by invoice number: the invoice's delivery rows
// ("PIUT+", of any customer) first, in record order, then its receipt lines in record
// order. A delivery row brings the head (salesman, type, dates); a receipt line its date,
// amount and place in PIUTANG6 order (its date, the number, the record number).
struct Pl7iRow {
    char nota[books::kNotaWidth];
    char kind;  // '0' delivery row, '1' receipt line
    // The key is nota, kind and rec: kind '0' sorts deliveries before receipts of the same number,
    // and the record number keeps each group in record order.
    char rec[4];
    char date[books::kDateWidth];
    char sales[books::kSalesWidth], tipe[books::kTipeWidth];
    std::int32_t tanggal, tempo;
    Decimal amount;
};
constexpr std::size_t kPl7iKey = offsetof(Pl7iRow, date);
// No padding may precede date, so the key is exactly the first contiguous bytes. Records are
// copied as raw bytes by put_record and take_record.
static_assert(kPl7iKey == books::kNotaWidth + 1 + 4 && std::is_trivially_copyable_v<Pl7iRow>);
// A receipt line's place in PIUTANG6 order.
struct Pl6Place {
    char date[books::kDateWidth];
    char nota[books::kNotaWidth];
    char rec[4];
};
// The base spill budget is 32 MiB, passed through gathering_budget.
constexpr std::size_t kPl7iBudget = std::size_t(32) << 20;

}  // namespace

void pl7i_text(const LedgerTables& t, const RealParams& p, Sink& out) {
    SalesRows rows(*t.salesmen);
    const auto months = month_keys(p.period.to);
    const Prefix customers(p.customer), branch(p.branch), tipe(p.tipe), nota(p.nota);
    storage::WorkArea& area = *t.ledger;
    LedgerRow l(area);
    // From the first row of the start date's month (or the first after it when that
    // month has none) to the end date. The receipt lines meet the head of their invoice
    // (its first "PIUT+" row in PIUTANG3 order, NOTA+FORM) in a sort by number, as
    // looking each invoice up in the index reads every record on its own.
    const std::string month = dtos(p.period.from).substr(0, 6), last = dtos(p.period.to);
    std::unique_ptr<SortedSpill> spill;
    const bool whole = gather_whole({&area}, [&] {
        spill = std::make_unique<SortedSpill>(sizeof(Pl7iRow), kPl7iKey, gathering_budget(kPl7iBudget));
        std::uint32_t rec = 0;
        scan_rows(l, [&](LedgerRow& r) {
            rec = r.area().recno();
            const std::string_view form = r.form();
            char kind;
            if (form == books::kPiutPlus) {
                kind = '0';
            } else {
                const std::string_view d = r.tanggal_raw();
                if ((form != books::kPiutMinus && form != books::kPiutZero) || d < month || d > last) return;
                if (!customers.match(r.relasi()) || !branch.match(r.kdcb()) || !tipe.match(r.tipe()) ||
                    !nota.match(r.nota()) || trim(r.tt()).empty())
                    return;
                const char k = r.ktr().empty() ? ' ' : r.ktr()[0];
                if (k != 'B' && k != 'C') return;
                kind = '1';
            }
            Pl7iRow row{};
            put_key(row.nota, r.nota(), sizeof row.nota);
            row.kind = kind;
            put_recno(row.rec, rec);
            put_key(row.date, r.tanggal_raw(), sizeof row.date);
            put_key(row.sales, r.sales(), sizeof row.sales);
            put_key(row.tipe, r.tipe(), sizeof row.tipe);
            row.tanggal = r.tanggal().days();
            row.tempo = r.tempo().days();
            row.amount = kind == '1' ? r.kredit() : kZero;
            put_record(spill->add(), row);
        });
        spill->finish();
    });
    // Nothing is written when the gathering was not whole or the spill was not fully written.
    if (!whole || !all_written({spill.get()})) return;
    // Per salesman code, its sums and its first receipt line in PIUTANG6 order (codes
    // the master lacks are listed in that order).
    struct Code {
        RealRow v;
        Pl6Place first;
        std::string code;
    };
    CodeMap<Code> codes;
    RealRow total;
    Pl7iRow head{}, row;
    bool has_head = false;
    while (const char* at = spill->next()) {
        take_record(at, row);
        if (row.kind == '0') {
            // Only the first delivery row of each number becomes the head; later ones with the
            // same number are skipped.
            if (!has_head || std::memcmp(row.nota, head.nota, sizeof row.nota) != 0) {
                head = row;
                has_head = true;
            }
            continue;
        }
        // Receipts whose number has no delivery row are dropped.
        if (!has_head || std::memcmp(row.nota, head.nota, sizeof row.nota) != 0) continue;  // no delivery row
        const std::string_view sales(head.sales, sizeof head.sales);
        Code& c = codes[sales];
        Pl6Place place;
        std::copy_n(row.date, sizeof place.date, place.date);
        std::copy_n(row.nota, sizeof place.nota, place.nota);
        std::copy_n(row.rec, sizeof place.rec, place.rec);
        // c.code is empty only for a new entry. c.first keeps the earliest place of the salesman's
        // receipts.
        if (c.code.empty() || std::memcmp(&place, &c.first, sizeof place) < 0) c.first = place;
        c.code = sales;
        const storage::Date receipt = storage::Date::from_days(row.tanggal);
        const storage::Date due = storage::Date::from_days(head.tempo), invoice = storage::Date::from_days(head.tanggal);
        classify(Both{c.v, total}, months, p.period.to, false, std::string_view(head.tipe, sizeof head.tipe), due,
                 invoice, receipt, row.amount);
    }
    // Codes are merged in order of their first receipt place. Master codes keep their position,
    // and codes the master lacks are appended in this order by SalesRows::operator[].
    std::vector<const Code*> order;
    codes.each([&](const Code& c) { order.push_back(&c); });
    std::sort(order.begin(), order.end(),
              [](const Code* x, const Code* y) { return std::memcmp(&x->first, &y->first, sizeof x->first) < 0; });
    for (const Code* c : order) rows[c->code] += c->v;
    // The total is added once, separately from the per-code sums.
    rows.total() += total;
    write(p, rows, false, out);
}

namespace {

Screen<RealParams> make_screen(bool per_receipt) {
    Screen<RealParams> s(per_receipt ? " =Rekap Real Peneriamaan per Sales= " : "  Rekap Real Peneriamaan per Sales  ", 7, 20,
                  per_receipt ? 16 : 15, 60);
    const int pc = 24, fc = 38;
    int row = 9;
    s.code(&RealParams::branch, row++, fc, 6, "Kode Cabang", pc);
    s.code(&RealParams::customer, row++, fc, 9, "Kode Relasi", pc);
    // Only PL7I asks for an invoice number, hence one screen row more.
    if (per_receipt) s.code(&RealParams::nota, row++, fc, 20, "Nomor Nota", pc, "@!S10");
    s.code(&RealParams::tipe, row++, fc, 2, "Tipe", pc).valid = type_picker();
    s.date(&RealParams::period, &Period::from, row++, fc, "Periode", pc);
    s.date(&RealParams::period, &Period::to, row++, fc, "s/d", pc);
    return s;
}

void run(bool per_receipt) {
    // Key "L" with "4" guards PL7I and "8" guards PL7T. When refused, every open area is closed.
    if (!shell::LOGIN_OK(shell::KUNCI("L", per_receipt ? "4" : "8"))) {
        data::close_all();
        return;
    }
    LedgerTables t;
    if (!(per_receipt ? pl7i_open(t) : pl7t_open(t))) return;
    Screen<RealParams> screen = make_screen(per_receipt);
    Run<RealParams> r;
    r.long_process = true;
    r.build = [per_receipt, &t](RealParams p) {
        // The widths are one wider than write's rules (205/220). fixed 25 is the code and name
        // part, and header_lines 6 counts write's two title lines, two heading lines and two
        // rules.
        produce(PagesOut{.build = [&](Sink& out) { return (per_receipt ? pl7i_text(t, p, out) : pl7t_text(t, p, out)), true; },
                         .width = per_receipt ? 206 : 221,
                         .title = "REKAP PENERIMAAN ",
                         .fixed = 25,
                         .header_lines = 6});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

void PL7T() { run(false); }
void PL7I() { run(true); }

}  // namespace reports::receipts
