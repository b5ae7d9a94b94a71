// Giro balance, movement, card and audit reports and the reports of giros and returns
// for other branches, on a small register whose figures were worked out by hand.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "reports/sheet_cells.h"
#include "reports/giro/giros_between_branches.h"
#include "reports/giro/register_reports.h"
#include "giro/giro_fixture.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"
#include "shell/menu.h"
#include "data/run_state.h"
#include "support/sheet_read.h"
#include "support/tempdir.h"

using namespace giro2test;

namespace {

// Returns n spaces; the alignment helpers below build expected report lines from it.
std::string sp(std::size_t n) { return std::string(n, ' '); }
// Right-aligns by padding on the left to width w; a string already w or longer is returned
// unchanged, so it is never cut.
std::string ra(const std::string& s, std::size_t w) { return s.size() >= w ? s : sp(w - s.size()) + s; }
// Left-aligns to width w, padding on the right and cutting a longer string to its first w
// characters, as the reports' fixed text columns do.
std::string la(const std::string& s, std::size_t w) { return s.size() >= w ? s.substr(0, w) : s + sp(w - s.size()); }
// Splits a line on runs of whitespace, so checks can pick columns by position whatever their
// widths; a name such as "TOKO MAJU" becomes two words.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}
// Dereferences the optional from from_ymd unchecked, so callers must pass only valid calendar
// dates.
storage::Date d(int y, int m, int dd) { return *storage::Date::from_ymd(y, m, dd); }

// Fixture holding a register of giros, transfers and return notes over several branches, plus
// receivable rows, with every figure the tests expect worked out by hand.
class GiroRepTest : public Giro2Test {
protected:
    // Opens the giro reports' tables into `tables`.
    bool open() {
        // On failure `tables` keeps whatever it held before, and the false result fails SetUp
        // through ASSERT_TRUE.
        const std::optional<reports::giro::GiroTables> opened = reports::giro::girorep_open();
        if (opened) tables = *opened;
        return opened.has_value();
    }
    reports::giro::GiroTables tables;
    void SetUp() override {
        Giro2Test::SetUp();
        books::create_table(data, books::piutang_layout());
        // Adds one register row; the optional trailing arguments default to an empty note, no
        // journal invoice, REALISASI "T" and no TT number, and every row gets account 111001,
        // which the card sheet later shows as KETERANGAN.
        auto g = [this](const char* form, const char* nomor, const char* kdcb, const char* relasi, const char* tanggal,
                        const char* terima, const char* debet, const char* kredit, const char* ket = "",
                        const char* jurnal = "", const char* real = "T", const char* tt = "") {
            add_giro({{"FORM", form}, {"NOMOR", nomor}, {"KDCB", kdcb}, {"RELASI", relasi}, {"TANGGAL", tanggal},
                      {"TG_TERIMA", terima}, {"DEBET", debet}, {"KREDIT", kredit}, {"KET", ket}, {"JURNAL", jurnal},
                      {"REALISASI", real}, {"TT", tt}, {"ACCOUNT", "111001"}});
        };
        // BG001 has a 1,000,000 receipt (due 20-07, received 10-07), a 300,000 use by B203, parts
        // of 200,000 to B201 and 100,000 to B299, and a 150,000 use by B201 for customer C0002.
        g("GIRO+", "BG001", "B203", "C0001", "20250720", "20250710", "1000000", "0", "GIRO BCA");
        g("GIRO-", "BG001", "B203", "C0001", "20250712", "20250712", "0", "300000", "", "INV1", "T", "S000001");
        g("GIROC", "BG001", "B201", "C0001", "20250715", "20250715", "0", "200000");
        g("GIROC", "BG001", "B299", "C0001", "20250716", "20250716", "0", "100000");
        g("GIRO-", "BG001", "B201", "C0002", "20250718", "20250718", "0", "150000", "", "INV2", "T", "B000001");
        // BG002 is the only row with REALISASI "F", and no balance report lists it although it is
        // received on 11-07.
        g("GIRO+", "BG002", "B203", "C0002", "20250801", "20250711", "500000", "0", "TRSO BNI", "", "F");
        g("GIRO+", "BG003", "B203", "C0001", "20250725", "20250731", "100000", "0", "GIRO");
        g("GIRO-", "BG003", "B203", "C0001", "20250802", "20250802", "0", "100000", "", "INV1", "T", "S000002");
        g("RETR+", "RT001", "B203", "C0001", "20250710", "20250710", "50000", "0");
        g("RETRC", "RT001", "B202", "C0001", "20250711", "20250711", "0", "20000");
        g("RETR+", "RT002", "B203", "C0002", "20250710", "20250710", "70000", "0");
        // The "GIROC" row with branch KOSONG writes off BG004 on 20-07, fifteen days after its
        // receipt.
        g("GIROC", "BG004", "KOSONG", "C0002", "20250720", "20250720", "0", "80000");
        g("GIRO+", "BG004", "B203", "C0002", "20250705", "20250705", "80000", "0", "GIRO");
        g("GIRO+", "BG005", "B203", "C0001", "20250730", "20250801", "60000", "0", "GIRO");
        g("GIRO-", "BG005", "B203", "C0001", "20250802", "20250802", "0", "60000", "", "INV1", "T", "S000003");
        // Adds one receivable row through the PIUTANG indexes; every row gets sales code S01 and
        // branch B203, and the "PIUT+" row of INV1 is what the Used report requires before a use
        // counts.
        auto p = [this](const char* relasi, const char* tanggal, const char* nota, const char* form, const char* ktr,
                        const char* nomor, const char* debet, const char* kredit) {
            add(data + "PIUTANG.DBF",
                {{"RELASI", relasi}, {"TANGGAL", tanggal}, {"NOTA", nota}, {"FORM", form}, {"KTR", ktr},
                 {"NOMOR", nomor}, {"DEBET", debet}, {"KREDIT", kredit}, {"SALES", "S01"}, {"KDCB", "B203"}},
                index_files(books::piutang_layout(), data));
        };
        p("C0001", "20250701", "INV1", "PIUT+", "", "", "2000000", "0");
        p("C0001", "20250712", "INV1", "PIUT-", "BG GIRO", "BG001", "0", "300000");
        p("C0001", "20250802", "INV1", "PIUT-", "BG GIRO", "BG003", "0", "100000");
        p("C0001", "20250802", "INV1", "PIUT-", "BG GIRO", "BG005", "0", "60000");
        p("C0002", "20250718", "INV2", "PIUT-", "BG GIRO", "BG001", "0", "150000");
        ASSERT_TRUE(open());
    }
    // Drops `skip` heading lines and `tail` closing lines from all recorded lines; the recording
    // must hold at least skip + tail lines or the iterator arithmetic goes out of range.
    static std::vector<std::string> body(const reports::RecordingSink& rec, std::size_t skip, std::size_t tail = 2) {
        std::vector<std::string> all = rec.all_lines();
        return std::vector<std::string>(all.begin() + static_cast<long>(skip), all.end() - static_cast<long>(tail));
    }
    // Builds one balance line: number right-aligned in 4, instrument number in 20, customer in 9,
    // the two dates as given, then debit, credit by the branch, credit for other branches and
    // balance, each right-aligned in 19.
    static std::string saldo_line(int n, const char* nomor, const char* relasi, const char* tempo, const char* terima,
                                  const char* a, const char* b, const char* c, const char* s) {
        return ra(std::to_string(n), 4) + " " + la(nomor, 20) + " " + la(relasi, 9) + " " + tempo + " " + terima +
               ra(a, 19) + ra(b, 19) + ra(c, 19) + ra(s, 19);
    }
};

TEST_F(GiroRepTest, WhichRowsCountForAChosenBranch) {
    struct Case {
        const char* perwakilan;
        const char* row;
        const char* chosen;
        const char* form;
        bool counts;
    };
    // Each case sets the run's PERWAKILAN, the row's branch, the chosen branch and the form; for
    // example, with PERWAKILAN empty an empty chosen branch counts a B201 "GIROC", while with "G"
    // the same branch's "GIRO-" counts and its "GIROC" does not.
    const Case cases[] = {
        {"", "B201", "", "GIROC", true},         {"", "B203", "B203", "GIRO+", true},
        {"", "B203", "B203", "GIROC", false},    {"", "KOSONG", "B203", "GIRO-", true},
        {"", "B201", "B203", "GIROC", true},     {"", "B201", "B203", "RETRC", true},
        {"", "B201", "B203", "GIRO-", false},    {"G", "B203", "B203", "GIRO-", true},
        {"G", "B203", "B203", "GIROC", false},   {"G", "KOSONG", "B203", "GIROC", false},
        {"G", "B201", "B203", "GIROC", false},
    };
    for (const Case& c : cases) {
        // PERWAKILAN is global run state, so it is set again for every case before the check.
        data::g().PERWAKILAN = c.perwakilan;
        EXPECT_EQ(reports::giro::SESUIKONDISI(c.row, c.chosen, c.form), c.counts)
            << c.perwakilan << "/" << c.row << "/" << c.chosen << "/" << c.form;
    }
}

// For B203 on 31-07, BG001's balance is 1,000,000 - 300,000 (own use) - 300,000 (parts to B201 and
// B299) = 400,000, and BG003's use of 02-08 falls after the date.
TEST_F(GiroRepTest, BalancePerNumberForABranchAndForAll) {
    reports::giro::SaldoParams p;
    p.cabang = "B203";
    p.per = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::giro::sg1_text(tables, p, rec);
    ASSERT_EQ(rec.pages(), 1);
    const auto& page = rec.page(1);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(page[0], "Saldo Giro & Transfers, Per Tanggal : 31-07-2025, Cabang : B203");
    EXPECT_EQ(page[3], "No.  NOMOR                RELASI    TG. TEMPO  TG. TERIMA              DEBET "
                       "-------------------------------------              SALDO");
    // BG001: the passed parts (also the one to a branch without a column) count as
    // used for other branches, the other branch's own use does not; the inactive
    // BG002, the settled BG004 and BG005 (received after the date) are left out.
    EXPECT_EQ(page[6], saldo_line(1, "BG001", "C0001", "20-07-2025", "10-07-2025", "1,000,000.00", "300,000.00",
                                  "300,000.00", "400,000.00"));
    EXPECT_EQ(page[7], saldo_line(2, "BG003", "C0001", "25-07-2025", "31-07-2025", "100,000.00", "0.00", "0.00",
                                  "100,000.00"));
    // The label width 57 is 4+1+20+1+9+1+10+1+10, the widths before the four amount columns, so
    // the totals sit under them.
    EXPECT_EQ(page[9], la("** Jumlah **", 57) + ra("1,100,000.00", 19) + ra("300,000.00", 19) +
                           ra("300,000.00", 19) + ra("500,000.00", 19));

    // No branch: every row of the number counts.
    p.cabang = "";
    reports::RecordingSink all;
    reports::giro::sg1_text(tables, p, all);
    // With no branch the other-branches column becomes 200,000 + 100,000 + 150,000 = 450,000,
    // leaving 1,000,000 - 300,000 - 450,000 = 250,000.
    EXPECT_EQ(all.page(1)[6], saldo_line(1, "BG001", "C0001", "20-07-2025", "10-07-2025", "1,000,000.00",
                                         "300,000.00", "450,000.00", "250,000.00"));
    // On an earlier date only the rows received by then.
    p.per = d(2025, 7, 12);
    reports::RecordingSink early;
    reports::giro::sg1_text(tables, p, early);
    // BG004 was written off only on 20-07.
    EXPECT_EQ(body(early, 6),
              (std::vector<std::string>{saldo_line(1, "BG001", "C0001", "20-07-2025", "10-07-2025", "1,000,000.00",
                                                   "300,000.00", "0.00", "700,000.00"),
                                        saldo_line(2, "BG004", "C0002", "05-07-2025", "05-07-2025", "80,000.00",
                                                   "0.00", "0.00", "80,000.00")}));
}

// RT001 received 50,000 and passed 20,000 to B202 on 11-07, leaving 30,000; without a customer
// RT002 is also listed, which gives two lines.
TEST_F(GiroRepTest, ReturnBalanceSelectsByCustomerAndNumberPrefix) {
    reports::giro::SaldoParams p;
    p.kind = "RETR";
    p.per = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::giro::sg1_text(tables, p, rec);
    EXPECT_EQ(rec.page(1)[0], "Saldo Nota Retur, Per Tanggal : 31-07-2025, Cabang : ");
    EXPECT_EQ(body(rec, 6).size(), 2u);
    p.relasi = "C0001";
    reports::RecordingSink one;
    reports::giro::sg1_text(tables, p, one);
    EXPECT_EQ(body(one, 6), (std::vector<std::string>{saldo_line(1, "RT001", "C0001", "10-07-2025", "10-07-2025",
                                                                 "50,000.00", "0.00", "20,000.00", "30,000.00")}));
    reports::giro::SaldoParams q;
    q.nomor = "BG00";
    q.per = d(2025, 7, 31);
    q.nomor = "BG003";
    reports::RecordingSink prefix;
    reports::giro::sg1_text(tables, q, prefix);
    ASSERT_EQ(body(prefix, 6).size(), 1u);
    EXPECT_EQ(words(body(prefix, 6)[0])[1], "BG003");
}

// The sheet carries the same B203 figures as the text report, with raw numbers and real dates in
// the cells and the amount format on the debit cells.
TEST_F(GiroRepTest, BalanceSpreadsheetReadBack) {
    reports::giro::SaldoParams p;
    p.cabang = "B203";
    p.per = d(2025, 7, 31);
    sheet::Workbook wb(dir.path(), "saldo");
    reports::giro::sg1_sheet(tables, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("SG1", dir.path(), wb.path());
    // read_sheet reports through `status`, and a non-zero value prints its output to show why the
    // read failed.
    int status = 0;
    const std::string out = testsupport::read_sheet(dir.path(), wb.path(),
        testsupport::print_rows("1,3,4,5,6,7", 9) +
        "print(ws['F5'].number_format)\n",
        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "SALDO GIRO & TRANSFER, Per Tanggal : 31-07-2025, Cabang : B203||||||||\n"
              "NO.|NOMOR|RELASI|TANGGAL||DEBET|KREDIT||SALDO\n"
              "|||TEMPO|TERIMA||U/ TT|U/ CABANG|\n"
              "1|BG001|C0001|2025-07-20 00:00:00|2025-07-10 00:00:00|1000000|300000|300000|400000\n"
              "2|BG003|C0001|2025-07-25 00:00:00|2025-07-31 00:00:00|100000|0|0|100000\n"
              "|Jumlah||||1100000|300000|300000|500000\n"
              "#,##0.00_);[Red](#,##0.00)\n");
}

// From 11-07 to 31-07, BG001 opens at 1,000,000 received on 10-07, then B203 uses 300,000 and
// other branches take 450,000, closing at 250,000; its last movement is 18-07.
TEST_F(GiroRepTest, MovementOfAPeriodWithOpeningBalance) {
    reports::giro::MutasiParams p;
    p.period.from = d(2025, 7, 11);
    p.period.to = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::giro::sg12_text(tables, p, rec);
    const auto lines = body(rec, 6);
    // Giro5 order: kind group, number, date. BG001's first row is its use of 12-07 by
    // B203; the receipt (received 10-07) is the opening; the B201 rows are the other
    // branches' part. BG004's first row is the receipt of 05-07 (opening 80,000) and
    // its written-off part is the other branches'.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(words(lines[0]), (std::vector<std::string>{"1", "BG001", "C0001", "12-07-2025", "18-07-2025",
                                                         "1,000,000", "0", "300,000", "450,000", "250,000"}));
    // BG003 is received inside the period, so its 100,000 appears as a receipt rather than an
    // opening balance, and its use of 02-08 falls outside.
    EXPECT_EQ(words(lines[1]), (std::vector<std::string>{"2", "BG003", "C0001", "25-07-2025", "31-07-2025", "0",
                                                         "100,000", "0", "0", "100,000"}));
    // BG004 opens at 80,000, loses all of it to the written-off part of 20-07 and closes at 0;
    // BG002 and BG005 do not appear.
    EXPECT_EQ(words(lines[2]), (std::vector<std::string>{"3", "BG004", "C0002", "05-07-2025", "20-07-2025", "80,000",
                                                         "0", "0", "80,000", "0"}));
}

// The card's number check seeks under the kind group and leaves the register in the
// order and on the record (or past the end) where the entry had it.
TEST_F(GiroRepTest, NumberCheckLeavesTheRegisterWhereItWas) {
    storage::WorkArea& g = *tables.giros;
    g.set_order(books::GIRO2);
    g.go_to(3);
    // BG004 lies under the GIRO kind group although its first row is a "GIROC", and the call
    // restores both the order and record 3.
    EXPECT_TRUE(reports::giro::kgr_exists(g, "GIRO", "BG004"));
    EXPECT_EQ(g.order(), books::GIRO2);
    EXPECT_EQ(g.recno(), 3u);
    g.go_bottom();
    g.skip();
    ASSERT_TRUE(g.eof());
    EXPECT_TRUE(reports::giro::kgr_exists(g, "GIRO", "BG001"));
    EXPECT_TRUE(g.eof());
    EXPECT_EQ(g.order(), books::GIRO2);
}

// Only an exact number in the named kind group exists: "BG00" is not a prefix match, and BG001 is
// not found under RETR.
TEST_F(GiroRepTest, CardOfOneNumberWithRunningBalance) {
    reports::giro::KartuParams p;
    p.nomor = "BG001";
    EXPECT_TRUE(reports::giro::kgr_exists(*tables.giros, "GIRO", "BG001"));
    EXPECT_FALSE(reports::giro::kgr_exists(*tables.giros, "RETR", "BG001"));
    EXPECT_FALSE(reports::giro::kgr_exists(*tables.giros, "GIRO", "BG00"));
    reports::RecordingSink rec;
    reports::giro::kgr_text(tables, p, rec);
    ASSERT_EQ(rec.recorded().size(), 1u);
    // The recorded run carries the values "BHN" and "C" in its first two detek slots.
    EXPECT_EQ(rec.recorded()[0].detek[0], "BHN");
    EXPECT_EQ(rec.recorded()[0].detek[1], "C");
    const auto lines = body(rec, 5);
    ASSERT_EQ(lines.size(), 5u);  // an empty branch prints every row
    // The first 62 characters hold date, invoice in 15, customer name in 30 and sales code; "TOKO
    // MAJU" is the name the fixture gives C0001.
    EXPECT_EQ(lines[0].substr(0, 62), "12-07-2025 " + la("INV1", 15) + " " + la("TOKO MAJU", 30) + " S01 ");
    // Running balance in date order: -300,000 after the 12-07 use, -500,000 and -600,000 after the
    // 15-07 and 16-07 parts, -750,000 after the 18-07 use, then +1,000,000 from the receipt dated
    // 20-07 gives 250,000.
    const std::vector<std::string> balances = {"-300,000.00", "-500,000.00", "-600,000.00", "-750,000.00",
                                               "250,000.00"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].substr(111, 17), ra(balances[i], 17)) << lines[i];
    EXPECT_EQ(lines[4].substr(11, 15), la("BG001", 15));  // no invoice: the instrument number
    EXPECT_EQ(rec.all_lines().back(), la("Jumlah :", 77) + ra("1,000,000.00", 17) + ra("750,000.00", 17) +
                                          ra("250,000.00", 17));
    // For B201 only its 200,000 part and its 150,000 use remain, so the second line's balance is
    // -350,000.
    p.cabang = "B201";
    reports::RecordingSink b201;
    reports::giro::kgr_text(tables, p, b201);
    ASSERT_EQ(body(b201, 5).size(), 2u);
    EXPECT_EQ(body(b201, 5)[1].substr(111, 17), ra("-350,000.00", 17));
}

// The return card for RT001 runs 50,000 received, then 20,000 to B202, leaving 30,000; the total
// row is bold and amounts use a whole-number format.
TEST_F(GiroRepTest, CardSpreadsheetReadBack) {
    reports::giro::KartuParams p;
    p.kind = "RETR";
    p.nomor = "RT001";
    sheet::Workbook wb(dir.path(), "kartu");
    reports::giro::kgr_sheet(tables, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    reportsfx::expect_book("KGR", dir.path(), wb.path());
    int status = 0;
    const std::string out = testsupport::read_sheet(dir.path(), wb.path(),
        testsupport::print_rows("1,2,4,5,6,7", 11) +
        "print(ws['G5'].number_format, ws['A7'].font.b)\n",
        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "KARTU RETUR, CABANG||||||||||\n"
              "Nomor : RT001||||||||||\n"
              "TANGGAL|NOMOR|NAM RELASI|SALES|KDCB|NO.TT|DEBET|KREDIT|SALDO|KETERANGAN|TG. CAIR\n"
              "2025-07-10 00:00:00|RT001|TOKO MAJU||B203||50000|0|50000|111001|\n"
              "2025-07-11 00:00:00|RT001|TOKO MAJU||B202||0|20000|30000|111001|\n"
              "Jumlah :||||||50000|20000|30000||\n"
              "#,##0_);[Red](#,##0) True\n");
}

// For B203 in July the lines are ordered by number, each showing the receipt date; BG003 is listed
// with its 100,000 although that use is on 02-08, because its receipt of 31-07 lies in the period.
TEST_F(GiroRepTest, AuditOfGiroUsePerCustomer) {
    reports::giro::AuditParams p;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::giro::agr_text(tables, p, rec);
    const auto all = rec.all_lines();
    // Eight lines in all: five heading lines and three detail lines, with no total line after
    // them.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[1], "PERODE : 01-07-2025 s/d 31-07-2025");
    EXPECT_EQ(all[2], std::string(94, '='));
    EXPECT_EQ(all[5], "   1 " + la("BG001", 20) + " 10-07-2025 " + la("C0001", 9) + " " + la("TOKO MAJU", 30) + ra("300,000.00", 17));
    EXPECT_EQ(all[6], "   2 " + la("BG001", 20) + " 10-07-2025 " + la("C0002", 9) + " " + la("UD JAYA", 30) + ra("150,000.00", 17));
    EXPECT_EQ(all[7], "   3 " + la("BG003", 20) + " 31-07-2025 " + la("C0001", 9) + " " + la("TOKO MAJU", 30) + ra("100,000.00", 17));
}

// SISA for BG001 is 1,000,000 - 200,000 = 800,000; the first branch column shows the bare 200000
// without separators, and the other 23 branch columns are 0.
TEST_F(GiroRepTest, PartsPassedToOtherBranches) {
    reports::giro::LainParams p;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::giro::cblain_text(tables, p, rec);
    const auto lines = body(rec, 4);
    // Only BG001 has a counted part: 200,000 to B201; the part to B299 has no column
    // and leaves SISA alone; BG004's written-off part is not a passed part.
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::string> w = words(lines[0]);
    // Seven leading words (the two-word name included) and then 24 branch columns.
    ASSERT_EQ(w.size(), 7u + 24u);
    EXPECT_EQ(static_cast<int>(lines[0].size()), reports::giro::cblain_width(reports::giro::BranchReport::Passed));
    EXPECT_EQ(static_cast<int>(rec.page(1)[2].size()), reports::giro::cblain_width(reports::giro::BranchReport::Passed));
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 8),
              (std::vector<std::string>{"1", "BG001", "10-07-2025", "TOKO", "MAJU", "1,000,000", "800,000", "200000"}));
    for (std::size_t i = 8; i < w.size(); ++i) EXPECT_EQ(w[i], "0");
    EXPECT_EQ(rec.page(1)[0], "DAFTAR GIRO : B203, Tanggal : 01-07-2025 s/d 31-07-2025");
    EXPECT_EQ(rec.page(1)[2].substr(0, 8), " NO GIRO");
    EXPECT_NE(rec.page(1)[2].find("Ke B201       ke B202"), std::string::npos);
    EXPECT_EQ(words(rec.all_lines().back())[8], "800,000");

    // Uses on receipts of other branches: only invoices with a "PIUT+" row count.
    p.kind = reports::giro::BranchReport::Used;
    reports::RecordingSink used;
    reports::giro::cblain_text(tables, p, used);
    ASSERT_EQ(body(used, 4).size(), 1u);
    w = words(body(used, 4)[0]);
    // SISA 700,000 is 1,000,000 less the 300,000 in the B203 column.
    EXPECT_EQ(w[6], "700,000");
    EXPECT_EQ(w.back(), "300000");  // the B203 column comes last

    // Returns passed with "RETRC" rows.
    p.kind = reports::giro::BranchReport::Returns;
    reports::RecordingSink ret;
    reports::giro::cblain_text(tables, p, ret);
    ASSERT_EQ(body(ret, 4).size(), 1u);
    w = words(body(ret, 4)[0]);
    EXPECT_EQ(w[1], "RT001");
    EXPECT_EQ(w[5], "50,000");
    EXPECT_EQ(w[6], "30,000");
    // w[7] is the B201 column and w[8] is B202, which holds the 20,000 passed by the "RETRC" row;
    // RT002 has no such row and is not listed.
    EXPECT_EQ(w[8], "20000");  // B202
}

// With payments from 01-07 to 31-08, BG001's row shows 1,000,000 received, 0 used earlier, 700,000
// left, and 300,000 in the B203 column and in the period total.
TEST_F(GiroRepTest, PaymentsWithGirosReceivedBeforeTheCutOver) {
    reports::giro::LainParams p;
    p.kind = reports::giro::BranchReport::Before;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 8, 31);
    reports::RecordingSink rec;
    reports::giro::cblain_text(tables, p, rec);
    const auto lines = body(rec, 4);
    // BG003 received 31-07-2025 is listed, BG005 received 01-08-2025 is not.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(words(lines[0])[1], "BG001");
    EXPECT_EQ(words(lines[1])[1], "BG003");
    const auto w = words(lines[0]);
    EXPECT_EQ(std::vector<std::string>(w.begin() + 5, w.begin() + 8),
              (std::vector<std::string>{"1,000,000", "0", "700,000"}));
    EXPECT_EQ(w[w.size() - 2], "300,000");  // B203
    EXPECT_EQ(w.back(), "300,000");         // period total
    EXPECT_EQ(rec.page(1)[0], "DAFTAR PELUNASAN GIRO : B203, Periode Pelunasan : 01-07-2025 s/d 31-08-2025");

    // Earlier uses of a listed giro go to REAL BL.LL.
    p.period.from = d(2025, 7, 12);
    p.period.to = d(2025, 7, 12);
    // Tables are closed before the fixture writes the extra row, and open() then reassigns
    // `tables` so the report reads it.
    data::close_all();
    add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG001"}, {"KDCB", "B201"}, {"TANGGAL", "20250711"}, {"KREDIT", "50000"},
              {"JURNAL", "INV1"}});
    ASSERT_TRUE(open());
    reports::RecordingSink early;
    reports::giro::cblain_text(tables, p, early);
    const auto e = words(body(early, 4).at(0));
    // With payments on 12-07 only, the B201 use of 11-07 is an earlier use: 1,000,000 - 50,000 -
    // 300,000 leaves 650,000.
    EXPECT_EQ(std::vector<std::string>(e.begin() + 5, e.begin() + 8),
              (std::vector<std::string>{"1,000,000", "50,000", "650,000"}));
}

// Only the "GIROC" row with branch KOSONG counts as bounced, so BG004 is listed with its 80,000 on
// the write-off date 20-07, and the total is 80,000.
TEST_F(GiroRepTest, BouncedGirosOfThePeriod) {
    reports::giro::LainParams p;
    p.kind = reports::giro::BranchReport::Bounced;
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    reports::RecordingSink rec;
    reports::giro::cblain_text(tables, p, rec);
    const auto all = rec.all_lines();
    EXPECT_EQ(all[0], "DAFTAR GIRO KOSONG,Periode: 01-07-2025 s/d 31-07-2025");
    ASSERT_EQ(body(rec, 4).size(), 1u);
    EXPECT_EQ(body(rec, 4)[0], "  1 " + la("BG004", 20) + " 20-07-2025 " + la("C0002", 9) + ra("80,000.00", 19));
    EXPECT_EQ(words(all.back()).back(), "80,000.00");
}

// Six fixed columns (NO, GIRO, TANGGAL, NAMA RELASI, JUMLAH, SISA) and 24 branch columns end at
// AD, the 30th, which holds the B203 column.
TEST_F(GiroRepTest, BranchSpreadsheetReadBack) {
    reports::giro::LainParams p;
    p.cabang = "B203";
    p.period.from = d(2025, 7, 1);
    p.period.to = d(2025, 7, 31);
    sheet::Workbook wb(dir.path(), "cblain");
    reports::giro::cblain_sheet(tables, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    int status = 0;
    const std::string out = testsupport::read_sheet(dir.path(), wb.path(),
        "print(ws['A1'].value, '|', ws['A2'].value)\n"
        "print([c.value for c in ws[3]][:8], ws['AD3'].value)\n"
        "print([c.value for c in ws[4]][:8], ws['AD4'].value)\n"
        "print([c.value for c in ws[5]][3:7], ws['E4'].number_format)\n",
        &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "DAFTAR GIRO : B203 | TANGGAL : 01-07-2025 s/d 31-07-2025\n"
              "['NO', 'GIRO', 'TANGGAL', 'NAMA RELASI', 'JUMLAH', 'SISA', 'Ke B201', 'ke B202'] ke B203\n"
              "[1, 'BG001', datetime.datetime(2025, 7, 10, 0, 0), 'TOKO MAJU', 1000000, 800000, 200000, 0] 0\n"
              "['TOTAL', 1000000, 800000, 200000] #,##0_);[Red](#,##0)\n");
}

}  // namespace

namespace {

// The scripted keys drive the entry box and the monitor view; exhausted() false means the dialog
// stopped before every scripted key was read.
TEST_F(GiroRepTest, BalanceEntryToTheMonitorAndBack) {
    data::close_all();
    data::g().MDEPT = "B203";
    // Number blank, branch as offered (the user's department), customer blank, the
    // date, lines; "Text", then the engine's "Monitor"; Esc out, Esc leaves the box.
    keys({key::Enter, key::Enter, key::Enter});
    text("31072025");
    keys({key::Enter, 'T', 'M', key::Esc, key::Esc, key::Esc, key::Esc});
    reports::giro::SG1_("GIRO");
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Saldo Giro & Tansfer"));
    EXPECT_TRUE(saw("Saldo Giro & Transfers, Per Tanggal : 31-07-2025, Cabang : B203"));
    EXPECT_TRUE(saw("   1 BG001"));
    // Leaving the report closes its "GIRO" work area again.
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

TEST_F(GiroRepTest, CardEntryRefusesANumberOutsideTheKindGroup) {
    data::close_all();
    login("ADM", "adm");
    // RT001 is a return note: not a giro's card. Then an empty number ends.
    keys({key::Enter});
    text("RT001");
    keys({key::Enter, key::Esc});
    reports::giro::KGR("GIRO");
    EXPECT_TRUE(saw24("Nomor tidak terdaftar"));
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

TEST_F(GiroRepTest, CardNumberLookupShowsTheRegisterColumnsOfTheGiroEntry) {
    data::close_all();
    login("ADM", "adm");
    keys({key::Enter});
    // A number with "?" opens the register lookup instead of being checked as typed, and the three
    // Esc keys close the lookup, the entry and the box.
    text("BG?");
    keys({key::Enter, key::Esc, key::Esc, key::Esc});
    reports::giro::KGR("GIRO");
    // The window shows the first columns; the rest are reached by panning.
    for (const char* heading : {"FORM", "No.TT", "RELASI", "TG.Tempo", "Tg. Terima", "DEBET"})
        EXPECT_TRUE(saw(heading)) << heading;
    // The first register row is shown with its form and number, and the work area is closed again
    // afterwards.
    EXPECT_TRUE(saw("GIRO+ BG001"));
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

}  // namespace
