// The receipt recaps, the sales-and-payments recaps and the net turnover per salesman
// gather the ledger in record order: a ledger written in any
// order, and invoices spilled to sorted runs past a tiny budget, give the same pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <string>

#include "reports/fixture.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "reports/receipts/receipt_realisation.h"
#include "reports/receipts/receipt_recaps.h"
#include "reports/due/monthly_recap.h"
#include "reports/ledger/customer_recaps.h"
#include "reports/ledger/payment_punctuality.h"
#include "reports/sales/incentive_base.h"
#include "reports/sales/net_turnover.h"
#include "reports/sales/salesman_recaps.h"
#include "reports/sales/receivable_payment_recap.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "books/sales_tables.h"
#include "books/tax_invoices.h"
#include "reports/kernel/open.h"
#include "shell/lookups.h"

namespace {

using namespace reportsfx;

class InvoiceOrderTest : public ReportsTest {
protected:
    // Builds the master tables the reports open. The salesman master holds only S01 and S02, so
    // the generated S03 and S09 have no master entry. TITIPAN holds one credit, for C003.
    void SetUp() override {
        ReportsTest::SetUp();
        shellcore::make_table(data, "TIPE", shell::tipe_fields(),
                              {{"A1", "UMUM"}, {"TB", "TAB"}, {"KS", "KONSINYASI"}}, {{"TIPE.NTX", "TIPE"}});
        shellcore::make_table(data, "SALES", shell::sales_fields(), {{"S02", "ANI"}, {"S01", "BUDI"}},
                              {{"SALES.NTX", "SALES"}});
        shellcore::make_table(data, "TITIPAN",
                              {{"RELASI", 'C', 9}, {"NOMOR", 'C', 10}, {"TANGGAL", 'D', 8}, {"DEBET", 'N', 14, 2},
                               {"KREDIT", 'N', 14, 2}},
                              {{"C003", "D1", "20240101", "0", "300000"}},
                              {{"TITIPAN1.NTX", "RELASI+NOMOR"}, {"TITIPAN2.NTX", "NOMOR"},
                               {"TITIPAN3.NTX", "RELASI+DTOS(TANGGAL)"}});
        books::create_sales_tables(data, "");
        books::create_giro_tables(data);
        storage::Workspace w;
        storage::WorkArea& g = w.use(data + "/GIRO.DBF", "G", true);
        for (const auto& ix : books::giro_layout().indexes) g.set_index(data + "/" + ix.file + ".NTX");
        // Writes 40 giro register entries, G0 to G39, three days apart from 01-01-2024, with every
        // fifth one a GIRO- row. The generated receipts draw numbers from G0 to G59, so only some
        // of them are found in the register.
        for (int n = 0; n < 40; ++n) {
            g.append_blank();
            g.put("FORM", n % 5 ? "GIRO+" : "GIRO-");
            g.put("NOMOR", "G" + std::to_string(n));
            g.put("TANGGAL", ymd(2024, 1, 1).add_days(n * 3));
            g.flush();
        }
        // Closes the giro work area so its records and indexes are on disk before any report opens
        // it.
        w.close_all();
        books::create_tax_tables(data);
    }
    void TearDown() override {
        // Resets the gathering budget to 0 so a budget set in a test does not carry into later
        // tests.
        reports::set_gathering_budget(0);
        ReportsTest::TearDown();
    }

    // Invoices from October to May with receipts of every class, some without a TT,
    // some of the invoice's own month, some in the period's last month; types and due
    // dates of every kind; salesmen not in the master. With `ties`, rows of the same day
    // as the invoice's first (which of them heads it then goes by record number). In
    // PIUTANG1 order.
    std::vector<LedgerRow> random_rows(unsigned seed, bool ties) {
        // A fixed seed makes the rows, and so the pages compared, the same on every run.
        std::mt19937 rnd(seed);
        std::vector<LedgerRow> rows;
        const char* types[] = {"A1", "KS", "T ", "B ", "R1", "ZZ", "C "};
        const char* classes[] = {"BG", "CA", "RT", "DC", "FG", "  "};
        const char* forms[] = {"PIUT-", "PIUT0", "PIUT-", "GIRO+"};
        // Turns a day offset from 01-10-2023 into a date string. `keep` holds the string so the
        // returned pointer stays valid for the life of the fixture.
        auto on = [&](int d) { return keep(ymd(2023, 10, 1).add_days(d).dtos()); };
        for (int i = 0; i < 400; ++i) {
            const char* rel = keep("C00" + std::to_string(1 + i % 6));
            // 37 and 400 share no factor, so `(i * 37) % 400` differs for each i below 400. Every
            // invoice number from N1000 to N1399 is therefore used exactly once.
            const char* nota = keep("N" + std::to_string(1000 + (i * 37) % 400));
            // Offsets 0 to 229 put the invoice dates from 01-10-2023 into May 2024.
            const int day = static_cast<int>(rnd() % 230);
            const char* tipe = types[rnd() % 7];
            const char* sales = keep("S0" + std::to_string(1 + rnd() % 3));
            // One invoice in six has no due date; the others fall due 0 to 119 days after the
            // invoice date.
            const char* tempo = rnd() % 6 == 0 ? "" : on(day + static_cast<int>(rnd() % 120));
            rows.push_back({rel, tipe, on(day), nota, sales, "", "", keep(std::to_string(1000 + rnd() % 900000) + ".25"),
                            "0", tempo, "", "", "01", "PIUT+"});
            // With ties, every ninth invoice gets a second same-day PIUT+ row of type KS for
            // salesman S09.
            if (ties && i % 9 == 0)
                rows.push_back({rel, "KS", on(day), nota, "S09", "", "", "10.00", "0", on(day + 60), "", "", "01", "PIUT+"});
            for (int k = static_cast<int>(rnd() % 5); k > 0; --k) {
                // Without ties a receipt comes at least a day after its invoice, so no two rows of
                // one invoice share a date. With ties, a receipt may fall on the invoice day
                // itself.
                const int paid = day + (ties ? 0 : 1) + static_cast<int>(rnd() % 100);
                // Giro numbers, some in the register; giro dates, some blank.
                const char* nomor = rnd() % 3 ? keep("G" + std::to_string(rnd() % 60)) : "";
                // A giro date runs from 5 days before to 14 days after the receipt, and is blank
                // in about one case in four.
                const char* giro = rnd() % 4 ? on(paid + static_cast<int>(rnd() % 20) - 5) : "";
                rows.push_back({rel, tipe, on(paid), nota, sales, rnd() % 5 ? "T1" : "", classes[rnd() % 6],
                                rnd() % 7 ? "0" : "5000", keep(std::to_string(rnd() % 300000) + ".50"), "", nomor, giro,
                                "01", forms[rnd() % 4]});
            }
        }
        // `stable_sort` keeps the generation order among rows with equal customer, invoice and
        // date. A same-day invoice row therefore stays ahead of its receipts.
        std::stable_sort(rows.begin(), rows.end(), [](const LedgerRow& a, const LedgerRow& b) {
            const int r = std::string(a.relasi).compare(b.relasi);
            if (r != 0) return r < 0;
            const int n = std::string(a.nota).compare(b.nota);
            if (n != 0) return n < 0;
            return std::string(a.tanggal) < std::string(b.tanggal);
        });
        return rows;
    }

    // A deque never moves its elements on `emplace_back`, so every `c_str()` pointer handed out
    // earlier stays valid as more strings are added.
    const char* keep(std::string s) { return texts_.emplace_back(std::move(s)).c_str(); }

private:
    std::deque<std::string> texts_;
};

TEST_F(InvoiceOrderTest, AnyRecordOrderAndSpilledRunsGiveTheSamePages) {
    reports::receipts::Pl7Params p7;
    p7.period.from = ymd(2024, 1, 1);
    p7.period.to = ymd(2024, 3, 20);
    reports::receipts::RealParams pr;
    pr.period = p7.period;
    reports::sales::Hp3bParams ph;
    ph.period.from = ymd(2023, 12, 1);
    ph.period.to = ymd(2024, 2, 29);
    ph.cutoff = ymd(2024, 3, 20);
    reports::sales::OszcabParams po;
    po.period = p7.period;
    po.tax_option = false;
    reports::sales::SalesRecapParams ps;
    ps.period = p7.period;
    reports::due::RblnParams pb;
    pb.date = ymd(2024, 2, 20);
    reports::ledger::Pl4Params p4;
    reports::sales::InsentifTables ti;
    reports::sales::TurnoverTables to;
    reports::LedgerTables tb, tp, t4, ts, th, t7;
    p4.sales_cut = p4.due_cut = ymd(2024, 2, 20);
    p4.pay_cut = ymd(2024, 3, 10);
    p4.lines = 3;
    reports::sales::InsentifParams pi;
    pi.period = p7.period;
    reports::ledger::PenaltyParams pp;
    pp.period = p7.period;
    pp.except = "ZZ";
    pp.lines = 7;
    // Each entry pairs a report's open step with its build step. Both capture the table and
    // parameter objects by reference, so changing a parameter below changes every later run.
    const struct {
        const char* what;
        std::function<bool()> open;
        std::function<void(reports::Sink&)> build;
    } reports_[] = {
        {"PL7", [&] { return reports::receipts::pl7_open(t7, false, false); },
         [&](reports::Sink& s) { reports::receipts::pl7_text(t7, p7, s); }},
        {"PL7O", [&] { return reports::receipts::pl7_open(t7, true, false); },
         [&](reports::Sink& s) { reports::receipts::pl7o_text(t7, p7, s); }},
        {"PL7T", [&] { return reports::receipts::pl7t_open(t7); },
         [&](reports::Sink& s) { reports::receipts::pl7t_text(t7, pr, s); }},
        {"PL7I", [&] { return reports::receipts::pl7i_open(t7); },
         [&](reports::Sink& s) { reports::receipts::pl7i_text(t7, pr, s); }},
        {"HP3B", [&] { return reports::sales::hp3b_open(th); },
         [&](reports::Sink& s) { reports::sales::hp3b_text(th, ph, s); }},
        {"HP3B recap", [&] { return reports::sales::hp3b_open(th); },
         [&](reports::Sink& s) { reports::sales::hp3b_rekap_text(th, ph, s); }},
        {"OSZCAB",
         [&] {
             // Entries with `nullptr` open an area without keeping a handle; the ledger is opened
             // last, in PIUTANG6 order.
             return reports::open_areas({{&to.salesmen, "Sales", {"Sales"}},
                                         {nullptr, "Setup", {"Setup"}},
                                         {nullptr, "General", {"General"}}}) &&
                    (to.ledger = reports::open_ledger(books::PIUTANG6));
         },
         [&](reports::Sink& s) { reports::sales::oszcab_text(po, *reports::sales::oszcab_rows(to, po), s); }},
        {"RHP3S",
         [&] {
             return reports::open_areas({{&ts.customers, "Relasi", {"Relasi"}},
                                         {nullptr, "Setup", {"Setup"}},
                                         {&ts.salesmen, "Sales", {"Sales"}}}) &&
                    (ts.ledger = reports::open_ledger(books::PIUTANG1));
         },
         [&](reports::Sink& s) { reports::sales::rhp3s_text(ps, reports::sales::rhp3s_rows(ts, ps), s); }},
        {"RBLN",
         [&] {
             return reports::open_areas({{&tb.customers, "Relasi", {"Relasi"}},
                                         {&tb.groups, "otl_grp", {"otl_grp"}},
                                         {&tb.members, "otl_mbr", {"otl_mbr", "otl_mbr2"}}}) &&
                    (tb.ledger = reports::open_ledger(books::PIUTANG1));
         },
         [&](reports::Sink& s) { reports::due::rbln_text(tb, pb, s); }},
        {"PL4", [&] { return reports::ledger::pl4_open(t4); },
         [&](reports::Sink& s) { reports::ledger::pl4_text(t4, p4, s); }},
        {"NRDPIO", [&] { return reports::sales::insentif_open(ti, ""); },
         [&](reports::Sink& s) {
             std::vector<reports::sales::InsentifRow> rows = reports::sales::insentif_build(ti, pi);
             reports::sales::insentif_derive(rows);
             reports::sales::insentif_text(pi, rows, s);
         }},
        {"PENALTY", [&] { return reports::ledger::penalty_open(tp); },
         [&](reports::Sink& s) { reports::ledger::penalty_text(tp, pp, s); }},
        {"MNB", [&] { return reports::sales::hp3b_open(th); },
         [&](reports::Sink& s) { reports::sales::hp3b_rekap_text(th, ph, s, reports::sales::RecapKind::Mnb); }},
    };
    // Closes everything before each open, so one report's open areas cannot leak into the next
    // report's run.
    auto pages = [&](const auto& r) {
        data::close_all();
        EXPECT_TRUE(r.open()) << r.what;
        reports::RecordingSink s;
        r.build(s);
        return s.all_lines();
    };
    auto all_pages = [&] {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : reports_) out.push_back(pages(r));
        return out;
    };
    // Without ties the record order does not matter to the sums.
    std::vector<LedgerRow> rows = random_rows(11, false);
    write_ledger(rows);
    const auto sorted = all_pages();
    // Every report lists figures (not only zeros) from these rows.
    for (const auto& lines : sorted) ASSERT_GT(lines.size(), 8u);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
    data::close_all();
    write_ledger(rows);
    const auto shuffled = all_pages();
    for (std::size_t i = 0; i < std::size(reports_); ++i) {
        // A list of rows shows rows of one day in record order.
        if (std::string_view(reports_[i].what) == "PENALTY") continue;
        EXPECT_EQ(shuffled[i], sorted[i]) << reports_[i].what;
    }

    // With ties, in any record order: invoices spilled to sorted runs come out as they do
    // from memory, for all customers and for one.
    rows = random_rows(12, true);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(4));
    data::close_all();
    write_ledger(rows);
    const auto whole = all_pages();
    // The chained assignment sets every customer filter to C003; PL4 takes a from–to range, so
    // both ends are set.
    p7.customer = pr.customer = ph.customer = ps.customer = pb.customer = p4.from = p4.to = pi.relasi = pp.customer = "C003";
    const auto one = all_pages();
    // Budget 1 makes the gathering spill on almost every invoice, and 6000 makes it spill only now
    // and then. Both must give exactly the in-memory pages.
    for (std::size_t budget : {std::size_t(1), std::size_t(6000)}) {
        reports::set_gathering_budget(budget);
        // The filters are cleared for the whole-ledger run and then set back to C003 for the
        // single-customer run.
        p7.customer = pr.customer = ph.customer = ps.customer = pb.customer = p4.from = p4.to = pi.relasi = pp.customer = "";
        const auto spilled = all_pages();
        for (std::size_t i = 0; i < std::size(reports_); ++i)
            EXPECT_EQ(spilled[i], whole[i]) << reports_[i].what << ", budget " << budget;
        p7.customer = pr.customer = ph.customer = ps.customer = pb.customer = p4.from = p4.to = pi.relasi = pp.customer = "C003";
        const auto spilled_one = all_pages();
        for (std::size_t i = 0; i < std::size(reports_); ++i)
            EXPECT_EQ(spilled_one[i], one[i]) << reports_[i].what << " C003, budget " << budget;
    }
    data::close_all();
}

}  // namespace
