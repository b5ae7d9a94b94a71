// The due recap per customer group and currency (PL10) on a small ledger of two groups
// and customers of no group; figures worked out by hand in thousands.
#include <gtest/gtest.h>

#include "books/giro_register.h"
#include "reports/sheet_cells.h"
#include "reports/due/due_by_group.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "screen/keys.h"
#include "sheet/workbook.h"
#include "data/table_access.h"
#include "support/sheet_read.h"

namespace {

using namespace reportsfx;

// Builds a sale row (kind PIUT+) for salesman S01, with the amount as debit and zero credit. The
// type decides the column, and an empty due date is allowed. The optional ktr text is where the
// currency test puts a rate and currency, such as "15000/usd".
LedgerRow inv(const char* rel, const char* nota, const char* tipe, const char* tgl, const char* tempo,
              const char* debet, const char* ktr = "") {
    return {rel, tipe, tgl, nota, "S01", "", ktr, debet, "0", tempo, "", "", "01", "PIUT+"};
}
// A cash receipt (PIUT-) against an invoice number. At a 31-03 cut-off, N1's 200,000 of 20-03
// comes off its 1,500,000, while the 100,000 of 05-04 stays owed.
LedgerRow pay(const char* rel, const char* nota, const char* tgl, const char* kredit) {
    return {rel, "A1", tgl, nota, "S01", "T1", "TN TUNAI", "0", kredit, "", "", "", "01", "PIUT-"};
}

// The seventeen amounts by column: doubtful, last year, the months, consignment,
// returnable, total, giro, total less giro; all others zero.
struct Amt {
    // Every field starts as "0", so a case names only the columns it expects filled.
    const char *ragu = "0", *last = "0";
    // Pairs of month number (1 to 12) and printed text. A month not listed prints "0", and if a
    // month is listed twice the later pair wins.
    std::vector<std::pair<int, const char*>> months;
    const char *kons = "0", *retur = "0", *total = "0", *giro = "0", *real = "0";
};
// Joins the seventeen columns in report order with widths 8, 12, twelve of 10, then 10, 10, 12, 12
// and 12, which is 196 characters. The same layout serves data lines, sub-totals and the grand
// total.
std::string amounts(const Amt& a) {
    std::string s = ra(a.ragu, 8) + ra(a.last, 12);
    for (int m = 1; m <= 12; ++m) {
        std::string v = "0";
        for (auto [mm, x] : a.months)
            if (mm == m) v = x;
        s += ra(v, 10);
    }
    return s + ra(a.kons, 10) + ra(a.retur, 10) + ra(a.total, 12) + ra(a.giro, 12) + ra(a.real, 12);
}
// Code with width 9, a space, name with width 24, the 196 amount characters, a space and the
// currency with width 6. That gives 9 + 1 + 24 + 196 + 1 + 6 = 237, the width checked on the first
// data line.
std::string zline(const char* outlet, const char* name, const Amt& a, const char* valas = "RUPIAH") {
    return la(outlet, 9) + " " + la(name, 24) + amounts(a) + " " + la(valas, 6);
}

class Pl10Test : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        // G1 holds C001 and C002 and G2 holds C003, with indexes on both the group and the member
        // field. C004 is in no group, so it gets a line of its own.
        make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}},
                   {{"G1", "C001", ""}, {"G1", "C002", ""}, {"G2", "C003", ""}},
                   {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        write_ledger({
            inv("C001", "N1", "A1", "20240115", "20240310", "1500000.00"),
            pay("C001", "N1", "20240320", "200000.00"),
            pay("C001", "N1", "20240405", "100000.00"),                    // after the receipts date
            inv("C001", "N2", "KS", "20240201", "20240228", "300000.00"),  // a member's consignment
            inv("C001", "N3", "B ", "20230901", "20231031", "75000.00"),
            inv("C002", "M1", "A1", "20231101", "20231215", "250000.00"),
            inv("C002", "M2", "R1", "20240210", "20240301", "40000.00"),
            inv("C002", "M3", "C ", "20240210", "20240301", "99000.00"),   // never counted
            inv("C003", "X1", "A1", "20240105", "20240201", "10000.00"),
            inv("C003", "X2", "K ", "20240110", "20240131", "5000.00"),
            inv("C004", "Y1", "KS", "20240201", "20240315", "20000.00"),   // no group: by its due month
            inv("C004", "Y2", "A1", "20240201", "", "30000.00"),           // no group, no due date
            inv("C004", "Y3", "A1", "20240316", "20240415", "10000.00"),   // due after D2
        });
        // The giro tables exist empty in every case, so the report can open them even where no
        // giro is written.
        books::create_giro_tables(data);
    }
    void giros(const std::vector<std::tuple<const char*, const char*, const char*, const char*, const char*>>& rows) {
        storage::Workspace w;
        // Each index of the giro layout is attached so the appended rows are indexed too.
        storage::WorkArea& g = w.use(data + "/GIRO.DBF", "G", true);
        for (const auto& ix : books::giro_layout().indexes) g.set_index(data + "/" + ix.file + ".NTX");
        for (const auto& [form, nomor, rel, debet, kredit] : rows) {
            g.append_blank();
            g.put("FORM", form);
            g.put("NOMOR", nomor);
            g.put("RELASI", rel);
            // Every giro is dated 10-03-2024, before all three cut-offs.
            g.put("TANGGAL", date("20240310"));
            // The parse result is dereferenced, so each amount text must be a valid number.
            g.put("DEBET", *storage::Decimal::parse(debet));
            g.put("KREDIT", *storage::Decimal::parse(kredit));
            g.flush();
        }
        // Closed before the report opens GIRO.DBF itself.
        w.close_all();
    }
    reports::RecordingSink run(const reports::due::Pl10Params& p) {
        // Closing first makes the report open the files as SetUp or the test last wrote them.
        // Closing after leaves nothing open for the next run or ledger write.
        data::close_all();
        reports::due::Pl10Tables t;
        EXPECT_TRUE(reports::due::pl10_open(t));
        reports::RecordingSink rec;
        EXPECT_TRUE(reports::due::pl10_text(t, p, rec));
        data::close_all();
        return rec;
    }
    static reports::due::Pl10Params params() {
        reports::due::Pl10Params p;
        // The sales, due and receipts cut-offs all fall on 31-03-2024, printed in that order on
        // the heading's second line.
        p.d1 = p.d2 = p.d3 = ymd(2024, 3, 31);
        return p;
    }
    // Seven heading lines. local picks the rupiah-in-thousands label or the valas label on the
    // third line.
    static std::vector<std::string> heading(bool local = true) {
        return {"REKAP PIUTANG JATUH TEMPO :  TIPE , Sales : ",
                "Penjualan s/d : 31-03-2024 Jatuh Tempo s/d : 31-03-2024, TT s/d : 31-03-2024    ",
                std::string("==") + (local ? "(Rupiah / 1000 )" : "(     Valas    )") + ch(219, '='),
                "                                  |PIUTANG|    PIUTANG|                                            "
                "T A H U N   S E K A R A N G  / TH. 2024" + sp(35) + " |         |         |           |           |    PIUTANG",
                "RELASI    NAMA                    |   RAGU|    JT.TMPO|" + ch(119, '-') +
                    "|  PIUTANG|  PIUTANG|  T O T A L|       GIRO| di KURANGI MATA",
                "                                  |   RAGU|    TH.LALU|      JAN       PEB       MAR       APR       MEI"
                "       JUN       JUL       AGT       SEP       OKT       NOP       DES|    KONS.|RETUNABLE|    PIUTANG|"
                "     BLM TT|  BG MUNDUR UANG",
                ch(237, '=')};
    }
    static std::string jumlah(const Amt& a) { return "pl10:" + sp(16) + "** JUMLAH ** " + amounts(a); }
};

// G1 has doubtful 75 (N3), last year 250 (M1, due 15-12-2023), March 1,500 − 200 = 1,300 (N1),
// consignment 300 (N2) and returnable 40 (M2). The total 250 + 1,300 + 300 + 40 = 1,890 leaves the
// doubtful column out.
const Amt kG1{"75", "250", {{3, "1,300"}}, "300", "40", "1,890", "0", "1,890"};
// C003's X2 falls due on 31-01, giving January 5, and X1 on 01-02, giving February 10.
const Amt kG2{"0", "0", {{1, "5"}, {2, "10"}}, "0", "0", "15", "0", "15"};
// C004's Y1 ("KS", due 15-03) counts in March, and Y2, with no due date, counts as consignment 30.
// Y3, due 15-04, is past D2.
const Amt kC004{"0", "0", {{3, "20"}}, "30", "0", "50", "0", "50"};
// March is 1,300 + 20 = 1,320, consignment 300 + 30 = 330 and the total 1,890 + 15 + 50 = 1,955.
const Amt kAll{"75", "250", {{1, "5"}, {2, "10"}, {3, "1,320"}}, "330", "40", "1,955", "0", "1,955"};

TEST_F(Pl10Test, GroupsThenCustomersOfNoGroupInThousands) {
    auto rec = run(params());
    ASSERT_EQ(rec.pages(), 1);
    std::vector<std::string> want = heading();
    // Customers of no group come before the groups. After the grand total come a blank line and
    // the currency sum with two decimals.
    for (const std::string& l : {zline("C004", "PT DUA", kC004), zline("G1", "GROUP SATU", kG1),
                                 zline("G2", "GROUP DUA", kG2), ch(237, '='), jumlah(kAll), std::string(),
                                 "Jumlah : RUPIAH" + ra("1,955.00", 18)})
        want.push_back(l);
    EXPECT_EQ(rec.page(1), want);
    // Index 7 is the first data line, after the seven heading lines.
    EXPECT_EQ(want[7].size(), 237u);

    // "K " is not hidden by "KS"; "KS" itself is.
    auto p = params();
    p.except = "KS";
    rec = run(p);
    // Without N2, G1's consignment drops to 0 and its total to 1,890 − 300 = 1,590.
    EXPECT_EQ(rec.page(1)[8], zline("G1", "GROUP SATU", {"75", "250", {{3, "1,300"}}, "0", "40", "1,590", "0", "1,590"}));
    EXPECT_EQ(rec.page(1)[9], zline("G2", "GROUP DUA", kG2));
    // Only Y2's 30 is left for C004 once Y1 is hidden.
    EXPECT_EQ(rec.page(1)[7], zline("C004", "PT DUA", {"0", "0", {}, "30", "0", "30", "0", "30"}));
}

// A row per member with a sub-total for a group of several rows, none for a group of
// one; pages of four lines, a sub-total counting three.
TEST_F(Pl10Test, SubPerGroupAndPages) {
    auto p = params();
    p.per_group = true;
    // Pages of four lines fit the three member rows on page 1. G1's sub-total therefore opens page
    // 2.
    p.lines = 4;
    auto rec = run(p);
    ASSERT_EQ(rec.pages(), 2);
    // C001 alone has 75 doubtful, 1,300 in March and 300 consignment, a total of 1,600. C002 has
    // last year 250 and returnable 40, a total of 290.
    const Amt c001{"75", "0", {{3, "1,300"}}, "300", "0", "1,600", "0", "1,600"};
    const Amt c002{"0", "250", {}, "0", "40", "290", "0", "290"};
    std::vector<std::string> want = heading();
    // Page 1's totals are 1,940, which is 1,955 less C003's 15, not yet printed.
    for (const std::string& l : {zline("C004", "PT DUA", kC004), zline("C001", "TOKO ABADI", c001),
                                 zline("C002", "CV BARU", c002), ch(237, '='),
                                 jumlah({"75", "250", {{3, "1,320"}}, "330", "40", "1,940", "0", "1,940"}), std::string(),
                                 "Jumlah : RUPIAH" + ra("1,940.00", 18)})
        want.push_back(l);
    EXPECT_EQ(rec.page(1), want);
    want = heading();
    // The sub-total "(  2)" counts the two member rows and equals kG1. C003, alone in G2, gets no
    // sub-total, and its figures equal kG2's.
    for (const std::string& l : {ch(237, '-'), "Jml " + la("GROUP SATU", 24) + " (  2)" + amounts(kG1), std::string(),
                                 zline("C003", "UD CERIA", kG2), ch(237, '='), jumlah(kAll), std::string(),
                                 "Jumlah : RUPIAH" + ra("1,955.00", 18)})
        want.push_back(l);
    EXPECT_EQ(rec.page(2), want);
}

// Each invoice in its own currency at its own rate; a group with two currencies gets
// two rows and a sub-total, and each currency its sum.
TEST_F(Pl10Test, CurrencyMode) {
    // Each amount is divided by its rate and not by 1000. 1,500,000 / 15,000 = 100 USD in March,
    // 320,000 / 16,000 = 20 EUR in January, M1's 300,000 / 15,000 = 20 USD last year, and Y1's
    // 45,000 / 15,000 = 3 USD. The lower-case "usd" is listed as USD.
    write_ledger({
        inv("C001", "N1", "A1", "20240115", "20240310", "1500000.00", "15000/usd"),
        inv("C001", "N4", "A1", "20240115", "20240120", "320000.00", "16000/EUR"),
        inv("C002", "M1", "A1", "20231101", "20231215", "300000.00", "15000/USD"),
        inv("C002", "M2", "A1", "20240101", "20240120", "500000.00", "TANPA KURS"),  // no rate: nothing
        inv("C004", "Y1", "A1", "20240101", "20240120", "45000.00", "15000/USD"),
    });
    auto p = params();
    p.local = false;
    auto rec = run(p);
    std::vector<std::string> want = heading(false);
    const Amt c004{"0", "0", {{1, "3"}}, "0", "0", "3", "0", "3"};
    const Amt eur{"0", "0", {{1, "20"}}, "0", "0", "20", "0", "20"};
    const Amt usd{"0", "20", {{3, "100"}}, "0", "0", "120", "0", "120"};
    // The grand total line adds the currencies together (3 + 20 + 120 = 143). The closing sums
    // keep them apart: USD 3 + 120 = 123 and EUR 20.
    for (const std::string& l :
         {zline("C004", "PT DUA", c004, "USD"), zline("G1", "GROUP SATU", eur, "EUR"), zline("G1", "GROUP SATU", usd, "USD"),
          ch(237, '-'), "Jml " + la("GROUP SATU", 24) + " (  2)" + amounts({"0", "20", {{1, "20"}, {3, "100"}}, "0", "0", "140", "0", "140"}),
          std::string(), ch(237, '='), jumlah({"0", "20", {{1, "23"}, {3, "100"}}, "0", "0", "143", "0", "143"}),
          std::string(), "Jumlah : USD   " + ra("123.00", 18), "Jumlah : EUR   " + ra("20.00", 18)})
        want.push_back(l);
    EXPECT_EQ(rec.page(1), want);
}

// With the giro option a customer's giros not yet used come off its rupiah row.
TEST_F(Pl10Test, GiroNotYetOnAReceipt) {
    // C004's open giros are 50,000 + 10,000 − 10,000 = 50,000, shown as 50. C003's are 8,000 −
    // 3,000 = 5,000, shown as 5.
    giros({{"GIRO+", "BG1", "C004", "50000.00", "0"},
           {"GIRO+", "BG2", "C004", "10000.00", "0"},
           {"GIRO-", "BG2", "C004", "0", "10000.00"},  // used up
           {"GIRO+", "BG3", "C003", "8000.00", "0"},
           {"GIRO-", "BG3", "C003", "0", "3000.00"}});
    auto p = params();
    p.giro = true;
    auto rec = run(p);
    // C004's total less giro is 50 − 50 = 0.
    EXPECT_EQ(rec.page(1)[7], zline("C004", "PT DUA", {"0", "0", {{3, "20"}}, "30", "0", "50", "50", "0"}));
    // The group row takes its member C003's giro, so 15 − 5 = 10.
    EXPECT_EQ(rec.page(1)[9], zline("G2", "GROUP DUA", {"0", "0", {{1, "5"}, {2, "10"}}, "0", "0", "15", "5", "10"}));
    // With the option off the giro column is 0 again, though the giro rows remain.
    p.giro = false;
    rec = run(p);
    EXPECT_EQ(rec.page(1)[7], zline("C004", "PT DUA", kC004));
}

TEST_F(Pl10Test, NothingForAnUnknownCustomer) {
    data::close_all();
    reports::due::Pl10Tables t;
    // The tables are opened here directly, so the false result can be checked without run's
    // expectation.
    ASSERT_TRUE(reports::due::pl10_open(t));
    reports::RecordingSink rec;
    auto p = params();
    p.customer = "C9";
    EXPECT_FALSE(reports::due::pl10_text(t, p, rec));
    EXPECT_EQ(rec.pages(), 0);
}

TEST_F(Pl10Test, SheetRowsSubTotalsAndCurrencySums) {
    auto p = params();
    p.per_group = true;
    data::close_all();
    reports::due::Pl10Tables t;
    ASSERT_TRUE(reports::due::pl10_open(t));
    // The workbook is made in the test directory under the name PL10, and the tables are closed
    // before it is saved.
    sheet::Workbook wb(dir.path(), "PL10");
    ASSERT_TRUE(reports::due::pl10_sheet(t, p, wb));
    data::close_all();
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("PL10", dir.path(), wb.path());
    // The sheet shows amounts in thousands without separators. The sub-total row is labelled
    // JUMLAH with the group name and its count. The last row carries only the rupiah sum, 1,955.
    const std::string out = testsupport::read_sheet(
        dir.path(), wb.path(),
        testsupport::print_rows("1,2,4,5,6,7,8,9,10,11,12", 23) +
            "print(ws['C6'].number_format, ws['A4'].font.b, ws['E4'].coordinate in ws.merged_cells, "
            "ws['W4'].coordinate in ws.merged_cells)\n");
    EXPECT_EQ(out,
              "REKAP PIUTANG JATUH TEMPO :  TIPE : ||||||||||||||||||||||\n"
              "Penjualan s/d : 31-03-2024 Jatuh Tempo s/d : 31-03-2024, TT s/d : 31-03-2024||||||||||||||||||||||\n"
              "RELASI|NAMA|PIUTANG RAGU-RAGU|PIUTANG JT. TEMPO THLALU|TAHUN SEKARANG / TH. 2024||||||||||||"
              "PIUTANG KONSINYASI|PIUTANG RETURNABLE|TOTAL PIUTANG|GIRO BELUM TT|PIUTANG + GIRO BELUM TT|MATA UANG|CABANG\n"
              "||||JANUARI|PEBRUARI|MARET|APRIL|MEI|JUNI|JULI|AGUSTUS|SEPTEMBER|OKTOBER|NOPEMBER|DESEMBER|||||||\n"
              "C004|PT DUA|0|0|0|0|20|0|0|0|0|0|0|0|0|0|30|0|50|0|50|RUPIAH|\n"
              "C001|TOKO ABADI|75|0|0|0|1300|0|0|0|0|0|0|0|0|0|300|0|1600|0|1600|RUPIAH|\n"
              "C002|CV BARU|0|250|0|0|0|0|0|0|0|0|0|0|0|0|0|40|290|0|290|RUPIAH|\n"
              "JUMLAH|GROUP SATU (2)|75|250|0|0|1300|0|0|0|0|0|0|0|0|0|300|40|1890|0|1890||\n"
              "C003|UD CERIA|0|0|5|10|0|0|0|0|0|0|0|0|0|0|0|0|15|0|15|RUPIAH|\n"
              "|JUMLAH|75|250|5|10|1320|0|0|0|0|0|0|0|0|0|330|40|1955|0|1955||\n"
              "Jumlah : |RUPIAH|||||||||||||||||||1955||\n"
              "#,##0_);[Red](#,##0) True True True\n");
}

// The window with every value as offered, the text report through the viewer, and
// back to the window until Esc.
TEST_F(Pl10Test, WindowTextReportAndBack) {
    namespace k = screen::key;
    record_screens();
    // The Enter presses take each value the window offers, and the keys after them choose the
    // output and then leave.
    for (int i = 0; i < 15; ++i) keys({k::Enter});
    keys({'T', 'M', k::Esc, k::Esc, k::Esc});
    reports::due::PL10();
    EXPECT_TRUE(saw("PIUTANG JATUH TEMPO (Z)"));
    EXPECT_TRUE(saw("   Mata Uang Lokal : Y"));
    EXPECT_TRUE(saw("Transfer ke EXCELL"));
    EXPECT_TRUE(saw("REKAP PIUTANG JATUH TEMPO :           TIPE   , Sales :"));
    // 2,155 is 1,955 plus the 200 payment that no longer comes off N1.
    EXPECT_TRUE(saw("Jumlah : RUPIAH          2,155.00"));  // the payment of 20-03 is after today
    EXPECT_TRUE(saw("G1        GROUP SATU"));
    EXPECT_FALSE(vs.term->exhausted());
    // No work area named PIUTANG is left open once PL10 returns.
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
