// Settlement recap per customer (PL14) on a small ledger; figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/sheet_cells.h"
#include "reports/receipts/settlement_recap.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "screen/keys.h"
#include "shell/spreadsheets.h"
#include "data/table_access.h"
#include "support/sheet_read.h"

namespace {

using namespace reportsfx;

// The column heading is 222 characters, the same width as each detail line; a test below checks
// both.
const std::string kHead =
    "  NO. KODE      NAMA                                       SALDO         PENJUALAN             RETUR"
    "          POTONGAN             BIAYA            PPN          FS & FB                BG              CASH"
    "             SALDO";

// The ten amounts of a line: opening, sales, retur, potongan, biaya, ppn, fs & fb, bg,
// cash, closing.
std::string amounts(std::vector<std::string> v) {
    // Widths of the ten amount columns, 176 in all. After the 46-character number, code and name
    // prefix that makes 222.
    const std::size_t w[] = {18, 18, 18, 18, 18, 15, 17, 18, 18, 18};
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += ra(v[i], w[i]);
    return s;
}

// Builds a ledger row with fixed type A1, nota N1 and salesman S01. The TT number T1 is set only
// when there is a remark, and the company defaults to "01".
LedgerRow row(const char* rel, const char* tgl, const char* ktr, const char* debet, const char* kredit,
              const char* form, const char* company = "01") {
    return {rel, "A1", tgl, "N1", "S01", *ktr ? "T1" : "", ktr, debet, kredit, "", "", "", company, form};
}

class Pl14Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        // BG giro (1), CS cash (2), RT return (3), DP deduction (4), XX with a class
        // digit outside 1 to 7; TN has no row.
        shellcore::make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                              {{"\xFD" "BG", "1BILYET GIRO"},
                               {"\xFD" "CS", "2CASH"},
                               {"\xFD" "RT", "3RETUR"},
                               {"\xFD" "DP", "4POTONGAN"},
                               {"\xFD" "XX", "9LAIN"}},
                              {{"SETUP.NTX", "SETUP"}});
        write_ledger(rows());
    }
    // Worked out for C001 in February with company 01. Opening is 1000 - 100 = 900, sales are 500,
    // return 30, FS & FB 50 and BG 200, so the closing is 900 + 500 - 30 - 50 - 200 = 1120. C003
    // has only credits, 10 + 20 + 5, so it closes at -35. C002's only row is after the period, so
    // it is not listed.
    static std::vector<LedgerRow> rows() {
        return {
            row("C001", "20240110", "", "1000.00", "0", "PIUT+"),
            row("C001", "20240131", "BG GIRO", "0", "100.00", "PIUT-"),  // the day before: opening
            row("C001", "20240201", "BG GIRO", "0", "200.00", "PIUT-"),  // the first day: in the period
            row("C001", "20240215", "", "500.00", "0", "PIUT+"),
            row("C001", "20240220", "TN TUNAI", "0", "50.00", "PIUT-"),  // no class: FS & FB
            row("C001", "20240229", "RT RETUR", "0", "30.00", "PIUT0"),
            row("C001", "20240210", "", "777.00", "0", "PIUTP"),          // not a counted kind
            row("C001", "20240212", "", "5000.00", "0", "PIUT+", "02"),   // another company
            row("C001", "20240301", "BG GIRO", "0", "999.00", "PIUT-"),  // after the period
            row("C002", "20240305", "", "400.00", "0", "PIUT+"),          // nothing up to the period end
            row("C003", "20240205", "XX LAIN", "0", "10.00", "PIUT-"),
            row("C003", "20240206", "CS KAS", "0", "20.00", "PIUT-"),
            row("C003", "20240207", "DP DISK", "0", "5.00", "PIUT-"),
        };
    }
    // Closes every area before and after the run, so each run opens the tables afresh and picks up
    // a ledger rewritten since the previous one.
    reports::RecordingSink run(const reports::receipts::Pl14Params& p) {
        data::close_all();
        EXPECT_TRUE(reports::receipts::pl14_open(t));
        reports::RecordingSink rec;
        reports::receipts::pl14_text(t, p, rec);
        data::close_all();
        return rec;
    }
    // The lines argument sets the page length; params(1) forces a new page for each customer.
    static reports::receipts::Pl14Params params(int lines = 50) {
        reports::receipts::Pl14Params p;
        p.company = "01";
        p.period.from = ymd(2024, 2, 1);
        p.period.to = ymd(2024, 2, 29);
        p.lines = lines;
        return p;
    }
};

const std::string kC001 = "   1. C001      " + la("TOKO ABADI", 30) +
                          amounts({"900.00", "500.00", "30.00", "0.00", "0.00", "0.00", "50.00", "200.00", "0.00",
                                   "1,120.00"});
const std::string kC003 = "   2. C003      " + la("UD CERIA", 30) +
                          amounts({"0.00", "0.00", "0.00", "5.00", "0.00", "0.00", "10.00", "0.00", "20.00", "-35.00"});

TEST_F(Pl14Test, OnePageWithClassesPeriodBoundsAndTotals) {
    auto rec = run(params());
    ASSERT_EQ(rec.pages(), 1);
    const std::vector<std::string> want = {
        "REKAPITULASI PIUTANG, RELASI ",
        "PERIODE 01-02-2024 s/d 29-02-2024",
        ch(218, '=') + "01==",
        kHead,
        ch(222, '='),
        kC001,
        kC003,
        ch(222, '='),
        la("pl14", 28) + "** Sub Total **   " +
            amounts({"900.00", "500.00", "30.00", "5.00", "0.00", "0.00", "60.00", "200.00", "20.00", "1,085.00"}),
        sp(28) + "** T O T A L **   " +
            amounts({"900.00", "500.00", "30.00", "5.00", "0.00", "0.00", "60.00", "200.00", "20.00", "1,085.00"}),
    };
    EXPECT_EQ(rec.page(1), want);
    EXPECT_EQ(kHead.size(), 222u);
    EXPECT_EQ(kC001.size(), 222u);
    for (const std::string& d : rec.recorded()[0].detek) EXPECT_EQ(d, "C");
}

// The rows are summed in record order: a ledger whose records lie in no customer or
// date order lists the same.
TEST_F(Pl14Test, RowsInAnyRecordOrderListTheSame) {
    const auto in_order = run(params()).all_lines();
    std::vector<LedgerRow> r = rows();
    std::reverse(r.begin(), r.end());
    write_ledger(r);
    EXPECT_EQ(run(params()).all_lines(), in_order);
}

TEST_F(Pl14Test, PagesHoldTheirCustomersAndCarryTheRunningTotal) {
    // Each page holds one customer; its sub total covers that page only, and the grand total on
    // the last page covers both.
    auto rec = run(params(1));
    ASSERT_EQ(rec.pages(), 2);
    const auto& p1 = rec.page(1);
    const auto& p2 = rec.page(2);
    ASSERT_EQ(p1.size(), 9u);
    EXPECT_EQ(p1[5], kC001);
    // Skipping the 46-character prefix leaves the amounts. The 28-character report tag plus the
    // 18-character label is also 46 wide, so the sub total lines up under the customer's amounts.
    EXPECT_EQ(p1[7], la("pl14", 28) + "** Sub Total **   " + kC001.substr(46));
    ASSERT_EQ(p2.size(), 9u);
    EXPECT_EQ(p2[5], kC003);
    EXPECT_EQ(p2[7], la("pl14", 28) + "** Sub Total **   " + kC003.substr(46));
    EXPECT_EQ(p2[8], sp(28) + "** T O T A L **   " +
                         amounts({"900.00", "500.00", "30.00", "5.00", "0.00", "0.00", "60.00", "200.00", "20.00",
                                  "1,085.00"}));
}

TEST_F(Pl14Test, FiltersOnCustomerAndCompany) {
    // The customer prefix keeps C003 alone (numbered from one); without a company the
    // other company's sale counts too.
    auto p = params();
    // A customer filter is added to the title, and numbering starts from one for the first line
    // shown.
    p.customer = "C003";
    auto rec = run(p);
    EXPECT_EQ(rec.page(1)[0], "REKAPITULASI PIUTANG, RELASI C003");
    EXPECT_EQ(rec.page(1)[5], "   1. " + kC003.substr(6));
    EXPECT_EQ(rec.page(1)[6], ch(222, '='));

    p = params();
    // Without a company the header rule carries no code. C001's sales become 500 + 5000 = 5500,
    // and its closing 900 + 5500 - 30 - 50 - 200 = 6120.
    p.company.clear();
    rec = run(p);
    EXPECT_EQ(rec.page(1)[2], ch(222, '='));
    EXPECT_EQ(rec.page(1)[5], "   1. C001      " + la("TOKO ABADI", 30) +
                                   amounts({"900.00", "5,500.00", "30.00", "0.00", "0.00", "0.00", "50.00", "200.00",
                                            "0.00", "6,120.00"}));
}

// A customer is listed on any amount that is not zero, however small: an opening balance
// of cents, sales of cents, a class column of cents.
TEST_F(Pl14Test, AmountsBelowOneRupiahListTheCustomer) {
    // C004's debit and credit of 5 cancel before the period, leaving an opening of 0 and no
    // movement, so it gets no line.
    write_ledger({
        row("C001", "20240110", "", "0.40", "0", "PIUT+"),         // opening only
        row("C002", "20240205", "", "0.75", "0", "PIUT+"),         // sales only
        row("C003", "20240206", "CS KAS", "0", "0.25", "PIUT-"),   // a cash credit only
        row("C004", "20240110", "", "5.00", "0", "PIUT+"),         // settled before the period
        row("C004", "20240120", "CS KAS", "0", "5.00", "PIUT-"),
    });
    auto rec = run(params());
    const auto& page = rec.page(1);
    ASSERT_GE(page.size(), 8u);
    EXPECT_EQ(page[5].substr(0, 16), "   1. C001      ");
    EXPECT_EQ(page[5].substr(46), amounts({"0.40", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.40"}));
    EXPECT_EQ(page[6].substr(0, 16), "   2. C002      ");
    EXPECT_EQ(page[6].substr(46), amounts({"0.00", "0.75", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.75"}));
    EXPECT_EQ(page[7].substr(0, 16), "   3. C003      ");
    EXPECT_EQ(page[7].substr(46), amounts({"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.25", "-0.25"}));
    EXPECT_EQ(page[8], ch(222, '='));  // C004 has nothing to show
}

TEST_F(Pl14Test, SheetRowsAndTotal) {
    data::close_all();
    ASSERT_TRUE(reports::receipts::pl14_open(t));
    shell::XlsReport x("PL14");
    reports::receipts::pl14_sheet(t, params(), x);
    keys({screen::key::Enter});
    ASSERT_TRUE(x.finish());
    reportsfx::expect_book("PL14", dir.path(), x.path());
    data::close_all();
    // Prints rows 1, 2 and 4 to 7 across 13 columns, then the number format of an amount cell and
    // the bold and fill of the TOTAL cell. Amounts are stored as numbers, so 1,120.00 reads back
    // as 1120.
    const std::string out = testsupport::read_sheet(
        dir.path(), x.path(),
        testsupport::print_rows("1,2,4,5,6,7", 13) +
            "print(ws['D5'].number_format)\nprint(ws['C7'].font.b, ws['C7'].fill.fgColor.rgb != '00000000')\n");
    EXPECT_EQ(out,
              "REKAP POTONGAN TT, Relasi : ||||||||||||\n"
              "PERIODE : 01-02-2024 s/d 29-02-2024||||||||||||\n"
              "NO.|KODE|NAMA|SALDO|PENJUALAN|RETUR|POTONGAN|BIAYA|PPN|FS & FB|BG|CASH|SALDO\n"
              "1|C001|TOKO ABADI|900|500|30|0|0|0|50|200|0|1120\n"
              "2|C003|UD CERIA|0|0|0|5|0|0|10|0|20|-35\n"
              "||TOTAL|900|500|30|5|0|0|60|200|20|1085\n"
              "#,##0.00_);[Red](#,##0.00)\n"
              "True True\n");
}

class PlpotTest : public ReportsTest {
protected:
    reports::LedgerTables t;
    void SetUp() override {
        ReportsTest::SetUp();
        // The nota is longer than the 13 characters the text line allows. The text shows it cut to
        // N123456789012, while the sheet keeps it whole.
        LedgerRow numbered = row("C001", "20240205", "DP POTONG", "0", "40.00", "PIUT0");
        numbered.nomor = "BKT-9";
        numbered.nota = "N1234567890123456";
        // Only PIUT- and PIUT0 credits with a DC or DP remark count in the period and company. So
        // C001 has 100 + 40 = 140, C003 has 25, and the total is 165.
        write_ledger({
            row("C001", "20240203", "DC DISKON", "0", "100.00", "PIUT-"),
            numbered,
            row("C001", "20240206", "DC DISKON", "0", "5.00", "PIUT+"),   // not a credit kind
            row("C001", "20240131", "DC DISKON", "0", "7.00", "PIUT-"),   // before the period
            row("C001", "20240210", "BG GIRO", "0", "500.00", "PIUT-"),   // not a deduction
            row("C003", "20240207", "DC DISKON", "0", "25.00", "PIUT-"),
            row("C004", "20240229", "DC DISKON", "0", "1.50", "PIUT-", "02"),
        });
    }
    // An empty code lists every deduction code; "DC" keeps only those remarks.
    static reports::receipts::PlpotParams params(std::string code = {}, int lines = 50) {
        reports::receipts::PlpotParams p;
        p.company = "01";
        p.period.from = ymd(2024, 2, 1);
        p.period.to = ymd(2024, 2, 29);
        p.code = std::move(code);
        p.lines = lines;
        return p;
    }
    std::vector<std::string> run(const reports::receipts::PlpotParams& p, int want_pages = 1) {
        data::close_all();
        EXPECT_TRUE(reports::receipts::plpot_open(t));
        reports::RecordingSink rec;
        reports::receipts::plpot_text(t, p, rec);
        data::close_all();
        EXPECT_EQ(rec.pages(), want_pages);
        return rec.all_lines();
    }
    static std::string line(const char* no, const char* date, const char* nota, const char* rel, const char* name,
                            const char* amount, const char* ktr, const char* nomor = "") {
        // Fields laid out to 141 characters: 4+1+10+1+7+1+13+4+9+1+30+15+1+24+20. The amount ends
        // at column 96.
        return ra(no, 4) + " " + date + " " + la("T1", 7) + " " + la(nota, 13) + " A1 " + la(rel, 9) + " " +
               la(name, 30) + ra(amount, 15) + " " + la(ktr, 24) + la(nomor, 20);
    }
};

const std::vector<std::string> kPotHead = {
    "PERINCIAN POTONGAN TT",
    "",
    "PERIODE : 01-02-2024 s/d 29-02-2024",
    ch(141, '='),
    " No. Tanggal    Nomor   Nomor            Kode      Nama                                  Nominal Keterangan "
    "             NOMOR               ",
    "     TT         TT      Nota             Relasi    Relasi                               Potongan Potongan   "
    "                                 ",
    ch(141, '='),
};

TEST_F(PlpotTest, LinesWithCustomerSumsAndRunningTotal) {
    auto lines = run(params());
    std::vector<std::string> want = kPotHead;
    // The customer sum spans 63 + 7 + 9 + 17 = 96 and the grand total 72 + 7 + 17 = 96, so both
    // end under the amount column.
    for (const std::string& l : {
             line("1", "03-02-2024", "N1", "C001", "TOKO ABADI", "100.00", "DC DISKON"),
             line("2", "05-02-2024", "N123456789012", "C001", "TOKO ABADI", "40.00", "DP POTONG", "BKT-9"),
             ch(141, '-'),
             sp(63) + "Jumlah " + la("C001", 9) + ra("140.00", 17),
             std::string(),
             line("1", "07-02-2024", "N1", "C003", "UD CERIA", "25.00", "DC DISKON"),
             ch(141, '='),
             sp(72) + "Jumlah " + ra("165.00", 17),
         })
        want.push_back(l);
    EXPECT_EQ(lines, want);
    EXPECT_EQ(want[7].size(), 141u);
}

TEST_F(PlpotTest, DeductionCodeAndPages) {
    // "DC" keeps one line per customer: no customer sums; numbering restarts with C003.
    auto lines = run(params("DC", 1), 2);
    // Each of the two pages has the 7 heading lines plus 3 more: 2 × 10 = 20.
    ASSERT_EQ(lines.size(), 2 * (kPotHead.size() + 3));
    EXPECT_EQ(lines[7], line("1", "03-02-2024", "N1", "C001", "TOKO ABADI", "100.00", "DC DISKON"));
    EXPECT_EQ(lines[9], sp(72) + "Jumlah " + ra("100.00", 17));
    EXPECT_EQ(lines[17], line("1", "07-02-2024", "N1", "C003", "UD CERIA", "25.00", "DC DISKON"));
    // The second page's Jumlah carries the running total 100 + 25 = 125, not C003's 25 alone.
    EXPECT_EQ(lines[19], sp(72) + "Jumlah " + ra("125.00", 17));
}

TEST_F(PlpotTest, SheetRowsGroupAndTotal) {
    data::close_all();
    ASSERT_TRUE(reports::receipts::plpot_open(t));
    shell::XlsReport x("PLPOT");
    reports::receipts::plpot_sheet(t, params(), x);
    keys({screen::key::Enter});
    ASSERT_TRUE(x.finish());
    reportsfx::expect_book("PLPOT", dir.path(), x.path());
    data::close_all();
    // Unlike the text report, the sheet keeps numbering across customers (C003 is number 3). It
    // stores the date as a real date and keeps the full nota.
    const std::string out = testsupport::read_sheet(
        dir.path(), x.path(),
        testsupport::print_rows("1,2,4,5,6,7,8,9", 10) +
            "print(ws['B5'].value.date(), ws['H5'].number_format)\n");
    EXPECT_EQ(out,
              "PERINCIAN POTONGAN TT, Relasi : |||||||||\n"
              "PERIODE : 01-02-2024 s/d 29-02-2024|||||||||\n"
              "NO.|TANGGAL|NOMOR TT|NOMOR NOTA|TYPE|RELASI|NAMA|NOMINAL|KETERANGAN|NOMOR\n"
              "1|2024-02-03 00:00:00|T1|N1|A1|C001|TOKO ABADI|100|DC DISKON|\n"
              "2|2024-02-05 00:00:00|T1|N1234567890123456|A1|C001|TOKO ABADI|40|DP POTONG|BKT-9\n"
              "||||||JUMLAH C001|140||\n"
              "3|2024-02-07 00:00:00|T1|N1|A1|C003|UD CERIA|25|DC DISKON|\n"
              "||||||JUMLAH|165||\n"
              "2024-02-03 #,##0.00_);[Red](#,##0.00)\n");
}

}  // namespace
