// Sales and payments of one sale type on a small ledger worked out by hand: money,
// discounts, costs and returns of the payment period, the two month columns, per
// customer and per salesman and class, the text pages and the screen run.
#include <gtest/gtest.h>

#include "books/ledger.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/run_fixture.h"
#include "reports/sales/sale_type_payments.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;
using storage::Decimal;

class DpptdTest : public LoginRunTest {
protected:
    void SetUp() override {
        LoginRunTest::SetUp();
        using shellcore::make_table;
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}}, {{"\xFD" "DX", "4DISKON"}},
                   {{"SETUP.NTX", "SETUP"}});
        make_table(data, "OTL_GRP", {{"KODE", 'C', 9}, {"NAMA", 'C', 30}, {"JENIS", 'C', 1}},
                   {{"GD", "DISTRIBUTOR", "D"}, {"GS", "SPO", "S"}}, {{"OTL_GRP.NTX", "KODE"}});
        make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}},
                   {{"GD", "C001", ""}, {"GS", "C002", ""}}, {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 30}}, {{"S01", "ANTON"}, {"S02", "BUDI"}},
                   {{"SALES.NTX", "SALES"}});
        write_ledger({
            // C001, a distributor: April and May sales, paid in every way
            {"C001", "TD", "20080405", "N1", "S01", "", "", "1000000", "0", "20080505", "", "", "01", "PIUT+"},
            {"C001", "TD", "20080410", "N1", "S01", "T1", "BG GIRO", "0", "300000", "", "", "", "01", "PIUT-"},
            {"C001", "TD", "20080412", "N1", "S01", "T1", "CS TUNAI", "0", "100000", "", "", "", "01", "PIUT-"},
            {"C001", "TD", "20080415", "N1", "S01", "T2", "DX DISKON", "0", "50000", "", "", "", "01", "PIUT-"},
            {"C001", "TD", "20080416", "N1", "S01", "T2", "DB BIAYA", "0", "20000", "", "", "", "01", "PIUT-"},
            {"C001", "TD", "20080420", "N1", "S01", "T3", "RT RETUR", "0", "30000", "", "", "", "01", "PIUT0"},
            // after the payment period: neither paid nor off the balance
            {"C001", "TD", "20080601", "N1", "S01", "T4", "CS TUNAI", "0", "100000", "", "", "", "01", "PIUT-"},
            {"C001", "TD", "20080520", "N2", "S01", "", "", "200000", "0", "20080620", "", "", "01", "PIUT+"},
            {"C001", "A1", "20080501", "N3", "S01", "", "", "999", "0", "20080601", "", "", "01", "PIUT+"},
            // C002: April of the year before, paid now
            {"C002", "TD", "20070415", "M1", "S02", "", "", "400000", "0", "20070515", "", "", "01", "PIUT+"},
            {"C002", "TD", "20080405", "M1", "S02", "T5", "CS TUNAI", "0", "400000", "", "", "", "01", "PIUT-"},
            // figures summing to zero: left out although its balance is 100,000
            {"C002", "TD", "20080410", "M2", "S02", "", "", "50000", "0", "20080510", "", "", "01", "PIUT+"},
            {"C002", "TD", "20080411", "M2", "S02", "T6", "CS KOREKSI", "0", "-50000", "", "", "", "01", "PIUT-"},
            // C003: a June sale of a salesman without a row
            {"C003", "TD", "20080605", "X1", "S09", "", "", "70000", "0", "20080705", "", "", "01", "PIUT+"},
        });
    }
    reports::sales::DppParams params(int jual_from_month, int jual_to_month) {
        reports::sales::DppParams p;
        p.tipe = "TD";
        p.jual.from = ymd(2008, jual_from_month, 1);
        p.jual.to = ymd(2008, jual_to_month, jual_to_month == 6 ? 30 : 31);
        p.bayar.from = ymd(2008, 4, 1);
        p.bayar.to = ymd(2008, 5, 31);
        return p;
    }
    reports::sales::DppTables t;
    void open(bool per_sales) { ASSERT_TRUE(reports::sales::dpp_open(t, per_sales)); }
    template <class Row>
    static std::vector<long> values3(const Row& r) {
        std::vector<long> v;
        for (const auto& x : r.v) v.push_back(static_cast<long>(x.to_double()));
        return v;
    }
    static std::vector<long> values(const reports::sales::DppRow& r) {
        std::vector<long> v;
        for (const auto& x : r.v) v.push_back(static_cast<long>(x.to_double()));
        return v;
    }
};

using V = std::vector<long>;

TEST_F(DpptdTest, PerCustomer) {
    open(false);
    struct Case {
        int from, to;
        V c001, c002, c003, total;
    };
    const Case cases[] = {
        // April and May; the year-old April sale is no April sale
        {4, 5, {1000000, 200000, 400000, 50000, 20000, 30000, 700000}, {0, 0, 400000, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 70000}, {1000000, 200000, 800000, 50000, 20000, 30000, 770000}},
        // June to June: June sales in both columns
        {6, 6, {0, 0, 400000, 50000, 20000, 30000, 700000}, {0, 0, 400000, 0, 0, 0, 0},
         {70000, 70000, 0, 0, 0, 0, 70000}, {70000, 70000, 800000, 50000, 20000, 30000, 770000}},
    };
    for (const Case& c : cases) {
        const reports::sales::DpptdResult r = reports::sales::dpptd_rows(t, params(c.from, c.to));
        ASSERT_EQ(r.rows.size(), 3u);
        EXPECT_EQ(r.rows[0].code, "C001");
        EXPECT_EQ(r.rows[0].kelas, 'D');
        EXPECT_EQ(r.rows[1].kelas, ' ');
        EXPECT_EQ(values(r.rows[0]), c.c001) << c.from;
        EXPECT_EQ(values(r.rows[1]), c.c002) << c.from;
        EXPECT_EQ(values(r.rows[2]), c.c003) << c.from;
        EXPECT_EQ(values(r.total), c.total) << c.from;
    }
    // a customer entry and another type
    auto p = params(4, 5);
    p.relasi = "C002";
    EXPECT_EQ(reports::sales::dpptd_rows(t, p).rows.size(), 1u);
    p.relasi = "";
    p.tipe = "A";
    const auto a = reports::sales::dpptd_rows(t, p);
    ASSERT_EQ(a.rows.size(), 1u);
    EXPECT_EQ(values(a.rows[0]), (V{0, 999, 0, 0, 0, 0, 999}));
}

TEST_F(DpptdTest, CustomerPage) {
    open(false);
    const auto p = params(4, 5);
    reports::RecordingSink out;
    reports::sales::dpptd_text(p, reports::sales::dpptd_rows(t, p), out);
    const auto l = out.all_lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[0], "DAFTAR PENJUALAN dan PELUNASAN PIUTANG");
    EXPECT_EQ(l[1], "Periode Penjualan : 01-04-2008 s/d 31-05-2008, Periode TT : 01-04-2008 s/d 31-05-2008");
    EXPECT_EQ(l[2], ch(147, '='));
    EXPECT_EQ(l[3], sp(42) + "----------PENJUALAN---------- ---------------------DIBAYAR DENGAN------------------------");
    EXPECT_EQ(l[4], "RELASI    NAMA                                      APRIL            MEI          UANG       POTONGAN"
                    "          BIAYA          RETUR          SALDO");
    auto amounts = [](V v) {
        std::string s;
        const char* text[] = {"1,000,000", "200,000", "400,000", "50,000", "20,000", "30,000", "700,000"};
        (void)v;
        for (const char* t : text) s += ra(t, 15);
        return s;
    };
    EXPECT_EQ(l[6], "C001      " + la("TOKO ABADI", 30) + " D" + amounts({}));
    EXPECT_EQ(l[6].size(), 147u);
    EXPECT_EQ(l[7].substr(0, 42), "C002      " + la("CV BARU", 30) + "  ");
    EXPECT_EQ(l[9], ch(147, '='));
    EXPECT_EQ(l[10], la("         -= T O T A L =-      ", 42) + ra("1,000,000", 15) + ra("200,000", 15) +
                         ra("800,000", 15) + ra("50,000", 15) + ra("20,000", 15) + ra("30,000", 15) + ra("770,000", 15));
}

TEST_F(DpptdTest, PerSalesmanAndClass) {
    open(true);
    const auto p = params(4, 5);
    const reports::sales::DppslResult r = reports::sales::dppsl_rows(t, p);
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_TRUE(r.rows[0].empty());  // S01 G
    EXPECT_EQ(values(r.rows[1]), (V{1000000, 200000, 400000, 50000, 20000, 30000, 700000}));  // S01 D
    EXPECT_EQ(values(r.rows[2]), (V{0, 0, 400000, 0, 0, 0, 0}));                               // S02 G
    EXPECT_TRUE(r.rows[3].empty());
    // C003's salesman has no row: in the class and overall totals only
    EXPECT_EQ(values(r.grosir), (V{0, 0, 400000, 0, 0, 0, 70000}));
    EXPECT_EQ(values(r.distributor), (V{1000000, 200000, 400000, 50000, 20000, 30000, 700000}));
    EXPECT_EQ(values(r.total), (V{1000000, 200000, 800000, 50000, 20000, 30000, 770000}));
    reports::RecordingSink out;
    reports::sales::dppsl_text(p, r, out);
    const auto l = out.all_lines();
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], "DAFTAR PENJUALAN dan PELUNASAN PIUTANG Per SALES");
    EXPECT_EQ(l[2], ch(132, '='));
    EXPECT_EQ(l[4], "KODE NAMA                            APRIL            MEI           UANG       POTONGAN"
                    "          BIAYA          RETUR          SALDO");
    EXPECT_EQ(l[6].substr(0, 27), "S01  ANTON                D");
    EXPECT_EQ(l[6].size(), 132u);
    EXPECT_EQ(l[7].substr(0, 27), "S02  BUDI                 G");
    EXPECT_EQ(l[8], ch(132, '-'));
    EXPECT_EQ(l[9], "            Total Grosir  G" + ra("0", 15) + ra("0", 15) + ra("400,000", 15) + ra("0", 15) +
                        ra("0", 15) + ra("0", 15) + ra("70,000", 15));
    EXPECT_EQ(l[10].substr(0, 27), "       Total Distributor  D");
    EXPECT_EQ(l[11], ch(132, '='));
    EXPECT_EQ(l[12].substr(0, 27), "        -= T O T A L =-    ");
}

// From the form through the question and the report on the monitor, back to the form.
TEST_F(DpptdTest, ScreenRuns) {
    for (bool per_sales : {false, true}) {
        clear();
        keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'N'});
        keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'y', 'M', k::Esc, k::Esc, k::Esc});
        if (per_sales) reports::sales::DPPSL();
        else reports::sales::DPPTD();
        EXPECT_TRUE(saw(per_sales ? " REKAP PENJ. & PELUNASAN/SALES " : " DAFTAR PENJUALAN & PELUNASAN "));
        EXPECT_TRUE(saw("Type Jual :      TD"));
        EXPECT_TRUE(saw("yakin akan diproses (Y/T)"));
        EXPECT_TRUE(saw(per_sales ? "DAFTAR PENJUALAN dan PELUNASAN PIUTANG Per SALES" : "C001      TOKO ABADI"));
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_EQ(report_files(), 0);
        EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
    }
}

// The receivable calculation per salesman and market: one credit row at a time on an
// invoice of before the period due within it; a cost is a cost only, a proforma giro
// no collection.
class Inst1Test : public DpptdTest {
protected:
    void SetUp() override {
        DpptdTest::SetUp();
        using shellcore::make_table;
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                   {{"\xFD" "DB", "5BIAYA"}, {"\xFD" "DX", "4DISKON"}}, {{"SETUP.NTX", "SETUP"}});
        make_table(data, "GIRO_PI", {{"NOMOR", 'C', 15}, {"PRO_IN", 'C', 10}}, {{"PF-1", ""}},
                   {{"GIRO_PI1.NTX", "NOMOR"}});
    }
    void open_all() { ASSERT_TRUE(reports::sales::inst1_open(t)); }
    reports::sales::Inst1Params period() {
        reports::sales::Inst1Params p;
        p.branch = "K1";
        p.period.from = ymd(2008, 3, 1);
        p.period.to = ymd(2008, 3, 31);
        return p;
    }
};

TEST_F(Inst1Test, CollectionsAndCostsOfOneCredit) {
    struct Case {
        const char *ktr, *nomor, *date;
        long d, f;
    };
    const Case cases[] = {
        {"BG GIRO", "G-1", "20080305", 300000, 0},
        {"BG GIRO", "PF-1", "20080305", 0, 0},     // a proforma number
        {"DB BIAYA", "", "20080306", 0, 300000},    // a cost, not a collection as well
        {"DB BIAYA", "PF-1", "20080306", 0, 300000},
        {"DX DISKON", "", "20080307", 300000, 0},
        {"CS TUNAI", "", "20080401", 0, 0},         // after the period
    };
    for (const Case& c : cases) {
        data::close_all();
        write_ledger({
            {"C002", "TD", "20080210", "P1", "S02", "", "", "1000000", "0", "20080320", "", "", "01", "PIUT+"},
            {"C002", "TD", "20080215", "P1", "S02", "T1", "CS TUNAI", "0", "100000", "", "", "", "01", "PIUT-"},
            {"C002", "TD", c.date, "P1", "S02", "T2", c.ktr, "0", "300000", "", c.nomor, "", "01", "PIUT-"},
        });
        open_all();
        const auto r = reports::sales::inst1_rows(t, period());
        ASSERT_EQ(r.rows.size(), 4u);
        const auto& mm = r.rows[2];  // S02, a member of a group of kind "S"
        EXPECT_EQ(mm.market, "MM");
        EXPECT_EQ(values3(mm), (std::vector<long>{900000, c.d, c.f})) << c.ktr << " " << c.nomor;
        EXPECT_EQ(values3(r.total), values3(mm));
    }
}

TEST_F(Inst1Test, InvoicesCountedAndThePage) {
    open_all();
    // from the shared ledger: C001's invoices are all of April and May; C002's M1 of the
    // year before is due long before the period's end, its payment of April not yet in
    const auto p = period();
    const auto r = reports::sales::inst1_rows(t, p);
    EXPECT_EQ(values3(r.rows[1]), (std::vector<long>{0, 0, 0}));       // S01, TM
    EXPECT_EQ(values3(r.rows[2]), (std::vector<long>{400000, 0, 0}));  // S02, MM
    reports::RecordingSink out;
    reports::sales::inst1_text(p, r, out);
    const auto l = out.all_lines();
    EXPECT_EQ(l[0], "LAPORAN PERHITUNGAN PIUTANG / SALES ");
    EXPECT_EQ(l[1], "Periode :01-03-2008 s/d : 31-03-2008");
    EXPECT_EQ(l[2], "Cabang  : K1");
    EXPECT_EQ(l[3], ch(125, '='));
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[7].substr(0, 28), "S02  BUDI                 MM");
    EXPECT_EQ(l.back().substr(0, 25), "        -= T O T A L =-  ");
}

}  // namespace
