// Outstanding balance reports (PL12 text and spreadsheet, LBDBT) on small ledgers;
// figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>
#include <tuple>

#include "reports/due/open_invoices.h"
#include "reports/fixture.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

// Heading row of the PL12 text report; its columns line up with the fields laid out by pl12_line.
const std::string kPl12Head =
    "TANGGAL    NOMOR NOTA      ID   TP SLS  KODE      NAMA PELANGGAN           KOTA                   PIUTANG        "
    "PEMBAYARAN          RETUR             SALDO              USD TG_TEMPO   ";

// One expected invoice line, each field already in the text the report prints.
struct Inv {
    const char *date, *nota, *id, *tp, *sls, *kode, *name, *city, *piut, *bayar, *retur, *saldo, *usd, *tempo;
};
// Left-aligned fields are padded by la and separated by single spaces; amounts are right-aligned
// by ra with no separator. The widths put the dollar column at offset 157 and the due date at 175,
// so a line is 185 wide before any suffix.
std::string pl12_line(const Inv& i) {
    return std::string(i.date) + " " + la(i.nota, 15) + " " + la(i.id, 4) + " " + la(i.tp, 2) + " " + la(i.sls, 4) +
           " " + la(i.kode, 9) + " " + la(i.name, 25) + " " + la(i.city, 12) + ra(i.piut, 18) + ra(i.bayar, 18) +
           ra(i.retur, 15) + ra(i.saldo, 18) + ra(i.usd, 17) + " " + i.tempo;
}
// Appended to a customer's last invoice line: its balance and dollar sums. For C001 that is
// 500,000.00 + 250,000.50 + 75,000.00 = 825,000.50.
std::string suffix(const char* saldo, const char* usd) { return " => " + ra(saldo, 18) + " => " + ra(usd, 14) + " Us"; }
// The five sum columns of the Sub Total and T O T A L lines; the first is 17 wide because the
// label before it ends with two spaces.
std::string sums(const char* a, const char* b, const char* c, const char* d, const char* e) {
    return ra(a, 17) + ra(b, 18) + ra(c, 15) + ra(d, 18) + ra(e, 17);
}

// N1: 1,000,000.00 owed less a 500,000.00 payment leaves 500,000.00.
const Inv kN1{"15-01-2024", "N1", "01", "A1", "S01", "C001", "TOKO ABADI", "JAKARTA", "1,000,000.00", "500,000.00",
              "0.00", "500,000.00", "0.00", "14-02-2024"};
const Inv kN2{"05-03-2024", "N2", "01", "K", "S02", "C001", "TOKO ABADI", "JAKARTA", "250,000.50", "0.00",
              "0.00", "250,000.50", "0.00", "04-04-2024"};
const Inv kN3{"01-10-2023", "N3", "01", "B", "S01", "C001", "TOKO ABADI", "JAKARTA", "75,000.00", "0.00",
              "0.00", "75,000.00", "0.00", "31-10-2023"};
const Inv kM1{"01-02-2024", "M1", "02", "KS", "S01", "C002", "CV BARU", "BANDUNG", "300,000.00", "0.00",
              "0.00", "300,000.00", "0.00", "02-03-2024"};
const Inv kX1{"15-03-2024", "X1", "03", "A1", "S03", "C003", "UD CERIA", "SURABAYA", "10,000.00", "0.00",
              "0.00", "10,000.00", "0.00", "14-04-2024"};
// P1 and P2 belong to the same customer and net to 100.00 − 100.00 = 0.
const Inv kP1{"01-03-2024", "P1", "01", "A1", "S01", "C004", "PT DUA", "MEDAN", "100.00", "0.00",
              "0.00", "100.00", "0.00", "31-03-2024"};
// A stray return under its own number: no "PIUT+" row, so no due date.
const Inv kP2{"02-03-2024", "P2", "01", "A1", "S01", "C004", "PT DUA", "MEDAN", "0.00", "0.00",
              "100.00", "-100.00", "0.00", "  -  -    "};

class Pl12Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    // Every test reports as of 31-03-2024 unless it changes these parameters.
    reports::due::Pl12Params params() {
        reports::due::Pl12Params p;
        p.date = ymd(2024, 3, 31);
        return p;
    }
    // Closes every table, reopens the ledger through pl12_open, renders into a recorder, checks
    // the page count and returns all lines of all pages in order.
    std::vector<std::string> text(const reports::due::Pl12Params& p, int pages = 1) {
        data::close_all();
        EXPECT_TRUE(reports::due::pl12_open(t));
        reports::RecordingSink rec;
        EXPECT_TRUE(reports::due::pl12_text(t, p, rec));
        EXPECT_EQ(rec.pages(), pages);
        return rec.all_lines();
    }
    // The invoice numbers listed (the second field of the invoice lines).
    static std::vector<std::string> notas(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        // Invoice lines start with a dd-mm-yyyy date, so offsets 2 and 5 hold '-'; the number
        // fills offsets 11 to 25, after the 10-character date and a space.
        for (const auto& l : lines)
            if (l.size() > 30 && l[2] == '-' && l[5] == '-') out.push_back(std::string(trim_view(l.substr(11, 15))));
        return out;
    }
    // Only trailing spaces are dropped, since the number is left-aligned.
    static std::string_view trim_view(std::string_view s) {
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    }
};

TEST_F(Pl12Test, PageWithCustomerSumsOnTheLastLine) {
    // N1's payment of 05-04 is after the date; M2 is a "PIUTP" row; M3's 0.60 is not
    // shown; C004's invoice and stray return cancel out, so C004 gets no sum.
    auto lines = text(params());
    // The sums run over all seven lines: owed 1,635,100.50, paid 500,000.00, returned 100.00,
    // balance 1,635,100.50 − 500,000.00 − 100.00 = 1,135,000.50. With one page the Sub Total
    // equals the T O T A L.
    const std::vector<std::string> want = {
        "",
        "PIUTANG BELUM LUNAS, RELASI :  Tipe : , Per Tanggal : 31-03-2024",
        ch(185, '='),
        kPl12Head,
        ch(185, '='),
        pl12_line(kN1),
        pl12_line(kN2),
        pl12_line(kN3) + suffix("825,000.50", "0.00"),
        pl12_line(kM1) + suffix("300,000.00", "0.00"),
        pl12_line(kX1) + suffix("10,000.00", "0.00"),
        pl12_line(kP1),
        pl12_line(kP2),
        ch(185, '='),
        "pl12" + sp(68) + "** Sub Total **  " + sums("1,635,100.50", "500,000.00", "100.00", "1,135,000.50", "0.00"),
        sp(72) + "** T O T A L **  " + sums("1,635,100.50", "500,000.00", "100.00", "1,135,000.50", "0.00"),
    };
    EXPECT_EQ(lines, want);
}

// With two invoice lines to a page the seven invoices need four pages, and C001's third invoice
// falls on page 2.
TEST_F(Pl12Test, PagesBreakBeforeTheSumIsKnown) {
    auto p = params();
    p.lines = 2;
    data::close_all();
    ASSERT_TRUE(reports::due::pl12_open(t));
    reports::RecordingSink rec;
    ASSERT_TRUE(reports::due::pl12_text(t, p, rec));
    ASSERT_EQ(rec.pages(), 4);
    const auto& first = rec.page(1);
    // Page 1: blank, title, rule, heading, rule, N1, N2, rule, Sub Total and T O T A L.
    ASSERT_EQ(first.size(), 10u);
    // N2 carries no suffix because C001 still has N3 to come on the next page.
    EXPECT_EQ(first[6], pl12_line(kN2));
    // The page's Sub Total covers N1 and N2 only: 1,000,000.00 + 250,000.50 = 1,250,000.50.
    EXPECT_EQ(first[8], "pl12" + sp(68) + "** Sub Total **  " +
                            sums("1,250,000.50", "500,000.00", "0.00", "750,000.50", "0.00"));
    const auto& second = rec.page(2);
    // C001's sum shows on the first line of page 2 and still covers N1 and N2 from page 1.
    EXPECT_EQ(second[5], pl12_line(kN3) + suffix("825,000.50", "0.00"));
    // The T O T A L runs across pages: N1 + N2 + N3 + M1 = 1,625,000.50 owed after page 2.
    EXPECT_EQ(second[9], sp(72) + "** T O T A L **  " +
                             sums("1,625,000.50", "500,000.00", "0.00", "1,125,000.50", "0.00"));
}

TEST_F(Pl12Test, Selections) {
    struct Case {
        const char* what;
        std::function<void(reports::due::Pl12Params&)> set;
        std::vector<std::string> listed;
    };
    // Each case changes one parameter and names the invoice numbers expected, in report order. A
    // type prefix "K" lists N2 (K) and M1 (KS); hiding "K B" drops N2 and N3; a start of
    // 01-03-2024 keeps N2, X1, P1 and P2.
    const std::vector<Case> cases = {
        {"all", [](auto&) {}, {"N1", "N2", "N3", "M1", "X1", "P1", "P2"}},
        {"TN rows too", [](auto& p) { p.include_tn = true; }, {"N1", "N2", "N3", "M1", "M2", "X1", "P1", "P2"}},
        {"company 02 counts every PIUT kind", [](auto& p) { p.company = "02"; }, {"M1", "M2"}},
        {"two salesmen left out", [](auto& p) { p.except_sales = "S01,S02"; }, {"X1"}},
        {"salesman prefix", [](auto& p) { p.sales = "S0"; }, {"N1", "N2", "N3", "M1", "X1", "P1", "P2"}},
        {"types not shown", [](auto& p) { p.hide_types = "K B"; }, {"N1", "M1", "X1", "P1", "P2"}},
        {"type prefix", [](auto& p) { p.tipe = "K"; }, {"N2", "M1"}},
        {"from invoice date", [](auto& p) { p.from = ymd(2024, 3, 1); }, {"N2", "X1", "P1", "P2"}},
        {"invoice prefix on the rows", [](auto& p) { p.nota = "N"; }, {"N1", "N2", "N3"}},
        {"customer prefix", [](auto& p) { p.customer = "C004"; }, {"P1", "P2"}},
        {"handed over only", [](auto& p) { p.titipan_only = true; }, {}},
    };
    for (const Case& c : cases) {
        auto p = params();
        c.set(p);
        EXPECT_EQ(notas(text(p)), c.listed) << c.what;
    }
    // A customer that matches nothing makes pl12_text fail with no page recorded.
    data::close_all();
    ASSERT_TRUE(reports::due::pl12_open(t));
    auto p = params();
    p.customer = "X";
    reports::RecordingSink rec;
    EXPECT_FALSE(reports::due::pl12_text(t, p, rec));
    EXPECT_EQ(rec.pages(), 0);
}

TEST_F(Pl12Test, HandedOverInvoicesByTheFirstRowsJournal) {
    {
        storage::Workspace w;
        storage::WorkArea& a = w.use(data + "/PIUTANG", "P", true);
        // Record 5 is the first row of N2, so N2 counts as handed over.
        a.go_to(5);  // N2's only row
        a.put("JURNAL", "TITIP TAGIH CAB B");
        a.flush();
        // The journal is read only from an invoice's first row, so marking a later row of N1
        // leaves N1 out.
        a.go_to(2);  // a payment row of N1: not its first
        a.put("JURNAL", "TITIP TAGIH CAB B");
        a.flush();
        w.close_all();
    }
    auto p = params();
    p.titipan_only = true;
    EXPECT_EQ(notas(text(p)), std::vector<std::string>{"N2"});
}

TEST_F(Pl12Test, DollarsFromTheRateAtTheStartOfKtr) {
    // The dollar figure is the amount divided by a number at the start of KTR: 150,000.00 / 15,000
    // = 10.00 for U1, 0.00 for U2 whose KTR does not start with a number, and 10.00 / 2.5 = 4.00
    // for U3 despite the leading spaces.
    write_ledger({
        {"C001", "A1", "20240301", "U1", "S01", "", "15000 KURS", "150000.00", "0", "20240331", "", "", "01", "PIUT+"},
        {"C001", "A1", "20240301", "U2", "S01", "", "KURS 15000", "150000.00", "0", "20240331", "", "", "01", "PIUT+"},
        {"C002", "A1", "20240301", "U3", "S01", "", "  2.5", "10.00", "0", "20240331", "", "", "01", "PIUT+"},
    });
    auto lines = text(params());
    // Five head lines, three invoices, a rule, Sub Total and T O T A L.
    ASSERT_EQ(lines.size(), 11u);
    // Offset 157 is the 17-wide dollar column plus the space before the due date.
    EXPECT_EQ(lines[5].substr(157, 18), ra("10.00", 17) + " ");
    EXPECT_EQ(lines[6].substr(157, 18), ra("0.00", 17) + " ");
    // U1 and U2 are both C001, so U2 carries the sums: 300,000.00 and 10.00 dollars.
    EXPECT_EQ(lines[6].substr(185), suffix("300,000.00", "10.00"));
    EXPECT_EQ(lines[7].substr(157, 18), ra("4.00", 17) + " ");
}

// The invoices are gathered in record order: the same pages whether the rows were
// entered in index order or shuffled, and when the invoices are written in runs past
// their budget. The rate comes from the invoice's first row, the due date from its
// last "PIUT+" row.
TEST_F(Pl12Test, RowsInAnyRecordOrderAndInvoicesPastTheBudget) {
    std::deque<std::string> texts;
    // A deque never moves its elements on emplace_back, so the c_str pointers stored in the rows
    // stay valid.
    auto keep = [&](std::string s) { return texts.emplace_back(std::move(s)).c_str(); };
    std::vector<LedgerRow> rows;
    std::mt19937 rnd(3);
    for (int i = 0; i < 300; ++i) {
        char nota[16];
        // 29 and 300 share no factor, so the 300 invoice numbers are all distinct and come out of
        // index order.
        std::snprintf(nota, sizeof nota, "V%04d", (i * 29) % 300);
        const char* no = keep(nota);
        const char* rel = keep("C00" + std::to_string(1 + i % 4));
        auto on = [&](int d) { return keep(ymd(2023, 10, 1).add_days(d).dtos()); };
        int day = static_cast<int>(rnd() % 150);
        // Every third invoice carries a rate in KTR on its first row.
        const char* ktr = i % 3 == 0 ? keep(std::to_string(100 + i) + " KURS") : "";
        // First row of each invoice: every fifth is of type K, due 30 days after its date.
        rows.push_back({rel, i % 5 ? "A1" : "K ", on(day), no, "S01", "", ktr, keep(std::to_string(1000 + i) + ".00"),
                        "0", on(day + 30), "", "", "01", "PIUT+"});
        // Zero to three later rows, each 1 to 9 days after the last: a third are further PIUT+
        // rows due 45 days on, the rest returns or cash payments of up to 699.00.
        for (int k = static_cast<int>(rnd() % 4); k > 0; --k) {
            day += 1 + static_cast<int>(rnd() % 9);
            if (rnd() % 3 == 0)
                rows.push_back({rel, "A1", on(day), no, "S01", "", "", "10.00", "0", on(day + 45), "", "", "01",
                                "PIUT+"});
            else
                rows.push_back({rel, "A1", on(day), no, "S01", "T1", rnd() % 2 ? "RT RETUR" : "CS TUNAI", "0",
                                keep(std::to_string(rnd() % 700) + ".00"), "", "", "", "01", "PIUT-"});
        }
    }
    // Sorted by customer, invoice and date, so the first ledger holds its records in the same
    // order as an index on those keys would.
    std::sort(rows.begin(), rows.end(), [](const LedgerRow& x, const LedgerRow& y) {
        return std::make_tuple(std::string_view(x.relasi), std::string_view(x.nota), std::string_view(x.tanggal)) <
               std::make_tuple(std::string_view(y.relasi), std::string_view(y.nota), std::string_view(y.tanggal));
    });
    write_ledger(rows);
    auto p = params();
    reports::RecordingSink in_order;
    data::close_all();
    ASSERT_TRUE(reports::due::pl12_open(t));
    ASSERT_TRUE(reports::due::pl12_text(t, p, in_order));
    // Over 200 lines, so the comparison spans many pages and customer sums.
    ASSERT_GT(in_order.all_lines().size(), 200u);
    std::shuffle(rows.begin(), rows.end(), rnd);
    data::close_all();
    write_ledger(rows);
    // The shuffled ledger must give the very lines of the sorted one at budget 0 and at budget 1.
    for (std::size_t budget : {std::size_t(0), std::size_t(1)}) {
        reports::set_gathering_budget(budget);
        data::close_all();
        ASSERT_TRUE(reports::due::pl12_open(t));
        reports::RecordingSink shuffled;
        ASSERT_TRUE(reports::due::pl12_text(t, p, shuffled));
        EXPECT_EQ(shuffled.all_lines(), in_order.all_lines()) << budget;
    }
    // Budget 0 is restored so later tests run with it.
    reports::set_gathering_budget(0);
}

TEST_F(Pl12Test, SheetSumsEachCustomerOnItsOwn) {
    data::close_all();
    ASSERT_TRUE(reports::due::pl12_open(t));
    testsupport::TempDir dir;
    sheet::Workbook wb(dir.path(), "saldo");
    // The same ledger and parameters as the text report, written as a workbook.
    ASSERT_TRUE(reports::due::pl12_sheet(t, params(), wb));
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("PL12", dir.path(), wb.path());
    const std::string cells = sheet_cells(dir.path(), wb.path(), {"J5", "M13"});
    // C001's three invoices sit on rows 5 to 7 with their sum on row 8 (owed 1,325,000.50, balance
    // 825,000.50); M1 and X1 on rows 9 and 10 get no sum row.
    const char* want[] = {
        "1|1|str|PIUTANG BELUM LUNAS, RELASI :  Tipe : ",
        "2|1|str|per Tanggal 31-03-2024",
        "SIZE|12.0|12.0|10.0",
        "4|1|str|RELASI", "4|2|str|NAMA", "4|9|str|TG TEMPO", "4|13|str|SALDO",
        "5|1|str|C001", "5|2|str|TOKO ABADI", "5|3|str|JAKARTA", "5|4|datetime|15-01-2024", "5|5|str|N1",
        "5|6|str|A1", "5|7|str|S01", "5|8|str|01", "5|9|datetime|14-02-2024", "5|10|int|1000000",
        "5|11|int|500000", "5|12|int|0", "5|13|int|500000",
        "8|9|str|Jumlah", "8|10|float|1325000.5", "8|13|float|825000.5",
        "9|5|str|M1", "10|5|str|X1", "11|5|str|P1", "12|5|str|P2",
        // C004's sum holds its own two invoices only.
        "13|9|str|Jumlah", "13|10|int|100", "13|12|int|100", "13|13|int|0",
        "14|9|str|TOTAL", "14|10|float|1635100.5", "14|13|float|1135000.5",
        "FMT|J5|#,##0.00_);[Red](#,##0.00)",
    };
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // P2's due date is blank, so no cell is written in its due-date column.
    EXPECT_EQ(cells.find("12|9|"), std::string::npos) << cells;  // P2 has no due date
    // The TOTAL on row 14 is the last row written.
    EXPECT_EQ(cells.find("\n15|"), std::string::npos) << cells;
}

class LbdbtTest : public ReportsTest {
protected:
    reports::LedgerTables t;
};

TEST_F(LbdbtTest, FiveYearBandsOfTheInvoiceYear) {
    // The bands count back from the report's year, 2025. For C001: B1 adds 100 to 2021–2025; B2 is
    // 200 − 50 = 150 in 2016–2020; B3 of type BX adds 300 to <=2005; B4, B5 and B6 add nothing, so
    // its total is 550. C002 is of type A1 and C004 nets to zero, so neither is listed.
    write_ledger({
        {"C001", "B ", "20250110", "B1", "S01", "", "", "100.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "B ", "20200601", "B2", "S01", "", "", "200.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "B ", "20200701", "B2", "S01", "T1", "TN", "0", "50.00", "", "", "", "01", "PIUT-"},
        {"C001", "BX", "20050101", "B3", "S01", "", "", "300.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "B ", "20260101", "B4", "S01", "", "", "400.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "B ", "20250701", "B5", "S01", "", "", "999.00", "0", "", "", "", "01", "PIUT+"},
        {"C001", "B ", "20240101", "B6", "S01", "", "", "700.00", "0", "", "", "", "01", "PIUTP"},
        {"C002", "A1", "20240101", "A1", "S01", "", "", "800.00", "0", "", "", "", "01", "PIUT+"},
        {"C003", "B ", "20100101", "B7", "S01", "", "", "10.00", "0", "", "", "", "01", "PIUT+"},
        {"C004", "B ", "20100101", "B8", "S01", "", "", "10.00", "0", "", "", "", "01", "PIUT+"},
        {"C004", "B ", "20100201", "B8", "S01", "T2", "TN", "0", "10.00", "", "", "", "01", "PIUT-"},
    });
    data::close_all();
    ASSERT_TRUE(reports::due::lbdbt_open(t));
    reports::due::LbdbtParams p;
    p.date = ymd(2025, 6, 30);
    // One customer to a page, so C001 and C003 take a page each.
    p.lines = 1;
    reports::RecordingSink rec;
    ASSERT_TRUE(reports::due::lbdbt_lines(t, p, rec));
    ASSERT_EQ(rec.pages(), 2);
    auto amounts = [](std::vector<const char*> v) {
        std::string s;
        for (const char* x : v) s += ra(x, 16);
        return s;
    };
    const std::string head = "NO. KODE      NANA                                     TOTAL     2021 - 2025     2016 - "
                             "2020     2011 - 2015     2006 - 2010          <=2005";
    // The payment of 2020 counts; the invoices dated after the report date and the
    // "PIUTP" one count nothing.
    const std::string c001 = "  1 C001      " + la("TOKO ABADI", 30) + amounts({"550", "100", "150", "0", "0", "300"});
    const std::string c003 = "  2 C003      " + la("UD CERIA", 30) + amounts({"10", "0", "0", "0", "10", "0"});
    const std::string jumlah = sp(13) + "                      JUMLAH : ";
    const std::vector<std::string> page1 = {"REKAP PIUTANG BELUM LUNAS TIPE B  per TANGGAL 30-06-2025",
                                            ch(140, '='), head, ch(140, '='), c001, ch(140, '='),
                                            jumlah + amounts({"550", "100", "150", "0", "0", "300"})};
    EXPECT_EQ(rec.page(1), page1);
    EXPECT_EQ(rec.page(2)[4], c003);
    // The JUMLAH line runs across pages: 550 + 10 = 560, with C003's 10 in 2006–2010.
    EXPECT_EQ(rec.page(2)[6], jumlah + amounts({"560", "100", "150", "0", "10", "300"}));
    // The heading is as wide as the 140-character rules.
    EXPECT_EQ(head.size(), 140u);
    for (const auto& pg : rec.recorded())
        for (const auto& d : pg.detek) EXPECT_EQ(d, "C");

    // A customer that matches nothing makes lbdbt_lines fail with no page recorded.
    p.customer = "X";
    reports::RecordingSink none;
    EXPECT_FALSE(reports::due::lbdbt_lines(t, p, none));
    EXPECT_EQ(none.pages(), 0);
}

}  // namespace
