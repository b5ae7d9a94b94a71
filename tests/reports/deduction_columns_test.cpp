// User-defined deduction layouts: saving and loading them in SETUP, the column matching
// rule and the report per salesman.
#include <gtest/gtest.h>

#include <algorithm>

#include "reports/fixture.h"
#include "reports/kernel/column_layout.h"
#include "reports/kernel/sink.h"
#include "reports/deductions/deduction_columns.h"
#include "screen/keys.h"
#include "data/table_access.h"
#include "sheet/workbook.h"
#include "support/sheet_read.h"

namespace {

using namespace reportsfx;

// Checks the user-defined deduction layouts from end to end: the rule that pairs a column code
// with a ledger line's code text, the storing of a layout as one SETUP record per slot, the
// per-salesman and per-group reports, and the form checks on the layout fields. Pl8Test writes a
// SALES table and nine ledger lines, then opens the report tables into t with pl8_open, and every
// report call reads from t. Pl8GroupTest adds helpers that rebuild the group report's headings and
// footers. Pl8FormTest lays out a form of code, name, customer and ten column fields, which its
// helpers hand to the SETUP checks. Expected amounts are traced by hand from the ledger lines by
// date, type, company and code.
TEST(Pl8Columns, MatchingRule) {
    struct Case {
        const char* code;
        const char* ktr;
        bool match;
    };
    // Per this table: trailing blanks of the code are dropped ("DC    " matches "DC"), a
    // one-letter code matches any text that begins with that letter, and an empty code or empty
    // text never matches. A code must also begin the text, so "T" misses "RT", and "DCX" misses
    // even "DCX".
    const Case cases[] = {
        {"DC", "DC DISKON", true}, {"D", "DC DISKON", true},  {"D", "DN NOTA", true},   {"DC", "DN NOTA", false},
        {"DCX", "DCX", false},     {"", "DC", false},         {"DC    ", "DC", true},   {"D", "", false},
        {"DC", "D", false},        {"R", "RT RETUR", true},   {"T", "RT", false},
    };
    for (const Case& c : cases) EXPECT_EQ(reports::deductions::column_matches(c.code, c.ktr), c.match) << c.code << "|" << c.ktr;
    // columns_in_use keeps codes only up to the first empty one, so "RT" after the gap is dropped
    // and a leading empty code leaves nothing.
    EXPECT_EQ(reports::columns_in_use({"D", "DC", "", "RT"}), (std::vector<std::string>{"D", "DC"}));
    EXPECT_TRUE(reports::columns_in_use({"", "DC"}).empty());
}

class Pl8Test : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // S09, used by ledger line T6, is left out of SALES on purpose, so the sales report prints
        // "belum terdaftar" in place of its name.
        shellcore::make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 35}},
                              {{"S01", "ANDI SUTANTO PRATAMA"}, {"S02", "BUDI"}, {"S03", "CICI"}},
                              {{"SALES.NTX", "SALES"}});
        // Only March lines count in the reports below, so T5, dated April, never shows. T4, tagged
        // PIUTP, stays out of every sum: S01's D column is 120 = 100 + 20, not 121, and its DC
        // column is 100, not 101.
        write_ledger({
            {"C001", "A1", "20240301", "N1", "S01", "", "", "1000.00", "0", "", "", "", "01", "PIUT+"},
            {"C001", "A1", "20240302", "N1", "S01", "T1", "DC DISKON", "0", "100.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240303", "N1", "S01", "T2", "DN NOTA", "0", "20.00", "", "", "", "01", "PIUT-"},
            {"C001", "A1", "20240304", "N1", "S01", "T3", "RT RETUR", "0", "5.50", "", "", "", "01", "PIUT0"},
            {"C001", "A1", "20240305", "N1", "S01", "T4", "DC DISKON", "0", "1.00", "", "", "", "01", "PIUTP"},
            {"C001", "A1", "20240401", "N1", "S01", "T5", "DC DISKON", "0", "7.00", "", "", "", "01", "PIUT-"},
            {"C002", "A1", "20240310", "M1", "S09", "T6", "DC DISKON", "0", "30.00", "", "", "", "01", "PIUT-"},
            {"C002", "B2", "20240311", "M2", "S02", "T7", "DC DISKON", "0", "40.00", "", "", "", "01", "PIUT-"},
            {"C003", "A1", "20240312", "X1", "S02", "T8", "DC DISKON", "0", "50.00", "", "", "", "03", "PIUT-"},
        });
        // Each report call in this fixture reads the tables opened here, so a failed open stops
        // the test at once.
        ASSERT_TRUE(reports::deductions::pl8_open(t));
    }
    void TearDown() override {
        data::close_all();
        ReportsTest::TearDown();
    }

    // Filled by pl8_open in SetUp and passed to every report call.
    reports::deductions::Pl8Tables t;

    // Counts the SETUP records whose first eight key characters are the family byte followed by
    // the code padded to seven. layout_key extends this prefix with a two-digit slot number, so
    // one layout of n slots counts n.
    static int records_of(char family, const std::string& code) {
        storage::WorkArea& s = data::ws().area("SETUP");
        int n = 0;
        for (s.go_top(); !s.eof(); s.skip(1))
            if (s.raw(s.field("SETUP")).substr(0, 8) == std::string(1, family) + la(code, 7)) ++n;
        return n;
    }
};

// Thirteen slots give thirteen records. Saving the same code again must rewrite those records in
// place, so the count stays 13.
TEST_F(Pl8Test, SavingANewLayoutAppendsItsSlotsAndSavingAgainRewritesThem) {
    std::vector<std::string> v(13);
    v[0] = "POT0001";
    v[1] = "POTONGAN PER SALES";
    v[3] = "D";
    v[4] = "DC";
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xF6', "POT0001", v));
    EXPECT_EQ(records_of('\xF6', "POT0001"), 13);
    v[1] = "NAMA BARU";
    v[5] = "RT";
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xF6', "POT0001", v));
    EXPECT_EQ(records_of('\xF6', "POT0001"), 13);
    // another family under the same code is its own layout
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xF8', "POT0001", std::vector<std::string>(21, "X")));
    EXPECT_EQ(records_of('\xF8', "POT0001"), 21);
    EXPECT_EQ(records_of('\xF6', "POT0001"), 13);

    std::vector<std::string> got;
    // got must equal v as last saved, with "NAMA BARU" and "RT", so the records were rewritten and
    // not left stale. A code that was never saved returns false.
    ASSERT_TRUE(reports::load_layout(data::ws().area("SETUP"), '\xF6', "POT0001", 13, got));
    EXPECT_EQ(got, v);
    EXPECT_FALSE(reports::load_layout(data::ws().area("SETUP"), '\xF6', "POT0002", 13, got));
    // Slot 3 gives the two digits "03" after the family byte and the seven-character code.
    EXPECT_EQ(reports::layout_key('\xF6', "POT0001", 3), std::string("\xF6" "POT000103"));
}

TEST_F(Pl8Test, SalesReportCountsALineInEveryColumnItMatches) {
    reports::deductions::Pl8Params p;
    p.name = "POTONGAN PER SALES";
    p.customer = "C00";
    p.period.from = ymd(2024, 3, 1);
    p.period.to = ymd(2024, 3, 31);
    // "D" and "DC" both match DC lines, so T1's 100 lands in both columns and the row total adds
    // it twice: 120 + 100 + 5.50 = 225.50.
    p.columns = {"D", "DC", "RT"};
    reports::RecordingSink rec;
    reports::deductions::pl8_sales_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    // 20 characters of salesman code and name, 17 for the total, and 17 for each of the three
    // columns: 88.
    const std::size_t w = 37 + 17 * 3;
    auto money = [](const char* s) { return ra(s, 17); };
    // The heading centres "KODE POTONGAN TT" over the columns. The salesman name is cut to 15
    // characters ("ANDI SUTANTO PR").
    const std::vector<std::string> want = {
        "POTONGAN PER SALES",
        "Relasi C00",
        "Tanggal : 01-03-2024 s/d 31-03-2024\x0F",
        ch(w, '='),
        "KODE Nama           " + sp((w - 20 - 16) / 2) + "KODE POTONGAN TT",
        sp(20) + ch(w - 37, '-') + "            TOTAL",
        "     SALES          " + ra("D", 17) + ra("DC", 17) + ra("RT", 17),
        ch(w, '='),
        "S01  ANDI SUTANTO PR" + money("120.00") + money("100.00") + money("5.50") + money("225.50"),
        "S02  BUDI           " + money("90.00") + money("90.00") + money("0.00") + money("180.00"),
        "S09  belum terdaftar" + money("30.00") + money("30.00") + money("0.00") + money("60.00"),
        ch(w, '='),
        "     * J U M L A H *" + money("240.00") + money("220.00") + money("5.50") + money("465.50"),
    };
    EXPECT_EQ(rec.page(1), want);
}

TEST_F(Pl8Test, SalesReportSelections) {
    reports::deductions::Pl8Params p;
    p.name = "X";
    p.period.from = ymd(2024, 3, 1);
    p.period.to = ymd(2024, 3, 31);
    p.columns = {"DC"};
    struct Case {
        std::string company, tipe, nota, customer;
        const char* total;
    };
    // With only "DC" selected, the last line shows the DC sum twice, once as the column and once
    // as the total. By type, "B2" keeps T7's 40, and "A1" keeps T1, T6 and T8: 100 + 30 + 50 =
    // 180. By nota, "M" takes M1 and M2 as a prefix: 30 + 40 = 70.
    const std::vector<Case> cases = {
        {"01", "", "", "", "170.00"},  // company 01: C001 100, C002 30 + 40
        {"03", "", "", "", "50.00"},
        {"", "B2", "", "", "40.00"},
        {"", "A1", "", "", "180.00"},
        {"", "B", "", "", "0.00"},  // the type is matched whole, not as a prefix
        {"", "", "M", "", "70.00"},
        {"", "", "", "C001", "100.00"},
        {"", "", "", "C9", "0.00"},
    };
    // One Pl8Params is reused, so each case must reset all four selections, or the previous case's
    // filter would stay in force.
    for (const Case& c : cases) {
        p.company = c.company;
        p.tipe = c.tipe;
        p.nota = c.nota;
        p.customer = c.customer;
        reports::RecordingSink rec;
        reports::deductions::pl8_sales_text(t, p, rec);
        const auto& lines = rec.page(1);
        EXPECT_EQ(lines.back(), "     * J U M L A H *" + ra(c.total, 17) + ra(c.total, 17))
            << c.company << "|" << c.tipe << "|" << c.nota << "|" << c.customer;
    }
}

class Pl8GroupTest : public Pl8Test {
protected:
    // 70 is the member code (9), name (30) and city (12) with their separators, 53 in all, plus
    // the 17-character total. Each of the three columns adds 17.
    static constexpr std::size_t kW = 70 + 17 * 3;
    // No ledger line has a text starting with "BG", so that column is always "0.00".
    static std::string sums(const char* d, const char* rt, const char* total) {
        return ra(d, 17) + ra(rt, 17) + ra("0.00", 17) + ra(total, 17);
    }
    static std::string named(const char* code, const char* name, const char* city) {
        return la(code, 9) + " " + la(name, 30) + " " + la(city, 12);
    }
    static std::vector<std::string> heading() {
        return {"POT GRUP",
                "Relasi , Salesman : ",
                "Tanggal : 01-03-2024 s/d 31-03-2024\x0F",
                ch(kW, '='),
                "No         Nama                                      " + sp((kW - 70) / 2),
                sp(53) + ch(kW - 70, '=') + "            TOTAL",
                "Relasi     Relasi                        Kota        " + ra("D", 17) + ra("RT", 17) + ra("BG", 17),
                ch(kW, '=')};
    }
    // The sub total covers the current page only. The total runs over all pages so far. The
    // closing row spells out RT and BG in words and leaves D blank.
    static std::vector<std::string> footer(const std::string& page, const std::string& total) {
        return {ch(kW, '='), "      -= Sub Total =-" + sp(32) + page, "      -= Total     =-" + sp(32) + total,
                ch(kW, '='), "Pl8" + sp(50) + sp(17) + ra("RETUR PENJUALAN", 17) + ra("BILYET GIRO MASUK", 17)};
    }
    reports::RecordingSink run(const reports::deductions::Pl8GroupOptions& o) {
        reports::deductions::Pl8Params p;
        p.name = "POT GRUP";
        p.period.from = ymd(2024, 3, 1);
        p.period.to = ymd(2024, 3, 31);
        p.columns = {"D", "RT", "BG"};
        reports::RecordingSink rec;
        reports::deductions::pl8_group_text(t, p, o, rec);
        return rec;
    }
    static std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& v : parts) all.insert(all.end(), v.begin(), v.end());
        return all;
    }
};

// Without detail, each group prints one line with its members' sums. G1 and G2 both show C001's
// 120 and 5.50, and the customers of no group follow. The total 360 = 120 + 120 + 70 + 50 counts
// C001 once per group.
TEST_F(Pl8GroupTest, GroupLinesThenCustomersOfNoGroup) {
    reports::deductions::Pl8GroupOptions o;
    const auto rec = run(o);
    ASSERT_EQ(rec.pages(), 1);
    EXPECT_EQ(rec.page(1), join({heading(),
                                 {named("G1", "GROUP SATU", "") + sums("120.00", "5.50", "125.50"),
                                  named("G2", "GROUP DUA", "") + sums("120.00", "5.50", "125.50"),
                                  named("C002", "CV BARU", "BANDUNG") + sums("70.00", "0.00", "70.00"),
                                  named("C003", "UD CERIA", "SURABAYA") + sums("50.00", "0.00", "50.00")},
                                 footer(sums("360.00", "11.00", "371.00"), sums("360.00", "11.00", "371.00"))}));
}

// C001 is each group's only member with lines, so each group prints that member line alone, and
// the 240 counts it twice.
TEST_F(Pl8GroupTest, DetailWithOneMemberLineAndGroupsOnly) {
    reports::deductions::Pl8GroupOptions o;
    o.detail = true;
    o.groups_only = true;
    const auto rec = run(o);
    ASSERT_EQ(rec.pages(), 1);
    // one member line a group: no group line; customers of no group left out
    EXPECT_EQ(rec.page(1), join({heading(),
                                 {named("C001", "TOKO ABADI", "JAKARTA") + sums("120.00", "5.50", "125.50"),
                                  named("C001", "TOKO ABADI", "JAKARTA") + sums("120.00", "5.50", "125.50")},
                                 footer(sums("240.00", "11.00", "251.00"), sums("240.00", "11.00", "251.00"))}));
}

// With two lines a page, page 1 holds the two groups (sub total 240 = total 240). Page 2 holds
// C002 and C003 (sub total 120, total 360). Page 3 is only headings and the closing footer with a
// zero sub total.
TEST_F(Pl8GroupTest, PagesCarrySubTotalsAndTotalsSoFar) {
    reports::deductions::Pl8GroupOptions o;
    o.per_page = 2;
    const auto rec = run(o);
    ASSERT_EQ(rec.pages(), 3);
    const std::string g = sums("240.00", "11.00", "251.00"), all = sums("360.00", "11.00", "371.00");
    EXPECT_EQ(rec.page(1), join({heading(),
                                 {named("G1", "GROUP SATU", "") + sums("120.00", "5.50", "125.50"),
                                  named("G2", "GROUP DUA", "") + sums("120.00", "5.50", "125.50")},
                                 footer(g, g)}));
    EXPECT_EQ(rec.page(2), join({heading(),
                                 {named("C002", "CV BARU", "BANDUNG") + sums("70.00", "0.00", "70.00"),
                                  named("C003", "UD CERIA", "SURABAYA") + sums("50.00", "0.00", "50.00")},
                                 footer(sums("120.00", "0.00", "120.00"), all)}));
    // the closing footer after the last customer
    EXPECT_EQ(rec.page(3), join({heading(), footer(sums("0.00", "0.00", "0.00"), all)}));
}

// The workbook of the group report: with detail, a group of two member lines gets its
// coloured group row, every group an empty row after it; a "D" column beside "RT".
TEST_F(Pl8GroupTest, WorkbookWithDetailGroupRowsAndTheSums) {
    // The member table is replaced, so the tables must be closed first and opened again for t to
    // see G1 with C004, C001 and C002, and G2 with C001 and C009.
    data::close_all();
    shellcore::make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}},
                          {{"G1", "C004", ""}, {"G1", "C001", ""}, {"G1", "C002", ""}, {"G2", "C001", ""},
                           {"G2", "C009", ""}},
                          {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
    ASSERT_TRUE(reports::deductions::pl8_open(t));
    reports::deductions::Pl8Params p;
    p.name = "POT GRUP";
    p.period.from = ymd(2024, 3, 1);
    p.period.to = ymd(2024, 3, 31);
    p.columns = {"D", "RT", "BG"};
    reports::deductions::Pl8GroupOptions o;
    o.detail = true;
    sheet::Workbook wb(dir.path(), "PL8");
    reports::deductions::pl8_group_sheet(t, p, o, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // Row 3 is skipped, and each printed row is cut to seven columns.
    const std::string out = testsupport::read_sheet(
        dir.path(), wb.path(),
        testsupport::print_rows("1,2,4,5,6,7,8,9,10,11,12,13,14", 7) +
            "print(ws['A1'].font.sz, ws['A2'].font.sz, ws['A4'].font.sz, ws['A4'].font.b)\n"
            "print(ws['A7'].fill.fgColor.rgb if ws['A7'].fill.fill_type else '-', "
            "ws['A6'].fill.fgColor.rgb if ws['A6'].fill.fill_type else '-')\n"
            "print(ws['D5'].number_format, ws['G13'].number_format, ws.column_dimensions['A'].width)\n");
    // Going by this output, G1 has two member lines (C001 120 and C002 70), so its group row sums
    // them to 190 and takes the fill in A7. G2's one line prints without a group row. The total
    // 360 = 120 + 70 + 120 + 50 leaves the group row out.
    EXPECT_EQ(out,
              "LAPORAN MENU U /2  (POTONGAN MENJADI BIAYA)||||||\n"
              "PERIODE 01-03-2024 s/d 31-03-2024||||||\n"
              "RELASI|NAMA|KOTA|D|RT|BG|TOTAL\n"
              "C001|TOKO ABADI|JAKARTA|120|5.5|0|125.5\n"
              "C002|CV BARU|BANDUNG|70|0|0|70\n"
              "G1|GROUP SATU||190|5.5|0|195.5\n"
              "||||||\n"
              "C001|TOKO ABADI|JAKARTA|120|5.5|0|125.5\n"  // the only member line of G2
              "||||||\n"
              "C003|UD CERIA|SURABAYA|50|0|0|50\n"
              "||Sub Total|360|11|0|371\n"
              "||Total|360|11|0|371\n"
              "|||" "|RETUR PENJUALAN|BILYET GIRO MASUK|\n"
              "12.0 12.0 10.0 True\n"
              "FFFFFF99 -\n"
              "#,##0.00_);[Red](#,##0.00) #,##0.00_);[Red](#,##0.00) 12.7109375\n");
}

// The form's checks on a form with the layout fields.
class Pl8FormTest : public Pl8Test {
protected:
    screen::Form form;
    void SetUp() override {
        Pl8Test::SetUp();
        form.text(3, 18, la("", 7)).name("code");
        form.text(4, 18, la("", 60)).name("name");
        form.text(5, 18, la("", 9)).name("customer");
        // Fields 3 to 12 are the ten column fields, named col01 to col09 and then col10.
        for (int i = 1; i <= 10; ++i) form.text(11 + i, 18, la("", 6)).name(i < 10 ? "col0" + std::to_string(i) : "col10");
    }
    std::string col(int i) { return form.find(i < 10 ? "col0" + std::to_string(i) : "col10")->str(); }
    // The deduction form's slots: code, name, customer, then ten columns, fields 0..12.
    static std::vector<std::size_t> columns() {
        std::vector<std::size_t> v;
        for (std::size_t i = 3; i < 13; ++i) v.push_back(i);
        return v;
    }
    bool check_column(screen::Field& f) {
        return reports::check_column_code(data::ws().area("SETUP"), form, f, columns(), false);
    }
    bool check_layout(screen::Field& f) {
        // Each slot pairs a field index with its saved width: code 7, name 60, customer 9, and 6
        // for each column.
        std::vector<reports::LayoutSlot> slots{{0, 7}, {1, 60}, {2, 9}};
        for (std::size_t i : columns()) slots.push_back({i, 6});
        return reports::check_layout_code(data::ws().area("SETUP"), form, f, '\xF6', slots);
    }
};

TEST_F(Pl8FormTest, ColumnCodes) {
    const char* codes[] = {"D", "DC", "RT", "BG"};
    for (int i = 1; i <= 4; ++i) form.find("col0" + std::to_string(i))->set_str(la(codes[i - 1], 6));
    screen::Field& c1 = *form.find("col01");
    // "ZZ" is refused, while "RT" in the first column is accepted even though the third column
    // also holds "RT".
    c1.set_str(la("ZZ", 6));
    EXPECT_FALSE(check_column(c1));
    c1.set_str(la("RT", 6));
    EXPECT_TRUE(check_column(c1));
    // clearing the second column clears every later one
    screen::Field& c2 = *form.find("col02");
    c2.set_str(la("", 6));
    EXPECT_TRUE(check_column(c2));
    EXPECT_EQ(col(1), la("RT", 6));
    for (int i = 2; i <= 10; ++i) EXPECT_EQ(col(i), la("", 6)) << i;
}

// A column may name a whole class by its letter: the check finds the first payment code
// that begins with it, so "D" stands beside "DC".
TEST_F(Pl8FormTest, ClassLettersAreTakenByTheFirstCodeOfTheirClass) {
    // Adds one more payment code record to SETUP, so the cases below are checked against this code
    // as well.
    storage::WorkArea& setup = data::ws().area("SETUP");
    setup.append_blank();
    setup.put("SETUP", "\xFD" "DC");
    setup.put("KET", "4DISKON");
    setup.flush();
    struct Case {
        const char* code;
        bool accepted;
    };
    // Per the table, class letters D, B and R are accepted along with the codes DC and BG, while
    // DN, DCX, X, TOTAL and G are refused.
    const Case cases[] = {{"D", true},   {"DC", true},  {"B", true},   {"BG", true},    {"R", true},
                          {"DN", false}, {"DCX", false}, {"X", false}, {"TOTAL", false}, {"G", false}};
    screen::Field& c1 = *form.find("col01");
    for (const Case& c : cases) {
        c1.set_str(la(c.code, 6));
        EXPECT_EQ(check_column(c1), c.accepted) << c.code;
    }
    // "D" and "DC" side by side are kept (a deduction report counts a row in both).
    c1.set_str(la("D", 6));
    screen::Field& c2 = *form.find("col02");
    c2.set_str(la("DC", 6));
    EXPECT_TRUE(check_column(c2));
    EXPECT_EQ(col(1), la("D", 6));
}

TEST(LayoutColumns, DuplicateCodesAreFoundAndNamed) {
    const std::vector<std::string> labels{"V", "VI", "VII", "VIII"};
    struct Case {
        std::vector<std::string> codes;
        int dup;
        const char* message;
    };
    // duplicate_column returns the index of the later copy, or -1 if there is none, and trailing
    // blanks are ignored ("RT  " repeats "RT"). The message names both columns through labels:
    // index 2 becomes VII and index 0 becomes V.
    const Case cases[] = {
        {{"D", "DC", "BG", "TOTAL"}, -1, ""},
        {{"BG", "RT", "BG", ""}, 2, "Kolom VII : kode BG sudah ada di kolom V"},
        {{"RT", "RT  ", "", ""}, 1, "Kolom VI : kode RT sudah ada di kolom V"},
        {{"BG", "", "BG", ""}, -1, ""},  // past the first empty column nothing is in use
        {{"TOTAL", "D", "TOTAL", "D"}, 2, "Kolom VII : kode TOTAL sudah ada di kolom V"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reports::duplicate_column(c.codes), c.dup) << c.message;
        EXPECT_EQ(reports::duplicate_message(c.codes, labels), c.message);
    }
}

TEST_F(Pl8FormTest, LayoutCodes) {
    std::vector<std::string> v(13);
    v[0] = "POT0001";
    v[1] = "LAPORAN SATU";
    v[2] = "C00";
    v[3] = "D";
    v[4] = "RT";
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xF6', "POT0001", v));
    screen::Field& code = *form.find("code");

    // A code of fewer than seven characters is refused with a message. The Enter is queued before
    // the check so that it dismisses the message.
    code.set_str("ABC    ");
    keys({screen::key::Enter});  // past the message
    EXPECT_FALSE(check_layout(code));
    EXPECT_NE(std::find_if(shown24.begin(), shown24.end(),
                           [](const std::string& r) { return r.find("Panjang kode laporan harus 7 digit") != std::string::npos; }),
              shown24.end());

    // An unsaved seven-character code is accepted as a new layout and leaves the name blank.
    code.set_str("POT0002");  // a new layout
    EXPECT_TRUE(check_layout(code));
    EXPECT_EQ(form.find("name")->str(), la("", 60));

    // "?" lists the saved layouts, and the queued Enter picks the only one, POT0001. Its code,
    // name, customer and columns are then loaded into the form, with the third column empty as
    // saved.
    code.set_str("?      ");
    keys({screen::key::Enter});  // the only saved layout
    EXPECT_TRUE(check_layout(code));
    EXPECT_EQ(code.str(), "POT0001");
    EXPECT_EQ(form.find("name")->str(), la("LAPORAN SATU", 60));
    EXPECT_EQ(form.find("customer")->str(), la("C00", 9));
    EXPECT_EQ(col(1), la("D", 6));
    EXPECT_EQ(col(2), la("RT", 6));
    EXPECT_EQ(col(3), la("", 6));
}

}  // namespace
