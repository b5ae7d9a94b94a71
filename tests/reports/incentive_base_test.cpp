// Incentive base per salesman of one branch: sales, PPN and ledger figures on a small
// branch worked out by hand, the three text pages and the worksheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "books/sales_tables.h"
#include "exchange/cross_branch_documents.h"
#include "books/ledger.h"
#include "books/tax_invoices.h"
#include "reports/fixture.h"
#include "reports/kernel/progress.h"
#include "reports/kernel/sink.h"
#include "reports/sales/incentive_base.h"
#include "reports/sheet_cells.h"
#include "screen/keys.h"
#include "sheet/workbook.h"
#include "data/table_access.h"
#include "storage/dbf.h"

namespace {

using namespace reportsfx;
using Row = std::map<std::string, std::string>;

// Appends a row (field -> text: numbers as "123.45", dates "YYYYMMDD", logicals "T").
void append_row(storage::WorkArea& a, const Row& r) {
    a.append_blank();
    for (const auto& [name, v] : r) reportsfx::put_text(a, name, v);
    a.flush();
}

// Appends rows to a table of the layout, with its index files.
void add(const std::string& path, const std::string& dir, const books::TableLayout& desc,
         const std::vector<Row>& rows) {
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& ix : desc.indexes) a.set_index(dir + "/" + ix.file + ".NTX");
    for (const Row& r : rows) append_row(a, r);
    w.close_all();
}

// Appends rows to a table created empty from its layout.
void fill(const std::string& dir, const books::TableLayout& desc, const std::vector<Row>& rows) {
    add(books::create_table(dir, desc), dir, desc, rows);
}

Row lrow(const char* relasi, const char* tipe, const char* tanggal, const char* nota, const char* sales,
         const char* ktr, const char* debet, const char* kredit, const char* tempo, const char* form) {
    return {{"RELASI", relasi}, {"TIPE", tipe},     {"TANGGAL", tanggal}, {"NOTA", nota},
            {"SALES", sales},   {"KTR", ktr},       {"DEBET", debet},     {"KREDIT", kredit},
            {"TEMPO", tempo},   {"FORM", form},     {"CODE_ID", "01"}};
}

class NrdpioTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        using shellcore::make_table;
        make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 30}},
                   {{"S02", "ANI"}, {"S01", "BUDI SANTOSO PANJANG"}, {"S03", "CICI"}, {"S04", "DODI"}},
                   {{"SALES.NTX", "SALES"}});
        make_table(data, "RELASI", {{"RELASI", 'C', 9}, {"NAMA", 'C', 40}, {"KELOMPOK", 'C', 4}},
                   {{"C001", "TOKO A", "K1"}, {"C002", "TOKO B", "K2"}, {"M001", "TOKO M", "K1"}},
                   {{"RELASI.NTX", "RELASI"}});
        make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                   {{"\xFD" "DX", "4DISKON"}, {"\xFD" "DB", "2BIAYA"}}, {{"SETUP.NTX", "SETUP"}});
        fill(data, books::piutang_layout(),
             {// credit invoice of S01: paid on the 1st, discount, two DO rows, fee and cost
              lrow("C001", "A1", "20240210", "N1", "S01", "", "1000000", "0", "20240310", "PIUT+"),
              lrow("C001", "A1", "20240301", "N1", "S01", "BS BAYAR", "0", "300000", "", "PIUT-"),
              lrow("C001", "A1", "20240305", "N1", "S01", "DX DISKON", "0", "10000", "", "PIUT-"),
              lrow("C001", "A1", "20240306", "N1", "S01", "DO BB", "0", "100", "", "PIUT-"),
              lrow("C001", "A1", "20240307", "N1", "S01", "DO BB", "0", "40", "", "PIUT-"),
              lrow("C001", "A1", "20240308", "N1", "S01", "FS FEE", "0", "5000", "", "PIUT-"),
              lrow("C001", "A1", "20240309", "N1", "S01", "DB BIAYA", "0", "2000", "", "PIUT-"),
              // this month's invoice of S01: paid 7 and 8 days later, a return
              lrow("C001", "A1", "20240303", "N2", "S01", "", "500000", "0", "20240402", "PIUT+"),
              lrow("C001", "A1", "20240310", "N2", "S01", "CS TUNAI", "0", "200000", "", "PIUT-"),
              lrow("C001", "A1", "20240311", "N2", "S01", "BL TUNAI", "0", "100000", "", "PIUT-"),
              lrow("C001", "A1", "20240315", "N2", "S01", "RT RETUR", "0", "1000", "", "PIUT0"),
              // S03 has only a return
              lrow("C001", "A1", "20240301", "N3", "S03", "", "3000", "0", "20240331", "PIUT+"),
              lrow("C001", "A1", "20240302", "N3", "S03", "RA RETUR", "0", "3000", "", "PIUT0"),
              // credit of type R1 (35 % of the opening), paid on the 31st
              lrow("C002", "R1", "20240115", "Q1", "S02", "", "200000", "0", "20240320", "PIUT+"),
              lrow("C002", "R1", "20240201", "Q1", "S02", "BS BAYAR", "0", "100000", "", "PIUT-"),
              lrow("C002", "R1", "20240331", "Q1", "S02", "BT BAYAR", "0", "50000", "", "PIUT-"),
              // last month's cash invoice of S02
              lrow("C002", "A1", "20240220", "Q2", "S02", "", "80000", "0", "20240430", "PIUT+"),
              lrow("C002", "A1", "20240301", "Q2", "S02", "BS BAYAR", "0", "80000", "", "PIUT-"),
              // blank type: left out by the two blanks of the except-types text
              lrow("C002", "  ", "20240305", "Q3", "S02", "", "7000", "0", "20240404", "PIUT+"),
              lrow("C002", "  ", "20240306", "Q3", "S02", "CS TUNAI", "0", "7000", "", "PIUT-"),
              // customer beginning with M: left out
              lrow("M001", "A1", "20240302", "Z1", "S01", "", "9999", "0", "20240401", "PIUT+"),
              lrow("M001", "A1", "20240303", "Z1", "S01", "CS TUNAI", "0", "9999", "", "PIUT-")});
        books::create_sales_tables(data, "");
        auto hdr = [](const char* inv, const char* form, const char* rel, const char* sales, const char* tgl,
                      const char* disc, const char* batal) {
            return Row{{"INVOICE", inv}, {"FORM", form},    {"RELASI", rel},     {"SALES", sales},
                       {"TANGGAL", tgl}, {"TIPE", "A1"},    {"DISCOUNT", disc},  {"BATAL", batal}};
        };
        fill(data, books::header_layout(""),
             {hdr("D1", "JUAL+", "C001", "S01", "20240305", "10", "F"),
              hdr("D2", "JUAL-", "C001", "S02", "20240306", "0", "F"),
              hdr("D3", "JUAL+", "C001", "S01", "20240307", "0", "T"),
              hdr("D4", "JUAL+", "C001", "S01", "20240228", "0", "F"),
              hdr("D5", "JUAL+", "M001", "S01", "20240308", "0", "F")});
        auto line = [](const char* inv, const char* form, const char* keluar, const char* masuk, const char* harga) {
            return Row{{"INVOICE", inv}, {"FORM", form}, {"KODE", "B1"}, {"KELUAR", keluar}, {"MASUK", masuk},
                       {"HARGA", harga}};
        };
        fill(data, books::line_layout(""),
             {line("D1", "JUAL+", "10", "0", "1000"), line("D2", "JUAL-", "0", "2", "1500"),
              line("D3", "JUAL+", "5", "0", "1000"), line("D4", "JUAL+", "5", "0", "1000"),
              line("D5", "JUAL+", "5", "0", "1000")});
        books::create_tax_tables(data);
        fill(data, books::coretax0_layout(), {{{"KDCB", "K1"}, {"NOMOR", "FP1"}, {"TANGGAL", "20240310"}},
                                             {{"KDCB", "K1"}, {"NOMOR", "FP2"}, {"TANGGAL", "20240401"}}});
        auto tax = [](const char* nomor, const char* inv, const char* rel, const char* ppn) {
            return Row{{"KDCB", "K1"}, {"NOMOR", nomor}, {"INVOICE", inv}, {"RELASI", rel}, {"NILAIPPN", ppn}};
        };
        fill(data, books::coretax1_layout(),
             {tax("FP1", "N1", "C001", "11000"), tax("FP1", "N2", "C001", "5500"), tax("FP1", "Q2", "C002", "777"),
              tax("FP2", "N2", "C001", "999")});
        fill(data, books::coretax5_layout(), {{{"INVOICE", "Q2"}}});
    }

    reports::sales::InsentifParams params() {
        reports::sales::InsentifParams p;
        p.period.from = *storage::Date::from_ymd(2024, 3, 1);
        p.period.to = *storage::Date::from_ymd(2024, 3, 31);
        p.except_rel = "M";
        p.except_tipe = "BD CO QQ      ";
        return p;
    }
    reports::sales::InsentifTables t;
    bool open() { return reports::sales::insentif_open(t, ""); }
    std::vector<reports::sales::InsentifRow> build(const reports::sales::InsentifParams& p) {
        auto rows = reports::sales::insentif_build(t, p);
        reports::sales::insentif_derive(rows);
        return rows;
    }
    static const reports::sales::InsentifRow& by(const std::vector<reports::sales::InsentifRow>& rows, const char* s) {
        for (const auto& r : rows)
            if (r.sales == s) return r;
        throw std::runtime_error("no row");
    }
    static long long at(const reports::sales::InsentifRow& r, int pos) {
        return r.p[static_cast<std::size_t>(pos)].int_part();
    }
    static storage::Decimal dec(const char* s) { return *storage::Decimal::parse(s); }
};

// Positions of the rows, worked out by hand.
TEST_F(NrdpioTest, PositionsPerSalesman) {
    ASSERT_TRUE(open());
    auto rows = build(params());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sales, "S01");  // in the order of the index
    EXPECT_EQ(rows[0].nama, "BUDI SANTOSO PA");
    struct Case {
        const char* sales;
        int pos;
        long long value;
    };
    const Case cases[] = {
        {"S01", 3, 9000},     // D1 less its 10 % (D3 cancelled, D4 before, D5 excepted customer)
        {"S01", 6, 5500},     {"S01", 7, 11000},   {"S01", 8, 16500},  // PPN by the invoice date
        {"S01", 9, 10000},    {"S01", 12, 10000},  {"S01", 13, 5000},   {"S01", 16, 5000},
        {"S01", 17, -301000}, {"S01", 18, 294500}, {"S01", 19, -6500},  {"S01", 20, -11000},
        {"S01", 21, 283500},  {"S01", 22, 1000000}, {"S01", 23, 305000}, {"S01", 24, 2000},
        {"S01", 25, 40},      // the last DO row, not the sum
        {"S01", 26, 307040},  {"S01", 27, 300000}, {"S01", 28, 300000}, {"S01", 29, 0},
        {"S01", 30, 200000},  // 7 days counts, 8 does not
        {"S01", 32, 600000},  {"S01", 37, 1000},    {"S01", 38, 300000},  // credit paid on the 1st
        {"S01", 68 + 10, 200000}, {"S01", 68 + 11, 100000},
        {"S02", 4, 3000},     {"S02", 5, 0},        {"S02", 22, 35000},  // 35 % of the opening of an R type
        {"S02", 27, 50000},   {"S02", 29, 80000},   {"S02", 31, 0},      {"S02", 37 + 31, 50000},
        {"S02", 68 + 1, 80000}, {"S02", 28, 0},     // the blank type is left out
        {"S03", 33, 3000},    {"S03", 28, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(at(by(rows, c.sales), c.pos), c.value) << c.sales << " pos " << c.pos;
    for (int i = 3; i <= 99; ++i) EXPECT_EQ(at(by(rows, "S04"), i), 0) << i;
}

// Line values and the 35 % share of a target stay exact until printed: a document of
// 1,000.495 prints 1,000 under a and h (not 1,001 from a value rounded to the cent
// first), a share of 2,310,995.71 is 808,848.4985 and prints 808,848.
TEST_F(NrdpioTest, LineValuesAndTargetSharesStayUnrounded) {
    add(data + "/INVOICE.DBF", data, books::header_layout(""),
        {{{"INVOICE", "D6"}, {"FORM", "JUAL+"}, {"RELASI", "C002"}, {"SALES", "S04"}, {"TANGGAL", "20240312"},
          {"TIPE", "A1"}, {"DISCOUNT", "50"}}});
    add(data + "/KSTOCK.DBF", data, books::line_layout(""),
        {{{"INVOICE", "D6"}, {"FORM", "JUAL+"}, {"KODE", "B1"}, {"KELUAR", "1"}, {"HARGA", "2000.99"}}});
    add(data + "/PIUTANG.DBF", data, books::piutang_layout(),
        {lrow("C002", "KS", "20240201", "K9", "S04", "", "2310995.71", "0", "20240315", "PIUT+")});
    ASSERT_TRUE(open());
    const auto p = params();
    auto rows = build(p);
    const auto& s04 = by(rows, "S04");
    EXPECT_EQ(s04.p[3], dec("1000.495"));
    EXPECT_EQ(s04.p[17], dec("1000.495"));
    EXPECT_EQ(s04.p[19], dec("1000.495"));
    EXPECT_EQ(s04.p[22], dec("808848.4985"));
    reports::RecordingSink rec;
    reports::sales::insentif_text(p, rows, rec);
    std::vector<std::string> lines;
    for (const auto& l : rec.all_lines())
        if (l.rfind("S04", 0) == 0) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(20, 15), ra("1,000", 15));                      // a
    EXPECT_EQ(lines[1].substr(20 + 4 * 15, 3 * 15), ra("1,000", 15) + ra("0", 15) + ra("1,000", 15));  // f g h
    EXPECT_EQ(lines[2].substr(20, 15), ra("808,848", 15));                    // t
}

// Without sales data neither documents nor PPN count; the ledger still does.
TEST_F(NrdpioTest, WithoutSalesData) {
    ASSERT_TRUE(open());
    auto p = params();
    p.data_jual = false;
    auto rows = build(p);
    EXPECT_EQ(at(by(rows, "S01"), 3), 0);
    EXPECT_EQ(at(by(rows, "S01"), 8), 0);
    EXPECT_EQ(at(by(rows, "S01"), 27), 300000);
}

// The class filter and the customer filter.
TEST_F(NrdpioTest, ClassAndCustomerFilters) {
    ASSERT_TRUE(open());
    auto p = params();
    p.kelompok = "K2";
    auto rows = build(p);
    EXPECT_EQ(at(by(rows, "S01"), 3), 0);
    EXPECT_EQ(at(by(rows, "S01"), 27), 0);
    EXPECT_EQ(at(by(rows, "S02"), 4), 0);  // D2 belongs to C001 (class K1)
    EXPECT_EQ(at(by(rows, "S02"), 27), 50000);
    p = params();
    p.relasi = "C002";
    rows = build(p);
    EXPECT_EQ(at(by(rows, "S01"), 27), 0);
    EXPECT_EQ(at(by(rows, "S02"), 29), 80000);
}

// Other offices' documents count when "files\\cr_doc1.dbf" is there: the except-customers
// text is matched on two letters, and the salesmen kept by SLSNAS are left out.
TEST_F(NrdpioTest, CrossBranchDocuments) {
    shellcore::make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                          {{"\xFD" "DX", "4DISKON"}, {"\xFD" "DB", "2BIAYA"}, {"SLSNASS02", ""}},
                          {{"SETUP.NTX", "SETUP"}});
    auto hdr = [](const char* inv, const char* form, const char* rel, const char* sales, const char* tgl) {
        return Row{{"INVOICE", inv}, {"FORM", form}, {"RELASI", rel}, {"SALES", sales}, {"TANGGAL", tgl},
                   {"TIPE", "A1"},   {"DISCOUNT", "50"}};
    };
    fill(data, books::cr_doc1_layout(),
         {hdr("X1", "JUAL+", "M001", "S01", "20240310"), hdr("X2", "JUAL-", "C001", "S02", "20240311"),
          hdr("X3", "JUAL+", "C001", "S01", "20240401")});
    auto line = [](const char* inv, const char* keluar, const char* harga) {
        return Row{{"INVOICE", inv}, {"KODE", "B1"}, {"KELUAR", keluar}, {"HARGA", harga}};
    };
    fill(data, books::cr_doc2_layout(), {line("X1", "2", "1000"), line("X1", "1", "500"), line("X2", "1", "100"),
                                          line("X3", "1", "100")});
    {
        ASSERT_TRUE(open());
        auto rows = build(params());
        EXPECT_EQ(at(by(rows, "S01"), 3), 9000);  // no copies kept here: not read
        data::close_all();
    }
    std::filesystem::create_directories(data + "files");
    testsupport::write_file(data + "files/CR_DOC1.DBF", "");
    ASSERT_TRUE(open());
    auto rows = build(params());
    EXPECT_EQ(at(by(rows, "S01"), 3), 9000 + 1250);  // "M0" is not in "M"
    EXPECT_EQ(at(by(rows, "S02"), 4), 3000);        // S02 is kept by SLSNAS
}

// Cartons: units per carton from the item master, KONVERT by the longest head of the
// code as stored (a 10-character field: its blanks count) down to 8 characters,
// value / 600000 without units, no divisor gives zero.
TEST_F(NrdpioTest, CartonConversion) {
    shellcore::make_table(data, "KONVERT", {{"KODE", 'C', 10}, {"DIKALI", 'N', 8, 2}, {"DIBAGI", 'N', 8, 2}},
                          {{"ABCDEFGH", "3", "2"}, {"ZERO0000", "1", "0"}, {"BRG002", "1", "12"}},
                          {{"KONVERT.NTX", "KODE"}});
    shellcore::make_table(data, "MASTBRJ", {{"KODE", 'C', 10}, {"NAMA", 'C', 30}, {"DOS", 'N', 6, 0}},
                          {{"B1", "BARANG", "4"}}, {{"MASTBRJ1.NTX", "KODE"}});
    ASSERT_TRUE(reports::sales::insentif_open(t, "", true));
    struct Case {
        const char* code;
        const char *qty, *dos, *value, *boxes;
    };
    const Case cases[] = {{"B1", "10", "4", "0", "2.5"},
                          {"B1", "10", "0", "1200000", "2"},
                          {"B1", "1", "3", "0", "0.333333333333"},  // a quotient keeps 12 decimals
                          {"ABCDEFGHIJ", "4", "12", "0", "6"},
                          {"ABCDEFGH", "4", "12", "0", "6"},
                          {"ABCDEFGX", "6", "12", "0", "0.5"},
                          {"ZERO00001", "5", "5", "0", "0"},
                          // a short code as the stock card holds it: found at its full width
                          {"BRG002    ", "24", "144", "0", "2"},
                          {"BRG002    ", "1", "144", "0", "0.083333333333"}};
    for (const Case& c : cases)
        EXPECT_EQ(reports::sales::KONVERSIBOX(t.conversions, c.code, dec(c.qty), dec(c.dos), dec(c.value)),
                  dec(c.boxes))
            << "'" << c.code << "' " << c.qty << ": "
            << reports::sales::KONVERSIBOX(t.conversions, c.code, dec(c.qty), dec(c.dos), dec(c.value)).to_string();
    // Without a conversion table the units per carton count.
    EXPECT_EQ(reports::sales::KONVERSIBOX(nullptr, "ABCDEFGH", dec("6"), dec("12"), dec("0")), dec("0.5"));
}

// The carton variant: sales in cartons, free goods into d1, no PPN, no ledger discounts
// or fees, its own money codes.
TEST_F(NrdpioTest, CartonVariant) {
    shellcore::make_table(data, "KONVERT", {{"KODE", 'C', 10}, {"DIKALI", 'N', 8, 2}, {"DIBAGI", 'N', 8, 2}}, {},
                          {{"KONVERT.NTX", "KODE"}});
    shellcore::make_table(data, "MASTBRJ", {{"KODE", 'C', 10}, {"NAMA", 'C', 30}, {"DOS", 'N', 6, 0}},
                          {{"B1", "BARANG", "4"}}, {{"MASTBRJ1.NTX", "KODE"}});
    shellcore::make_table(data, "SETUP", {{"SETUP", 'C', 10}, {"KET", 'C', 60}},
                          {{"\xFD" "DX", "4DISKON"}, {"\xFD" "DB", "2BIAYA"}, {"GRATISANA1", ""}},
                          {{"SETUP.NTX", "SETUP"}});
    ASSERT_TRUE(reports::sales::insentif_open(t, "", true));
    auto p = params();
    p.cartons = true;
    auto rows = build(p);
    const auto& s01 = by(rows, "S01");
    EXPECT_EQ(s01.p[3], dec("2.5"));   // 10 units of 4 a carton
    EXPECT_EQ(s01.p[9], dec("2.5"));   // free goods only
    EXPECT_EQ(s01.p[12], dec("2.5"));
    EXPECT_EQ(by(rows, "S02").p[4], dec("0.5"));
    for (int pos : {5, 6, 7, 8, 13, 14, 15, 16}) EXPECT_EQ(at(s01, pos), 0) << pos;
    EXPECT_EQ(at(s01, 28), 300000);  // CS and BL count
    EXPECT_EQ(at(s01, 27), 300000);  // BS counts
    EXPECT_EQ(at(s01, 24), 2000);
    // f, g, h by the formulas: f = a - b - c1 - d1 - d2 - x2 = 2.5 - 2.5 - 300000
    EXPECT_EQ(s01.p[17], dec("-300000"));
    EXPECT_EQ(at(s01, 18), 300000);
    EXPECT_EQ(at(s01, 19), 0);
    reports::RecordingSink rec;
    reports::sales::insentif_text(p, rows, rec);
    std::vector<std::string> s01_lines;
    for (const auto& l : rec.page(1))
        if (l.rfind("S01", 0) == 0) s01_lines.push_back(l);
    ASSERT_EQ(s01_lines.size(), 2u);
    EXPECT_EQ(s01_lines[1], "S01  BUDI SANTOSO PA" + ra("0", 15) + ra("0", 15) + ra("0", 15) + ra("0", 15) +
                                ra("-300,000", 15) + ra("300,000", 15) + ra("0", 15) + ra("0", 15) + ra("300,000", 15));
    std::string path;
    {
        sheet::Workbook wb(dir.path(), "ins");
        reports::sales::insentif_sheet(p, rows, wb);
        ASSERT_TRUE(wb.save());
        path = wb.path();
    }
    std::string cells = sheet_cells(dir.path(), path, {});
    EXPECT_NE(cells.find("6|3|float|2.5\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6|17|int|-300000\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6|18|int|300000\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6|19|int|0\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("SIZE|12.0|12.0|10.0\n"), std::string::npos) << cells;
}

// Derived positions by the formulas of the table, in money and in cartons alike.
TEST(InsentifDerive, FormulasOfTheDerivedPositions) {
    struct Case {
        bool cartons;
        long long f, g, h, i, j;
    };
    // a 100, b 10, c1 1, c2 2, c3 3, d1 4, d2 5, d3 6, e2 7, e3 8, x1 50, x2 40, x3 30
    const Case cases[] = {{false, 40, 31, 71, 13, 44}, {true, 40, 31, 71, 13, 44}};
    for (const Case& c : cases) {
        reports::sales::InsentifRow r;
        for (auto& v : r.p) v = storage::Decimal(0, 2);
        const std::pair<int, int> in[] = {{3, 100}, {4, 10}, {5, 1}, {6, 2}, {7, 3}, {9, 4}, {10, 5}, {11, 6},
                                          {14, 7}, {15, 8}, {27, 50}, {28, 40}, {29, 30}};
        for (auto [pos, v] : in) r.p[static_cast<std::size_t>(pos)] = storage::Decimal(v, 0);
        std::vector<reports::sales::InsentifRow> rows{r};
        reports::sales::insentif_derive(rows);
        const auto& q = rows[0].p;
        EXPECT_EQ(q[17], storage::Decimal(c.f, 0)) << c.cartons;
        EXPECT_EQ(q[18], storage::Decimal(c.g, 0)) << c.cartons;
        EXPECT_EQ(q[19], storage::Decimal(c.h, 0)) << c.cartons;
        EXPECT_EQ(q[20], storage::Decimal(c.i, 0)) << c.cartons;
        EXPECT_EQ(q[21], storage::Decimal(c.j, 0)) << c.cartons;
        EXPECT_EQ(q[32], storage::Decimal(120, 0)) << c.cartons;
    }
}

TEST_F(NrdpioTest, TextPages) {
    ASSERT_TRUE(open());
    auto p = params();
    auto rows = build(p);
    reports::RecordingSink rec;
    reports::sales::insentif_text(p, rows, rec);
    ASSERT_EQ(rec.pages(), 3);
    const auto& p1 = rec.page(1);
    EXPECT_EQ(p1[0], "RDPI, Periode : 01-03-2024 s/d 31-03-2024 Kel. :  Relasi : , Kecuali Relasi : M, Tipe : , "
                     "Kecuali Tipe : BD CO QQ");
    EXPECT_EQ(p1[2], ch(170, '='));
    // S01 and S02 in the sales table; S03 (returns only) and S04 not.
    EXPECT_EQ(p1[6], "S01  BUDI SANTOSO PA" + ra("9,000", 15) + ra("0", 15) + ra("0", 15) + ra("5,500", 15) +
                         ra("11,000", 15) + ra("16,500", 15) + ra("10,000", 15) + ra("0", 15) + ra("0", 15) +
                         ra("10,000", 15));
    EXPECT_EQ(p1[7].substr(0, 20), "S02  ANI            ");
    EXPECT_EQ(p1[8], ch(170, '='));
    EXPECT_EQ(p1[9].substr(0, 20), "       -= JUMLAH =- ");
    EXPECT_EQ(p1[9].size(), 170u);
    const auto& p2 = rec.page(2);
    EXPECT_EQ(p2[0], "RDPI, Periode : 01-03-2024 s/d 31-03-2024");
    EXPECT_EQ(p2[6], "S01  BUDI SANTOSO PA" + ra("1,000,000", 15) + ra("305,000", 15) + ra("2,000", 15) +
                         ra("40", 15) + ra("307,040", 15) + "   30.70");
    EXPECT_EQ(p2[7], "S02  ANI            " + ra("35,000", 15) + ra("50,000", 15) + ra("0", 15) + ra("0", 15) +
                         ra("50,000", 15) + "  142.86");
    // The total's percentage is of the totals, not a mean of the rows'.
    EXPECT_EQ(p2[9], "       -= JUMLAH =- " + ra("1,035,000", 15) + ra("355,000", 15) + ra("2,000", 15) +
                         ra("40", 15) + ra("357,040", 15) + "   34.50");
    const auto& p3 = rec.page(3);
    EXPECT_EQ(p3[1], "PERINCIAN RETUR");
    EXPECT_EQ(p3[6], "S01  BUDI SANTOSO PA" + ra("0", 15) + ra("0", 15) + ra("0", 15) + ra("0", 15) + ra("1,000", 15));
    EXPECT_EQ(p3[7], "S03  CICI           " + ra("3,000", 15) + ra("0", 15) + ra("0", 15) + ra("0", 15) + ra("0", 15));
    EXPECT_EQ(p3[8], ch(95, '='));
    EXPECT_EQ(p3.back(), "7. Uang Cair (u) = x1 - e1");
    for (const auto& l : rec.all_lines()) {
        if (l.rfind("S03", 0) == 0) {
            EXPECT_EQ(l, p3[7]);
        }
    }
    EXPECT_EQ(rec.recorded()[0].detek[0], "C");
    EXPECT_EQ(rec.recorded()[1].detek[0], "S");
}

TEST_F(NrdpioTest, Worksheet) {
    ASSERT_TRUE(open());
    auto p = params();
    auto rows = build(p);
    std::string path;
    {
        sheet::Workbook wb(dir.path(), "ins");
        reports::sales::insentif_sheet(p, rows, wb);
        ASSERT_TRUE(wb.save());
        path = wb.path();
    }
    std::string cells = sheet_cells(dir.path(), path, {"C6"});
    EXPECT_NE(cells.find("2|1|str|PERIODE : 01-03-2024 s/d 31-03-2024\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("4|22|str|PIUTANG\n"), std::string::npos);
    EXPECT_NE(cells.find("5|100|str|Tgl. 31\n"), std::string::npos);
    EXPECT_NE(cells.find("6|1|str|S01\n"), std::string::npos);
    EXPECT_NE(cells.find("6|3|int|9000\n"), std::string::npos);
    EXPECT_NE(cells.find("6|39|int|300000\n"), std::string::npos);  // credit paid on the 1st
    EXPECT_NE(cells.find("8|1|str|S03\n"), std::string::npos);
    EXPECT_NE(cells.find("9|2|str|JUMLAH\n"), std::string::npos);
    EXPECT_NE(cells.find("9|27|float|34.496618"), std::string::npos) << cells;
    EXPECT_NE(cells.find("17|1|str|7. Uang Cair (u) = x1 - e1\n"), std::string::npos);
    EXPECT_NE(cells.find("FMT|C6|#,##0_);[Red](#,##0)"), std::string::npos);
}

// The group variants: the members of the groups (a customer in two groups once), sales
// of every branch set and of other offices when asked, PPN per document by how the
// invoice was paid, the ledger member by member without payment days.
class NrdpoTest : public NrdpioTest {
protected:
    void SetUp() override {
        NrdpioTest::SetUp();
        using shellcore::make_table;
        make_table(data, "OTL_GRP", {{"KODE", 'C', 9}, {"NAMA", 'C', 30}, {"KOTA", 'C', 20}, {"JENIS", 'C', 1}},
                   {{"G1", "GROUP SATU", "", "D"}, {"G2", "GROUP DUA", "", "D"}}, {{"OTL_GRP.NTX", "KODE"}});
        make_table(data, "OTL_MBR", {{"KODE", 'C', 9}, {"MEMBER", 'C', 9}, {"NAMA", 'C', 30}},
                   {{"G1", "C001", ""}, {"G1", "M001", ""}, {"G2", "C002", ""}, {"G2", "C001", ""}},
                   {{"OTL_MBR.NTX", "KODE"}, {"OTL_MBR2.NTX", "MEMBER"}});
        make_table(data, "KONVERT", {{"KODE", 'C', 10}, {"DIKALI", 'N', 8, 2}, {"DIBAGI", 'N', 8, 2}}, {},
                   {{"KONVERT.NTX", "KODE"}});
        make_table(data, "MASTBRJ", {{"KODE", 'C', 10}, {"NAMA", 'C', 30}, {"DOS", 'N', 6, 0}},
                   {{"B1", "BARANG", "4"}}, {{"MASTBRJ1.NTX", "KODE"}});
        // the sale D1 has its ledger rows, paid by its due date
        {
            storage::Workspace w;
            storage::WorkArea& a = w.use(data + "/PIUTANG.DBF", "P", true);
            for (const auto& ix : books::piutang_layout().indexes) a.set_index(data + "/" + ix.file + ".NTX");
            for (const Row& r : {lrow("C001", "A1", "20240305", "D1", "S01", "", "9000", "0", "20240320", "PIUT+"),
                                 lrow("C001", "A1", "20240310", "D1", "S01", "CS TUNAI", "0", "9000", "", "PIUT-")})
                append_row(a, r);
            w.close_all();
        }
        books::create_tax_tables(data);
        fill(data, books::coretax1_layout(),
             {{{"KDCB", "K1"}, {"NOMOR", "FP9"}, {"INVOICE", "D1"}, {"RELASI", "C001"}, {"NILAIPPN", "900"}},
              {{"KDCB", "K1"}, {"NOMOR", "FP9"}, {"INVOICE", "D2"}, {"RELASI", "C001"}, {"NILAIPPN", "300"}}});
        fill(data, books::cr_doc1_layout(),
             {{{"INVOICE", "XJ1"}, {"FORM", "JUAL+"}, {"RELASI", "C002"}, {"SALES", "S02"}, {"TIPE", "A1"},
               {"TANGGAL", "20240310"}}});
        fill(data, books::cr_doc2_layout(),
             {{{"INVOICE", "XJ1"}, {"KODE", "B1"}, {"KELUAR", "1"}, {"HARGA", "5000"}}});
    }
    reports::sales::InsentifParams group_params(const char* group, bool cartons, bool xdoc) {
        auto p = params();
        p.group = true;
        p.group_code = group;
        p.except_rel = "M0";
        p.cartons = cartons;
        p.xdoc = xdoc;
        p.letters = {""};
        return p;
    }
};

TEST_F(NrdpoTest, PositionsPerSalesman) {
    struct Case {
        const char* group;
        bool cartons, xdoc;
        const char* s01_a;
        long s01_c2, s01_d1, s01_f, s02_a, s02_t, s02_x1, s02_x3;
    };
    const Case cases[] = {
        {"G1", false, false, "9000", 900, 10000, -310000, 0, 0, 0, 0},
        // all groups: C001 of both groups counts once; C002 with its credit and cash invoices
        {"G", false, false, "9000", 900, 10000, -310000, 0, 35000, 50000, 80000},
        {"G", false, true, "9000", 900, 10000, -310000, 5000, 35000, 50000, 80000},
        // cartons: no PPN, the ledger's discounts still count, f by its formula:
        // 2.5 - 10000 - 309000 = -318997.5
        {"G1", true, false, "2.5", 0, 10000, -318997, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        data::close_all();
        ASSERT_TRUE(reports::sales::insentif_group_open(t, {""}, c.cartons));
        const auto p = group_params(c.group, c.cartons, c.xdoc);
        auto rows = build(p);
        const auto& s01 = by(rows, "S01");
        const auto& s02 = by(rows, "S02");
        SCOPED_TRACE(std::string(c.group) + (c.cartons ? " cartons" : "") + (c.xdoc ? " x-doc" : ""));
        EXPECT_EQ(s01.p[3], dec(c.s01_a));
        EXPECT_EQ(at(s01, 5), 0);  // c1
        EXPECT_EQ(at(s01, 6), c.s01_c2);
        EXPECT_EQ(at(s01, 8), c.s01_c2);
        EXPECT_EQ(at(s01, 9), c.s01_d1);
        EXPECT_EQ(at(s01, 13), 5000);     // e1
        EXPECT_EQ(at(s01, 17), c.s01_f);  // f
        EXPECT_EQ(at(s01, 22), 1000000);  // t
        EXPECT_EQ(at(s01, 23), 305000);   // u
        EXPECT_EQ(at(s01, 27), 300000);   // x1
        EXPECT_EQ(at(s01, 28), 309000);   // x2
        EXPECT_EQ(at(s01, 32), 609000);   // x
        EXPECT_EQ(at(s01, 37), 1000);     // RT
        for (int pos : {30, 31, 38, 69}) EXPECT_EQ(at(s01, pos), 0) << pos;  // no payment days
        EXPECT_EQ(at(s02, 3), c.s02_a);
        EXPECT_EQ(s02.p[4], dec(c.cartons ? "0.5" : "3000"));  // b: the return of C001
        EXPECT_EQ(at(s02, 5), c.cartons ? 0 : 300);  // c1: no payment by the due date
        EXPECT_EQ(at(s02, 22), c.s02_t);
        EXPECT_EQ(at(s02, 27), c.s02_x1);
        EXPECT_EQ(at(s02, 29), c.s02_x3);
        EXPECT_EQ(at(by(rows, "S03"), 33), 3000);  // RA
    }
}

// A document's PPN: the cash case by the invoice date, credit into c1.
TEST_F(NrdpoTest, CashSaleByItsLedgerRows) {
    ASSERT_TRUE(reports::sales::insentif_group_open(t, {""}, false));
    storage::Date d;
    EXPECT_TRUE(reports::sales::PENJUALANTUNAI(*t.ledger, "C001", "D1", d));
    EXPECT_EQ(d, *storage::Date::from_ymd(2024, 3, 5));
    EXPECT_FALSE(reports::sales::PENJUALANTUNAI(*t.ledger, "C001", "N3", d));  // no payment, a return only
    EXPECT_FALSE(reports::sales::PENJUALANTUNAI(*t.ledger, "C001", "XX", d));
}

TEST_F(NrdpoTest, TextPagesAndWorksheet) {
    ASSERT_TRUE(reports::sales::insentif_group_open(t, {""}, false));
    const auto p = group_params("G1", false, false);
    auto rows = build(p);
    reports::RecordingSink rec;
    reports::sales::insentif_text(p, rows, rec);
    ASSERT_EQ(rec.pages(), 3);
    EXPECT_EQ(rec.page(1)[0], "RDPI GROUP : G1, Periode : 01-03-2024 s/d 31-03-2024, Kecuali Relasi : M0, Tipe : , "
                              "Kecuali Tipe : BD CO QQ");
    const auto& p2 = rec.page(2);
    std::size_t i = 0;
    while (i < p2.size() && p2[i] != "PERINCIAN UANG CAIR") ++i;
    ASSERT_LT(i + 7, p2.size());
    EXPECT_EQ(p2[i + 1], ch(80, '='));
    EXPECT_EQ(p2[i + 2], "KODE NAMA SALES              KREDIT|      TUNAI BI|      TUNAI BL|         TOTAL");
    EXPECT_EQ(p2[i + 5], "S01  BUDI SANTOSO PA" + ra("300,000", 15) + ra("309,000", 15) + ra("0", 15) +
                             ra("609,000", 15));
    std::string path;
    {
        sheet::Workbook wb(dir.path(), "grp");
        reports::sales::insentif_sheet(p, rows, wb);
        ASSERT_TRUE(wb.save());
        path = wb.path();
    }
    const std::string cells = sheet_cells(dir.path(), path, {});
    // S01 on row 6: x under TOTAL (x), RT under the returns, no 7-day or per-day cells
    EXPECT_NE(cells.find("6|1|str|S01\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6|29|int|309000\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6|33|int|609000\n"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6|38|int|1000\n"), std::string::npos) << cells;
    for (const char* none : {"6|31|", "6|32|", "6|39|", "6|100|"})
        EXPECT_EQ(cells.find(std::string("\n") + none), std::string::npos) << none;
}

// Eighteen single pieces of an item packed twelve to a carton are one and a half cartons,
// not eighteen rounded twelfths: the page rounds 1.5 to 2 and the cell holds 1.5, in the
// one-branch and the group variant alike.
TEST_F(NrdpoTest, CartonSumsAreExactQuotients) {
    shellcore::make_table(data, "MASTBRJ", {{"KODE", 'C', 10}, {"NAMA", 'C', 30}, {"DOS", 'N', 6, 0}},
                          {{"B1", "BARANG", "12"}}, {{"MASTBRJ1.NTX", "KODE"}});
    auto path_of = [&](const books::TableLayout& t) { return storage::upper_file_name(data + "/" + t.name + ".DBF"); };
    add(path_of(books::header_layout("")), data, books::header_layout(""),
        {{{"INVOICE", "H18"}, {"FORM", "JUAL+"}, {"RELASI", "C001"}, {"SALES", "S04"}, {"TANGGAL", "20240312"},
          {"TIPE", "A1"}}});
    std::vector<Row> pieces(18, Row{{"INVOICE", "H18"}, {"FORM", "JUAL+"}, {"KODE", "B1"}, {"KELUAR", "1"},
                                    {"HARGA", "1000"}});
    add(path_of(books::line_layout("")), data, books::line_layout(""), pieces);
    for (bool group : {false, true}) {
        SCOPED_TRACE(group ? "group" : "one branch");
        auto p = group ? group_params("G1", true, false) : params();
        p.cartons = true;  // the one-branch form
        ASSERT_TRUE(group ? reports::sales::insentif_group_open(t, {""}, true) : reports::sales::insentif_open(t, "", true));
        auto rows = build(p);
        EXPECT_EQ(by(rows, "S04").p[3], dec("1.5"));
        reports::RecordingSink rec;
        reports::sales::insentif_text(p, rows, rec);
        std::string s04;
        for (const auto& l : rec.page(1))
            if (l.rfind("S04", 0) == 0 && s04.empty()) s04 = l;
        EXPECT_EQ(s04.substr(0, 35), "S04  DODI           " + ra("2", 15)) << s04;
        std::string path;
        {
            sheet::Workbook wb(dir.path(), group ? "grp" : "one");
            reports::sales::insentif_sheet(p, rows, wb);
            ASSERT_TRUE(wb.save());
            path = wb.path();
        }
        const std::string cells = sheet_cells(dir.path(), path, {});
        EXPECT_NE(cells.find("|3|float|1.5\n"), std::string::npos) << cells;
        data::close_all();
    }
}

// Both group entries from the form through the workbook, back to the alert and out.
TEST_F(NrdpoTest, ScreenRuns) {
    record_screens();
    namespace k = screen::key;
    for (bool cartons : {false, true}) {
        clear();
        text("G1");
        keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
        keys({'E', k::Enter, 'K', k::Esc});
        if (cartons) reports::sales::NRDPG();
        else reports::sales::NRDPO();
        EXPECT_TRUE(saw(" Group Relasi : G1"));
        EXPECT_TRUE(saw("Kecuali Tipe :  BD CO KS K"));
        EXPECT_TRUE(saw("include x-doc :"));
        EXPECT_TRUE(saw("PILIHAN MEDIA LAPORAN"));
        EXPECT_TRUE(saw("Tersimpan : "));
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
    }
}

TEST_F(NrdpoTest, EscWhileBuildingComesBackToTheForm) {
    // Esc typed while the members' documents and ledger are read: no media are offered,
    // nothing is written, and the form is read again (the last Esc leaves it).
    record_screens();
    namespace k = screen::key;
    text("G1");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    keys({k::Esc, k::Esc});
    reports::sales::NRDPO();
    EXPECT_TRUE(saw("Tunggu sedang buat laporan"));
    EXPECT_FALSE(saw("PILIHAN MEDIA LAPORAN"));
    EXPECT_FALSE(vs.term->exhausted());
    int written = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        written += e.path().extension() == ".xlsx" || e.path().extension() == ".txt";
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
