// The free-cash and free-goods report per customer (LAPFRCHS): the requests of a date
// range and a customer prefix, summed per customer, on the report kernel.
#include "reports/sales/free_cash_report.h"

#include <algorithm>
#include <map>
#include <string>

#include "books/areas.h"
#include "documents/free_cash_requests.h"
#include "ledger/receivable_entry_common.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/output.h"
#include "reports/kernel/params.h"
#include "reports/kernel/picture.h"
#include "reports/kernel/sink.h"
#include "shell/lookups.h"
#include "data/table_access.h"
#include "data/text.h"

namespace reports::sales {

namespace {

using storage::Decimal;

// total always equals cash plus goods, as each request line adds N_FREECASH to total and to one of
// the two.
struct Sums {
    Decimal net{0, 2}, total{0, 2}, cash{0, 2}, goods{0, 2};
    void add(const Sums& o) {
        net += o.net;
        total += o.total;
        cash += o.cash;
        goods += o.goods;
    }
};

// Gives part as a percentage of whole at two decimals: cash of 500,000 on a net of 10,000,000
// gives 5.00.
std::string share(Decimal part, Decimal whole) {
    return reports::figure(storage::percent_of(part, whole, 2), " 99.99");
}

// Seven figures of 15, 12, 6, 12, 6, 12 and 6 characters make 69. With the 54 characters of
// number, code and name a line is 123, the width of the rule and the page.
std::string figures(const Sums& s) {
    return reports::figure(s.net, " 99,999,999,999") + reports::figure(s.total, " 999,999,999") +
           share(s.total, s.net) + reports::figure(s.cash, " 999,999,999") + share(s.cash, s.net) +
           reports::figure(s.goods, " 999,999,999") + share(s.goods, s.net);
}

// The lines of the report: per customer whose code begins with the prefix, the sums of
// the requests dated in the range (FREECH1 on FREECH12, FREECH2 on FREECH21 open).
std::map<std::string, Sums> freecash_sums(storage::WorkArea& k, storage::WorkArea& d, const reports::Prefix& prefix,
                                          storage::Date from, storage::Date to) {
    // The requests in date order (FREECH12) with their lines, seen as one state of the
    // tables: run again when a save came in between.
    return reports::gathered_whole({&k, &d}, [&]() -> std::map<std::string, Sums> {
        std::map<std::string, Sums> per;
        k.set_order(2);
        // A soft seek: reading starts at the first request dated on or after from, and the loop
        // stops past to.
        k.seek(from.dtos(), true);
        for (; !k.eof() && k.date("TANGGAL") <= to; k.skip()) {
            if (!prefix.match(k.str("RELASI"))) continue;
            const bool cash = data::trim(k.str("FORM")) == documents::kFreeCash;
            // The entry is made before the lines are read, so a request without lines still lists
            // its customer with zeros. Keyed by RELASI, the map orders customers by code.
            Sums& s = per[k.str("RELASI")];
            books::walk_key(d, 1, k.str("NOMOR"), "NOMOR", [&] {
                s.net += d.num("N_EXCLUDE");
                s.total += d.num("N_FREECASH");
                (cash ? s.cash : s.goods) += d.num("N_FREECASH");
            });
        }
        return per;
    });
}

}  // namespace

void LAPFRCHS() {
    // Anything left open is closed first, so the areas below open from scratch.
    data::close_all();
    storage::WorkArea *requests = nullptr, *lines = nullptr;
    if (!((requests = books::open_area(documents::freech1_layout(), 2)) &&
          (lines = books::open_area(documents::freech2_layout(), 1)) &&
          books::open_table("relasi", {"relasi"}, 1, "Relasi"))) {
        data::close_all();
        return;
    }
    struct Params {
        std::string customer;
        reports::Period period;
        int lines = 55;
    };
    reports::Screen<Params> ps("      LAPORAN FREECASH     ", 8, 20, 14, 60);
    ps.code(&Params::customer, 9, 34, 9, "Relasi    :", 22);
    ps.date(&Params::period, &reports::Period::from, 10, 34, "Tanggal   :", 22);
    ps.date(&Params::period, &reports::Period::to, 11, 34, "s/d       :", 22);
    ps.number(&Params::lines, 12, 34, 55, "99", "Baris/Hal :", 22);
    reports::Run<Params> run;
    run.build = [requests, lines](const Params& p) {
        const reports::Prefix prefix(p.customer);
        const storage::Date from = p.period.from, to = p.period.to;
        // A line count of zero or less still allows one row per page.
        const int per_page = std::max(1, p.lines);
        const auto per = freecash_sums(*requests, *lines, prefix, from, to);
        const auto write = [&](reports::Sink& sink) {
            const std::string rule(123, '=');
            Sums running;
            reports::Pager pager(
                sink,
                [&](reports::Pager& pg) {
                    for (const std::string& l :
                         {"LAPORAN FREECASH/FREEGOODS, Relasi : " + prefix.text(), "PERIODE : " + from.dmy() + " s/d " + to.dmy(),
                          rule,
                          std::string("NO  RELASI    NAMA                                           NILAI SJ       TOTAL      "
                                      "    FREECASH     %   FREEGOODS     %"),
                          rule})
                        pg.line(l, "S");
                },
                [&](reports::Pager& pg) {
                    // The footer reads running when it is called, so it shows the sums of the
                    // customers listed up to that point.
                    pg.line(rule, "S");
                    pg.line(std::string(14, ' ') + "                           ** JUMLAH ** " + figures(running), "S");
                });
            pager.start();
            int n = 0;
            for (const auto& [code, s] : per) {
                // The page break is checked before each row: with 55 lines per page the 56th
                // customer starts a new page.
                if (pager.rows() >= per_page) pager.next_page();
                // running is never reset, so its sums carry over from page to page.
                running.add(s);
                pager.row(reports::Pic("999 ")(Decimal::from_int(++n)) + data::pad(code, 9) + " " +
                              data::pad(shell::CNM(code), 40) + figures(s),
                          "S");
            }
            pager.finish();
            return true;
        };
        reports::produce(reports::PagesOut{
            .build = write, .width = 123, .title = "FREECASH", .progress = std::nullopt, .table = reports::PagesOut::Table{}});
    };
    run_report(ps, run);
    data::close_all();
}

}  // namespace reports::sales
