// Due-class receivable recaps per customer (MNK, PL13, MND) on small ledgers; figures
// worked out by hand.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "reports/due/due_classes.h"
#include "reports/kernel/gather.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;
using reports::due::DueRecap;

const std::string kMnkHead1 =
    "                                                 PIUTANG CASH        PIUTANG   PIUTANG CASH        PIUTANG        PIUTANG          TOTAL";
const std::string kMnkHead2 =
    "RELASI    NAMA                      KOTA          JATUH TEMPO    JATUH TEMPO    JATUH TEMPO    JATUH TEMPO          BELUM        PIUTANG";
const std::string kMnkHead3 =
    "                                                   TAHUN LALU     TAHUN LALU   s/d HARI INI   s/d HARI INI    JATUH TEMPO               ";

// Six amounts in the given width each.
std::string six(std::vector<std::string> v, std::size_t w) {
    std::string s;
    for (const auto& x : v) s += ra(x, w);
    return s;
}

std::string mnk_line(const char* code, const char* name, const char* city, std::vector<std::string> v) {
    return la(code, 9) + " " + la(name, 25) + " " + la(city, 10) + six(std::move(v), 15);
}

class DueRecapTest : public ReportsTest {
protected:
    reports::due::DueRecapTables t;
    reports::due::DueRecapParams params(storage::Date d) {
        reports::due::DueRecapParams p;
        p.d1 = p.d2 = p.d3 = d;
        return p;
    }
    std::vector<std::string> run(DueRecap kind, const reports::due::DueRecapParams& p, int want_pages = -1) {
        data::close_all();
        EXPECT_TRUE(reports::due::due_recap_open(t, kind));
        reports::RecordingSink rec;
        EXPECT_TRUE(reports::due::due_recap_text(t, kind, p, rec));
        if (want_pages >= 0) {
            EXPECT_EQ(rec.pages(), want_pages);
        }
        return rec.all_lines();
    }
    // Groups with their kind, and the customers' deposits.
    void groups_and_deposits() {
        using shellcore::make_table;
        make_table(data, "OTL_GRP", {{"KODE", 'C', 9}, {"NAMA", 'C', 30}, {"JENIS", 'C', 10}},
                   {{"G2", "GROUP DUA", "OUTLET"}, {"G1", "GROUP SATU", "DISTRIBUTOR"}}, {{"OTL_GRP.NTX", "KODE"}});
        make_table(data, "TITIPAN",
                   {{"RELASI", 'C', 9}, {"NOMOR", 'C', 20}, {"TANGGAL", 'D', 8}, {"NOTA", 'C', 20},
                    {"DEBET", 'N', 15, 2}, {"KREDIT", 'N', 15, 2}},
                   {{"C001", "T1", "20240101", "", "0", "250.00"},
                    {"C003", "T2", "20240101", "", "0", "999.00"},
                    {"C001", "T3", "20240201", "", "50.00", "0"}},
                   {{"TITIPAN1.NTX", "RELASI+NOMOR"}, {"TITIPAN2.NTX", "NOMOR"},
                    {"TITIPAN3.NTX", "RELASI+DTOS(TANGGAL)"}});
    }
    static LedgerRow inv(const char* rel, const char* tipe, const char* tgl, const char* nota, const char* tempo,
                         const char* debet) {
        return {rel, tipe, tgl, nota, "S01", "", "", debet, "0", tempo, "", "", "01", "PIUT+"};
    }
    static LedgerRow pay(const char* rel, const char* tipe, const char* tgl, const char* nota, const char* kredit) {
        return {rel, tipe, tgl, nota, "S01", "T1", "TN TUNAI", "0", kredit, "", "", "", "01", "PIUT-"};
    }
};

TEST_F(DueRecapTest, MnkPageOnTheFixture) {
    // C001: N1 due to date (500,000 left by 31-03), N2 not yet due (250,000.50), the bad
    // debt N3 fell due last year. C002: M1 due (a 30-day term over February), the
    // "PIUTP" row does not count, M3's 0.60 is not yet due. C004's invoice and its
    // stray credit cancel out, so the customer has no line.
    auto lines = run(DueRecap::MNK, params(ymd(2024, 3, 31)), 1);
    const std::vector<std::string> want = {
        "REKAPILTULASI PIUTANG, RELASI :  Tipe : ",
        "Penjualan  s/d : 31-03-2024  Jatuh Tempo s/d : 31-03-2024 TT s/d : 31-03-2024",
        ch(136, '='), kMnkHead1, kMnkHead2, kMnkHead3, ch(136, '='),
        mnk_line("C001", "TOKO ABADI", "JAKARTA", {"0", "75,000", "0", "500,000", "250,001", "825,001"}),
        mnk_line("C002", "CV BARU", "BANDUNG", {"0", "0", "0", "300,000", "1", "300,001"}),
        mnk_line("C003", "UD CERIA", "SURABAYA", {"0", "0", "0", "0", "10,000", "10,000"}),
        ch(136, '='),
        la("pl13", 46) + six({"0", "75,000", "0", "800,000", "260,001", "1,135,001"}, 15),
        sp(46) + six({"0", "75,000", "0", "800,000", "260,001", "1,135,001"}, 15),
    };
    EXPECT_EQ(lines, want);
    for (std::size_t i = 2; i < 7; ++i) EXPECT_EQ(lines[i].size(), 136u) << i;
}

TEST_F(DueRecapTest, MnkPagesKeepPageSumsAndRunningTotals) {
    auto p = params(ymd(2024, 3, 31));
    p.lines = 1;
    reports::due::DueRecapParams q = p;
    ASSERT_TRUE(reports::due::due_recap_open(t, DueRecap::MNK));
    reports::RecordingSink rec;
    ASSERT_TRUE(reports::due::due_recap_text(t, DueRecap::MNK, q, rec));
    ASSERT_EQ(rec.pages(), 3);
    const auto& second = rec.page(2);
    ASSERT_EQ(second.size(), 11u);
    EXPECT_EQ(second[7], mnk_line("C002", "CV BARU", "BANDUNG", {"0", "0", "0", "300,000", "1", "300,001"}));
    EXPECT_EQ(second[9], la("pl13", 46) + six({"0", "0", "0", "300,000", "1", "300,001"}, 15));
    EXPECT_EQ(second[10], sp(46) + six({"0", "75,000", "0", "800,000", "250,001", "1,125,001"}, 15));
}

TEST_F(DueRecapTest, MnkTypePrefixAndUnknownCustomer) {
    auto p = params(ymd(2024, 3, 31));
    p.tipe = "B";
    auto lines = run(DueRecap::MNK, p, 1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "REKAPILTULASI PIUTANG, RELASI :  Tipe : B");
    EXPECT_EQ(lines[7], mnk_line("C001", "TOKO ABADI", "JAKARTA", {"0", "75,000", "0", "0", "0", "75,000"}));

    p.tipe.clear();
    p.customer = "X";
    reports::RecordingSink rec;
    EXPECT_FALSE(reports::due::due_recap_text(t, DueRecap::MNK, p, rec));
    EXPECT_EQ(rec.pages(), 0);
}

TEST_F(DueRecapTest, MnkCashTermAndNegativeNotYetDue) {
    write_ledger({
        inv("C001", "K ", "20231217", "A", "20231231", "10.00"),  // 14-day term: cash, last year
        inv("C002", "K ", "20231216", "B", "20231231", "20.00"),  // 15 days: last year
        inv("C003", "K ", "20231201", "C", "20240110", "30.00"),  // 40 days, due by D2
        inv("C003", "K ", "20231220", "D", "20240105", "40.00"),  // 16 days, due by D2: cash
        inv("C003", "K ", "20240110", "E", "20240301", "5.00"),   // not yet due
        pay("C003", "K ", "20240112", "E", "8.00"),               // ... and overpaid: dropped
    });
    auto p = params(ymd(2024, 1, 15));
    auto lines = run(DueRecap::MNK, p, 1);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[7], mnk_line("C001", "TOKO ABADI", "JAKARTA", {"10", "0", "0", "0", "0", "10"}));
    EXPECT_EQ(lines[8], mnk_line("C002", "CV BARU", "BANDUNG", {"0", "20", "0", "0", "0", "20"}));
    EXPECT_EQ(lines[9], mnk_line("C003", "UD CERIA", "SURABAYA", {"0", "0", "40", "30", "0", "70"}));
}

TEST_F(DueRecapTest, MnkCreditsCountUpToTheirOwnDate) {
    // Sales up to 31-03 but receipts only up to 29-02: the 100,000 of 10-03 is still owed.
    auto p = params(ymd(2024, 3, 31));
    p.d3 = ymd(2024, 2, 29);
    p.customer = "C001";
    auto lines = run(DueRecap::MNK, p, 1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], mnk_line("C001", "TOKO ABADI", "JAKARTA", {"0", "75,000", "0", "600,000", "250,001", "925,001"}));
}

TEST_F(DueRecapTest, MnkClassesAnInvoiceByItsEarliestRowWhateverTheRecordOrder) {
    // A's later row (a 10-day term) is stored first; the class comes from its earliest
    // row (20-12, due 31-12, 11 days: cash, last year). B's credit before its sale.
    write_ledger({
        inv("C001", "K ", "20240105", "A", "20240115", "5.00"),
        pay("C001", "K ", "20240110", "B", "3.00"),
        inv("C001", "K ", "20231220", "A", "20231231", "10.00"),
        inv("C001", "K ", "20231201", "B", "20240110", "30.00"),
    });
    auto lines = run(DueRecap::MNK, params(ymd(2024, 1, 15)), 1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], mnk_line("C001", "TOKO ABADI", "JAKARTA", {"15", "0", "0", "27", "0", "42"}));
}

// The invoices of a large shuffled ledger give the same pages whether they fit the
// gathering's memory or are spilled in sorted runs and merged.
TEST_F(DueRecapTest, MnkIsTheSameWhenItsInvoicesSpill) {
    std::vector<LedgerRow> rows;
    std::deque<std::string> texts;  // the rows point into it
    auto keep = [&](std::string v) { return texts.emplace_back(std::move(v)).c_str(); };
    std::mt19937 rnd(7);
    for (int i = 0; i < 600; ++i) {
        const char* rel = keep("C00" + std::to_string(1 + i % 4));
        const char* nota = keep("N" + std::to_string(i));
        const storage::Date day = ymd(2023, 6, 1).add_days(static_cast<int>(rnd() % 300));
        const char* tgl = keep(day.dtos());
        const char* tempo = keep(day.add_days(static_cast<int>(rnd() % 60)).dtos());
        rows.push_back(inv(rel, i % 3 ? "K " : "B ", tgl, nota, tempo, keep(std::to_string(1 + rnd() % 900) + ".00")));
        for (int k = static_cast<int>(rnd() % 3); k > 0; --k)
            rows.push_back(pay(rel, "K ", keep(day.add_days(static_cast<int>(rnd() % 90)).dtos()), nota,
                               keep(std::to_string(1 + rnd() % 300) + ".00")));
    }
    std::shuffle(rows.begin(), rows.end(), rnd);
    write_ledger(rows);
    const auto p = params(ymd(2024, 1, 31));
    const auto whole = run(DueRecap::MNK, p);
    ASSERT_GT(whole.size(), 10u);
    reports::set_gathering_budget(2000);
    const auto spilled = run(DueRecap::MNK, p);
    reports::set_gathering_budget(0);
    EXPECT_EQ(spilled, whole);
}

const std::string kPl13Head1 =
    "                                                       PIUT. CASH     PIUTANG  PIUT. CASH     PIUTANG     PIUTANG       TOTAL";
const std::string kPl13Head2 =
    "RELASI    NAMA                           KOTA            JT TEMPO   JTH TEMPO    JT TEMPO    JT TEMPO       BELUM     PIUTANG";
const std::string kPl13Head3 =
    "                                                          TH LALU     TH LALU  s/d HR INI  s/d HR INI    JT TEMPO            ";

std::string pl13_line(const char* code, const char* name, const char* city, std::vector<std::string> v) {
    return la(code, 9) + " " + la(name, 30) + " " + la(city, 12) + six(std::move(v), 12);
}

TEST_F(DueRecapTest, Pl13InThousandsWithCompany02CountingEveryPiutKind) {
    auto p = params(ymd(2024, 3, 31));
    p.company = "02";
    auto lines = run(DueRecap::PL13, p, 1);
    const std::vector<std::string> want = {
        "REKAPILTULASI PIUTANG, RELASI :  Tipe : ",
        "Penjualan  s/d : 31-03-2024  Jatuh Tempo s/d : 31-03-2024 TT s/d : 31-03-2024" + sp(35) + "(dalam 000)",
        ch(121, '=') + "02==", kPl13Head1, kPl13Head2, kPl13Head3, ch(125, '='),
        // M1 300,000 due; the "PIUTP" invoice M2 (50,000) not yet due, as M3's 0.60.
        pl13_line("C002", "CV BARU", "BANDUNG", {"0", "0", "0", "300", "50", "350"}),
        ch(125, '='),
        la("pl13", 36) + "** Sub Total **  " + six({"0", "0", "0", "300", "50", "350"}, 12),
        sp(36) + "** T O T A L **  " + six({"0", "0", "0", "300", "50", "350"}, 12),
    };
    EXPECT_EQ(lines, want);
}

TEST_F(DueRecapTest, Pl13SalesmanAndInvoicePrefixes) {
    auto p = params(ymd(2024, 3, 31));
    p.sales = "S02";
    auto lines = run(DueRecap::PL13, p, 1);
    // Only C001's N2 (salesman S02, 250,000.50 not yet due) and C002's M3 (0.60).
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], pl13_line("C001", "TOKO ABADI", "JAKARTA", {"0", "0", "0", "0", "250", "250"}));

    p.sales.clear();
    p.nota = "N3";
    lines = run(DueRecap::PL13, p, 1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], pl13_line("C001", "TOKO ABADI", "JAKARTA", {"0", "75", "0", "0", "0", "75"}));
}

TEST_F(DueRecapTest, Pl13CashInvoicesByTheirTerm) {
    // A term below 15 days (due last year) or below 30 days (due by D2) makes a cash
    // invoice, as in the rupiah recap.
    write_ledger({
        inv("C001", "K ", "20231220", "A", "20231231", "5000.00"),
        inv("C001", "K ", "20240301", "B", "20240320", "7000.00"),
        inv("C001", "K ", "20240201", "C", "20240310", "9000.00"),
    });
    auto lines = run(DueRecap::PL13, params(ymd(2024, 3, 31)), 1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], pl13_line("C001", "TOKO ABADI", "JAKARTA", {"5", "0", "7", "9", "0", "21"}));
}

std::string mnd_line(const char* code, const char* name, const char* city, std::vector<std::string> v) {
    std::string s = la(code, 9) + " " + la(name, 25) + " " + la(city, 10);
    for (int i = 0; i < 5; ++i) s += ra(v[static_cast<std::size_t>(i)], 14);
    s += ra(v[5], 15) + "|" + ra(v[6], 13) + ra(v[7], 14) + ra(v[8], 14) + "|" + ra(v[9], 14) + "|" + ra(v[10], 13);
    return s + ra(v[11], 14) + ra(v[12], 14) + ra(v[13], 14);
}

class MndTest : public DueRecapTest {
protected:
    void SetUp() override {
        DueRecapTest::SetUp();
        groups_and_deposits();
        write_ledger({
            inv("C001", "TD", "20240501", "D01", "20240630", "1000.00"),
            inv("C001", "J ", "20240501", "D02", "20240531", "200.00"),
            inv("C001", "B ", "20240101", "D03", "20240131", "300.00"),
            inv("C001", "C ", "20240101", "D04", "20240131", "50.00"),
            inv("C001", "R ", "20240101", "D05", "20240131", "70.00"),
            inv("C001", "KS", "20240615", "D07", "20240715", "20.00"),
            inv("C001", "TX", "20240101", "D08", "20240131", "30.00"),
            inv("C001", "K ", "20240610", "D09", "20240710", "500.00"),
            pay("C001", "K ", "20240620", "D09", "600.00"),
            inv("C001", "K ", "20240705", "D10", "20240804", "999.00"),
            inv("C001", "K ", "20240301", "D11", "20240415", "1000.00"),
            inv("C001", "K ", "20231201", "D12", "20231210", "40.00"),
            inv("C002", "TD", "20240501", "E01", "20240630", "1000.00"),
            inv("C003", "K ", "20240101", "F01", "20240131", "0.40"),
        });
    }
};

TEST_F(MndTest, SpecialTypesSharesAndDeposits) {
    // C001 is in group G1, a distributor: 40 % of its "TD" balance in June; C002 is in
    // no group: 20 %. The overpaid not-yet-due invoice stays negative; the invoice
    // dated after D1 is left out; the compensation is not in SALDO; deposits are
    // 250 - 50.
    auto p = params(ymd(2024, 6, 30));
    auto lines = run(DueRecap::MND, p, 1);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "REKAPILTULASI PIUTANG, RELASI :  s/d ");
    EXPECT_EQ(lines[1], "Penjualan s/d : 30-06-2024 Jatuh Tempo s/d : 30-06-2024  TT s/d : 30-06-2024");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], ch(244, '='));
    for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(lines[i].size(), 244u) << i;
    EXPECT_EQ(lines[8], mnd_line("C001", "TOKO ABADI", "JAKARTA",
                                 {"40", "0", "0", "1,000", "-100", "940", "430", "70", "20", "1,760", "200", "300",
                                  "50", "200"}));
    EXPECT_EQ(lines[9], mnd_line("C002", "CV BARU", "BANDUNG",
                                 {"0", "0", "0", "0", "0", "0", "200", "0", "0", "200", "0", "0", "0", "0"}));
    EXPECT_EQ(lines[11], "                            ** Sub Total **   " +
                             mnd_line("", "", "", {"40", "0", "0", "1,000", "-100", "940", "630", "70", "20", "1,960",
                                                   "200", "300", "50", "200"}).substr(46));
    EXPECT_EQ(lines[12].substr(0, 46), "                            ** T O T A L **   ");
    EXPECT_EQ(lines[12].substr(46), lines[11].substr(46));
}

TEST_F(MndTest, NoTdShareInSeptemberAndCustomerRange) {
    auto p = params(ymd(2024, 9, 30));
    p.customer = "C002";
    p.to = "C003";
    auto lines = run(DueRecap::MND, p, 1);
    // C002's "TD" gives nothing in September; C003's 0.40 is below one rupiah.
    EXPECT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "REKAPILTULASI PIUTANG, RELASI : C002 s/d C003");

    p.customer = "C001";
    p.to = "C001";
    lines = run(DueRecap::MND, p, 1);
    ASSERT_EQ(lines.size(), 12u);
    // The distributor's "TD" share is nothing in September either; the July invoice
    // is now in, and due like the overpaid June one.
    EXPECT_EQ(lines[8], mnd_line("C001", "TOKO ABADI", "JAKARTA",
                                 {"40", "0", "0", "1,899", "0", "1,939", "30", "70", "20", "2,359", "200", "300",
                                  "50", "200"}));
}

}  // namespace
