/*
 * Builds three per-salesman recaps of the receivable ledger in PIUTANG1 order: movements split
 * into outright and consignment, sales with their payments, and balances by due date. Each *_rows
 * function walks the ledger invoice by invoice. It gathers the row amounts in an accumulator and
 * books them onto the salesman's line when the invoice is done. Lines keeps the lines, one per
 * salesman of the Sales table in table order, and finish marks which lines are printed and totals
 * them. The *_text functions print a SalesRecap, and run opens the tables, shows the screen and
 * calls the pair for the recap chosen.
 */
#include "reports/sales/salesman_recaps.h"

#include <array>
#include <unordered_map>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/kernel/pickers.h"
#include "reports/kernel/scan.h"
#include "reports/sales/receivable_payment_recap.h"
#include "data/table_access.h"

namespace reports::sales {

using storage::Decimal;

namespace {

// Zero in cents, the starting value of every amount.
const Decimal kNil{0, 2};

// The salesmen's lines in master order, found by code.
class Lines {
public:
    // Every salesman in the table gets a line up front, so a salesman with no invoices still has
    // one; only finish's test can hide it.
    Lines(storage::WorkArea& s, std::size_t width) : width_(width) {
        const int fs = s.field("SALES"), fn = s.field("NAMA");
        for (s.go_top(); !s.eof(); s.skip()) add(std::string(rtrim(s.raw(fs))), fit(s.raw(fn), 15));
    }
    // Codes are looked up trimmed on the right. The returned pointer stays valid only until the
    // next add, which can grow the vector.
    SalesRecapLine* find(std::string_view code) {
        auto it = at_.find(std::string(rtrim(code)));
        return it == at_.end() ? nullptr : &r_.lines[it->second];
    }
    SalesRecapLine& add(const std::string& code, const std::string& name) {
        // emplace keeps the first index for a code, so a duplicate code still gets its own line,
        // but find returns the first one.
        at_.emplace(code, r_.lines.size());
        r_.lines.push_back({code, name, std::vector<Decimal>(width_, kNil)});
        return r_.lines.back();
    }
    // Lists the lines that pass and totals them.
    template <class Pass>
    SalesRecap finish(Pass&& pass) {
        // The total counts only lines that pass. listed holds one flag per line, in the same
        // order, for the text functions.
        r_.total.v.assign(width_, kNil);
        for (const SalesRecapLine& l : r_.lines) {
            const bool on = pass(l);
            r_.listed.push_back(on);
            if (!on) continue;
            for (std::size_t i = 0; i < width_; ++i) r_.total.v[i] += l.v[i];
        }
        // The result is moved out, so a Lines object is used up after one finish.
        return std::move(r_);
    }

private:
    std::size_t width_;
    SalesRecap r_;
    std::unordered_map<std::string, std::size_t> at_;
};

// The company code, typed over four characters, must equal CODE_ID; empty: all.
struct Company {
    std::string code;
    // The code is trimmed on both sides, so a field of blanks means every company. The screens of
    // two recaps start the field at "0   ", which is code "0".
    explicit Company(std::string_view typed) : code(rtrim(trim(typed))) {}
    bool passes(std::string_view code_id) const { return code.empty() || rtrim(code_id) == code; }
};

// A rule of `n` "=" followed by the trimmed company code and "=" up to four characters.
std::string company_rule(std::size_t n, const std::string& company) {
    // Example: "AB" gives rule(n) followed by "AB==", and an empty code gives four "="; a code of
    // four or more characters is kept whole.
    std::string c(trim(company));
    if (c.size() < 4) c.resize(4, '=');
    return rule(n) + c;
}

bool in(storage::Date d, storage::Date from, storage::Date to) { return within(d, from, to); }

template <class Row, class Done>
void walk(storage::WorkArea& ledger, const SalesRecapParams& p, Row&& row, Done&& done) {
    LedgerRow l(ledger);
    // Rows of the invoices whose customer starts with the typed code reach row together with their
    // invoice head; done follows each invoice's rows.
    walk_invoices(l, Prefix(p.customer), row, done);
}

}  // namespace

namespace {

// An invoice's movements (RHP3S), gathered from its rows in record order: opening,
// sales, receipts and closing of its outright and its consignment rows by the row's
// own type, and the doubtful balance. Whether a row counts as consignment also depends
// on the invoice's due date (its head's), so the choice waits for the head. Parts add
// up with +=.
struct Movements {
    // The parts of each side, in the column order of the recap.
    enum { kOpening, kSales, kReceipts, kClosing, kParts };
    std::array<Amounts<kParts>, 2> by;  // outright, consignment by the row's type
    Decimal doubtful = kNil;
    Movements& operator+=(const Movements& o) {
        by[0] += o.by[0];
        by[1] += o.by[1];
        doubtful += o.doubtful;
        return *this;
    }
};

}  // namespace

SalesRecap rhp3s_rows(const LedgerTables& t, const SalesRecapParams& p) {
    // Thirteen columns: for each of the four parts, the outright, consignment and combined amounts
    // at 3 × part + side, with the combined one at 3 × part + 2, then the doubtful balance at 12.
    // For example, consignment sales are at 3 × 1 + 1 = 4.
    Lines lines(*t.salesmen, 13);
    const Company company(p.company);
    const KindFilter kinds(company.code);
    LedgerRow l(*t.ledger);
    SalesRecapLine* line = nullptr;
    // "\n" starts the cache so that the first head always looks up its salesman; after that, a
    // lookup happens only when the salesman changes from one head to the next.
    std::string salesman = "\n";  // the last salesman looked up (none yet)
    // In one pass in record order: walking PIUTANG1 reads every record on its own.
    scan_invoices<Movements>(
        l, Prefix(p.customer),
        [&](LedgerRow& r, Movements& m) {
            if (!company.passes(r.code_id()) || !kinds.counts(r.form())) return;
            const Decimal d = r.debet(), k = r.kredit();
            const std::string_view tipe = r.tipe();
            // A row whose type starts with B goes only to the doubtful balance and to none of the
            // four parts.
            if (!tipe.empty() && tipe[0] == 'B') {
                m.doubtful += d - k;
                return;
            }
            // Rows of a type starting with KS go to the consignment side, all others to the
            // outright side.
            Amounts<Movements::kParts>& s = m.by[tipe.substr(0, 2) == "KS" ? 1 : 0];
            const storage::Date t = r.tanggal();
            // A row that is undated or dated before the period is opening. Within the period, its
            // debit is sales and its credit is receipts. After period.to, it counts in no part.
            if (t.empty() || t < p.period.from) s[Movements::kOpening] += d - k;
            else if (!(p.period.to < t)) {
                s[Movements::kSales] += d;
                s[Movements::kReceipts] += k;
            }
            // Closing takes every row up to period.to, undated ones included, so on each side
            // closing = opening + sales − receipts.
            if (t.empty() || !(p.period.to < t)) s[Movements::kClosing] += d - k;
        },
        [&](const InvoiceHead& h, const Movements& m) {
            if (h.sales != salesman) {
                salesman = h.sales;
                line = lines.find(h.sales);
            }
            // Invoices of salesmen missing from the Sales table are left out of this recap.
            if (!line) return;
            // Without a due date every row of the invoice is consignment.
            Amounts<Movements::kParts> side[2] = {m.by[0], m.by[1]};
            if (h.tempo.empty()) {
                side[1] += side[0];
                // The outright amounts are moved to consignment and then cleared, so nothing
                // counts twice.
                side[0].clear();
            }
            for (std::size_t x = 0; x < 2; ++x)
                for (std::size_t i = 0; i < Movements::kParts; ++i) line->v[3 * i + x] += side[x][i];
            // The combined columns take their part as i / 3; for example 5 / 3 = 1 gives sales,
            // outright plus consignment.
            for (std::size_t i : {2, 5, 8, 11}) line->v[i] += side[0][i / 3] + side[1][i / 3];
            line->v[12] += m.doubtful;
        });
    // A salesman is listed when opening outright, opening consignment or outright sales is other
    // than zero.
    return lines.finish([](const SalesRecapLine& l) { return !(l.v[0] + l.v[1] + l.v[3]).is_zero(); });
}

void rhp3s_text(const SalesRecapParams& p, const SalesRecap& r, Sink& out) {
    static const Pic amount(" 99999999999.99");
    Line ln;
    out.line("REKAP MUTASI PIUTANG Per Sales, Relasi : " + p.customer);
    ln.str("Periode : ").date(p.period.from).str(" s/d ").date(p.period.to);
    out.line(ln.view());
    // The rule carries the company code typed, padded as company_rule does.
    out.line(company_rule(212, p.company));
    out.line("                                                        Saldo Awal                                    "
             "Penjualan                                   Penerimaan                                  Saldo Akhir"
             "        PIUTANG");
    out.line("SALES NAMA            -------------------------------------------- ----------------------------------"
             "---------- -------------------------------------------- -------------------------------------------- "
             "          RAGU");
    out.line("                               Putus     Konsinyasi         Jumlah          Putus     Konsinyasi      "
             "   Jumlah          Putus     Konsinyasi         Jumlah          Putus     Konsinyasi         Jumlah   "
             "        RAGU");
    out.line(rule(216));
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (!r.listed[i]) continue;
        ln.clear().col(r.lines[i].code, 4).blanks(2).col(r.lines[i].name, 15);
        for (const Decimal& v : r.lines[i].v) ln.num(v, amount);
        out.line(ln.view());
    }
    out.line(rule(216));
    ln.clear().str("     ** T O T A L ** ");
    for (const Decimal& v : r.total.v) ln.num(v, amount);
    out.line(ln.view());
}

SalesRecap rhp3bs_rows(const LedgerTables& t, const SalesRecapParams& p) {
    // The walk in PIUTANG1 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> SalesRecap {
        // Six columns: piutang, payments, discounts, returns, the sum of those three credits, and
        // the balance.
        Lines lines(*t.salesmen, 6);
        const Company company(p.company);
        auto kinds = recap_kind(t, false);
        // A prefix match on the typed sales type, tested against the invoice head in done.
        const Prefix tipe(p.tipe);
        std::vector<Decimal> s(6, kNil);
        walk(
            *t.ledger,
            p,
            [&](LedgerRow& r, const InvoiceHead& h) {
                if (!company.passes(r.code_id()) || !kinds(r)) return;
                const storage::Date t = r.tanggal();
                // Rows dated outside period.from .. receipts are ignored entirely, balance
                // included.
                if (!in(t, p.period.from, p.receipts)) return;
                // Only debits dated within the sales period count as piutang; later debits up to
                // receipts still reach the balance.
                if (in(t, p.period.from, p.period.to)) s[0] += r.debet();
                // Rows dated before the invoice's own date add no credit and no balance.
                if (t < h.tanggal) return;
                const std::string_view ktr = r.ktr();
                const char c = ktr.empty() ? ' ' : ktr[0];
                const Decimal k = r.kredit();
                // Credits are sorted by the first letter of KTR: B or C are payments, D discounts,
                // R returns. Other letters reach only the balance.
                if (c == 'B' || c == 'C') s[1] += k;
                else if (c == 'D') s[2] += k;
                else if (c == 'R') s[3] += k;
                s[5] += r.debet() - k;
            },
            [&](const InvoiceHead& h) {
                SalesRecapLine* line = lines.find(h.sales);
                // An invoice is booked only when its head date lies in the sales period and its
                // type matches.
                if (line && in(h.tanggal, p.period.from, p.period.to) && tipe.match(h.tipe)) {
                    for (std::size_t i = 0; i < 6; ++i) line->v[i] += s[i];
                    // Column 4 is the sum of the three credit columns; s[4] itself stays zero.
                    line->v[4] += s[1] + s[2] + s[3];
                }
                // Reset after every invoice, whether booked or not, so nothing carries over to the
                // next.
                s.assign(6, kNil);
            });
        return lines.finish([](const SalesRecapLine& l) { return !(l.v[0] + l.v[1] + l.v[2] + l.v[3]).is_zero(); });
    });
}

void rhp3bs_text(const SalesRecapParams& p, const SalesRecap& r, Sink& out) {
    static const Pic amount(" 99,999,999,999.99"), saldo(" 999,999,999,999.99");
    Line ln;
    out.line("REKAP PIUTANG & PEMBAYARAN-nya Terjadi pada Periode yang sama, Relasi : " + p.customer);
    ln.str("  Tgl Jual : ").date(p.period.from).str(" s/d ").date(p.period.to);
    out.line(ln.view());
    ln.clear().str("Tgl TT s/d : ").date(p.receipts).str(", Tipe Penjualan : ").str(p.tipe);
    out.line(ln.view());
    out.line(company_rule(126, p.company));
    out.line("SALES N A M A                   Piutang        Pembayaran          Potongan             Retur       "
             "Jum. Kredit      Saldo Piutang");
    out.line(rule(130));
    auto amounts = [&](const SalesRecapLine& l) {
        for (std::size_t i = 0; i < 5; ++i) ln.num(l.v[i], amount);
        ln.num(l.v[5], saldo);
    };
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (!r.listed[i]) continue;
        ln.clear().col(r.lines[i].code, 4).blanks(2).col(r.lines[i].name, 15);
        amounts(r.lines[i]);
        out.line(ln.view());
    }
    out.line(fit("===rhp3bs" + rule(130), 130));
    ln.clear().str("     ** T O T A L ** ");
    amounts(r.total);
    out.line(ln.view());
}

SalesRecap rhp302_rows(const LedgerTables& t, const SalesRecapParams& p) {
    // The walk in PIUTANG1 order sees the ledger as one state: run again when a save came in
    // between.
    return reports::gathered_whole({t.ledger}, [&]() -> SalesRecap {
        Lines lines(*t.salesmen, 5);
        const Company company(p.company);
        const KindFilter kinds(company.code);
        Decimal balance = kNil;
        walk(
            *t.ledger,
            p,
            [&](LedgerRow& r, const InvoiceHead&) {
                if (!company.passes(r.code_id()) || !kinds.counts(r.form())) return;
                const storage::Date t = r.tanggal();
                // Debits up to period.to and credits up to receipts make the invoice's balance;
                // undated rows count on both sides.
                if (t.empty() || !(p.period.to < t)) balance += r.debet();
                if (t.empty() || !(p.receipts < t)) balance -= r.kredit();
            },
            [&](const InvoiceHead& h) {
                const Decimal b = balance;
                balance = kNil;
                // Skips invoices sold after period.to and balances with a zero integer part; for
                // example, a balance of 0.40 is skipped.
                if (p.period.to < h.tanggal || b.int_part() == Decimal(0, 0).int_part()) return;
                int col;
                // The column follows the head. Type B goes to doubtful (4); no due date or type K
                // goes to consignment (2). Otherwise a due date in a year before the year of due
                // goes to last year (1), one on or before due goes to this year (0), and one after
                // due is skipped.
                if (!h.tipe.empty() && h.tipe[0] == 'B') col = 4;
                else if (h.tempo.empty() || h.tipe[0] == 'K') col = 2;
                else if (h.tempo.year() < p.due.year()) col = 1;
                else if (!(p.due < h.tempo)) col = 0;
                else return;
                SalesRecapLine* line = lines.find(h.sales);
                // A salesman missing from the Sales table gets a new line named "Sales Baru",
                // appended after the table's salesmen.
                if (!line) line = &lines.add(std::string(rtrim(h.sales)), fit("Sales Baru", 15));
                line->v[static_cast<std::size_t>(col)] += b;
                // Columns 0..2 add up to TOTAL PIUTANG (3); the doubtful column 4 stays out of it.
                if (col < 3) line->v[3] += b;
            });
        // A line is listed when its TOTAL PIUTANG is other than zero.
        SalesRecap r = lines.finish([](const SalesRecapLine& l) { return !l.v[3].is_zero(); });
        // The total line counts everyone.
        r.total.v.assign(5, kNil);
        for (const SalesRecapLine& l : r.lines)
            for (std::size_t i = 0; i < 5; ++i) r.total.v[i] += l.v[i];
        return r;
    });
}

void rhp302_text(const SalesRecapParams& p, const SalesRecap& r, Sink& out) {
    static const Pic amount(" 9,999,999,999,999");
    Line ln;
    out.line("REKAP PIUTANG JATUH TEMPO Per SALES");
    out.line("");
    out.line("Relasi              : " + p.customer);
    ln.str("Penjualan s/d Tgl   : ").date(p.period.to);
    out.line(ln.view());
    ln.clear().str("Jatuh Tempo s/d Tgl : ").date(p.due);
    out.line(ln.view());
    ln.clear().str("Pelunasan s/d Tgl   : ").date(p.receipts);
    out.line(ln.view());
    out.line(company_rule(107, p.company));
    out.line("SALES NAMA                   JT Th. Ini      JT. Th. lalu   Piut Konsinyasi     TOTAL PIUTANG        "
             "Ragu-Ragu");
    out.line(rule(111));
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (!r.listed[i]) continue;
        ln.clear().col(r.lines[i].code, 4).blanks(2).col(r.lines[i].name, 15);
        for (const Decimal& v : r.lines[i].v) ln.num(v, amount);
        out.line(ln.view());
    }
    out.line(rule(111));
    ln.clear().blanks(4).blanks(2).str("** T O T A L **");
    for (const Decimal& v : r.total.v) ln.num(v, amount);
    out.line(ln.view());
}

namespace {

enum class Recap { Mutasi, Bayar, JatuhTempo };

Screen<SalesRecapParams> make_screen(Recap which) {
    using P = SalesRecapParams;
    const int pc = which == Recap::JatuhTempo ? 23 : 24;
    const char* title = which == Recap::Mutasi  ? "-= REKAP MUTASI PIUTANG per SALES =-"
                        : which == Recap::Bayar ? "Rekap Piutang & Pembayaran per Sales"
                                                : "Rekap Piutang Jatuh Tempo per Sales";
    // The Bayar screen is one row taller for its two extra fields, the receipts date and the sales
    // type.
    Screen<P> s(title, 7, 20, which == Recap::Bayar ? 15 : 14, 60);
    s.colour("b+/b");
    int row = 9;
    // The due-date recap asks only for the end of the sales period, plus the due and receipts
    // limits, and gives its company field no starting value.
    if (which == Recap::JatuhTempo) {
        s.code(&P::customer, row++, 42, 9, "     Kode Relasi :", pc);
        s.date(&P::period, &Period::to, row++, 42, "   Penj. s/d Tgl :", pc);  // sales up to
        s.date(&P::due, row++, 42, "JT Tempo s/d Tgl :", pc);
        s.date(&P::receipts, row++, 42, "      TT s/d Tgl :", pc);
        s.code(&P::company, row++, 42, 4, "      Perusahaan :", pc).reset = true;
        return s;
    }
    s.code(&P::customer, row++, 42, 9, "    Kode Relasi :", pc);
    s.date(&P::period, &Period::from, row++, 42, which == Recap::Bayar ? "  Penj. Tanggal :" : "        Tanggal :", pc);
    s.date(&P::period, &Period::to, row++, 42, "    s/d Tanggal :", pc);
    if (which == Recap::Bayar) {
        s.date(&P::receipts, row++, 42, " TT s/d Tanggal :", pc);
        s.code(&P::tipe, row++, 42, 2, " Tipe Penjualan :", pc).valid = type_picker();
    }
    Param& c = s.code(&P::company, row++, 42, 4, "     Perusahaan :", pc);
    // Unless the user changes it, only rows with CODE_ID "0" are counted.
    c.initial = c.value = storage::Value::text("0   ");
    return s;
}

void run(Recap which) {
    LedgerTables t;
    std::vector<AreaOpen> o{{&t.customers, "Relasi", {"Relasi"}}, {&t.settings, "Setup", {"Setup"}},
                            {&t.salesmen, "Sales", {"Sales"}}};
    // The Bayar recap also opens the Tipe table for the type picker; no pointer to it is kept.
    if (which == Recap::Bayar) o.push_back({nullptr, "Tipe", {"Tipe"}});
    if (!open_areas(o)) return;
    // If the ledger fails to open, the tables opened above are closed.
    if (!(t.ledger = open_ledger(books::PIUTANG1))) {
        data::close_all();
        return;
    }
    Screen<SalesRecapParams> screen = make_screen(which);
    Run<SalesRecapParams> r;
    r.build = [which, &t](SalesRecapParams p) {
        // p is a copy, so trimming the customer here leaves the screen's value as typed.
        p.customer = std::string(rtrim(p.customer));
        PagesOut pages{.build =
                           [&](Sink& out) {
                               // The rows are built inside the page build, each time produce calls
                               // it.
                               if (which == Recap::JatuhTempo) rhp302_text(p, rhp302_rows(t, p), out);
                               else if (which == Recap::Bayar) rhp3bs_text(p, rhp3bs_rows(t, p), out);
                               else rhp3s_text(p, rhp3s_rows(t, p), out);
                               return true;
                           },
                       .progress = std::nullopt};
        if (which == Recap::JatuhTempo) {
            pages.width = 112;
            pages.title = "PIUTANG JATUH TEMPO/SALES";
            pages.header_lines = 9;
        } else if (which == Recap::Bayar) {
            pages.width = 133;
            pages.title = "PIUTANG & PEMBAYARAN /SALES";
            pages.header_lines = 6;
        } else {
            pages.width = 218;
            pages.title = "REKAP MUTASI PIUTANG /SALES";
            pages.fixed = 22;
            pages.header_lines = 7;
        }
        produce(pages);
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

void RHP3S() { run(Recap::Mutasi); }
void RHP3BS() { run(Recap::Bayar); }
void RHP302() { run(Recap::JatuhTempo); }

}  // namespace reports::sales
