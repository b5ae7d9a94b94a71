// Receipt recaps by type and by salesman on a small ledger; figures worked out by hand.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/receipts/receipt_recaps.h"
#include "shell/lookups.h"

namespace {

using namespace reportsfx;

// March 2024: an invoice of the month paid in the month by giro; an invoice of January
// due after March paid in cash in March; one of February due in March paid by return,
// a "DC" deduction and an "F" line; a TAB invoice of a salesman not in the master; an
// invoice without a due date; one of a type not in the master; one after the period.
const std::vector<LedgerRow>& receipt_rows() {
    // Checks the receipt recaps by type and by salesman on one March ledger built from these rows.
    // Pl7Test writes the ledger, a type master and a salesman master before each test. The by-type
    // recap is rendered once in full, then once per selection, comparing the first and last total
    // columns. The by-salesman recap adds shop counts and a row for a salesman missing from the
    // master. Each page ends with the fixed legend kLegend, and expected rows are built from
    // 15-wide amounts.
    static const std::vector<LedgerRow> rows = {
        {"C001", "A1", "20240305", "N1", "S01", "", "", "1000000", "0", "20240404", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240320", "N1", "S01", "T1", "BG", "0", "600000", "", "", "", "01", "PIUT-"},
        {"C001", "A1", "20240115", "N2", "S01", "", "", "500000", "0", "20240415", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240310", "N2", "S01", "T2", "CA", "0", "500000", "", "", "", "01", "PIUT-"},
        {"C002", "A1", "20240201", "M1", "S02", "", "", "300000", "0", "20240302", "", "", "01", "PIUT+"},
        {"C002", "A1", "20240315", "M1", "S02", "T3", "RT", "0", "200000", "", "", "", "01", "PIUT0"},
        {"C002", "A1", "20240316", "M1", "S02", "T3", "DC", "0", "50000", "", "", "", "01", "PIUT-"},
        {"C002", "A1", "20240317", "M1", "S02", "T3", "FG", "0", "40000", "", "", "", "01", "PIUT-"},
        {"C003", "T ", "20240310", "X1", "S09", "", "", "70000", "0", "20240410", "", "", "01", "PIUT+"},
        {"C003", "A1", "20240311", "X2", "S01", "", "", "80000", "0", "", "", "", "01", "PIUT+"},
        {"C004", "ZZ", "20240312", "P1", "S02", "", "", "90000", "0", "20240411", "", "", "01", "PIUT+"},
        {"C004", "A1", "20240401", "P2", "S02", "", "", "55000", "0", "20240501", "", "", "01", "PIUT+"},
    };
    return rows;
}

// The type master lacks ZZ and the salesman master lacks S09, which feed the "Tipe Lain-Lain" and
// "belum terdaftar" rows.
class Pl7Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        write_ledger(receipt_rows());
        shellcore::make_table(data, "TIPE", shell::tipe_fields(),
                              {{"A1", "UMUM"}, {"TB", "TAB"}, {"KS", "KONSINYASI"}}, {{"TIPE.NTX", "TIPE"}});
        shellcore::make_table(data, "SALES", shell::sales_fields(),
                              {{"S02", "ANI SUSANTI WIJAYA KUSUMA"}, {"S01", "BUDI"}, {"S03", "CICI"}},
                              {{"SALES.NTX", "SALES"}});
    }
    // The whole of March; every case edits its own copy.
    reports::receipts::Pl7Params params() {
        reports::receipts::Pl7Params p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

using V12 = std::vector<const char*>;

// Twelve amounts per row, each right-aligned to 15.
std::string amounts(const V12& v) {
    std::string s;
    for (const char* x : v) s += ra(x, 15);
    return s;
}

// Printed verbatim after the total line on both recaps.
const std::vector<std::string> kLegend = {
    "",
    "Keterangan : 1. KREDIT -> penerimaan piutang kredit.",
    "                          yang dimaksud piutang kredit disini adalah Penjualan s/d bulan lalu jatuh tempo bulan "
    "ini dibayar bulan ini",
    "             2. TUNAI  -> penerimaan piutang cash.",
    "                          yang dimaksud piutang cash disini adalah Penjualan bulan ini dibayar bulan ini dan "
    "Penjualan s/d bulan lalu jatuh tempo > bulan ini dan dibayar bulan ini",
    "             3. TUNAI sub Penj. Cash -> penjualan yang terjadi pada periode tersebut dan dibayar pada periode "
    "tersebut juga, u/ BG dan Tunai saja.",
    "             4. PENJ. blm Ada TT -> Penjualan periode tersebut dan belum dibayar",
};

// The heading lines as the report prints them.
const std::string kPl7Head1 =
        "                       ------------------------------- K R E D I T -------------------------------|-"
        "----------------------------------- T U N A I -------------------------------------------     PENJUA"
        "LAN";
const std::string kPl7Head2 =
        "JENIS PIUTANG                   JUMLAH             BG          TUNAI          RETUR       POTONGAN| "
        "       JUMLAH             BG          TUNAI          RETUR       POTONGAN     PENJ. CASH     BLM ADA"
        " TT";
const std::string kPl7oHead1 =
        "                      ------------------------------ K R E D I T -------------------------------|---"
        "--------------------------------- T U N A I -------------------------------------------     PENJUALA"
        "N Jum. Toko";
const std::string kPl7oHead2 =
        "KODE NAMA SALES               JUMLAH             BG          TUNAI          RETUR       POTONGAN|   "
        "     JUMLAH             BG          TUNAI          RETUR       POTONGAN     PENJ. CASH     BLM ADA T"
        "T   Kr   Tn";

TEST_F(Pl7Test, ByTypeOfReceivable) {
    // Opened with both flags false here; the salesman recap below opens with the first flag true.
    ASSERT_TRUE(reports::receipts::pl7_open(t, false, false));
    auto p = params();
    p.company = "01";
    reports::RecordingSink rec;
    reports::receipts::pl7_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& l = rec.page(1);
    // Seven heading lines, four type rows, a rule and the total, then the legend.
    ASSERT_EQ(l.size(), 7u + 4u + 2u + kLegend.size());
    EXPECT_EQ(l[0], "Rekap Penerimaan per Jenis Piutang, Relasi : , Tipe : ");
    EXPECT_EQ(l[1], "Periode : 01-03-2024 s/d 31-03-2024");
    EXPECT_EQ(l[2], shell::KETCABANG(""));
    // The company code is set into the top rule: 199 '=' + "01==" = 203, the width of the rows.
    EXPECT_EQ(l[3], ch(199, '=') + "01==");
    EXPECT_EQ(l[6], ch(98, '=') + "|" + ch(104, '='));
    // The '|' at column 98 splits the KREDIT block from the TUNAI block in both heading and rule.
    EXPECT_EQ(l[5].find('|'), 98u);
    EXPECT_EQ(l[4], kPl7Head1);
    EXPECT_EQ(l[5], kPl7Head2);
    // The January invoice's cash and the March giro are TUNAI; the giro of the invoice
    // of the month is also cash sales and leaves 400,000 not yet paid; the February
    // invoice's lines are KREDIT, the "FG" line in the total only.
    EXPECT_EQ(l[7], la("UMUM", 20) + " A1" +
                        amounts({"290,000", "0", "0", "200,000", "50,000", "1,100,000", "600,000", "500,000", "0", "0",
                                 "600,000", "400,000"}));
    // The invoice without a due date goes under KS although its type is A1.
    EXPECT_EQ(l[8], la("KONSINYASI", 20) + " KS" +
                        amounts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "80,000"}));
    // X1, typed "T ", falls under TAB with its 70,000 unpaid.
    EXPECT_EQ(l[9], la("TAB", 20) + " TB" + amounts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "70,000"}));
    // P1 has type ZZ, which is absent from the master, so its 90,000 goes to the catch-all row.
    EXPECT_EQ(l[10], "Tipe Lain-Lain         " +
                         amounts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "90,000"}));
    EXPECT_EQ(l[11], ch(203, '='));
    // KREDIT 290,000 = RT 200,000 + DC 50,000 + FG 40,000, only the first two in their own
    // columns. TUNAI 600,000 + 500,000 = 1,100,000. Not yet paid 400,000 + 80,000 + 70,000 +
    // 90,000 = 640,000; April's P2 is left out.
    EXPECT_EQ(l[12], "pl7                    " + amounts({"290,000", "0", "0", "200,000", "50,000", "1,100,000",
                                                           "600,000", "500,000", "0", "0", "600,000", "640,000"}));
    EXPECT_EQ(std::vector<std::string>(l.begin() + 13, l.end()), kLegend);
}

TEST_F(Pl7Test, SelectionsByType) {
    ASSERT_TRUE(reports::receipts::pl7_open(t, false, false));
    struct Case {
        const char* what;
        std::function<void(reports::receipts::Pl7Params&)> set;
        const char* total_blm;
        const char* total_kredit;
    } cases[] = {
        {"salesman", [](auto& p) { p.sales = "S02"; }, "90,000", "290,000"},
        {"customer prefix", [](auto& p) { p.customer = "C00"; }, "640,000", "290,000"},
        {"customer", [](auto& p) { p.customer = "C002"; }, "0", "290,000"},
        {"invoice prefix", [](auto& p) { p.nota = "X"; }, "150,000", "0"},
        {"type", [](auto& p) { p.tipe = "T"; }, "70,000", "0"},
        {"company", [](auto& p) { p.company = "02"; }, "0", "0"},
        {"period", [](auto& p) { p.period.to = ymd(2024, 4, 30); }, "695,000", "790,000"},
    };
    // S02 leaves P1's 90,000 unpaid; C00 matches every customer; the prefix X gives X1 + X2 =
    // 150,000; to the end of April adds P2's 55,000 (695,000) and a further 500,000 of KREDIT
    // (790,000).
    for (const auto& c : cases) {
        auto p = params();
        c.set(p);
        reports::RecordingSink rec;
        reports::receipts::pl7_text(t, p, rec);
        const std::string& total = rec.page(1)[12];
        ASSERT_EQ(total.size(), 203u) << c.what;
        EXPECT_EQ(total.substr(23, 15), ra(c.total_kredit, 15)) << c.what;
        EXPECT_EQ(total.substr(23 + 11 * 15), ra(c.total_blm, 15)) << c.what;
    }
}

TEST_F(Pl7Test, BySalesmanWithShopCounts) {
    ASSERT_TRUE(reports::receipts::pl7_open(t, true, false));
    auto p = params();
    p.sales = "S01";  // no salesman selection in this recap
    reports::RecordingSink rec;
    reports::receipts::pl7o_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& l = rec.page(1);
    // Three salesman rows; S03 is in the master but has nothing and is not printed.
    ASSERT_EQ(l.size(), 7u + 3u + 2u + kLegend.size());
    EXPECT_EQ(l[0], "Rekap Penerimaan per Sales, Relasi : , Tipe : ");
    // 21 for code and name + 12×15 amounts + 2×5 shop counts = 211.
    EXPECT_EQ(l[3], ch(211, '='));
    EXPECT_EQ(l[6], ch(96, '=') + "|" + ch(114, '='));
    EXPECT_EQ(l[5].find('|'), 96u);
    EXPECT_EQ(l[4], kPl7oHead1);
    EXPECT_EQ(l[5], kPl7oHead2);
    // In the master's order; S03 has nothing; S09 is not in the master.
    EXPECT_EQ(l[7], "S01  BUDI            " +
                        amounts({"0", "0", "0", "0", "0", "1,100,000", "600,000", "500,000", "0", "0", "600,000",
                                 "480,000"}) + "    0    1");
    // The name is cut to 16 here, against 20 in the realisation reports.
    EXPECT_EQ(l[8], "S02  ANI SUSANTI WIJA" +
                        amounts({"290,000", "0", "0", "200,000", "50,000", "0", "0", "0", "0", "0", "0", "90,000"}) +
                        "    1    0");
    // S09 is missing from the master and is labelled "belum terdaftar"; its only figure is X1's
    // unpaid 70,000.
    EXPECT_EQ(l[9], "S09  belum terdaftar " +
                        amounts({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "70,000"}) + "    0    0");
    EXPECT_EQ(l[10], ch(211, '='));
    // The shop counts add up like the amounts: S02's 1 under Kr and S01's 1 under Tn give 1 and 1.
    EXPECT_EQ(l[11], "     * J U M L A H * " +
                         amounts({"290,000", "0", "0", "200,000", "50,000", "1,100,000", "600,000", "500,000", "0", "0",
                                  "600,000", "640,000"}) + "    1    1");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 12, l.end()), kLegend);
}

}  // namespace
