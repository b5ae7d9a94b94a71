// The demo data gives the turnover and incentive reports figures: the distributor
// group, other offices' documents and the carton table are there and are read.
#include "datagen.h"
#include "books/ledger.h"
#include "reports/kernel/open.h"
#include "reports/sales/sale_type_payments.h"
#include "reports/sales/incentive_base.h"
#include "reports/sales/net_turnover.h"
#include "reports/sales/branch_evaluation.h"
#include "data/setup.h"
#include "shell/shell_fixture.h"
#include "data/table_access.h"

namespace {

// Generates a 60-invoice demo under the fixture's directory, dated 15 March 2024. It then points
// the run state's data and table paths at that demo, so the report openers below find their tables
// there. TearDown closes every area before the base fixture cleans up.
class DatagenReportsTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        datagen::Options o;
        o.dir = dir.path() + "/demo";
        o.invoices = 60;
        o.today = *storage::Date::from_ymd(2024, 3, 15);
        datagen::generate(o);
        data::g().DRVDATA = o.dir + "/";
        data::g().TABLEPATH = o.dir + "/;" + o.dir + "/DATA/";
    }
    void TearDown() override {
        data::close_all();
        ShellCoreTest::TearDown();
    }
    // The first three blocks span 2020 through 2024, a range that contains the demo's today.
    const storage::Date from = *storage::Date::from_ymd(2020, 1, 1), to = *storage::Date::from_ymd(2024, 12, 31);
};

TEST_F(DatagenReportsTest, TurnoverAndIncentiveReportsHaveFigures) {
    {
        reports::sales::TurnoverTables t;
        ASSERT_TRUE(reports::open_areas(
            {{&t.groups, "OTL_GRP", {"OTL_GRP"}}, {&t.members, "OTL_MBR", {"OTL_MBR"}}, {&t.settings, "Setup", {"Setup"}}}));
        // The assignment inside ASSERT_TRUE both stores the opened ledger and fails the test if
        // opening gave nothing.
        ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG2));
        reports::sales::OmzdisParams p;
        p.kind = "D";
        p.period.from = from;
        p.period.to = to;
        p.letters = {""};
        const auto r = reports::sales::omzdis_rows(t, p);
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->groups.size(), 1u);
        EXPECT_GT(r->groups[0].t.bruto.to_double(), 0);
        // Each block closes every area at its end, so the next block's openers start with none
        // open.
        data::close_all();
    }
    {
        reports::sales::TurnoverTables t;
        ASSERT_TRUE(reports::open_areas({{&t.customers, "Relasi", {"Relasi"}}}));
        ASSERT_TRUE(t.ledger = reports::open_ledger(books::PIUTANG2));
        reports::sales::OmzcabParams p;
        p.period.from = from;
        p.period.to = to;
        p.letters = {""};
        p.cross_doc = true;
        const auto with = reports::sales::omzcab_rows(t, p);
        p.cross_doc = false;
        // The same parameters run twice, differing only in cross_doc, and the bruto totals of the
        // two runs are compared.
        const auto without = reports::sales::omzcab_rows(t, p);
        ASSERT_TRUE(with && without);
        double a = 0, b = 0;
        for (const auto& r : *with) a += r.bruto.to_double();
        for (const auto& r : *without) b += r.bruto.to_double();
        EXPECT_GT(b, 0);
        EXPECT_GT(a, b);  // the other offices' sales count
        data::close_all();
    }
    // The incentive build runs once without and once with cartons; the streamed cartons value
    // labels a failure with its case.
    for (bool cartons : {false, true}) {
        reports::sales::InsentifTables t;
        ASSERT_TRUE(reports::sales::insentif_group_open(t, {""}, cartons));
        reports::sales::InsentifParams p;
        p.group = true;
        p.group_code = "G9001";
        p.cartons = cartons;
        p.xdoc = true;
        p.period.from = from;
        p.period.to = to;
        p.letters = {""};
        double a = 0;
        for (const auto& r : reports::sales::insentif_build(t, p)) a += r.p[3].to_double();
        EXPECT_GT(a, 0) << cartons;
        data::close_all();
        // The other incentive opener must also succeed on the demo data once the group build's
        // areas are closed.
        EXPECT_TRUE(reports::sales::insentif_open(t, "", cartons)) << cartons;
        data::close_all();
    }
    {
        reports::sales::DppTables t;
        ASSERT_TRUE(reports::sales::dpp_open(t, false));
        reports::sales::DppParams p;
        // The sale and payment periods both cover February and March 2024, the two months around
        // the demo's today.
        p.jual.from = p.bayar.from = *storage::Date::from_ymd(2024, 2, 1);
        p.jual.to = p.bayar.to = *storage::Date::from_ymd(2024, 3, 31);
        const auto r = reports::sales::dpptd_rows(t, p);
        EXPECT_FALSE(r.rows.empty());
        bool distributor = false;
        // At least one row must carry class 'D', the distributor group the demo writes.
        for (const auto& row : r.rows) distributor = distributor || row.kelas == 'D';
        EXPECT_TRUE(distributor);
        data::close_all();
    }
    {
        reports::sales::EvalTables te;
        ASSERT_TRUE(reports::open_areas(
            {{nullptr, "setup", {"setup"}}, {&te.balances, "so_piut", {"so_piut1"}}, {&te.salesmen, "sales", {"sales"}}}));
        ASSERT_TRUE(te.invoices = reports::open_ledger(books::PIUTANG3, "induk"));
        ASSERT_TRUE(te.ledger = reports::open_ledger(books::PIUTANG6));
        reports::sales::EvalParams p;
        // A missing or unreadable POS-SALDO entry becomes an empty Date, which the next assertion
        // turns into a failure instead of an exception.
        p.saldo_date = storage::Date::parse_dmy(data::SETUP_VALUE("POS-SALDO")).value_or(storage::Date{});
        ASSERT_FALSE(p.saldo_date.empty());
        // The evaluation runs over the 45 days after the balance date; a 31 January 2024 balance
        // date gives 1 February to 16 March.
        p.period.from = p.saldo_date.add_days(1);
        p.period.to = p.saldo_date.add_days(45);
        double target = 0, total = 0;
        for (const auto& e : reports::sales::eval_rows(te, p)) {
            target += e.v[reports::sales::EV_TARGET].to_double();
            total += e.v[reports::sales::EV_TOTAL].to_double();
        }
        EXPECT_GT(target, 0);
        EXPECT_GT(total, 0);
    }
}

}  // namespace
