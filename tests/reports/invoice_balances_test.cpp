// Balance per invoice by customer group and for the customers in no group (PL121);
// figures worked out by hand on the fixture ledger.
#include <gtest/gtest.h>

#include "reports/due/invoice_balances.h"
#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"
#include "data/table_access.h"

namespace {

using namespace reportsfx;

std::string five(std::vector<const char*> v) {
    std::string s;
    for (const char* x : v) s += ra(x, 16);
    return s;
}
// Builds one invoice row: customer code, name, invoice number and type each go through `la` with
// the widths of the heading's columns. The date and due date are passed as they stand, so a blank
// due date is written as the literal "  -  -    " (see P2). The five figures follow.
std::string inv(const char* rel, const char* name, const char* nota, const char* tp, const char* tgl,
                const char* tempo, std::vector<const char*> v) {
    return la(rel, 9) + " " + la(name, 30) + " " + la(nota, 15) + " " + la(tp, 2) + " " + tgl + " " + tempo + five(v);
}
// Builds a group subtotal row. The group code and name take the customer columns, JUMLAH sits in
// the invoice-number column, and `sp(25)` covers the type, date and due-date columns before the
// figures.
std::string jumlah(const char* code, const char* name, std::vector<const char*> v) {
    return la(code, 9) + " " + la(name, 30) + " " + "       JUMLAH  " + sp(25) + five(v);
}

class Pl121Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    // Only the report date is set, to 31-03-2024, which is the date the "Per Tanggal" line shows;
    // every other field keeps its default.
    reports::due::Pl121Params params() {
        reports::due::Pl121Params p;
        p.date = ymd(2024, 3, 31);
        return p;
    }
    // Closes everything and reopens the report tables before each run, so one test can call this
    // repeatedly with different parameters. It also expects the whole report on a single page,
    // which is why `all_lines()` can be compared as one list.
    std::vector<std::string> text(const reports::due::Pl121Params& p) {
        data::close_all();
        EXPECT_TRUE(reports::due::pl121_open(t));
        reports::RecordingSink rec;
        reports::due::pl121_text(t, p, rec);
        EXPECT_EQ(rec.pages(), 1);
        return rec.all_lines();
    }
};

// SALDO is PIUTANG minus BAYAR, RETUR and POTONG: 1,000,000 − 500,000 − 0 − 0 = 500,000.
const std::vector<const char*> kN1 = {"1,000,000", "500,000", "0", "0", "500,000"};
const std::vector<const char*> kN2 = {"250,001", "0", "0", "0", "250,001"};
const std::vector<const char*> kN3 = {"75,000", "0", "0", "0", "75,000"};

TEST_F(Pl121Test, GroupsThenCustomersInNoGroup) {
    // C001 is in both groups and comes twice; C002 and C003 are in none, each with a
    // single invoice shown (M2 is a "PIUTP" row, M3's 0.60 is not shown).
    auto lines = text(params());
    const std::string heading =
        "RELASI    NAMA RALASI                    NOTA            TP TANGGAL    TG. TEMPO          PIUTANG           "
        "BAYAR           RETUR          POTONG           SALDO";
    // G1 PIUTANG 1,325,101 = 100 (P1) + 1,000,000 + 250,001 + 75,000, and its RETUR 100 is P2's.
    // Its SALDO is 100 − 100 + 500,000 + 250,001 + 75,000 = 825,001. G2 lacks C004, hence
    // 1,325,001. The TOTAL adds every row shown, C001's twice: 1,325,101 + 1,325,001 + 300,000 +
    // 10,000 = 2,960,101.
    const std::vector<std::string> want = {
        "SALDO PIUTANG per NOTA, RELASI : ",
        "Per Tanggal : 31-03-2024",
        ch(161, '='), heading, ch(161, '='),
        inv("C004", "PT DUA", "P1", "A1", "01-03-2024", "31-03-2024", {"100", "0", "0", "0", "100"}),
        inv("C004", "PT DUA", "P2", "A1", "02-03-2024", "  -  -    ", {"0", "0", "100", "0", "-100"}),
        inv("C001", "TOKO ABADI", "N1", "A1", "15-01-2024", "14-02-2024", kN1),
        inv("C001", "TOKO ABADI", "N2", "K", "05-03-2024", "04-04-2024", kN2),
        inv("C001", "TOKO ABADI", "N3", "B", "01-10-2023", "31-10-2023", kN3),
        ch(161, '-'),
        jumlah("G1", "GROUP SATU", {"1,325,101", "500,000", "100", "0", "825,001"}),
        inv("C001", "TOKO ABADI", "N1", "A1", "15-01-2024", "14-02-2024", kN1),
        inv("C001", "TOKO ABADI", "N2", "K", "05-03-2024", "04-04-2024", kN2),
        inv("C001", "TOKO ABADI", "N3", "B", "01-10-2023", "31-10-2023", kN3),
        ch(161, '-'),
        jumlah("G2", "GROUP DUA", {"1,325,001", "500,000", "0", "0", "825,001"}),
        inv("C002", "CV BARU", "M1", "KS", "01-02-2024", "02-03-2024", {"300,000", "0", "0", "0", "300,000"}),
        inv("C003", "UD CERIA", "X1", "A1", "15-03-2024", "14-04-2024", {"10,000", "0", "0", "0", "10,000"}),
        ch(161, '='),
        sp(41) + "       TOTAL   " + sp(25) + five({"2,960,101", "1,000,000", "100", "0", "1,960,001"}),
    };
    EXPECT_EQ(lines, want);
    // The heading must be exactly as wide as the 161-character rules above and below it.
    EXPECT_EQ(heading.size(), 161u);
}

TEST_F(Pl121Test, CreditClassesGroupsOnlyAndHiddenTypes) {
    // X1's receipts carry classes DS, RT and TN. The expected row shows TN's 300 under BAYAR, RT's
    // 200 under RETUR and DS's 100 under POTONG.
    write_ledger({
        {"C003", "A1", "20240301", "X1-PANJANG-SEKALI-1", "S01", "", "", "1000.00", "0", "20240331", "", "", "01", "PIUT+"},
        {"C003", "A1", "20240302", "X1-PANJANG-SEKALI-2", "S01", "T1", "DS DISKON", "0", "100.00", "", "", "", "01", "PIUT-"},
        {"C003", "A1", "20240303", "X1-PANJANG-SEKALI-2", "S01", "T2", "RT RETUR", "0", "200.00", "", "", "", "01", "PIUT0"},
        {"C003", "A1", "20240304", "X1-PANJANG-SEKALI-3", "S01", "T3", "TN TUNAI", "0", "300.00", "", "", "", "01", "PIUT-"},
        {"C004", "K ", "20240301", "P1", "S01", "", "", "50.00", "0", "20240331", "", "", "01", "PIUT+"},
    });
    // The three numbers agree over their first 15 characters: one invoice.
    auto lines = text(params());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], inv("C004", "PT DUA", "P1", "K", "01-03-2024", "31-03-2024", {"50", "0", "0", "0", "50"}));
    // The invoice number is cut to its first 15 characters. SALDO 400 = 1,000 − 300 − 200 − 100.
    EXPECT_EQ(lines[6], inv("C003", "UD CERIA", "X1-PANJANG-SEKA", "A1", "01-03-2024", "31-03-2024",
                            {"1,000", "300", "200", "100", "400"}));

    auto p = params();
    // With groups_only, only C004's row is kept, so the total falls to C004's 50.
    p.groups_only = true;
    lines = text(p);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[7], sp(41) + "       TOTAL   " + sp(25) + five({"50", "0", "0", "0", "50"}));

    p.groups_only = false;
    // C004's only invoice has type "K " and is hidden, which leaves C003 as the first data line.
    p.hide_types = "K";
    lines = text(p);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5].substr(0, 4), "C003");
}

TEST_F(Pl121Test, SheetWithSubTotalRowsAndTotal) {
    data::close_all();
    ASSERT_TRUE(reports::due::pl121_open(t));
    testsupport::TempDir dir;
    sheet::Workbook wb(dir.path(), "saldor");
    reports::due::pl121_sheet(t, params(), wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("PL121", dir.path(), wb.path());
    // Dumps the cells as row|column|kind|value lines, plus the number format of G5.
    const std::string cells = sheet_cells(dir.path(), wb.path(), {"G5"});
    // The G1 subtotal cell holds 1325100.5, while the text page shows it rounded to 1,325,101.
    const char* want[] = {
        "1|1|str|SALDO PIUTANG per NOTA, RELASI : ", "2|1|str|per Tanggal 31-03-2024",
        "4|1|str|RELASI", "4|10|str|POTONGAN", "4|11|str|SALDO",
        "5|1|str|C004", "5|2|str|PT DUA", "5|3|str|P1", "5|4|str|A1", "5|5|str|01-03-2024", "5|6|str|31-03-2024",
        "5|7|int|100", "6|9|int|100", "6|11|int|-100",
        "10|1|str|G1", "10|2|str|GROUP SATU", "10|3|str|JUMLAH", "10|7|float|1325100.5",
        "12|3|str|N1", "15|3|str|JUMLAH", "17|3|str|M1", "18|3|str|X1",
        "19|3|str|TOTAL", "19|7|int|2960101", "19|8|int|1000000", "19|11|int|1960001",
        "FMT|G5|#,##0.00_);[Red](#,##0.00)",
    };
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // The row after a group's JUMLAH row stays empty, so rows 11 and 16 are skipped.
    EXPECT_EQ(cells.find("\n11|"), std::string::npos) << cells;
    // P2 has no due date, so row 6 has no cell in column 6, where the text page writes "  -  -
    // ".
    EXPECT_EQ(cells.find("6|6|"), std::string::npos) << cells;
}

}  // namespace
