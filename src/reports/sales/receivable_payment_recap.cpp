/*
 * Builds the receivable and payment recaps from the PIUTANG ledger in PIUTANG1 order. recap_walk
 * reads each invoice's rows once. It sums the sales, the payments, deductions and returns (chosen
 * by the payment code's first letter) and the balance in cents, then hands each invoice that
 * passes the head filters to a callback. hp3b_text prints those invoices one line each, and
 * hp3b_rekap_text folds them into one line per customer; both page through a Pager whose page end
 * prints the page's sub total and the running total. EPT and ept_lines give the cash receipts
 * evaluation over the same ledger.
 */
#include "reports/sales/receivable_payment_recap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/names.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports::sales {

namespace {

constexpr std::size_t kDetailWidth = 187, kRekapWidth = 143;

// PIUTANG, PEMBAYARAN, POTONGAN, RETUR, SALDO.
using Sums = RecapSums;

Sums zero_sums() { return {kZero, kZero, kZero, kZero, kZero}; }
void add(Sums& to, const Sums& v) {
    for (std::size_t i = 0; i < to.size(); ++i) to[i] += v[i];
}
// True when at least one of the five sums is not kZero; the per-customer recap skips customers
// where this is false.
bool any(const Sums& s) {
    for (const auto& v : s)
        if (v != kZero) return true;
    return false;
}

// The kinds counted: with tax invoices only rows with a PAJAK number; otherwise rows
// whose FORM + five blanks is no SETUP key.
class Kind {
public:
    // Holds a reference to the settings area, so that area must stay open while this object is
    // used; field numbers are looked up once here.
    Kind(const LedgerTables& t, bool pajak) : pajak_(pajak), setup_(*t.settings) {
        f_pajak_ = t.ledger->field("PAJAK");
        f_key_ = setup_.field("SETUP");
    }
    // With `pajak`, a row counts when its PAJAK field is not all trailing blanks. Otherwise the
    // answer for each FORM is looked up in SETUP once and cached, so later rows of that form cost
    // one map lookup.
    bool counts(LedgerRow& l) {
        if (pajak_) return !rtrim(l.area().raw(f_pajak_)).empty();
        std::string_view form = l.form();
        auto it = excluded_.find(form);
        if (it == excluded_.end()) {
            const std::string key = std::string(form) + "     ";
            // After the seek the record's SETUP value is compared over the key's length, so only
            // an exact match of form plus blanks marks the form as excluded.
            const bool found = setup_.seek(key) && setup_.raw(f_key_).substr(0, key.size()) == key;
            it = excluded_.emplace(std::string(form), found).first;
        }
        return !it->second;
    }

private:
    bool pajak_;
    storage::WorkArea& setup_;
    int f_pajak_ = -1, f_key_ = -1;
    // Form to whether it is a SETUP key (true means excluded); KeyHash with std::equal_to<> lets
    // find take the row's string_view without building a string.
    std::unordered_map<std::string, bool, KeyHash, std::equal_to<>> excluded_;
};

// An invoice's part of the sums in cents (the ledger's amounts have two decimals; the
// invoices are held by the million and written to sorted runs, so they are kept small).
// Parts add up with +=.
struct InvoiceSums {
    std::array<std::int64_t, 5> v{};
    InvoiceSums& operator+=(const InvoiceSums& o) {
        for (std::size_t i = 0; i < v.size(); ++i) v[i] += o.v[i];
        return *this;
    }
    Sums sums() const {
        Sums s;
        for (std::size_t i = 0; i < v.size(); ++i) s[i] = from_cents(v[i]);
        return s;
    }
};

// The class of a payment code: 1 PEMBAYARAN, 2 POTONGAN, 3 RETUR, 0 none.
std::size_t payment_class(std::string_view ktr) {
    // Only the first letter decides; an empty code reads as a blank and gets class 0, whose
    // credits still lower SALDO in recap_walk.
    switch (ktr.empty() ? ' ' : ktr[0]) {
        case 'B':
        case 'C': return 1;
        case 'D': return 2;
        case 'R': return 3;
        default: return 0;
    }
}

}  // namespace

void recap_walk(const LedgerTables& t, const Hp3bParams& p, RecapKind kind,
                const std::function<void(const InvoiceHead&, const RecapSums&)>& listed) {
    LedgerRow l(*t.ledger);
    Kind rows(t, p.pajak);
    const bool mnb = kind == RecapKind::Mnb;
    // MNB takes rows of the sales period only (up to the payment cut-off when that is
    // earlier); its salesman is the invoice's.
    const Prefix company(p.company), branch(p.branch), sales(mnb ? std::string_view{} : p.sales), nota(p.nota),
        tipe(p.tipe);
    // Dates are compared as dtos strings against the rows' raw TANGGAL. For MNB the last taken
    // date is the earlier of the period's end and the cut-off; for HP3B it is the cut-off, even
    // when that lies after the period.
    const std::string first = dtos(p.period.from), last = dtos(p.period.to),
                      cut = mnb ? dtos(std::min(p.period.to, p.cutoff)) : dtos(p.cutoff);
    const std::string salesman(trim(p.sales));
    // Every row of an invoice is dated on or after its head (its earliest row), so the
    // sums need no head and are gathered in one pass in record order: walking PIUTANG1
    // reads every record on its own.
    scan_invoices<InvoiceSums>(
        l, Prefix(p.customer),
        [&](LedgerRow& r, InvoiceSums& s) {
            if (!company.match(r.code_id()) || !branch.match(r.kdcb()) || !sales.match(r.sales()) ||
                !nota.match(r.nota()))
                return;
            std::string_view d = r.tanggal_raw();
            if (d < first || d > cut || !rows.counts(r)) return;
            // Cents keep the per-invoice parts integral: a debit of 1,250.50 adds 125050.
            const std::int64_t db = cents(r.debet()), cr = cents(r.kredit());
            // PIUTANG takes only debits dated in the sales period, the classes take credits up to
            // the cut-off, and SALDO takes debit minus credit of every taken row. A 400.00 credit
            // coded R adds 40000 to RETUR and takes 40000 off SALDO.
            if (d <= last) s.v[0] += db;
            if (std::size_t c = payment_class(r.ktr())) s.v[c] += cr;
            s.v[4] += db - cr;
        },
        [&](const InvoiceHead& h, const InvoiceSums& s) {
            // An undated head is never in the period, so its invoice is not listed.
            const bool in = !h.tanggal.empty() && h.tanggal >= p.period.from && h.tanggal <= p.period.to;
            const bool due = mnb || !h.tempo.empty();
            const bool by = !mnb || salesman.empty() || trim(h.sales) == salesman;
            // An invoice with no sales in the period (PIUTANG zero) is dropped even when it has
            // payments.
            if (s.v[0] != 0 && in && due && by && tipe.match(h.tipe)) listed(h, s.sums());
        });
}

// The shared_ptr lets every copy of the returned function share one SETUP cache; the settings area
// must outlive them.
std::function<bool(LedgerRow&)> recap_kind(const LedgerTables& t, bool pajak) {
    auto k = std::make_shared<Kind>(t, pajak);
    return [k](LedgerRow& l) { return k->counts(l); };
}

void recap_title_lines(const Hp3bParams& p, const std::function<void(std::string_view)>& put) {
    auto or_all = [](const std::string& v) { return trim(v).empty() ? std::string("Semua") : std::string(trim(v)); };
    put("PIUTANG PEMBAYARANNYA-nya terjadi pada Periode yg sama: ");
    put("Relasi : " + or_all(p.customer) + ", Sales : " + or_all(p.sales) + ", No. Sj : " + or_all(p.nota) +
            ", Tipe : " + or_all(p.tipe));
    Line ln;
    ln.str("Penjualan : ").date(p.period.from).str(" s/d ").date(p.period.to).str(", Pelunasan s/d : ").date(p.cutoff);
    put(ln.view());
}

namespace {

// Page sums and running sums, and the page end of both layouts.
struct Totals {
    Sums page = zero_sums(), total = zero_sums();
    void add_line(const Sums& s) {
        add(page, s);
        add(total, s);
    }
    // Runs as the Pager's page end: a rule, the page's sums as Sub Total, then the running sums as
    // T O T A L. Only the page sums are reset, so the total keeps growing across pages.
    void close(Pager& pg, std::size_t width, std::string_view label, std::size_t lead, std::string_view gap) {
        pg.line(rule(width));
        Line ln;
        ln.col(label, lead).str("** Sub Total **").str(gap);
        for (const auto& v : page) ln.num(v, pic::amount_sp());
        pg.line(ln.view());
        ln.clear().blanks(lead).str("** T O T A L **").str(gap);
        for (const auto& v : total) ln.num(v, pic::amount_sp());
        pg.line(ln.view());
        page = zero_sums();
    }
};

}  // namespace

bool hp3b_open(LedgerTables& t) {
    if (!open_areas({{&t.settings, "Setup", {"Setup"}},
                     {nullptr, "General", {"General"}},
                     {&t.customers, "Relasi", {"Relasi"}},
                     {nullptr, "Tipe", {"Tipe"}}}))
        return false;
    // When the ledger fails to open, data::close_all runs before returning false.
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

void hp3b_text(const LedgerTables& tables, const Hp3bParams& p, Sink& out, RecapKind kind) {
    Totals t;
    Pager pager(
        out,
        [&](Pager& pg) {
            recap_title_lines(p, [&](std::string_view t) { pg.line(t); });
            pg.line(company_rule(kDetailWidth, p.company));
            pg.line("TANGGAL    TEMPO      NOMOR NOTA         TP KODE      NAMA PELANGGAN                 KOTA           "
                    "        PIUTANG        PEMBAYARAN          POTONGAN             RETUR             SALDO");
            pg.line(rule(kDetailWidth));
        },
        [&](Pager& pg) { t.close(pg, kDetailWidth, "hp3B", 72, std::string(10, ' ')); });
    pager.start();
    // A listed line waits for the next one: the customer's balance goes at its end
    // when the next listed invoice is another customer's (or none follows).
    Line pending;
    std::string pending_customer;
    Sums pending_sums = zero_sums();
    bool has_pending = false;
    storage::Decimal balance = kZero;
    // Prints the waiting line. When its customer ends, the running balance is appended after ' ==>
    // ' unless it is zero, and the balance restarts. Example: two invoices of one customer with
    // SALDO 100 and 50 give a second line ending in ==> 150.
    auto emit = [&](bool customer_ends) {
        if (customer_ends && balance != kZero) pending.str(" ==> ").num(balance, pic::amount());
        if (customer_ends) balance = kZero;
        // The page break comes before the row once p.lines rows are on the page.
        if (pager.rows() >= p.lines) pager.next_page();
        pager.row(pending.view());
        t.add_line(pending_sums);
    };
    // The customer's name and town, looked up once per customer (the invoices come in
    // customer order).
    std::string named, name, town;
    recap_walk(tables, p, kind, [&](const InvoiceHead& h, const Sums& s) {
        if (has_pending) emit(h.relasi != pending_customer);
        // The name lookups run again only when the customer code changes.
        if (h.relasi != named) {
            named = h.relasi;
            name = shell::CNM(h.relasi);
            town = shell::CKT(h.relasi);
        }
        pending.clear().date(h.tanggal).blanks(1).date(h.tempo).blanks(1).col(h.nota, 18).blanks(1).col(h.tipe, 2);
        pending.blanks(1).col(h.relasi, 9).blanks(1).str(name).blanks(1).str(town);
        for (const auto& v : s) pending.num(v, pic::amount_sp());
        pending_customer = h.relasi;
        pending_sums = s;
        balance += s[4];
        has_pending = true;
    });
    // The last waiting line always closes its customer.
    if (has_pending) emit(true);
    pager.finish();
}

void hp3b_rekap_text(const LedgerTables& tables, const Hp3bParams& p, Sink& out, RecapKind kind) {
    Totals t;
    Pager pager(
        out,
        [&](Pager& pg) {
            recap_title_lines(p, [&](std::string_view t) { pg.line(t); });
            pg.line(rule(kRekapWidth));
            pg.line("KODE      NAMA PELANGGAN                 KOTA                   PIUTANG        PEMBAYARAN         "
                    " POTONGAN             RETUR             SALDO");
            pg.line(rule(kRekapWidth));
        },
        [&](Pager& pg) { t.close(pg, kRekapWidth, kind == RecapKind::Mnb ? "mnb" : "hp3B", 35, "   "); });
    pager.start();
    std::string customer;
    Sums sums = zero_sums();
    // Skipped before the first invoice, when no customer is set yet, and for a customer whose five
    // sums are all zero.
    auto emit = [&] {
        if (customer.empty() || !any(sums)) return;
        if (pager.rows() >= p.lines) pager.next_page();
        Line ln;
        ln.col(customer, 9).blanks(1).str(shell::CNM(customer)).blanks(1).str(shell::CKT(customer));
        for (const auto& v : sums) ln.num(v, pic::amount_sp());
        pager.row(ln.view());
        t.add_line(sums);
    };
    recap_walk(tables, p, kind, [&](const InvoiceHead& h, const Sums& s) {
        // Invoices arrive grouped by customer, so a new code closes the previous customer's line.
        if (h.relasi != customer) {
            emit();
            customer = h.relasi;
            sums = zero_sums();
        }
        add(sums, s);
    });
    emit();
    pager.finish();
}

Screen<Hp3bParams> recap_screen() {
    using P = Hp3bParams;
    Screen<P> s(" PIUTANG & PEMBAYARAN ", 7, 20, 21, 62);
    const int pc = 22;
    Param& company = s.code(&P::company, 9, 42, 4, "Perusahaan", pc);
    company.reset = true;
    company.valid = company_picker();
    Param& customer = s.code(&P::customer, 10, 42, 9, "Relasi", pc);
    customer.reset = true;
    customer.valid = customer_picker();
    s.code(&P::branch, 11, 42, 6, "Cabang", pc).valid = branch_picker();
    s.code(&P::sales, 12, 42, 4, "Kode Sales", pc);
    s.code(&P::nota, 13, 42, 20, "Surat Jalan", pc, "@!S15");
    s.date(&P::period, &Period::from, 14, 42, "Penj. Tanggal", pc).reset = true;
    s.date(&P::period, &Period::to, 15, 42, "s/d Tanggal", pc).reset = true;
    s.date(&P::cutoff, 16, 42, "TT s/d Tanggal", pc).reset = true;
    Param& tipe = s.code(&P::tipe, 17, 42, 2, "Tipe Piutang", pc);
    tipe.reset = true;
    tipe.valid = type_picker();
    s.yesno(&P::pajak, 18, 42, false, "Faktur Pajak", pc);
    s.number(&P::lines, 19, 42, 45, "999", "Baris/Halaman", pc);
    return s;
}

Step recap_check(const LedgerTables& t, const Hp3bParams& p) {
    // No ledger row under the trimmed customer prefix ends the run with Step::Leave instead of
    // printing.
    return t.ledger->seek(std::string(trim(p.customer))) ? Step::Go : Step::Leave;
}

void HP3B() {
    LedgerTables t;
    if (!hp3b_open(t)) return;
    Screen<Hp3bParams> screen = recap_screen();
    Run<Hp3bParams> r;
    r.check = [&t](const Hp3bParams& p) { return recap_check(t, p); };
    r.build = [&t](Hp3bParams p) {
        // With a page length of zero, rows() >= p.lines would hold before every row, so every row
        // would start a new page.
        p.lines = std::max(1, p.lines);
        // Asked on every build; the answer picks both the layout and the page width.
        const bool rekap = shell::TANYA("Cetak Rekapnya saja (Y/T)");
        produce(PagesOut{.build = [&](Sink& out) { return (rekap ? hp3b_rekap_text(t, p, out) : hp3b_text(t, p, out)), true; },
                         .width = rekap ? 144 : 210,
                         .title = "PIUTANG & PEMBAYARAN: " + std::string(trim(p.customer)),
                         .fixed = 1,
                         .header_lines = 6});
    };
    run_report(screen, r);
    data::close_all();
}

void ept_lines(const LedgerTables& t, const EptParams& p, Sink& out) {
    constexpr std::size_t kWidth = 176;
    LedgerRow l(*t.ledger);
    auto kind = recap_kind(t, false);
    const Prefix sales(p.sales), nota(p.nota), tipe(p.tipe);
    const std::string sold = dtos(p.sold_by), from = dtos(p.period.from), to = dtos(p.period.to);
    Sums total = zero_sums(), s = zero_sums();
    Line ln;
    Pager pager(
        out,
        [&](Pager& pg) {
            pg.line("EVALUASI PENERIMAAN TUNAI", "C");
            ln.clear().str("Penjualan s/d : ").date(p.sold_by).str(", TT : ").date(p.period.from).str(" s/d ").date(p.period.to);
            ln.str(", Jatuh Tempo > ").date(p.due_after);
            pg.line(ln.view(), "C");
            pg.line(rule(kWidth), "C");
            pg.line("NOMOR NOTA      TANGGAL    TEMPO      TP RELASI     NAMA PELANGGAN                 SLS            PIUTANG"
                    "        PEMBAYARAN          POTONGAN             RETUR             SALDO",
                    "C");
            pg.line(rule(kWidth), "C");
        },
        [&](Pager& pg) {
            pg.line(rule(kWidth), "C");
            ln.clear().blanks(74).str("** JUMLAH **");
            for (const auto& v : total) ln.num(v, pic::amount_sp());
            pg.line(ln.view(), "C");
        });
    // One row of the page length is kept back; a length of 1 or less still gives one row per page.
    const int per_page = std::max(1, p.lines - 1);
    // A page is begun by its first row: a full page is closed when the next row comes
    // (or the report ends).
    auto room = [&] {
        if (pager.page() == 0) pager.start();
        else if (pager.rows() >= per_page) pager.next_page();
    };
    walk_invoices(
        l, Prefix(p.customer),
        [&](LedgerRow& r, const InvoiceHead&) {
            std::string_view d = r.tanggal_raw();
            if (d > to || !sales.match(r.sales()) || !nota.match(r.nota()) || !tipe.match(r.tipe()) || !kind(r))
                return;
            const storage::Decimal db = r.debet(), cr = r.kredit();
            // Rows up to sold_by are sales: debit minus credit goes to PIUTANG and SALDO. Later
            // rows from period.from on take their credit off SALDO and add it to its payment
            // class. Rows between sold_by and period.from are not counted; when period.from is not
            // after sold_by, a row in both windows counts only as a sale.
            if (d <= sold) {
                s[0] += db - cr;
                s[4] += db - cr;
            } else if (d >= from) {
                s[4] -= cr;
                if (std::size_t c = payment_class(r.ktr())) s[c] += cr;
            }
        },
        [&](const InvoiceHead& h) {
            // Deductions or returns alone do not list an invoice; it needs some PEMBAYARAN and a
            // due date after due_after.
            if (h.tempo > p.due_after && s[0] != kZero && s[1] != kZero) {
                room();
                ln.clear().col(h.nota, 15).blanks(1).date(h.tanggal).blanks(1).date(h.tempo).blanks(1).col(h.tipe, 2);
                ln.blanks(1).col(h.relasi, 9).blanks(1).col(shell::CNM(h.relasi), 30).blanks(1).col(h.sales, 4);
                for (const auto& v : s) ln.num(v, pic::amount_sp());
                pager.row(ln.view(), "C");
                add(total, s);
            }
            // The sums restart at every head, listed or not, since the row callback adds to this
            // one array.
            s = zero_sums();
        });
    // Starts the pager when no invoice was listed, so finish always has a page; a full last page
    // is turned first.
    room();
    pager.finish();
}

void EPT() {
    LedgerTables t;
    if (!open_areas({{&t.settings, "Setup", {"Setup"}}, {&t.customers, "Relasi", {"Relasi"}}, {nullptr, "Tipe", {"Tipe"}}}))
        return;
    if (!(t.ledger = open_ledger(books::PIUTANG1))) {
        data::close_all();
        return;
    }
    Screen<EptParams> screen = [] {
        using P = EptParams;
        Screen<P> s("      Evaluasi Penerimaan Tunai       ", 3, 20, 16, 62);
        const int pc = 22;
        s.code(&P::customer, 6, 42, 9, "Relasi", pc).valid = customer_picker();
        s.code(&P::sales, 7, 42, 4, "Kode Sales", pc);
        s.code(&P::nota, 8, 42, 20, "Surat Jalan", pc, "@!S15");
        s.code(&P::tipe, 9, 42, 2, "Tipe Piutang", pc).valid = type_picker();
        s.date(&P::sold_by, 10, 42, "Penj. s/d Tanggal", pc);
        s.date(&P::period, &Period::from, 11, 42, "TT Tanggal", pc);
        s.date(&P::period, &Period::to, 12, 42, "s/d Tanggal", pc);
        s.date(&P::due_after, 13, 42, "Jatuh Tempo > dari", pc);
        s.number(&P::lines, 14, 42, 50, "999", "Baris/Halaman", pc);
        return s;
    }();
    Run<EptParams> r;
    r.build = [&t](const EptParams& p) {
        produce(PagesOut{.build = [&](Sink& out) { return ept_lines(t, p, out), true; },
                         .width = 176,
                         .title = "PENERIMAAN TUNAI",
                         .progress = std::nullopt,
                         .table = PagesOut::Table{.left_margin = 0, .fixed_cols = 36, .header_lines = 6}});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::sales
