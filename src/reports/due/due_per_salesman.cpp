/*
 * Lists a salesman's invoices whose due date falls in a period, from a ledger ordered by salesman,
 * then customer, then invoice. hp30_text_try first collects each kept invoice line in ledger order
 * and appends a customer subtotal to that customer's last line. It then pages the lines and totals
 * them by page, by whole report and by bucket. hp30_text reruns the try through write_whole. HP30
 * opens the tables, shows the screen and closes every table afterwards.
 */
#include "reports/due/due_per_salesman.h"

#include <array>
#include <cmath>

#include "books/ledger.h"
#include "reports/kernel/kernel.h"
#include "reports/sales/receivable_payment_recap.h"
#include "shell/lookups.h"
#include "data/table_access.h"

namespace reports::due {

using storage::Decimal;

namespace {

// Zero at scale 2, the start of every sum here.
const Decimal kNil{0, 2};

// A listed invoice: its line, balance and bucket (0 consignment, 1 earlier years, 2..13
// the due months).
struct Listed {
    std::string text;
    Decimal balance;
    std::size_t bucket;
};

}  // namespace

namespace {

// One try of hp30_text (write_whole runs it again when a save came in between).
bool hp30_text_try(const LedgerTables& t, const Hp30Params& p, Sink& out) {
    storage::WorkArea& a = *t.ledger;
    LedgerRow l(a);
    // The salesman is padded to 4 so that salesman plus customer forms the seek key. An empty
    // company means any company.
    const std::string sales = pad(p.sales, 4), customer(trim(p.customer)), company(rtrim(trim(p.company)));
    const Prefix branch(p.branch);
    // A failed seek returns false before anything is written.
    if (!a.seek(sales + customer)) return false;
    auto kind = sales::recap_kind(t, p.pajak);
    static const Pic balance_pic(" ###,###,###.## "), sub_pic("99,999,999,999.99");
    std::vector<Listed> listed;
    std::string last_customer;
    Decimal subtotal = kNil;
    int sub_at = -1;  // the customer's last listed line
    // The subtotal goes onto the customer's last listed line, and only when it is non-zero. It is
    // then reset for the next customer.
    auto close_customer = [&] {
        if (sub_at >= 0 && !subtotal.is_zero()) {
            Line ln;
            ln.str(" ==> ").num(subtotal, sub_pic);
            listed[static_cast<std::size_t>(sub_at)].text += ln.text();
        }
        subtotal = kNil;
        sub_at = -1;
    };
    InvoiceHead h;
    while (!l.eof() && l.sales() == sales && Prefix(customer).match(l.relasi())) {
        h.take(l);
        if (h.relasi != last_customer) {
            close_customer();
            last_customer = h.relasi;
        }
        Decimal b = kNil;
        // Every row of the invoice is passed over, and only rows of the company, branch and kind
        // add to the balance.
        do {
            if ((company.empty() || rtrim(l.code_id()) == company) && branch.match(l.kdcb()) && kind(l))
                b += l.debet() - l.kredit();
            l.skip();
        } while (!l.eof() && l.sales() == h.sales && h.same(l));
        // An invoice is dropped when its balance has no whole rupiah (0.75 is dropped), when it
        // has no due date, or when its due date falls outside the period.
        if (b.wide_int_part() == 0 || h.tempo.empty() || h.tempo < p.period.from || p.period.to < h.tempo) continue;
        Line ln;
        ln.date(h.tanggal).blanks(1).col(h.nota, 17).blanks(1).col(h.tipe, 2).blanks(1).col(h.relasi, 9).blanks(1);
        ln.str(shell::CNM(h.relasi)).blanks(1).str(shell::CKT(h.relasi)).num(b, balance_pic).date(h.tempo);
        // Example: a due in March of the period's end year gives bucket 4, and the footer prints
        // it as month 03. A due in an earlier year gives 1. A KS type gives 0 whatever its due
        // date.
        const std::size_t bucket = h.tipe.substr(0, 2) == "KS"            ? 0
                                   : h.tempo.year() < p.period.to.year() ? 1
                                                                     : static_cast<std::size_t>(h.tempo.month() + 1);
        listed.push_back({ln.text(), b, bucket});
        subtotal += b;
        sub_at = static_cast<int>(listed.size()) - 1;
    }
    close_customer();
    // Buckets: consignment, earlier years, and the due months; they run on over the pages.
    std::array<Decimal, 14> bucket;
    bucket.fill(kNil);
    Decimal page_sum = kNil, total = kNil;
    static const Pic kns_pic("999,999,999.99 "), year_pic("9999 : "), sum_pic("##,###,###,###.##");
    Pager pager(
        out,
        [&](Pager& pg) {
            Line ln;
            ln.str("PIUTANG JATUH TEMPO : ").str(customer).str(", Salesman : ").str(p.sales).str(",  Tanggal : ");
            ln.date(p.period.from).str(" s/d ").date(p.period.to);
            pg.line(ln.view());
            std::string c = company;
            // A company shorter than 4 is padded with '=' so that the rule keeps its length.
            if (c.size() < 4) c.resize(4, '=');
            pg.line(rule(107) + c);
            pg.line("TANGGAL    NOMOR NOTA/INVOICE  KODE      NAMA PELANGGAN                 KOTA             "
                    "SALDO(Rp.)  TG_TEMPO");
            pg.line(rule(111));
        },
        [&](Pager& pg) {
            pg.line(rule(111));
            Line ln;
            ln.col("hp30", 62).str("** Sub Total **      ").num(page_sum, sum_pic);
            pg.line(ln.view());
            ln.clear().blanks(62).str("** T O T A L **      ").num(total, sum_pic);
            pg.line(ln.view());
            ln.clear().str("Total Kns : ").num(bucket[0], kns_pic).str("    Total Th. ");
            // The earlier-years label shows the year before the period's end year.
            ln.num(Decimal(p.period.to.year() - 1, 0), year_pic).num(bucket[1], kns_pic);
            pg.line(ln.view());
            for (int half = 0; half < 2; ++half) {
                ln.clear().str("Total Bln : ");
                for (int m = 1 + half * 6; m <= 6 + half * 6; ++m)
                    ln.str(m < 10 ? " 0" : " ").str(std::to_string(m)).str(" : ").num(bucket[static_cast<std::size_t>(m + 1)], kns_pic);
                pg.line(ln.view());
            }
            // Only the page sum restarts. The buckets and the total run on.
            page_sum = kNil;
        });
    // Started even when nothing was listed, so a page with only the heading and zero totals is
    // written.
    pager.start();
    for (const Listed& x : listed) {
        if (pager.rows() >= p.lines) pager.next_page();
        pager.row(x.text);
        page_sum += x.balance;
        total += x.balance;
        bucket[x.bucket] += x.balance;
    }
    pager.finish();
    return true;
}

}  // namespace

bool hp30_text(const LedgerTables& t, const Hp30Params& p, Sink& out) {
    bool any = false;
    // Both must hold: write_whole finished, and the last try found a start.
    const bool whole = reports::write_whole({t.ledger}, out, [&] { any = hp30_text_try(t, p, out); });
    return whole && any;
}

}  // namespace reports::due

namespace reports::due {

namespace {

Screen<Hp30Params> make_screen() {
    Screen<Hp30Params> s(" PIUTANG JATUH TEMPO/SALES ", 7, 20, 16, 60);
    s.colour("W+/b");
    const int pc = 21;
    s.code(&Hp30Params::company, 8, 41, 4, "        Perusahaan :", pc).reset = true;
    s.code(&Hp30Params::customer, 9, 41, 9, "            Relasi :", pc);
    s.code(&Hp30Params::branch, 10, 41, 6, "            Cabang :", pc).valid =
        shell::PICKER_VALID([](std::string& c) { return shell::CARICABANG(c, true); });
    s.code(&Hp30Params::sales, 11, 41, 4, "          Salesman :", pc);
    s.date(&Hp30Params::period, &Period::from, 12, 41, " Jt. Tempo Tanggal :", pc);
    s.date(&Hp30Params::period, &Period::to, 13, 41, "       s/d Tanggal :", pc);
    s.yesno(&Hp30Params::pajak, 14, 41, false, "      Faktur Pajak :", pc);
    s.number(&Hp30Params::lines, 15, 41, 45, "999", "     Baris/Halaman :", pc);
    return s;
}

}  // namespace

void HP30() {
    LedgerTables t;
    if (!open_areas({{&t.customers, "Relasi", {"Relasi"}}, {&t.settings, "Setup", {"Setup"}}})) return;
    // Reads the ledger in PIUTANG5 order, which hp30_text_try's salesman-plus-customer seek relies
    // on. Relasi and Setup are closed again if the ledger fails.
    if (!(t.ledger = open_ledger(books::PIUTANG5))) {
        data::close_all();
        return;
    }
    Screen<Hp30Params> screen = make_screen();
    Run<Hp30Params> r;
    r.build = [&t](Hp30Params p) {
        // A non-positive line count falls back to 45. The change affects only this copy of the
        // parameters.
        if (p.lines <= 0) p.lines = 45;
        produce(PagesOut{.build = [&](Sink& out) { return hp30_text(t, p, out); },
                         .width = 138,
                         .title = "PIUTANG JATUH TEMPO LUNAS",
                         .fixed = 40,
                         .header_lines = 4,
                         .progress = std::nullopt});
    };
    run_report(screen, r);
    data::close_all();
}

}  // namespace reports::due
