// Open receivables list by date on the fixture ledger; figures worked out by hand.
#include <gtest/gtest.h>

#include "reports/fixture.h"
#include "reports/kernel/sink.h"
#include "reports/ledger/ledger_by_date.h"
#include "reports/sheet_cells.h"
#include "sheet/workbook.h"

namespace {

using namespace reportsfx;

std::string detail(const char* date, const char* rel, const char* name, const char* nota, const char* debet,
                   const char* tempo) {
    // Fields are separated by single blanks with widths 10, 9, 20, 15, 6, 20 and 14. The invoice
    // field therefore starts at column 42, where the filter test reads it.
    return std::string(date) + " " + la(rel, 9) + " " + la(name, 20) + " " + la(nota, 15) + " " + sp(6) + " " + sp(20) +
           " " + ra(debet, 14) + " " + tempo;
}

std::vector<std::string> heading(const std::string& second, const std::string& company_rule) {
    // Five lines: title, period line, company rule, captions and a 111-wide rule. That is why
    // detail rows start at index 5 of a page.
    return {"DAFTAR PIUTANG, RELASI : ", second, company_rule,
            "TANGGAL    RELASI    NAMA PELANGGAN       NOMOR INVOICE   CABANG  KETERANGAN              DEBET(Rp.) "
            "TG_TEMPO",
            ch(111, '=')};
}

std::vector<std::string> closing(const char* page, const char* total) {
    // Three closing lines: a rule, the page's subtotal and the running total since the first page.
    return {ch(111, '='), sp(67) + "** Sub Total ** " + ra(page, 17), sp(67) + "** T O T A L ** " + ra(total, 17)};
}

void add(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

class Pl2Test : public ReportsTest {
protected:
    reports::LedgerTables t;
    reports::ledger::Pl2Params params() {
        reports::ledger::Pl2Params p;
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        return p;
    }
};

TEST_F(Pl2Test, DebitRowsInDateOrderWithPageAndRunningTotals) {
    ASSERT_TRUE(reports::ledger::pl2_open(t));
    auto p = params();
    // Two detail rows per page splits the fixture's four March debits over two pages.
    p.lines = 2;
    reports::RecordingSink rec;
    reports::ledger::pl2_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 2);
    // Credit rows (P2, N1, the return of M3) and the "PIUTP" row stay out.
    std::vector<std::string> want = heading("Periode : 01-03-2024 s/d 31-03-2024", ch(111, '='));
    want.push_back(detail("01-03-2024", "C004", "PT DUA", "P1", "100.00", "31-03-2024"));
    want.push_back(detail("05-03-2024", "C001", "TOKO ABADI", "N2", "250,000.50", "04-04-2024"));
    add(want, closing("250,100.50", "250,100.50"));
    EXPECT_EQ(rec.page(1), want);
    want = heading("Periode : 01-03-2024 s/d 31-03-2024", ch(111, '='));
    want.push_back(detail("15-03-2024", "C003", "UD CERIA", "X1", "10,000.00", "14-04-2024"));
    want.push_back(detail("20-03-2024", "C002", "CV BARU", "M3", "120.00", "19-04-2024"));
    // The running total is 250,100.50 from page 1 plus 10,120.00 from page 2, which gives
    // 260,220.50.
    add(want, closing("10,120.00", "260,220.50"));
    EXPECT_EQ(rec.page(2), want);
    // No line may be wider than the 111-character rule.
    for (const auto& l : rec.all_lines()) EXPECT_LE(l.size(), 111u) << l;
}

TEST_F(Pl2Test, CompanyTwoListsEveryPiutKindAndFiltersNarrow) {
    ASSERT_TRUE(reports::ledger::pl2_open(t));
    struct Case {
        const char* company;
        const char* customer;
        const char* tipe;
        std::vector<std::string> notas;
    } cases[] = {
        {"02", "", "", {"M2", "M3"}},      // "PIUTP" counts for company "02  "
        {"01", "", "", {"P1", "N2"}},
        {"", "C00", "K", {"N2"}},
        {"", "C001", "", {"N2"}},
        {"", "C009", "", {}},              // rows in the range, none listed: one page, zero sums
    };
    for (const Case& c : cases) {
        auto p = params();
        p.company = c.company;
        p.customer = c.customer;
        p.tipe = c.tipe;
        reports::RecordingSink rec;
        reports::ledger::pl2_text(t, p, rec);
        ASSERT_EQ(rec.pages(), 1) << c.company << c.customer;
        const auto& page = rec.page(1);
        // Each page is 5 heading lines, the listed rows and 3 closing lines.
        ASSERT_EQ(page.size(), 5 + c.notas.size() + 3) << c.company << c.customer;
        for (std::size_t i = 0; i < c.notas.size(); ++i) EXPECT_EQ(page[5 + i].substr(42, 15), la(c.notas[i], 15));
    }
    auto p = params();
    p.company = "02";
    p.tipe = "A1";
    reports::RecordingSink rec;
    reports::ledger::pl2_text(t, p, rec);
    EXPECT_EQ(rec.page(1)[0], "DAFTAR PIUTANG, RELASI : ");
    EXPECT_EQ(rec.page(1)[1], "Periode : 01-03-2024 s/d 31-03-2024, Tipe : A1");
    // With a company, the rule is 107 '=' followed by "02==", keeping the 111-character width.
    EXPECT_EQ(rec.page(1)[2], ch(107, '=') + "02==");
    EXPECT_EQ(rec.page(1).back(), sp(67) + "** T O T A L ** " + ra("50,120.00", 17));
}

// A period with no ledger rows at all writes no page, unlike a filter that lists nothing.
TEST_F(Pl2Test, PeriodWithoutLedgerRowsWritesNoPage) {
    ASSERT_TRUE(reports::ledger::pl2_open(t));
    auto p = params();
    p.period.from = ymd(2024, 4, 6);
    p.period.to = ymd(2024, 12, 31);
    reports::RecordingSink rec;
    reports::ledger::pl2_text(t, p, rec);
    EXPECT_EQ(rec.pages(), 0);
}

TEST_F(Pl2Test, SpreadsheetReadBack) {
    ASSERT_TRUE(reports::ledger::pl2_open(t));
    auto p = params();
    p.customer = "C00";
    sheet::Workbook wb(dir.path(), "piutang");
    reports::ledger::pl2_sheet(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("PL2", dir.path(), wb.path());
    // sheet_cells reads the saved book back as lines of row, column, cell type and value, plus the
    // size and format lines for the named cells.
    const std::string cells = sheet_cells(dir.path(), wb.path(), {"G5", "A5", "H5"});
    const char* want[] = {
        "1|1|str|DAFTAR PIUTANG, RELASI : C00",
        "2|1|str|Periode : 01-03-2024 s/d 31-03-2024",
        "4|1|str|TANGGAL", "4|2|str|RELASI", "4|3|str|NAMA", "4|4|str|NOTA", "4|5|str|CABANG",
        "4|6|str|KETERANGAN", "4|7|str|NILAI", "4|8|str|TG TEMPO", "4|9|str|SALES", "4|10|str|TYPE",
        "5|1|datetime|01-03-2024", "5|2|str|C004", "5|3|str|PT DUA", "5|4|str|P1", "5|7|int|100",
        "5|8|datetime|31-03-2024", "5|9|str|S01", "5|10|str|A1",
        "6|4|str|N2", "6|7|float|250000.5", "6|10|str|K",
        "7|4|str|X1", "8|4|str|M3", "8|7|int|120",
        "9|6|str|JUMLAH", "9|7|float|260220.5",
        "SIZE|12.0|12.0|10.0",
        "FMT|G5|#,##0.00_);[Red](#,##0.00)",
        "FMT|A5|dd-mmm-yyyy",
        "FMT|H5|dd-mmm-yyyy",
    };
    // Amounts with cents are stored as float and whole ones as int. The total row 9 carries JUMLAH
    // and 260220.5.
    for (const char* w : want) EXPECT_NE(cells.find(std::string(w) + "\n"), std::string::npos) << w << "\n" << cells;
    // No cell may sit in row 10, so nothing follows the total row.
    EXPECT_EQ(cells.find("\n10|"), std::string::npos) << cells;
}

}  // namespace
