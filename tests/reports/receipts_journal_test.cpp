// Receipts journal on a small ledger of receipts; figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "books/giro_register.h"
#include "reports/fixture.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "reports/ledger/receipts_journal.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "storage/workarea.h"

namespace {

using namespace reportsfx;

// One PIUTANG ledger row as text, in the order SetUp puts its fields. Dates are yyyymmdd or empty.
// Debet and kredit must parse as decimals, because the parse result is dereferenced.
struct Row {
    const char* kdcb;
    const char* tt;
    const char* relasi;
    const char* tanggal;
    const char* cecking;
    const char* nota;
    const char* sales;
    const char* ktr;
    const char* debet;
    const char* kredit;
    const char* tempo;
    const char* nomor;
    const char* code_id;
    const char* form;
};

// SetUp writes the ledger and the giro register and closes them. Each test then opens its own
// tables through pl3_open.
class Pl3Test : public ReportsTest {
protected:
    reports::ledger::Pl3Tables tables;
    void SetUp() override {
        ReportsTest::SetUp();
        const std::vector<Row> rows = {
            // Invoices (no receipt, no credit).
            {"", "", "C001", "20240201", "20240201", "INV-0001", "S01", "", "400000", "0", "20240302", "", "01", "PIUT+"},
            {"", "", "C001", "20240210", "20240210", "INV-0002", "S01", "", "107500", "0", "20240311", "", "01", "PIUT+"},
            // Receipt T000001: giro, cash, discount and tax.
            {"JKT", "T000001", "C001", "20240305", "20240306", "INV-0001", "S01", "BG GIRO", "0", "400000", "",
             "GR-001", "01", "PIUT-"},
            {"JKT", "T000001", "C001", "20240305", "20240306", "INV-0002", "S01", "CS TUNAI", "0", "100000", "", "",
             "01", "PIUT-"},
            {"JKT", "T000001", "C001", "20240305", "20240306", "INV-0002", "S01", "DC DISKON", "0", "5000", "", "",
             "01", "PIUT-"},
            {"JKT", "T000001", "C001", "20240305", "20240306", "INV-0002", "S01", "DP PPN", "0", "2500", "", "", "01",
             "PIUT-"},
            // Receipt T000002: only zero credits.
            {"JKT", "T000002", "C002", "20240310", "20240310", "INV-0003", "S02", "BG GIRO", "0", "0", "", "GR-002",
             "02", "PIUT-"},
            // Receipt T000003: return, fee, transfer, tax, a "PIUTP" row and a row after the period.
            {"JKT", "T000003", "C002", "20240320", "20240321", "INV-0003", "S02", "RT RETUR", "0", "7000", "", "",
             "02", "PIUT0"},
            {"JKT", "T000003", "C002", "20240320", "20240321", "INV-0003", "S02", "FS FREE", "0", "1000", "", "", "02",
             "PIUT-"},
            {"JKT", "T000003", "C002", "20240320", "20240321", "INV-0003", "S02", "TR TRANSFER", "0", "3000", "", "",
             "02", "PIUT-"},
            {"JKT", "T000003", "C002", "20240320", "20240321", "INV-0003", "S02", "DP PPN", "0", "500", "", "", "02",
             "PIUT-"},
            {"JKT", "T000003", "C002", "20240320", "20240321", "INV-0003", "S02", "CS TUNAI", "0", "800", "", "", "02",
             "PIUTP"},
            {"JKT", "T000003", "C002", "20240401", "20240401", "INV-0003", "S02", "CS TUNAI", "0", "900", "", "", "02",
             "PIUT-"},
        };
        // The ledger table and its index files come from the piutang layout. Every layout index is
        // attached before the first append, so the appended rows go through them as well.
        const books::TableLayout& desc = books::piutang_layout();
        std::string path = books::create_table(data, desc);
        storage::Workspace w;
        storage::WorkArea& a = w.use(path, "P", true);
        for (const auto& ix : desc.indexes) a.set_index(data + "/" + ix.file + ".NTX");
        for (const Row& r : rows) {
            a.append_blank();
            a.put("KDCB", r.kdcb);
            a.put("TT", r.tt);
            a.put("RELASI", r.relasi);
            a.put("TIPE", "A1");
            a.put("TANGGAL", date(r.tanggal));
            a.put("CECKING", date(r.cecking));
            a.put("NOTA", r.nota);
            a.put("SALES", r.sales);
            a.put("KTR", r.ktr);
            a.put("DEBET", *storage::Decimal::parse(r.debet));
            a.put("KREDIT", *storage::Decimal::parse(r.kredit));
            a.put("TEMPO", date(r.tempo));
            a.put("NOMOR", r.nomor);
            a.put("CODE_ID", r.code_id);
            a.put("FORM", r.form);
            // Each row is flushed before the next append_blank starts a new one.
            a.flush();
        }
        books::create_giro_tables(data);
        storage::WorkArea& g = w.use(data + "/GIRO.DBF", "G", true);
        for (const auto& ix : books::giro_layout().indexes) g.set_index(data + "/" + ix.file + ".NTX");
        // The register's first row of GR-001 in NOMOR+FORM order is the received giro.
        for (auto [form, tanggal] : {std::pair{"GIRO-", "20240305"}, std::pair{"GIRO+", "20240308"}}) {
            // '+' sorts before '-', so the GIRO+ row dated 08-03 comes first for GR-001. That is
            // the TG_GIRO date the tests expect, not the 05-03 of the GIRO- row.
            g.append_blank();
            g.put("FORM", form);
            g.put("NOMOR", "GR-001");
            g.put("TANGGAL", date(tanggal));
            g.flush();
        }
        // All work areas are closed before any test opens the tables through pl3_open.
        w.close_all();
    }

    // A March 2024 period by receipt date. Company, line count and mode keep their defaults.
    reports::ledger::Pl3Params params() {
        reports::ledger::Pl3Params p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

// A detail line up to the class block.
std::string head(int no, const char* date, const char* tt, const char* nota, const char* id, const char* rel,
                 const char* name, const char* kredit, const char* nomor, const char* giro) {
    // The parts add up to 118 characters, from the running number through the giro date. Later
    // tests pass this offset to substr to reach the class block.
    return ra(std::to_string(no), 4) + " " + date + " " + la(tt, 7) + " A1 " + la(nota, 12) + " " + la(id, 2) + " " +
           la(rel, 9) + " " + la(name, 20) + " " + ra(kredit, 17) + " " + la(nomor, 15) + " " + giro;
}

// The sums of a sub total or page closing line after its label.
std::string sums(const char* jumlah, const char* giro, const char* tunai, const char* retur, const char* pot,
                 const char* disc, const char* fsfb, const char* bank) {
    // The 43 spaces stand under the fields ahead of JUMLAH, and the 28 stand under the giro number
    // and date, before the class sums begin.
    return sp(43) + ra(jumlah, 17) + sp(28) + ra(giro, 17) + " " + ra(tunai, 17) + " " + ra(retur, 17) + " " +
           ra(pot, 14) + " " + ra(disc, 14) + " " + ra(fsfb, 14) + " " + ra(bank, 17) + " ";
}

// The header is 235 wide, the same as the '=' rules, with a '|' before BANK LOKAL.
const char* kColumns =
    " NO. TANGGAL    T.T.    Tp NOMOR NOTA   ID KODE      NAMA PELANGGAN             JUMLAH (Rp) NOMOR GIRO      "
    "TG_GIRO            GIRO(Rp.)        TUNAI(Rp.)        RETUR(Rp.)  POTONGAN (Rp)     DISC.(Rp.)    FS/FB (Rp.)|"
    "       BANK LOKAL";
// An empty date prints as ten characters, the width of dd-mm-yyyy.
const char* kNoDate = "  -  -    ";

// With default params, the PIUTP cash line of T000003 is not listed and the April line lies
// outside the period. That leaves four lines of T000001 and four of T000003.
TEST_F(Pl3Test, ByReceiptDateGroupsReceiptsAndSpreadsClasses) {
    ASSERT_TRUE(reports::ledger::pl3_open(tables));
    reports::RecordingSink rec;
    reports::ledger::pl3_text(tables, params(), rec);
    ASSERT_EQ(rec.pages(), 1);
    std::vector<std::string> want = {"JOURNAL PENERIMAAN, RELASI : ", "Periode : 01-03-2024 s/d 31-03-2024",
                                     ch(235, '='), kColumns, ch(235, '=')};
    // The receipt's TANGGAL is printed, not its CECKING of 06-03.
    const char* d1 = "05-03-2024";
    // The giro line puts 400,000 under GIRO and again under BANK LOKAL after the '|'. Its TG_GIRO
    // is the register date of GR-001.
    want.push_back(head(1, d1, "T000001", "INV-0001", "BG", "C001", "TOKO ABADI", "400,000.00", "GR-001",
                        "08-03-2024") +
                   " " + ra("400,000.00", 17) + sp(81) + "|" + ra("400,000.00", 17));
    want.push_back(head(1, d1, "T000001", "INV-0002", "CS", "C001", "TOKO ABADI", "100,000.00", "", kNoDate) +
                   sp(19) + ra("100,000.00", 17) + sp(63) + "|" + ra("100,000.00", 17));
    want.push_back(head(1, d1, "T000001", "INV-0002", "DC", "C001", "TOKO ABADI", "5,000.00", "", kNoDate) + sp(70) +
                   ra("5,000.00", 14) + sp(15) + "|");
    // A tax line is a deduction in the text output.
    want.push_back(head(1, d1, "T000001", "INV-0002", "DP", "C001", "TOKO ABADI", "2,500.00", "", kNoDate) + sp(55) +
                   ra("2,500.00", 14) + sp(30) + "|");
    want.push_back(ch(235, '-'));
    // JUMLAH is 400,000 + 100,000 + 5,000 + 2,500 = 507,500. BANK LOKAL is giro plus cash,
    // 500,000, and the 2,500 tax sits under POTONGAN.
    want.push_back("            ** sub total TT ** " +
                   sums("507,500.00", "400,000.00", "100,000.00", "0.00", "2,500.00", "5,000.00", "0.00",
                        "500,000.00"));
    want.push_back("");
    // T000002 has only zero credits: no line, no sub total, no number.
    const char* d3 = "20-03-2024";
    want.push_back(head(2, d3, "T000003", "INV-0003", "FS", "C002", "CV BARU", "1,000.00", "", kNoDate) + sp(85) +
                   ra("1,000.00", 14) + "|");
    // A transfer code counts in JUMLAH only.
    want.push_back(head(2, d3, "T000003", "INV-0003", "TR", "C002", "CV BARU", "3,000.00", "", kNoDate));
    want.push_back(head(2, d3, "T000003", "INV-0003", "DP", "C002", "CV BARU", "500.00", "", kNoDate) + sp(55) +
                   ra("500.00", 14) + sp(30) + "|");
    // Kinds sort within a receipt: the "PIUT0" return comes after the "PIUT-" lines.
    want.push_back(head(2, d3, "T000003", "INV-0003", "RT", "C002", "CV BARU", "7,000.00", "", kNoDate) + sp(37) +
                   ra("7,000.00", 17) + sp(45) + "|");
    want.push_back(ch(235, '-'));
    want.push_back("            ** sub total TT ** " +
                   sums("11,500.00", "0.00", "0.00", "7,000.00", "500.00", "0.00", "1,000.00", "0.00"));
    want.push_back("");
    want.push_back(ch(235, '='));
    // The grand JUMLAH is 507,500 + 11,500 = 519,000, and POTONGAN is 2,500 + 500 = 3,000.
    want.push_back("               ** Sub Total ** " + sums("519,000.00", "400,000.00", "100,000.00", "7,000.00",
                                                            "3,000.00", "5,000.00", "1,000.00", "500,000.00"));
    want.push_back("               ** T O T A L ** " + sums("519,000.00", "400,000.00", "100,000.00", "7,000.00",
                                                            "3,000.00", "5,000.00", "1,000.00", "500,000.00"));
    ASSERT_EQ(rec.page(1).size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rec.page(1)[i], want[i]) << "line " << i;
    // No line passes 236 characters; the rules are 235.
    for (const auto& l : rec.page(1)) EXPECT_LE(l.size(), 236u);
}

// By input date, 21-03 selects the T000003 lines, whose CECKING is that day. T000001 (06-03) and
// the April line (01-04) drop out.
TEST_F(Pl3Test, ByInputDateCountsUnclassedLinesAsCashOrGiroInText) {
    ASSERT_TRUE(reports::ledger::pl3_open(tables));
    auto p = params();
    p.by_input = true;
    p.period.from = p.period.to = ymd(2024, 3, 21);
    p.company = "02";  // every PIUT kind
    reports::RecordingSink rec;
    reports::ledger::pl3_text(tables, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& page = rec.page(1);
    EXPECT_EQ(page[1], "Tgl Input : 21-03-2024 s/d 21-03-2024");
    // The company code is written into the end of the top rule, which keeps its 235 width.
    EXPECT_EQ(page[2], ch(231, '=') + "02==");
    // FS, TR (cash: no number), DP, RT and the "PIUTP" cash line; the April line is out.
    ASSERT_EQ(page.size(), 5u + 5 + 3 + 3);
    // page[6] is the TR line. It has no giro number, so its 3,000 goes under TUNAI and under BANK
    // LOKAL.
    EXPECT_EQ(page[6].substr(118), sp(19) + ra("3,000.00", 17) + sp(63) + "|" + ra("3,000.00", 17));
    // page[9] is the PIUTP cash line, sorted after the PIUT- and PIUT0 kinds.
    EXPECT_EQ(page[9].substr(118), sp(19) + ra("800.00", 17) + sp(63) + "|" + ra("800.00", 17));
    // JUMLAH is 1,000 + 3,000 + 500 + 7,000 + 800 = 12,300. TUNAI and BANK LOKAL are both 3,000 +
    // 800 = 3,800.
    EXPECT_EQ(page[11], "            ** sub total TT ** " +
                            sums("12,300.00", "0.00", "3,800.00", "7,000.00", "500.00", "0.00", "1,000.00",
                                 "3,800.00"));
}

TEST_F(Pl3Test, PagesBreakOnTheLineCount) {
    ASSERT_TRUE(reports::ledger::pl3_open(tables));
    auto p = params();
    p.lines = 4;  // the counter starts at 1: four details, then the sub total goes over
    reports::RecordingSink rec;
    reports::ledger::pl3_text(tables, p, rec);
    ASSERT_EQ(rec.pages(), 3);
    // Page 1: the four lines of T000001, closed with their sums.
    ASSERT_EQ(rec.page(1).size(), 5u + 4 + 3);
    // Page 1 is five header lines and four details, then the rule at 9, the page's Sub Total at 10
    // and T O T A L at 11. The receipt's own sub total is pushed to the next page.
    EXPECT_EQ(rec.page(1)[10], "               ** Sub Total ** " + sums("507,500.00", "400,000.00", "100,000.00",
                                                                         "0.00", "2,500.00", "5,000.00", "0.00",
                                                                         "500,000.00"));
    // Page 2: the sub total of T000001 and the first line of T000003.
    EXPECT_EQ(rec.page(2)[5], ch(235, '-'));
    // Page 2 has the header, then T000001's dash rule, sub total TT and blank line, one T000003
    // detail numbered 2, and the three closing lines.
    ASSERT_EQ(rec.page(2).size(), 5u + 3 + 1 + 3);
    EXPECT_EQ(rec.page(2)[8].substr(0, 5), "   2 ");
    // Page 3 holds the remaining three T000003 details, their sub total block and the closing
    // lines. Its T O T A L covers every page.
    EXPECT_EQ(rec.page(3).size(), 5u + 3 + 3 + 3);
    EXPECT_EQ(rec.page(3).back(), "               ** T O T A L ** " +
                                      sums("519,000.00", "400,000.00", "100,000.00", "7,000.00", "3,000.00",
                                           "5,000.00", "1,000.00", "500,000.00"));
}

// With by_input, 06-03 to 21-03 takes T000001 (CECKING 06-03) and T000003 (21-03) but not the
// PIUTP line. T000002's zero credits give no row, so the sheet ends at row 15.
TEST_F(Pl3Test, SpreadsheetKeepsTaxApartAndLooksUpInvoiceDates) {
    ASSERT_TRUE(reports::ledger::pl3_open(tables));
    auto p = params();
    p.by_input = true;  // classes by code in the spreadsheet, whatever the mode
    p.period.from = ymd(2024, 3, 6);
    p.period.to = ymd(2024, 3, 21);
    // The workbook "terima" is written into the fixture's temporary directory.
    sheet::Workbook wb(dir.path(), "terima");
    reports::ledger::pl3_sheet(tables, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // The expected strings show one "row|column|type|value" line per cell, plus SIZE and FMT lines
    // for the named cells, each ending in a newline. That is why every probe below appends "\n".
    const std::string cells = sheet_cells(dir.path(), wb.path(), {"I5", "S5"});
    // Columns 20 and 21 hold the invoice's TANGGAL and TEMPO, looked up by NOTA. Unlike the text
    // output, tax goes to PPN (16) while POTONGAN (15) stays 0. T000003's BANK LOKAL (19) is 0
    // because TR counts in no class.
    const char* want[] = {
        "1|1|str|PELUNASAN PIUTANG TT",
        "2|1|str|PERIODE 06-03-2024 s/d 21-03-2024",
        "SIZE|12.0|12.0|10.0",
        "4|1|str|NO.", "4|9|str|JUMLAH (Rp)", "4|16|str|PPN", "4|19|str|BANK LOKAL", "4|21|str|TG. TEMPO",
        "5|1|int|1", "5|2|datetime|05-03-2024", "5|3|str|T000001", "5|4|str|A1", "5|5|str|INV-0001", "5|6|str|BG",
        "5|7|str|C001", "5|8|str|TOKO ABADI", "5|9|int|400000", "5|10|str|GR-001", "5|11|datetime|08-03-2024",
        "5|12|int|400000", "5|19|int|400000", "5|20|datetime|01-02-2024", "5|21|datetime|02-03-2024",
        "6|13|int|100000", "6|19|int|100000", "6|20|datetime|10-02-2024",
        "7|17|int|5000",
        "8|16|int|2500",  // DP: PPN
        "9|8|str|sub total TT", "9|9|int|507500", "9|12|int|400000", "9|13|int|100000", "9|14|int|0",
        "9|15|int|0", "9|16|int|2500", "9|17|int|5000", "9|18|int|0", "9|19|int|500000",
        "10|1|int|2", "10|18|int|1000",
        "11|6|str|TR", "11|9|int|3000",
        "12|16|int|500", "13|14|int|7000",
        "14|8|str|sub total TT", "14|9|int|11500", "14|16|int|500", "14|19|int|0",
        "15|8|str|TOTAL TT", "15|9|int|519000", "15|16|int|3000", "15|19|int|500000",
        "FMT|I5|#,##0.00_);[Red](#,##0.00)", "FMT|S5|#,##0.00_);[Red](#,##0.00)",
    };
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // The transfer line stands in no class column.
    for (int c = 12; c <= 19; ++c) EXPECT_EQ(cells.find("\n11|" + std::to_string(c) + "|"), std::string::npos) << c;
    // There is no row 16; nothing follows the TOTAL TT row.
    EXPECT_EQ(cells.find("\n16|"), std::string::npos) << cells;
}

// INV-0001 has an invoice row dated 01-02 and due 02-03. INV-0003 appears only on receipt lines,
// so both of its dates come back empty.
TEST_F(Pl3Test, InvoiceDatesOfAMissingInvoiceAreEmpty) {
    ASSERT_TRUE(reports::ledger::pl3_open(tables));
    auto [d, t] = reports::ledger::CARITANGGALNOTA(*tables.invoices, "INV-0001");
    EXPECT_EQ(d, ymd(2024, 2, 1));
    EXPECT_EQ(t, ymd(2024, 3, 2));
    auto [d2, t2] = reports::ledger::CARITANGGALNOTA(*tables.invoices, "INV-0003");
    EXPECT_TRUE(d2.empty());
    EXPECT_TRUE(t2.empty());
}

// Past the budget for the giro numbers held in memory the lines are joined with the
// register by sorting: the same pages by receipt and by input date, each line with the
// date of its number's first register row (by FORM, then record number), none for a
// number the register lacks or a blank one.
TEST_F(Pl3Test, GiroNumbersPastTheBudgetAreJoinedBySorting) {
    // A fixed seed keeps the random ledger and register the same on every run.
    std::mt19937 rnd(5);
    auto number = [](int n) {
        char s[16];
        std::snprintf(s, sizeof s, "GX-%03d", n);
        return std::string(s);
    };
    {
        storage::Workspace w;
        // These 400 rows are added to the table that SetUp already filled.
        storage::WorkArea& a = w.use(data + "/" + books::piutang_layout().name, "P", true);
        for (const auto& ix : books::piutang_layout().indexes) a.set_index(data + "/" + ix.file + ".NTX");
        for (int i = 0; i < 400; ++i) {
            char tt[8];
            // TT takes one of 120 numbers, so most receipts get several lines.
            std::snprintf(tt, sizeof tt, "R%06d", static_cast<int>(rnd() % 120));
            const int n = static_cast<int>(rnd() % 150);
            const storage::Date day = ymd(2024, 3, 1).add_days(static_cast<int>(rnd() % 31));
            a.append_blank();
            a.put("KDCB", rnd() % 3 ? "JKT" : "BDG");
            a.put("TT", tt);
            a.put("RELASI", "C00" + std::to_string(1 + rnd() % 3));
            a.put("TIPE", "A1");
            a.put("TANGGAL", day);
            // TANGGAL can reach 31-03 and CECKING up to two days later, so some lines fall past
            // the period end in one mode only.
            a.put("CECKING", day.add_days(static_cast<int>(rnd() % 3)));
            a.put("NOTA", "INV-" + std::to_string(rnd() % 50));
            a.put("SALES", "S01");
            a.put("KTR", rnd() % 2 ? "BG GIRO" : "CS TUNAI");
            // Credits run from 1 to 100,000 and are never zero, so no line drops out as a zero
            // credit.
            a.put("KREDIT", storage::Decimal(static_cast<std::int64_t>(1 + rnd() % 100000), 0));
            // Every fifth number is left blank; the rest are GX- followed by three digits.
            a.put("NOMOR", n % 5 == 0 ? std::string() : number(n));
            a.put("CODE_ID", "01");
            a.put("FORM", rnd() % 4 ? "PIUT-" : "PIUT0");
            a.flush();
        }
        storage::WorkArea& g = w.use(data + "/GIRO.DBF", "G", true);
        for (const auto& ix : books::giro_layout().indexes) g.set_index(data + "/" + ix.file + ".NTX");
        // Two of three numbers in the register, some with several rows of other forms
        // and dates, in no order.
        for (int i = 0; i < 250; ++i) {
            const int n = static_cast<int>(rnd() % 150);
            // Numbers divisible by 3 never get a register row. The others may get several rows of
            // either form, in random order.
            if (n % 3 == 0) continue;
            g.append_blank();
            g.put("FORM", rnd() % 2 ? "GIRO-" : "GIRO+");
            g.put("NOMOR", number(n));
            g.put("TANGGAL", ymd(2024, 2, 1).add_days(static_cast<int>(rnd() % 60)));
            g.flush();
        }
        w.close_all();
    }
    ASSERT_TRUE(reports::ledger::pl3_open(tables));
    for (bool by_input : {false, true}) {
        auto p = params();
        p.by_input = by_input;
        reports::RecordingSink whole;
        // The reference output is taken under the budget in effect before the inner loop sets one.
        reports::ledger::pl3_text(tables, p, whole);
        ASSERT_GT(whole.all_lines().size(), 400u);
        for (std::size_t budget : {std::size_t(1), std::size_t(2000)}) {
            // A budget of 1 is passed by any line with a number, and 2000 is checked as well. Both
            // must reproduce the reference lines exactly.
            reports::set_gathering_budget(budget);
            reports::RecordingSink joined;
            reports::ledger::pl3_text(tables, p, joined);
            EXPECT_EQ(joined.all_lines(), whole.all_lines()) << by_input << " " << budget;
            // The budget returns to 0 before the next run, so the next mode's reference is taken
            // under it.
            reports::set_gathering_budget(0);
        }
    }
}

}  // namespace
