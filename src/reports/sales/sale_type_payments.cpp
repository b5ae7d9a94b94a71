/*
 * Builds the sales and settlement lists from the PIUTANG ledger in PIUTANG1 order: DPPTD per
 * customer, DPPSL per salesman split into grosir and distributor rows, and INST1, a per-salesman
 * receivable count split by market. Each *_rows function walks the invoices inside gathered_whole
 * and collects DppRow or Inst1Row sums, and the matching *_text function lays them out. DPPTD and
 * DPPSL share walk, which sums one invoice's debit and classified credits, and pages, which breaks
 * rows into pages of 50. run and INST1 open the tables, ask for parameters and print, then call
 * data::close_all.
 */
#include "reports/sales/sale_type_payments.h"

#include <unordered_map>

#include "books/payment_codes.h"
#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "shell/lookups.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/run_state.h"
#include "data/table_access.h"
#include "shell/calendar_words.h"

namespace reports::sales {

using storage::Decimal;

namespace {

// The starting value of every figure, column and total.
const Decimal kNil{0, 2};
constexpr int kRowsPerPage = 50;

bool in(storage::Date d, storage::Date from, storage::Date to) { return within(d, from, to); }
// An undated side never makes two dates the same month.
bool same_month(storage::Date a, storage::Date b) {
    return !a.empty() && !b.empty() && a.year() == b.year() && a.month() == b.month();
}

// The figures of one invoice.
struct Figures {
    // debit sums every row's debit whatever its date; the four credit figures take only credits in
    // the payment period.
    Decimal debit = kNil, money = kNil, returns = kNil, disc = kNil, costs = kNil;
    Decimal credits() const { return money + returns + disc + costs; }
};

// Walks the invoices of the customers beginning with the customer entry; `taken` gets
// each invoice of the type whose figures do not sum to zero, as a row of amounts.
template <class Taken>
void walk(storage::WorkArea& ledger, const DppParams& p, bool type_as_typed, Taken&& taken) {
    LedgerRow l(ledger);
    // With type_as_typed the type keeps its trailing blanks, so 'T ' matches only types starting
    // with 'T ', while the trimmed 'T' also matches 'TD'.
    const std::string tipe = type_as_typed ? p.tipe : std::string(trim(p.tipe));
    Figures f;
    walk_invoices(
        l, Prefix(p.relasi),
        [&](LedgerRow& r, const InvoiceHead&) {
            f.debit += r.debet();
            const Decimal kr = r.kredit();
            // The debit is added before this test, so it counts even for rows outside the payment
            // period.
            if (kr.is_zero() || !in(r.tanggal(), p.bayar.from, p.bayar.to)) return;
            const std::string_view ktr = r.ktr();
            const char c = ktr.empty() ? ' ' : ktr[0];
            // C and B are money, R returns, a code whose class digit is '4' a discount, and any
            // other credit a cost.
            if (c == 'C' || c == 'B') f.money += kr;
            else if (c == 'R') f.returns += kr;
            else if (books::class_digit(ktr.substr(0, 2)) == '4') f.disc += kr;
            else f.costs += kr;
        },
        [&](const InvoiceHead& h) {
            // Copied and reset before the filters can return, so a skipped invoice's rows never
            // reach the next invoice.
            const Figures g = f;
            f = Figures{};
            if (std::string_view(h.tipe).substr(0, tipe.size()) != tipe) return;
            // An invoice whose debit plus credits is zero is left out.
            if ((g.debit + g.credits()).is_zero()) return;
            DppRow row;
            // The sales columns take the invoices dated in the sales period, by month.
            if (in(h.tanggal, p.jual.from, p.jual.to)) {
                // BULAN1 takes invoices dated in the sales period's first month and BULAN2 those
                // in its last; with both ends in one month an invoice shows in both columns, and
                // months between them show in neither.
                if (same_month(h.tanggal, p.jual.from)) row.v[DPP_BULAN1] += g.debit;
                if (same_month(h.tanggal, p.jual.to)) row.v[DPP_BULAN2] += g.debit;
            }
            row.v[DPP_UANG] = g.money;
            row.v[DPP_POTONGAN] = g.disc;
            row.v[DPP_BIAYA] = g.costs;
            row.v[DPP_RETUR] = g.returns;
            // 1,000 sold with 300 money and 50 returned leaves a SALDO of 650.
            row.v[DPP_SALDO] = g.debit - g.credits();
            taken(h, row);
        });
}

const Pic& amount15() {
    static const Pic p(" 99,999,999,999");
    return p;
}

std::string period_line(const DppParams& p) {
    Line l;
    l.str("Periode Penjualan : ").date(p.jual.from).str(" s/d ").date(p.jual.to);
    l.str(", Periode TT : ").date(p.bayar.from).str(" s/d ").date(p.bayar.to);
    return l.text();
}

// Right-aligns the month word in 14 columns: a five-letter word gets nine blanks in front.
std::string month(storage::Date d) { return fit(std::string(14 - std::min<std::size_t>(14, shell::CBULAN(d).size()), ' ') + shell::CBULAN(d), 14); }

void amounts(Line& ln, const DppRow& r) {
    for (const Decimal& v : r.v) ln.num(v, amount15());
}

// Pages of 50 rows under the six heading lines; the closing lines after the last row.
void pages(Sink& out, const std::vector<std::string>& heading, const std::vector<std::string>& rows,
           const std::vector<std::string>& closing) {
    // The heading lines are printed by the Pager's page callback at the top of every page.
    Pager pager(out, [&](Pager& pg) {
        for (const std::string& h : heading) pg.line(h);
    });
    pager.start();
    for (const std::string& r : rows) {
        if (pager.rows() >= kRowsPerPage) pager.next_page();
        pager.row(r);
    }
    // The closing lines follow the last row once, without the row-count check.
    for (const std::string& c : closing) pager.line(c);
    pager.finish();
}

}  // namespace

DppRow::DppRow() {
    for (auto& x : v) x = kNil;
}

// DPPSL uses this to leave out salesmen without figures.
bool DppRow::empty() const {
    for (const Decimal& x : v)
        if (!x.is_zero()) return false;
    return true;
}

void DppRow::add(const DppRow& o) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += o.v[i];
}

DpptdResult dpptd_rows(const DppTables& t, const DppParams& p) {
    // The invoices walked in PIUTANG1 order, as one state of the ledger.
    return gathered_whole({t.ledger}, [&] {
        DpptdResult res;
        // Customer code as stored, untrimmed, to its row's index; rows keep the order in which
        // customers are first met.
        std::unordered_map<std::string, std::size_t> at;
        walk(*t.ledger, p, false, [&](const InvoiceHead& h, const DppRow& inv) {
            auto it = at.find(h.relasi);
            if (it == at.end()) {
                DppRow row;
                row.code = std::string(rtrim(h.relasi));
                row.name = fit(shell::CNM(h.relasi), 30);
                // D when CHKDISTRIBUTOR holds for the customer, otherwise blank.
                row.kelas = shell::CHKDISTRIBUTOR(h.relasi) ? 'D' : ' ';
                res.rows.push_back(row);
                it = at.emplace(h.relasi, res.rows.size() - 1).first;
            }
            res.rows[it->second].add(inv);
            res.total.add(inv);
        });
        return res;
    });
}

void dpptd_text(const DppParams& p, const DpptdResult& r, Sink& out) {
    Line ln;
    // The month columns are headed by the names of the sales period's first and last months.
    ln.str("RELASI    NAMA                             ").str(month(p.jual.from)).blanks(1).str(month(p.jual.to));
    ln.str("          UANG       POTONGAN          BIAYA          RETUR          SALDO");
    const std::vector<std::string> heading{"DAFTAR PENJUALAN dan PELUNASAN PIUTANG", period_line(p), rule(147),
                                           std::string(42, ' ') + "----------PENJUALAN----------" + " " +
                                               "---------------------DIBAYAR DENGAN------------------------",
                                           ln.text(), rule(147)};
    std::vector<std::string> rows;
    for (const DppRow& row : r.rows) {
        ln.clear().col(row.code, 9).blanks(1).col(row.name, 30).blanks(1).chars(row.kelas, 1);
        amounts(ln, row);
        rows.push_back(ln.text());
    }
    ln.clear().col("         -= T O T A L =-      ", 42);
    amounts(ln, r.total);
    pages(out, heading, rows, {rule(147), ln.text()});
}

DppslResult dppsl_rows(const DppTables& t, const DppParams& p) {
    // The invoices walked in PIUTANG1 order, as one state of the ledger.
    return gathered_whole({t.ledger}, [&] {
        DppslResult res;
        std::unordered_map<std::string, std::size_t> at;  // salesman code -> its "G" row
        storage::WorkArea& s = *t.salesmen;
        const int fs = s.field("SALES"), fn = s.field("NAMA");
        for (s.go_top(); !s.eof(); s.skip()) {
            DppRow row;
            row.code = std::string(rtrim(s.raw(fs)));
            row.name = fit(s.raw(fn), 20);
            // The row is built before the duplicate check; a salesman code met again is skipped,
            // keeping the first name.
            if (at.count(row.code)) continue;
            at.emplace(row.code, res.rows.size());
            row.kelas = 'G';
            res.rows.push_back(row);
            // The D row sits right after the G row, so index + 1 reaches a salesman's distributor
            // row.
            row.kelas = 'D';
            res.rows.push_back(row);
        }
        res.grosir.kelas = 'G';
        res.distributor.kelas = 'D';
        walk(*t.ledger, p, true, [&](const InvoiceHead& h, const DppRow& inv) {
            const bool d = shell::CHKDISTRIBUTOR(h.relasi);
            (d ? res.distributor : res.grosir).add(inv);
            res.total.add(inv);
            auto it = at.find(std::string(rtrim(h.sales)));
            if (it != at.end()) res.rows[it->second + (d ? 1 : 0)].add(inv);
        });
        return res;
    });
}

void dppsl_text(const DppParams& p, const DppslResult& r, Sink& out) {
    Line ln;
    ln.str("KODE NAMA                   ").str(month(p.jual.from)).blanks(1).str(month(p.jual.to));
    ln.str("           UANG       POTONGAN          BIAYA          RETUR          SALDO");
    const std::vector<std::string> heading{"DAFTAR PENJUALAN dan PELUNASAN PIUTANG Per SALES", period_line(p), rule(132),
                                           std::string(28, ' ') + "----------PENJUALAN----------" + " " +
                                               "---------------------DIBAYAR DENGAN------------------------",
                                           ln.text(), rule(132)};
    std::vector<std::string> rows;
    auto put = [&](std::string_view code, std::string_view name, char kelas, const DppRow& row) {
        ln.clear().col(code, 4).blanks(1).col(name, 20).blanks(1).chars(kelas, 1);
        amounts(ln, row);
        return ln.text();
    };
    for (const DppRow& row : r.rows)
        if (!row.empty()) rows.push_back(put(row.code, row.name, row.kelas, row));
    pages(out, heading, rows,
          {std::string(132, '-'), put("", "       Total Grosir ", 'G', r.grosir),
           put("", "  Total Distributor ", 'D', r.distributor), rule(132), put("", "   -= T O T A L =-  ", ' ', r.total)});
}

namespace {

Screen<DppParams> make_screen(const char* title) {
    Screen<DppParams> s(title, 4, 18, 12, 62);
    const int pc = 24;
    s.code(&DppParams::relasi, 6, 41, 10, "Kode Relasi :", pc);
    Param& t = s.code(&DppParams::tipe, 7, 41, 2, "Type Jual :", pc);
    t.initial = t.value = storage::Value::text("TD");
    auto date = [&](Period DppParams::*period, storage::Date Period::*end, int row, const char* prompt, int y, int m,
                    int d) {
        Param& f = s.date(period, end, row, 41, prompt, pc);
        f.initial = f.value = storage::Value::date(*storage::Date::from_ymd(y, m, d));
    };
    date(&DppParams::jual, &Period::from, 8, "Periode Jual :", 2008, 4, 1);
    date(&DppParams::jual, &Period::to, 9, "s/d :", 2008, 5, 31);
    date(&DppParams::bayar, &Period::from, 10, "Periode Bayar :", 2008, 4, 1);
    date(&DppParams::bayar, &Period::to, 11, "s/d :", 2008, 5, 31);
    return s;
}

void run(bool per_sales) {
    DppTables t;
    if (!dpp_open(t, per_sales)) return;
    Screen<DppParams> screen =
        make_screen(per_sales ? " REKAP PENJ. & PELUNASAN/SALES  " : "  DAFTAR PENJUALAN & PELUNASAN  ");
    Run<DppParams> r;
    // Answering no gives Step::Again rather than printing.
    r.check = [](const DppParams&) { return shell::TANYA("yakin akan diproses (Y/T)") ? Step::Go : Step::Again; };
    r.build = [per_sales, &t](const DppParams& p) {
        produce(PagesOut{.build =
                             [&](Sink& out) {
                                 if (per_sales) dppsl_text(p, dppsl_rows(t, p), out);
                                 else dpptd_text(p, dpptd_rows(t, p), out);
                                 return true;
                             },
                         .width = per_sales ? 133 : 148,
                         .title = "LAPORAN TD",
                         .fixed = per_sales ? 28 : 41,
                         .header_lines = 6,
                         .progress = std::nullopt});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace

namespace {

// The customer is a member of a group of kind "S".
bool CEKPASAR(const DppTables& t, std::string_view relasi) {
    storage::WorkArea &m = *t.members, &g = *t.groups;
    const std::string code(rtrim(relasi));
    // Members are sought by the trimmed code and read on while MEMBER matches; the first member
    // whose group matches its code exactly and has a JENIS starting with S gives true.
    for (bool ok = m.seek(code); ok && !m.eof() && rtrim(m.raw("MEMBER")) == code; m.skip())
        if (g.seek(m.raw("KODE")) && rtrim(g.raw("KODE")) == rtrim(m.raw("KODE")) && g.raw("JENIS").substr(0, 1) == "S")
            return true;
    return false;
}

// The number is a proforma number of the giro register.
bool CEKGIRO(storage::WorkArea& pi, std::string_view nomor) {
    const std::string n(rtrim(nomor));
    // An empty number is never a proforma; otherwise the seek must find exactly the trimmed
    // number.
    if (n.empty()) return false;
    return pi.seek(n) && rtrim(pi.raw("NOMOR")) == n;
}

}  // namespace

Inst1Result inst1_rows(const DppTables& t, const Inst1Params& p) {
    // The invoices walked in PIUTANG1 order, as one state of the ledger.
    return gathered_whole({t.ledger}, [&] {
        Inst1Result res;
        std::unordered_map<std::string, std::size_t> at;  // salesman -> its "MM" row
        storage::WorkArea& s = *t.salesmen;
        for (s.go_top(); !s.eof(); s.skip()) {
            Inst1Row row;
            row.code = std::string(rtrim(s.raw("SALES")));
            row.name = fit(s.raw("NAMA"), 20);
            row.v.fill(kNil);
            if (at.count(row.code)) continue;
            at.emplace(row.code, res.rows.size());
            // MM then TM rows for each salesman, so index + 1 reaches the TM row.
            row.market = "MM";
            res.rows.push_back(row);
            row.market = "TM";
            res.rows.push_back(row);
        }
        res.total.v.fill(kNil);
        LedgerRow l(*t.ledger);
        const KindFilter kinds;
        std::array<Decimal, kInst1Columns> inv;
        inv.fill(kNil);
        walk_invoices(
            l, Prefix(p.relasi),
            [&](LedgerRow& r, const InvoiceHead&) {
                if (!kinds.counts(r.form())) return;
                // Every counted row adds its debit to the target, whatever its date; undated rows
                // and rows before the period take their credit off it, so 1,000 sold and 400 paid
                // earlier give a target of 600.
                inv[INST_TARGET] += r.debet();
                const storage::Date d = r.tanggal();
                const Decimal k = r.kredit();
                if (d.empty() || d < p.period.from) {
                    inv[INST_TARGET] -= k;
                    return;
                }
                if (k.is_zero() || p.period.to < d) return;
                // Nonzero credits in the period with class digit '5' go to f; others go to d
                // unless the row's number is in the giro proforma register, and then they are not
                // counted at all.
                if (books::class_digit(r.ktr().substr(0, 2)) == '5') inv[INST_F] += k;
                else if (!CEKGIRO(*t.proformas, r.nomor())) inv[INST_D] += k;
            },
            [&](const InvoiceHead& h) {
                const auto v = inv;
                // Copied and reset first, so a skipped invoice leaves nothing for the next.
                inv.fill(kNil);
                if ((v[INST_TARGET] + v[INST_D] + v[INST_F]).is_zero()) return;
                // Only invoices dated before the period and due no later than its end are counted.
                if (!(h.tanggal < p.period.from) || p.period.to < h.tempo) return;
                // The total takes every counted invoice, a salesman row only a known salesman
                // code.
                for (std::size_t i = 0; i < v.size(); ++i) res.total.v[i] += v[i];
                auto it = at.find(std::string(rtrim(h.sales)));
                if (it == at.end()) return;
                // MM when the customer belongs to an S-kind group, otherwise TM.
                Inst1Row& row = res.rows[it->second + (CEKPASAR(t, h.relasi) ? 0 : 1)];
                for (std::size_t i = 0; i < v.size(); ++i) row.v[i] += v[i];
            });
        return res;
    });
}

void inst1_text(const Inst1Params& p, const Inst1Result& r, Sink& out) {
    static const Pic pct(" 999.99");
    Line ln;
    out.line("LAPORAN PERHITUNGAN PIUTANG / SALES ");
    ln.str("Periode :").date(p.period.from).str(" s/d : ").date(p.period.to);
    out.line(ln.view());
    out.line("Cabang  : " + p.branch);
    out.line(rule(125));
    out.line(std::string(28, ' ') + "         Target   Total Terima      %   BG+TUNAI REG   BG+TUNAI PPI     Pot. Biaya"
                                    "       TT - PPI");
    out.line("Kode Nama                 Kp        Piutang      (d+e+f+g)              (d)            (e)             (f)"
             "           (g)");
    out.line(rule(125));
    auto put = [&](std::string_view code, std::string_view name, std::string_view market, const Inst1Row& row) {
        // Received is d + f and the percentage is received against the target to two decimals; the
        // e and g columns print kNil.
        const Decimal received = row.v[INST_D] + row.v[INST_F];
        ln.clear().col(code, 4).blanks(1).col(name, 20).blanks(1).col(market, 2);
        ln.num(row.v[INST_TARGET], amount15()).num(received, amount15());
        ln.num(storage::percent_of(received, row.v[INST_TARGET], 2), pct);
        ln.num(row.v[INST_D], amount15()).num(kNil, amount15()).num(row.v[INST_F], amount15()).num(kNil, amount15());
        out.line(ln.view());
    };
    for (const Inst1Row& row : r.rows) {
        bool any = false;
        // Rows where every column is zero are not printed.
        for (const Decimal& x : row.v) any = any || !x.is_zero();
        if (any) put(row.code, row.name, row.market, row);
    }
    out.line(rule(125));
    put("", "   -= T O T A L =-  ", "", r.total);
}

bool dpp_open(DppTables& t, bool per_sales) {
    // The members and groups areas serve CEKPASAR; the Sales table is added only for DPPSL.
    std::vector<AreaOpen> o{{nullptr, "Relasi", {"Relasi"}},
                            {nullptr, "Setup", {"Setup"}},
                            {&t.members, "OTL_MBR", {"OTL_MBR2"}},
                            {&t.groups, "OTL_GRP", {"OTL_GRP"}}};
    if (per_sales) o.push_back({&t.salesmen, "Sales", {"Sales"}});
    if (!open_areas(o)) return false;
    // When the ledger fails to open, data::close_all runs before returning false.
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

bool inst1_open(DppTables& t) {
    if (!open_areas({{nullptr, "Setup", {"Setup"}},
                     {&t.salesmen, "Sales", {"Sales"}},
                     {&t.members, "OTL_MBR", {"OTL_MBR2"}},
                     {&t.groups, "OTL_GRP", {"OTL_GRP"}},
                     {&t.proformas, "GIRO_PI", {"GIRO_PI1"}}}))
        return false;
    if ((t.ledger = open_ledger(books::PIUTANG1))) return true;
    data::close_all();
    return false;
}

void INST1() {
    DppTables t;
    if (!inst1_open(t)) return;
    Screen<Inst1Params> s("  LAPORAN PERHITUNGAN PIUTANG   ", 6, 22, 14, 58);
    s.line("          per SALES             ");
    s.code(&Inst1Params::branch, 9, 40, 6, "Kode Cabang :", 25).valid =
        shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, true); });
    s.code(&Inst1Params::relasi, 10, 40, 9, "Kode Relasi :", 25);
    const storage::Date today = data::today();
    Param& from = s.date(&Inst1Params::period, &Period::from, 11, 40, "Periode :", 25);
    // The period starts as the current month, from its first day to its last.
    from.initial = from.value = storage::Value::date(*storage::Date::from_ymd(today.year(), today.month(), 1));
    Param& to = s.date(&Inst1Params::period, &Period::to, 12, 40, "s/d :", 25);
    to.initial = to.value = storage::Value::date(
        *storage::Date::from_ymd(today.year(), today.month(), storage::days_in_month(today.year(), today.month())));
    Run<Inst1Params> r;
    r.build = [&t](const Inst1Params& p) {
        produce(PagesOut{.build = [&](Sink& out) { return inst1_text(p, inst1_rows(t, p), out), true; },
                         .width = 194,
                         .title = "LAPORAN PERHITUNGAN",
                         .fixed = 1,
                         .header_lines = 4,
                         .progress = std::nullopt});
    };
    run_report(s, r);
    data::close_all();
}

void DPPTD() { run(false); }
void DPPSL() { run(true); }

}  // namespace reports::sales
