// Giro usage, receipt, due, recap and cleared/uncleared lists on small registers;
// every figure worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "reports/giro/cleared_giros.h"
#include "reports/giro/giro_use.h"
#include "reports/giro/received_giros.h"
#include "reports/giro/register_rows.h"
#include "giro/giro_fixture.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/text.h"
#include "sheet/workbook.h"
#include "shell/menu.h"
#include "shell/report_output.h"
#include "data/table_access.h"
#include "support/tempdir.h"

namespace {

using namespace giro2test;
using storage::Date;

// Local width helpers. ch draws '=' unless told otherwise. la pads or cuts through resize, so
// la("PI-9-0123456789ABC", 15) is "PI-9-0123456789".
std::string sp(std::size_t n) { return std::string(n, ' '); }
std::string ch(std::size_t n, char c = '=') { return std::string(n, c); }
std::string la(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}
// ra never shortens: text at least n wide comes back unchanged.
std::string ra(const std::string& s, std::size_t n) { return s.size() >= n ? s : sp(n - s.size()) + s; }
// Empty or unparseable text gives the empty Date, which the register rows use for blank dates.
Date ymd(const char* s) { return Date::from_dtos(s).value_or(Date{}); }

// One register row as text, in the order rows() hands its fields to add_giro. Amounts such as
// "-10" and dates "YYYYMMDD" are written as typed.
struct G {
    const char *form, *nomor, *kdcb, *tt, *relasi, *account, *tanggal, *tg_terima, *ket, *debet, *kredit, *code_id,
        *jurnal, *tg_jurnal;
};

// Adds an empty GENERAL table and an account master holding 111001 and 222002 to the base register
// setup. The reports read account descriptions from this master.
class GiroRep2Test : public Giro2Test {
protected:
    void SetUp() override {
        Giro2Test::SetUp();
        shellcore::make_table(data, "GENERAL", shell::general_fields(), {}, {{"GENERAL.NTX", "SETUP"}});
        shellcore::make_table(data, "mastacc", giro::mastacc_fields(),
                              {{"111001", "BCA SURABAYA", "D", "F"}, {"222002", "MANDIRI MALANG", "F", "F"}},
                              {{"MASTACC1.NTX", "ACCOUNT"}});
    }
    // Every table the reports opened is closed before the base TearDown runs.
    void TearDown() override {
        data::close_all();
        Giro2Test::TearDown();
    }
    // Each G row becomes one add_giro call, so record order follows the order of the rows() calls
    // and of each vector.
    void rows(const std::vector<G>& gs) {
        for (const G& g : gs)
            add_giro({{"FORM", g.form}, {"NOMOR", g.nomor}, {"KDCB", g.kdcb}, {"TT", g.tt}, {"RELASI", g.relasi},
                      {"ACCOUNT", g.account}, {"TANGGAL", g.tanggal}, {"TG_TERIMA", g.tg_terima}, {"KET", g.ket},
                      {"DEBET", g.debet}, {"KREDIT", g.kredit}, {"CODE_ID", g.code_id}, {"JURNAL", g.jurnal},
                      {"TG_JURNAL", g.tg_jurnal}});
    }
    static void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
        to.insert(to.end(), lines.begin(), lines.end());
    }
    // Reads a saved workbook back through Python and openpyxl. It prints each row's first cols
    // cells joined by '|', with dates as dd-mm-YYYY and empty cells as empty text. Then, for each
    // cell reference in extra, it prints that cell's number format and bold flag.
    std::string sheet_dump(const std::string& path, int cols, const std::string& extra = "") {
        int status = 0;
        const std::string out = testsupport::run_python(dir.path(), R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cols = int(sys.argv[2])
for r in range(1, ws.max_row + 1):
    vals = []
    for c in range(1, cols + 1):
        v = ws.cell(r, c).value
        if hasattr(v, "strftime"):
            v = v.strftime("%d-%m-%Y")
        vals.append("" if v is None else str(v))
    print("|".join(vals))
for ref in sys.argv[3:]:
    print(ref, ws[ref].number_format, ws[ref].font.b)
)py", path + " " + std::to_string(cols) + " " + extra, &status);
        // A non-zero exit status puts the Python output into the failure message.
        EXPECT_EQ(status, 0) << out;
        return out;
    }
};

// ---- Use of giros -----------------------------------------------------------------------

const std::vector<G> kUse = {
    {"GIRO+", "BG01", "SBY", "", "C0001", "111001", "20240320", "20240301", "GIRO BCA", "1000000", "0", "01", "", ""},
    {"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240305", "20240301", "BG BAYAR", "0", "300000", "01", "N-001", ""},
    {"GIRO-", "BG02", "SBY", "T000002", "C0002", "", "20240306", "20240302", "BG", "0", "50000", "01", "N-002", ""},
    {"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240307", "20240301", "BX", "0", "200000", "01", "N-003", ""},
    {"GIRO-", "BG03", "B201", "T000003", "C0001", "", "20240308", "20240215", "BG", "0", "10000", "02", "N-004", ""},
    {"GIRO-", "BG01", "SBY", "T000004", "C0001", "", "20240401", "20240301", "ZZ", "0", "5000", "01", "N-005", ""},
    {"RETR-", "R01", "SBY", "T000001", "C0001", "", "20240305", "20240301", "RT", "0", "999", "01", "N-001", ""},
};

// Heading of the list by receipt. It leaves the two-character KT column unlabelled but keeps its
// width, so rows line up under both headings.
const std::string kUseHead1 =
    " NO. TANGGAL    NO. TT  NOMOR GIRO              NO. NOTA        RELASI    NAMA RELASI                               JUMLAH";
const std::string kUseHead11 =
    " NO. TANGGAL    NO. TT  NOMOR GIRO           KT NO. NOTA        RELASI    NAMA RELASI                               JUMLAH";

// A use row is 4+1+10+1+7+1+20+1+2+1+15+1+9+1+30+18 = 122 characters, so the customer code starts
// at column 64 and the name at 74. kt is the first two characters of KET: "BG BAYAR" gives BG and
// "GIRO" gives GI.
std::string use_row(const char* no, const char* date, const char* tt, const char* nomor, const char* kt,
                    const char* nota, const char* rel, const char* name, const char* amount) {
    return ra(no, 4) + " " + date + " " + la(tt, 7) + " " + la(nomor, 20) + " " + la(kt, 2) + " " + la(nota, 15) + " " +
           la(rel, 9) + " " + la(name, 30) + ra(amount, 18);
}
// Rule, subtotal and blank line. Width plus gap is 66 in every call (7 + 59, 20 + 46), so 19 + 19
// + 66 + 18 puts the sum in the last 18 of 122 columns.
std::vector<std::string> use_sub(const std::string& key, std::size_t width, std::size_t gap, const char* sum) {
    return {ch(122, '-'), sp(19) + "** sub total TT ** " + la(key, width) + sp(gap) + ra(sum, 18), ""};
}
// The total line is 86 + 18 + 18 = 122 wide, under a 122-character '=' rule.
std::vector<std::string> use_foot(const char* total) {
    return {ch(122), sp(86) + "** T O T A L **   " + ra(total, 18)};
}

// March 2024, with every other selection left blank.
reports::giro::UseParams march() {
    reports::giro::UseParams p;
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240331");
    return p;
}

TEST_F(GiroRep2Test, UseByReceiptSubtotalsEachPartOfASplitReceipt) {
    rows(kUse);
    // lbg1_text reads the tables from lbg1_open(false); lbg11_text is run on lbg1_open(true)
    // further down.
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::RecordingSink rec;
    reports::giro::lbg1_text(t, march(), rec);
    ASSERT_EQ(rec.pages(), 1);
    // Every company: the first rule ends in four "="; T000001 is split by T000002 in date
    // order and gets a subtotal for each part; the "RETR-" row of T000001 between them
    // neither shows nor closes the group; the April row is past the range.
    std::vector<std::string> want = {"REALISASI GIRO, RELASI :          ",
                                     "Periode : 01-03-2024 s/d 31-03-2024", ch(122), kUseHead1, ch(122)};
    // Rows are numbered by receipt group, 1 to 4, in date order.
    want.push_back(use_row("1", "05-03-2024", "T000001", "BG01", "BG", "N-001", "C0001", "TOKO MAJU", "300,000.00"));
    append(want, use_sub("T000001", 7, 59, "300,000.00"));
    want.push_back(use_row("2", "06-03-2024", "T000002", "BG02", "BG", "N-002", "C0002", "UD JAYA", "50,000.00"));
    append(want, use_sub("T000002", 7, 59, "50,000.00"));
    want.push_back(use_row("3", "07-03-2024", "T000001", "BG01", "BX", "N-003", "C0001", "TOKO MAJU", "200,000.00"));
    append(want, use_sub("T000001", 7, 59, "200,000.00"));
    want.push_back(use_row("4", "08-03-2024", "T000003", "BG03", "BG", "N-004", "C0001", "TOKO MAJU", "10,000.00"));
    append(want, use_sub("T000003", 7, 59, "10,000.00"));
    // 300,000 + 50,000 + 200,000 + 10,000 = 560,000.00. The April 5,000 and the RETR- 999 are not
    // in it.
    append(want, use_foot("560,000.00"));
    EXPECT_EQ(rec.page(1), want);
    // No line is wider than the 122-character rules.
    for (const auto& l : rec.page(1)) EXPECT_LE(l.size(), 122u) << l;
}

TEST_F(GiroRep2Test, UseByReceiptSelectsCompanyCustomerAndBranch) {
    rows(kUse);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    struct Case {
        const char *company, *customer, *branch, *rule_end, *total;
        int rows;
    } cases[] = {
        {"01", "", "", "01==", "550,000.00", 3},
        {"0", "", "", "0===", "0.00", 0},  // compared over four characters, not as a prefix
        {"02", "", "", "02==", "10,000.00", 1},
        {"", "C0002", "", "====", "50,000.00", 1},
        {"", "", "B2", "====", "10,000.00", 1},
    };
    for (const Case& c : cases) {
        reports::giro::UseParams p = march();
        p.company = c.company;
        p.customer = c.customer;
        p.branch = c.branch;
        reports::RecordingSink rec;
        reports::giro::lbg1_text(t, p, rec);
        const auto& page = rec.page(1);
        // The heading rule is 118 '=' followed by the company code padded to four with '='. So "0"
        // becomes "0===" and matches no row of company 01 or 02.
        EXPECT_EQ(page[2], ch(118) + c.rule_end) << c.company;
        EXPECT_EQ(page.back(), sp(86) + "** T O T A L **   " + ra(c.total, 18)) << c.company << c.customer;
        // Company 01 gives 300,000 + 50,000 + 200,000 = 550,000.00. Branch B2 matches B201 as a
        // prefix, leaving BG03's 10,000.00.
        int listed = 0;
        for (const auto& l : page)
            if (l.size() > 16 && l[4] == ' ' && l.substr(7, 1) == "-") ++listed;
        EXPECT_EQ(listed, c.rows) << c.company << "/" << c.customer << "/" << c.branch;
    }
}

TEST_F(GiroRep2Test, UsePageWith47RowsAndOneSubtotalIsFullAt50Lines) {
    std::vector<G> gs;
    // noms is filled completely before any c_str() is taken. Growing it afterwards could move the
    // strings and leave the G rows pointing at freed text.
    static std::vector<std::string> noms;
    noms.clear();
    for (int i = 0; i < 48; ++i) noms.push_back("N" + std::to_string(i));
    for (int i = 0; i < 48; ++i)
        gs.push_back({"GIRO-", "BG01", "SBY", i < 47 ? "T000001" : "T000002", "C0001", "", "20240305", "20240301", "BG",
                      "0", "1", "01", noms[static_cast<std::size_t>(i)].c_str(), ""});
    rows(gs);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::UseParams p = march();
    // At 50 lines a page, the 47 rows plus the 3 lines of the T000001 subtotal fill the body
    // exactly, so the 48th row starts page 2.
    p.lines = 50;
    reports::RecordingSink rec;
    reports::giro::lbg1_text(t, p, rec);
    ASSERT_EQ(rec.pages(), 2);
    const auto& one = rec.page(1);
    // 5 heading lines, 47 rows, 3 subtotal lines and 2 total lines.
    ASSERT_EQ(one.size(), 5u + 47 + 3 + 2);
    // The subtotal is the middle of its three lines: 47 rows of 1 make 47.00.
    EXPECT_EQ(one[5 + 47 + 1], sp(19) + "** sub total TT ** T000001" + sp(59) + ra("47.00", 18));
    EXPECT_EQ(one.back(), sp(86) + "** T O T A L **   " + ra("47.00", 18));
    const auto& two = rec.page(2);
    ASSERT_EQ(two.size(), 5u + 1 + 3 + 2);
    // The lone T000002 row on page 2 is numbered 2, so the group count carries over from page 1.
    EXPECT_EQ(two[5], use_row("2", "05-03-2024", "T000002", "BG01", "BG", "N47", "C0001", "TOKO MAJU", "1.00"));
    // The total runs across pages: 47 + 1 = 48.00.
    EXPECT_EQ(two.back(), sp(86) + "** T O T A L **   " + ra("48.00", 18));
}

TEST_F(GiroRep2Test, UseByGiroGroupsPerNumberAndShowsReceiptRowsAsZero) {
    rows(kUse);
    // A March receipt row of BG05 that carries a receipt number.
    rows({{"GIRO+", "BG05", "SBY", "T000009", "C0002", "111001", "20240310", "20240310", "GIRO", "70000", "0", "01",
           "", ""}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(true);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::RecordingSink rec;
    reports::giro::lbg11_text(t, march(), rec);
    ASSERT_EQ(rec.pages(), 1);
    // "GIRO+" first (BG01 without a receipt is left out; BG05's sum is zero: no
    // subtotal, the group number stays), then the "GIRO-" rows by number.
    std::vector<std::string> want = {"REALISASI GIRO, RELASI :          ",
                                     "Periode : 01-03-2024 s/d 31-03-2024", ch(122), kUseHead11, ch(122)};
    // BG05's receipt row shows no note, and GI as the first two characters of its KET "GIRO".
    want.push_back(use_row("1", "10-03-2024", "T000009", "BG05", "GI", "", "C0002", "UD JAYA", "0.00"));
    want.push_back(use_row("1", "05-03-2024", "T000001", "BG01", "BG", "N-001", "C0001", "TOKO MAJU", "300,000.00"));
    want.push_back(use_row("1", "07-03-2024", "T000001", "BG01", "BX", "N-003", "C0001", "TOKO MAJU", "200,000.00"));
    // BG01's two March uses sum to 300,000 + 200,000 = 500,000.00. Its April 5,000 is out of
    // range.
    append(want, use_sub("BG01", 20, 46, "500,000.00"));
    want.push_back(use_row("2", "06-03-2024", "T000002", "BG02", "BG", "N-002", "C0002", "UD JAYA", "50,000.00"));
    append(want, use_sub("BG02", 20, 46, "50,000.00"));
    want.push_back(use_row("3", "08-03-2024", "T000003", "BG03", "BG", "N-004", "C0001", "TOKO MAJU", "10,000.00"));
    append(want, use_sub("BG03", 20, 46, "10,000.00"));
    // The 0.00 row adds nothing, so the total is 560,000.00, as in the list by receipt.
    append(want, use_foot("560,000.00"));
    EXPECT_EQ(rec.page(1), want);
}

TEST_F(GiroRep2Test, UseByReceiptSpreadsheet) {
    rows(kUse);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::UseParams p = march();
    // Company 01 drops BG03, leaving three rows and 550,000.
    p.company = "01";
    sheet::Workbook wb(dir.path(), "lbg1.xlsx");
    reports::giro::lbg1_sheet(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // Dumps 9 columns, plus the format and bold flag of I5 (the first amount cell) and A12 (the
    // row under TOTAL).
    const std::string out = sheet_dump(wb.path(), 9, "I5 A12");
    // Sheet amounts are plain numbers such as 300000. Subtotal rows have no blank row after them,
    // and the labels drop the asterisks.
    EXPECT_EQ(out,
              "REALISASI GIRO, RELASI :          ||||||||\n"
              "PERIODE : 01-03-2024 s/d 31-03-2024||||||||\n"
              "||||||||\n"
              " NO.|TANGGAL|NOMOR TT|NOMOR GIRO|KETERANGAN|NOMOR NOTA|RELASI|NAMA|JUMLAH\n"
              "1|05-03-2024|T000001|BG01|BG BAYAR|N-001|C0001|TOKO MAJU|300000\n"
              "|||||sub total TT|T000001||300000\n"
              "2|06-03-2024|T000002|BG02|BG|N-002|C0002|UD JAYA|50000\n"
              "|||||sub total TT|T000002||50000\n"
              "3|07-03-2024|T000001|BG01|BX|N-003|C0001|TOKO MAJU|200000\n"
              "|||||sub total TT|T000001||200000\n"
              "|||||TOTAL|||550000\n"
              "I5 #,##0.00_);[Red](#,##0.00) False\n"
              "A12 General False\n");
}

TEST_F(GiroRep2Test, UseByCustomerSumsRunsOfOneGiroAndReceiptDate) {
    rows(kUse);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1rel_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::RelParams p;
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240331");
    reports::RecordingSink rec;
    reports::giro::lbg1rel_text(t, p, rec);
    // C0001: BG03 received in February is out; BG01's three rows make one run (the
    // code from its last row); C0002: BG02.
    auto row = [](const char* d, const char* nomor, const char* rel, const char* name, const char* kd, const char* s) {
        // A run line holds the receipt date, the number in 20, the code in 9, the name in 30 and
        // the two-character code, then the sum right-aligned in 15 with no decimals.
        return std::string(d) + " " + la(nomor, 20) + " " + la(rel, 9) + " " + la(name, 30) + " " + kd + ra(s, 15);
    };
    // BG01's run is 300,000 + 200,000 + 5,000 = 505,000. The use of 01-04 counts because its
    // receipt date, 01-03-2024, is in range, while the RETR- 999 does not. The total is 505,000 +
    // 50,000 = 555,000.
    std::vector<std::string> want = {
        "REALISASI GIRO by RELASI :          ", "Tg. Giro : 01-03-2024 s/d 31-03-2024", ch(90),
        "Tg. Giro   Nomor Giro           Relasi    Nama                           Kd         Jumlah", ch(90),
        row("01-03-2024", "BG01", "C0001", "TOKO MAJU", "ZZ", "505,000"),
        row("02-03-2024", "BG02", "C0002", "UD JAYA", "BG", "50,000"), ch(90),
        sp(58) + "** Jumlah **     " + ra("555,000", 15)};
    EXPECT_EQ(rec.page(1), want);

    p.customer = "C0002";
    reports::RecordingSink one;
    reports::giro::lbg1rel_text(t, p, one);
    // Five heading lines, one run, the rule and the total: 8 lines.
    EXPECT_EQ(one.page(1).size(), 8u);
    EXPECT_EQ(one.page(1)[5], row("02-03-2024", "BG02", "C0002", "UD JAYA", "BG", "50,000"));
}

// ---- Received giros ---------------------------------------------------------------------

const std::vector<G> kReceived = {
    {"GIRO+", "BG10", "SBY", "", "C0001", "111001", "20240415", "20240302", "GIRO BCA", "1000000", "0", "01", "", ""},
    {"GIRO+", "VC11", "SBY", "", "C0002", "111001", "20240410", "20240301", "VOUCHER X", "20000", "0", "01", "", ""},
    {"GIRO+", "TR12", "B201", "", "C0001", "222002", "20240305", "20240303", "TRSO MANDIRI", "300000", "0", "02", "", ""},
    {"GIRO+", "CS13", "SBY", "", "C0002", "222002", "20240306", "20240410", "CSHO", "40000", "0", "01", "", ""},
    {"GIRO-", "BG10", "SBY", "T000001", "C0001", "", "20240305", "20240302", "BG", "0", "100000", "01", "", ""},
    {"GIRO+", "XX14", "SBY", "", "C0001", "222002", "20240320", "20240305", "LAIN", "5000", "0", "01", "", ""},
    {"GIRO+", "BG15", "SBY", "", "C0001", "", "20240320", "20240304", "GIRO", "7000", "0", "01", "", ""},
};

reports::giro::ReceiptParams received_march() {
    reports::giro::ReceiptParams p;
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240331");
    return p;
}

// A received row is 4+1+10+1+20+1+10+17+1+20+1+10+1+4 = 101 characters. One blank and a 15-wide
// proforma make the 117 of the list's rule.
std::string received_row(const char* no, const char* terima, const char* nomor, const char* tempo, const char* amount,
                         const char* ket, const char* acc, const char* id) {
    return ra(no, 4) + " " + terima + " " + la(nomor, 20) + " " + tempo + ra(amount, 17) + " " + la(ket, 20) + " " +
           la(acc, 10) + " " + la(id, 4);
}

TEST_F(GiroRep2Test, ReceivedByReceiptDateWithAProformaPerLine) {
    rows(kReceived);
    // Three proformas for BG10, and one longer than 15 characters for TR12.
    for (const char* pi : {"PI-1", "PI-2", "PI-3"}) add_giro_pi({{"NOMOR", "BG10"}, {"PRO_IN", pi}});
    add_giro_pi({{"NOMOR", "TR12"}, {"PRO_IN", "PI-9-0123456789ABC"}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg2_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::RecordingSink rec;
    reports::giro::lbg2_text(t, received_march(), rec);
    ASSERT_EQ(rec.pages(), 1);
    // Rows come in receipt-date order: BG10 02-03, TR12 03-03, BG15 04-03, XX14 05-03. CS13,
    // received 10-04, is outside. 1,000,000 + 300,000 + 7,000 + 5,000 = 1,312,000.00.
    std::vector<std::string> want = {
        "DAFTAR PENERIMAAN GIRO ", "Periode : 01-03-2024 s/d 31-03-2024", ch(117),
        "NO.  TG. TERIMA NOMOR GIRO           TG. TEMPO           NOMINAL KETERANGAN           ACCOUNT    ID.  NO. PROFORMA   ",
        ch(117)};
    // The voucher VC11 is left out; BG10 takes three lines; the proforma number is cut to 15.
    want.push_back(received_row("1", "02-03-2024", "BG10", "15-04-2024", "1,000,000.00", "GIRO BCA", "111001", "01") +
                   " PI-1           ");
    // Each further proforma of one giro gets a line of its own: 91 blanks and the number padded to
    // 15.
    want.push_back(sp(91) + la("PI-2", 15));
    want.push_back(sp(91) + la("PI-3", 15));
    want.push_back(received_row("2", "03-03-2024", "TR12", "05-03-2024", "300,000.00", "TRSO MANDIRI", "222002", "02") +
                   " PI-9-0123456789");
    // A giro with no proforma ends its row with one blank.
    want.push_back(received_row("3", "04-03-2024", "BG15", "20-03-2024", "7,000.00", "GIRO", "", "01") + " ");
    want.push_back(received_row("4", "05-03-2024", "XX14", "20-03-2024", "5,000.00", "LAIN", "222002", "01") + " ");
    want.push_back(ch(117));
    want.push_back(sp(30) + "** T O T A L ** " + ra("1,312,000.00", 18));
    EXPECT_EQ(rec.page(1), want);

    // Each printed line counts: two lines a page puts BG10's third line on page 2.
    reports::giro::ReceiptParams p = received_march();
    // Six body lines at two a page make three pages. Page 2's first body line, after five heading
    // lines, is BG10's third proforma.
    p.lines = 2;
    reports::RecordingSink paged;
    reports::giro::lbg2_text(t, p, paged);
    EXPECT_EQ(paged.pages(), 3);
    EXPECT_EQ(paged.page(2)[5], sp(91) + la("PI-3", 15));
}

TEST_F(GiroRep2Test, ReceivedSelectionByPrintedChoiceAndPrefixes) {
    rows(kReceived);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg2_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    struct Case {
        const char *printed, *company, *branch, *account, *customer, *total;
    } cases[] = {
        {"G", "", "", "", "", "1,312,000.00"},
        {"V", "", "", "", "", "20,000.00"},
        {" ", "", "", "", "", "1,332,000.00"},  // left blank: vouchers and others alike
        {"X", "", "", "", "", "1,332,000.00"},
        {"G", "01", "", "", "", "1,012,000.00"},
        {"G", "", "B2", "", "", "300,000.00"},
        {"G", "", "", "2220", "", "305,000.00"},
        {"", "", "", "", "C0002", "20,000.00"},
    };
    // "G" keeps giros (1,312,000) and "V" only the voucher VC11 (20,000). Blank and "X" take both,
    // 1,332,000. Company 01 leaves 1,000,000 + 7,000 + 5,000. Account prefix 2220 leaves TR12's
    // 300,000 and XX14's 5,000. C0002 keeps only VC11 even with an empty choice, since CS13 was
    // received in April.
    for (const Case& c : cases) {
        reports::giro::ReceiptParams p = received_march();
        p.printed = c.printed;
        p.company = c.company;
        p.branch = c.branch;
        p.account = c.account;
        p.customer = c.customer;
        reports::RecordingSink rec;
        reports::giro::lbg2_text(t, p, rec);
        EXPECT_EQ(rec.page(1).back(), sp(30) + "** T O T A L ** " + ra(c.total, 18))
            << "printed '" << c.printed << "' company " << c.company << " branch " << c.branch << " account "
            << c.account;
    }
}

TEST_F(GiroRep2Test, ReceivedSpreadsheetGivesEachProformaARow) {
    rows(kReceived);
    for (const char* pi : {"PI-1", "PI-2", "PI-3"}) add_giro_pi({{"NOMOR", "BG10"}, {"PRO_IN", pi}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg2_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::ReceiptParams p = received_march();
    // Branch SBY drops TR12 of B201 and names the branch in the title.
    p.branch = "SBY";
    sheet::Workbook wb(dir.path(), "lbg2.xlsx");
    reports::giro::lbg2_sheet(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // Each further proforma gets its own row with only column K filled. The description comes from
    // the account master and stays empty for BG15, which has no account. JUMLAH is 1,000,000 +
    // 7,000 + 5,000.
    EXPECT_EQ(sheet_dump(wb.path(), 11, "D5 F5 A1"),
              "DAFTAR PENERIMAAN GIRO         (SURABAYA)||||||||||\n"
              "Periode : 01-03-2024 s/d 31-03-2024||||||||||\n"
              "||||||||||\n"
              "NO.|NOMOR GIRO|KODECABANG|TG. TERIMA|TG. TEMPO|NOMINAL|KETERANGAN|ACCOUNT|DESKRIPSI|ID.|NO. PROFORMA\n"
              "1|BG10|SBY|02-03-2024|15-04-2024|1000000|GIRO BCA|111001|BCA SURABAYA|01|PI-1\n"
              "||||||||||PI-2\n"
              "||||||||||PI-3\n"
              "2|BG15|SBY|04-03-2024|20-03-2024|7000|GIRO|||01|\n"
              "3|XX14|SBY|05-03-2024|20-03-2024|5000|LAIN|222002|MANDIRI MALANG|01|\n"
              "||||JUMLAH|1012000|||||\n"
              "D5 dd-mmm-yyyy False\n"
              "F5 #,##0.00_);[Red](#,##0.00) False\n"
              "A1 General True\n");
    int status = 0;
    // The header row stays at 11 points.
    EXPECT_EQ(testsupport::run_python(dir.path(),
                                      "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                      "print(ws['A1'].font.sz, ws['A2'].font.sz, ws['A4'].font.sz)\n",
                                      "'" + wb.path() + "'", &status),
              "12.0 12.0 11.0\n");  // the title rows in 12
}

TEST_F(GiroRep2Test, DueListByDueDate) {
    rows(kReceived);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg2_open(true);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::ReceiptParams p = received_march();
    p.company = "01";
    reports::RecordingSink rec;
    reports::giro::lbg3_text(t, p, rec);
    // The due list goes by due date: CS13 (due 06-03 though received in April), then XX14 and
    // BG15, both due 20-03, in record order. 40,000 + 5,000 + 7,000 = 52,000.00. The rule is 97 +
    // 4 = 101 wide.
    std::vector<std::string> want = {
        "DAFTAR GIRO JATUH TEMPO ", "Periode : 01-03-2024 s/d 31-03-2024", ch(97) + "01==",
        "NO.  TG. TERIMA NOMOR GIRO           TG. TEMPO           NOMINAL KETERANGAN           ACCOUNT    KODE",
        ch(101),
        received_row("1", "10-04-2024", "CS13", "06-03-2024", "40,000.00", "CSHO", "222002", "01"),
        received_row("2", "05-03-2024", "XX14", "20-03-2024", "5,000.00", "LAIN", "222002", "01"),
        received_row("3", "04-03-2024", "BG15", "20-03-2024", "7,000.00", "GIRO", "", "01"),
        ch(101),
        sp(30) + "** T O T A L ** " + ra("52,000.00", 18)};
    EXPECT_EQ(rec.page(1), want);
}

// The account recap of March and April over the received giros, `lines` a page.
reports::RecordingSink account_recap(const reports::giro::GiroTables& t, int lines) {
    // March and April, so CS13, received in April, is counted.
    reports::giro::RecapParams p;
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240430");
    p.lines = lines;
    reports::RecordingSink rec;
    reports::giro::lbg4_lines(t, p, rec);
    return rec;
}

TEST_F(GiroRep2Test, RecapPerAccountSplitsByClass) {
    rows(kReceived);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg4_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    const reports::RecordingSink rec = account_recap(t, 50);
    // A recap row is number 3, account 10 and name 35, then total, giro, transfer and cash, each
    // right-aligned in 19: 3+1+10+1+35+4×19 = 126.
    auto row = [](const char* no, const char* acc, const char* name, const char* t, const char* g, const char* tr,
                  const char* c) {
        return ra(no, 3) + " " + la(acc, 10) + " " + la(name, 35) + ra(t, 19) + ra(g, 19) + ra(tr, 19) + ra(c, 19);
    };
    // The voucher and "LAIN" count only in TOTAL; BG15 has no account.
    const std::vector<std::string> want = {
        "REKAP PENERIMAAN GIRO :", "PERIODE : 01-03-2024 s/d 30-04-2024", ch(126),
        "NO. ACCOUNT    NAMA ACCOUNT                                     TOTAL               GIRO           TRANSFER              TUNAI",
        ch(126),
        row("1", "111001", "BCA SURABAYA", "1,020,000.00", "1,000,000.00", "0.00", "0.00"),
        row("2", "222002", "MANDIRI MALANG", "345,000.00", "0.00", "300,000.00", "40,000.00"),
        ch(126),
        sp(15) + "                        T O T A L :" + ra("1,365,000.00", 19) + ra("1,000,000.00", 19) +
            ra("300,000.00", 19) + ra("40,000.00", 19)};
    // 111001: BG10's 1,000,000 as giro, plus the voucher's 20,000 in TOTAL only, = 1,020,000.
    // 222002: TR12's 300,000 transfer, CS13's 40,000 cash and XX14's 5,000 in TOTAL only =
    // 345,000. The grand total is 1,365,000.
    ASSERT_EQ(rec.pages(), 1);
    EXPECT_EQ(rec.page(1), want);
    for (const auto& d : rec.recorded()[0].detek) EXPECT_EQ(d, "C");
}

// One account a page: each page repeats the heading and closes with the running total.
TEST_F(GiroRep2Test, RecapPagesCarryTheRunningTotal) {
    rows(kReceived);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg4_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    const reports::RecordingSink rec = account_recap(t, 1);
    // One account a page gives two pages.
    ASSERT_EQ(rec.pages(), 2);
    const char* totals[2][4] = {{"1,020,000.00", "1,000,000.00", "0.00", "0.00"},
                                {"1,365,000.00", "1,000,000.00", "300,000.00", "40,000.00"}};
    for (int n = 1; n <= 2; ++n) {
        const auto& pg = rec.page(n);
        // Five heading lines, the account row, a rule and the running total.
        ASSERT_EQ(pg.size(), 8u) << n;
        EXPECT_EQ(pg[0], "REKAP PENERIMAAN GIRO :") << n;
        EXPECT_EQ(pg[4], ch(126)) << n;
        EXPECT_EQ(pg[5].substr(0, 3), n == 1 ? "  1" : "  2") << n;
        EXPECT_EQ(pg[6], ch(126)) << n;
        const auto& t = totals[n - 1];
        // Page 1's total is 111001's alone; page 2 adds 222002's: 1,020,000 + 345,000 = 1,365,000.
        EXPECT_EQ(pg[7], sp(15) + "                        T O T A L :" + ra(t[0], 19) + ra(t[1], 19) + ra(t[2], 19) +
                             ra(t[3], 19))
            << n;
        for (const auto& d : rec.recorded()[static_cast<std::size_t>(n - 1)].detek) EXPECT_EQ(d, "C");
    }
}

TEST_F(GiroRep2Test, UsePerGiroAndAccount) {
    rows(kReceived);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::regr_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::RegrParams p;
    // An account prefix: both 111001 giros stay and the 222002 ones drop out.
    p.account = "111";
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240331");
    reports::RecordingSink rec;
    reports::giro::regr_text(t, p, rec);
    // A row holds the receipt date and the number in 20, then nominal, used and balance
    // right-aligned in 17 each, then the account in 10.
    auto row = [](const char* d, const char* nomor, const char* n, const char* u, const char* s, const char* acc) {
        return std::string(d) + " " + la(nomor, 20) + ra(n, 17) + ra(u, 17) + ra(s, 17) + " " + la(acc, 10);
    };
    // BG10's first row in Giro5 order is its use of 05-03 (received 02-03).
    const std::vector<std::string> want = {
        "Kode Account   : 111       ", "Tanggal Terima : 01-03-2024 s/d 31-03-2024", ch(93),
        "Tanggal    Nomor Giro                    Nominal         Terpakai            Saldo Acc", ch(93),
        row("02-03-2024", "BG10", "1,000,000.00", "100,000.00", "900,000.00", "111001"),
        row("01-03-2024", "VC11", "20,000.00", "0.00", "20,000.00", "111001"), ch(93),
        "           ** Jumlah **        " + ra("1,020,000.00", 17) + ra("100,000.00", 17) + ra("920,000.00", 17)};
    // BG10's 1,000,000 less its 100,000 March use leaves 900,000, and VC11 is unused. The columns
    // total 1,020,000, 100,000 and 920,000.
    EXPECT_EQ(rec.page(1), want);

    struct Case {
        const char* code;
        bool ok;
    } cases[] = {{"", true}, {"111001", true}, {"222002", false}, {"999", false}};
    for (const Case& c : cases) {
        std::string code = c.code;
        // The blank code and 111001 are accepted; 222002 and 999 are refused.
        EXPECT_EQ(reports::giro::regr_account_ok(*t.accounts, code), c.ok) << c.code;
    }
}

// ---- Cleared and uncleared --------------------------------------------------------------

const std::vector<G> kClear = {
    {"GIRO+", "L1", "SBY", "", "C0001", "111001", "20071215", "20071201", "GIRO", "100", "0", "01", "", "20240305"},
    {"GIRO+", "L2", "SBY", "", "C0001", "111001", "20240310", "20240301", "GIRO", "2000", "0", "01", "", "20240312"},
    {"GIRO+", "L3", "SBY", "", "C0002", "222002", "20240315", "20240302", "GIRO", "300", "0", "01", "", "20240405"},
    {"GIRO+", "L4", "SBY", "", "C0001", "111001", "20240316", "20240302", "GIRO", "40", "0", "01", "KOSONG-1", "20240316"},
    {"GIRO+", "L5", "SBY", "", "C0001", "111001", "20240320", "20240302", "GIRO", "50", "0", "01", "KOSONG", ""},
    {"GIRO+", "L6", "SBY", "", "C0002", "222002", "20240325", "20240303", "VOUCHER A", "60", "0", "01", "", ""},
    {"GIRO+", "L7", "B201", "", "C0001", "111001", "20240301", "20240228", "GIRO", "7", "0", "02", "", "20240331"},
    {"GIRO-", "L3", "SBY", "T000001", "C0002", "", "20240315", "20240302", "GIRO", "0", "300", "01", "", ""},
};

reports::giro::ClearParams clear_march(bool cleared) {
    reports::giro::ClearParams p;
    p.cleared = cleared;
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240331");
    return p;
}

// Collects the giro numbers of listed rows. A data row is over 30 wide, starts with a blank and
// has the last digit of its 4-wide number at index 3. The number sits in columns 5 to 24.
std::vector<std::string> listed(const reports::RecordingSink& rec) {
    std::vector<std::string> v;
    for (const auto& l : rec.all_lines())
        if (l.size() > 30 && l[0] == ' ' && l[3] != ' ') v.push_back(std::string(reports::trim(l.substr(5, 20))));
    return v;
}

TEST_F(GiroRep2Test, ClearedListWithoutAccountShowsTheAccountColumns) {
    rows(kClear);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lgr_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::RecordingSink rec;
    const reports::giro::ClearParams p = clear_march(true);
    reports::giro::lgr_text(t, p, rec);
    // Without an account the list is 150 wide and carries account code and description columns.
    EXPECT_EQ(reports::giro::lgr_width(p), 150);
    auto row = [](const char* no, const char* nomor, const char* in, const char* cair, const char* tempo,
                  const char* amount, const char* rel, const char* name, const char* acc, const char* desc) {
        // Row widths are 4+1+20+1+10+1+10+1+10+18+1+9+1+20+1+10+1+30 = 149, the width of the rule.
        // JUMLAH's amount ends at 48 + 10 + 18 = 76, under the rows' amounts.
        return ra(no, 4) + " " + la(nomor, 20) + " " + in + " " + cair + " " + tempo + ra(amount, 18) + " " +
               la(rel, 9) + " " + la(name, 20) + " " + la(acc, 10) + " " + la(desc, 30);
    };
    // L1 is due before 2008; L4 is "KOSONG"; L3 cleared after the range.
    const std::vector<std::string> want = {
        "GIRO CAIR Tg : 01-03-2024 s/d 31-03-2024, Relasi :          ", "CABANG : Semua, ACCOUNT : Semua", ch(149),
        "NO.  NOMOR GIRO           TG. INPUT  TG. CAIR   Tg. TEMPO            NOMINAL RELASI    NAMA                "
        " ACCOUNT    NAMA ACCOUNT                  ",
        ch(149),
        row("1", "L2", "01-03-2024", "12-03-2024", "10-03-2024", "2,000.00", "C0001", "TOKO MAJU", "111001",
            "BCA SURABAYA"),
        row("2", "L7", "28-02-2024", "31-03-2024", "01-03-2024", "7.00", "C0001", "TOKO MAJU", "111001", "BCA SURABAYA"),
        ch(149), sp(48) + "JUMLAH    " + ra("2,007.00", 18)};
    // L2's 2,000, cleared 12-03, and L7's 7, cleared 31-03, make 2,007.00.
    EXPECT_EQ(rec.page(1), want);
}

TEST_F(GiroRep2Test, ClearedAndUnclearedSelection) {
    rows(kClear);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lgr_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    struct Case {
        bool cleared;
        const char *branch, *customer, *account;
        bool voucher;
        std::vector<std::string> nomors;
    } cases[] = {
        {true, "", "", "", false, {"L2", "L7"}},
        {false, "", "", "", false, {"L3"}},  // cleared after the last date: still uncleared
        {false, "", "", "", true, {"L3", "L6"}},
        {true, "B2", "", "", false, {"L7"}},
        {false, "", "C0001", "", true, {}},  // L5 is "KOSONG"
        {true, "", "", "222", false, {}},
    };
    // Uncleared keeps L3, which cleared only on 05-04, and the voucher flag adds L6. Prefix 222
    // has nothing cleared in March.
    for (const Case& c : cases) {
        reports::giro::ClearParams p = clear_march(c.cleared);
        p.branch = c.branch;
        p.customer = c.customer;
        p.account = c.account;
        p.voucher = c.voucher;
        reports::RecordingSink rec;
        reports::giro::lgr_text(t, p, rec);
        EXPECT_EQ(listed(rec), c.nomors) << c.cleared << c.branch << c.customer << c.account << c.voucher;
    }
    // A range of 2007 lists nothing as cleared even though L1 was cleared in it.
    reports::giro::ClearParams old = clear_march(true);
    old.period.from = ymd("20071201");
    old.period.to = ymd("20240305");
    reports::RecordingSink rec;
    reports::giro::lgr_text(t, old, rec);
    EXPECT_EQ(listed(rec), std::vector<std::string>{});
}

TEST_F(GiroRep2Test, ClearedListWithAnAccountIsNarrowAndItsTitleEndsInAComma) {
    rows(kClear);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lgr_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::ClearParams p = clear_march(true);
    p.account = "111";
    p.branch = "SBY";
    p.customer = "C0001";
    reports::RecordingSink rec;
    reports::giro::lgr_text(t, p, rec);
    // With an account the 42 columns of code and description go: 149 - 42 = 107 in the rule, and
    // 108 as the width.
    EXPECT_EQ(reports::giro::lgr_width(p), 108);
    const auto& page = rec.page(1);
    EXPECT_EQ(page[0], "GIRO CAIR Tg : 01-03-2024 s/d 31-03-2024, Relasi : C0001    ");
    EXPECT_EQ(page[1], "CABANG : SBY, ACCOUNT : 111, ");
    EXPECT_EQ(page[2], ch(107));
    // The narrow row ends with the 20-wide name.
    EXPECT_EQ(page[5], "   1 L2                   01-03-2024 12-03-2024 10-03-2024" + ra("2,000.00", 18) +
                           " C0001     TOKO MAJU           ");
}

TEST_F(GiroRep2Test, UnclearedSpreadsheetLeavesAnEmptyDateEmpty) {
    rows(kClear);
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lgr_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::ClearParams p = clear_march(false);
    // Vouchers are included, so L6 joins L3.
    p.voucher = true;
    sheet::Workbook wb(dir.path(), "lgr.xlsx");
    reports::giro::lgr_sheet(t, p, wb);
    ASSERT_TRUE(wb.save()) << wb.message();
    // L6 has no clearing date, so its TG. CAIR cell is left empty rather than holding a date.
    // Amounts here use a format without decimals, and the JUMLAH row is bold: 300 + 60 = 360.
    EXPECT_EQ(sheet_dump(wb.path(), 11, "I5 I7 H7"),
              "GIRO BELUM CAIR Tg : 01-03-2024 s/d 31-03-2024, Relasi :          ||||||||||\n"
              "CABANG : Semua, ACCOUNT : Semua||||||||||\n"
              "||||||||||\n"
              "NO|NOMOR GIRO|CABANG|ACCOUNT|DESCIP|TG. INPUT|TG. CAIR|TG. TEMPO|NOMINAL|RELASI|NAMA\n"
              "1|L3|SBY|222002|MANDIRI MALANG|02-03-2024|05-04-2024|15-03-2024|300|C0002|UD JAYA\n"
              "2|L6|SBY|222002|MANDIRI MALANG|03-03-2024||25-03-2024|60|C0002|UD JAYA\n"
              "|||||||JUMLAH|360||\n"
              "I5 #,##0_);[Red](#,##0) False\n"
              "I7 #,##0_);[Red](#,##0) True\n"
              "H7 General True\n");
}

}  // namespace

namespace {

// The uncleared list through its window on the virtual screen: the values as offered
// (today, 15-03-2024, as both dates), "monitor", the viewer, and back to the window.
TEST_F(GiroRep2Test, UnclearedWindowToTheViewerAndBack) {
    rows(kClear);
    // The keys are replayed in order into LGR's window and then the viewer.
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'm', 'M', key::Esc,
          key::Esc, key::Esc});
    reports::giro::LGR(false);
    EXPECT_TRUE(saw(" LAPORAN GIRO BELUM CAIR "));
    EXPECT_TRUE(saw("Output laporan"));
    // Both dates are offered as 15-03-2024, and L3 is the only row dated in that one-day range.
    EXPECT_TRUE(saw("GIRO BELUM CAIR Tg : 15-03-2024 s/d 15-03-2024"));
    EXPECT_TRUE(saw("   1 L3 "));
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);  // all tables closed
}

}  // namespace

namespace {

// The last group is closed at the end of the range even when the first row after it
// belongs to the same receipt.
TEST_F(GiroRep2Test, UseByReceiptClosesTheLastGroupAtTheEndOfTheRange) {
    // The row of 02-04 follows in the same receipt but lies past 31-03.
    rows({{"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240330", "20240301", "BG", "0", "1500", "01", "N-1", ""},
          {"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240402", "20240301", "BG", "0", "2500", "01", "N-2", ""}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::RecordingSink rec;
    reports::giro::lbg1_text(t, march(), rec);
    const auto& page = rec.page(1);
    // 5 heading lines, one row, 3 subtotal lines and 2 total lines.
    ASSERT_EQ(page.size(), 5u + 1 + 3 + 2);
    EXPECT_EQ(page[7], sp(19) + "** sub total TT ** T000001" + sp(59) + ra("1,500.00", 18));
    EXPECT_EQ(page.back(), sp(86) + "** T O T A L **   " + ra("1,500.00", 18));
}

}  // namespace

namespace {

// "batal" shows the window again; "Excel" writes the workbook to the report directory.
TEST_F(GiroRep2Test, ReceivedWindowCancelThenSpreadsheet) {
    rows(kReceived);
    // The 'b' after the first eight Enters brings the window back, and the second pass ends with
    // 'E'.
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'b',
          key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, 'E',
          key::Enter, key::Esc});
    reports::giro::LBG2();
    EXPECT_TRUE(saw("PENERIMAAN BG"));
    EXPECT_TRUE(saw("Yang dicetak : G   [G/V/ ]"));
    EXPECT_TRUE(std::filesystem::exists(shell::workbook_dir() + "/TERIMAGR01.xlsx"));
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

}  // namespace

namespace {

// The register is read in record order and listed in its index's order: rows appended
// out of date (or number) order come out in order, rows of one date keep their record
// order, and a deleted row stays out.
TEST_F(GiroRep2Test, UseAndClearedListsFollowTheIndexOrderNotTheRecordOrder) {
    // BG06's 08-03 row is appended before its 07-03 row, and BG05's two 09-03 rows go in as N-1
    // then N-3.
    rows({{"GIRO-", "BG05", "SBY", "T000005", "C0001", "", "20240309", "20240301", "BG", "0", "100", "01", "N-1", ""},
          {"GIRO-", "BG06", "SBY", "T000006", "C0002", "", "20240308", "20240301", "BG", "0", "200", "01", "N-2", ""},
          {"GIRO-", "BG05", "SBY", "T000005", "C0001", "", "20240309", "20240301", "BG", "0", "300", "01", "N-3", ""},
          {"GIRO-", "BG07", "SBY", "T000007", "C0001", "", "20240309", "20240301", "BG", "0", "400", "01", "N-4", ""},
          {"GIRO-", "BG06", "SBY", "T000006", "C0002", "", "20240307", "20240301", "BG", "0", "50", "01", "N-5", ""},
          {"GIRO+", "L9", "SBY", "", "C0001", "111001", "20240310", "20240301", "GIRO", "9", "0", "01", "", "20240312"},
          {"GIRO+", "L8", "SBY", "", "C0002", "222002", "20240310", "20240301", "GIRO", "8", "0", "01", "", "20240312"},
          {"GIRO+", "L8", "B201", "", "C0001", "111001", "20240310", "20240301", "GIRO", "80", "0", "02", "", "20240313"}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    storage::WorkArea& g = *t.giros;
    // Record 4 is BG07's 400. It is deleted under a record lock, so it shows in no list and the
    // total is 650.
    g.go_to(4);
    g.lock_record();
    g.delete_record();
    g.unlock_record();
    reports::RecordingSink use;
    reports::giro::lbg1_text(t, march(), use);
    std::vector<std::string> want = {"REALISASI GIRO, RELASI :          ",
                                     "Periode : 01-03-2024 s/d 31-03-2024", ch(122), kUseHead1, ch(122)};
    want.push_back(use_row("1", "07-03-2024", "T000006", "BG06", "BG", "N-5", "C0002", "UD JAYA", "50.00"));
    want.push_back(use_row("1", "08-03-2024", "T000006", "BG06", "BG", "N-2", "C0002", "UD JAYA", "200.00"));
    // T000006: 50 + 200 = 250, in date order, though the 08-03 row was appended first.
    append(want, use_sub("T000006", 7, 59, "250.00"));
    want.push_back(use_row("2", "09-03-2024", "T000005", "BG05", "BG", "N-1", "C0001", "TOKO MAJU", "100.00"));
    want.push_back(use_row("2", "09-03-2024", "T000005", "BG05", "BG", "N-3", "C0001", "TOKO MAJU", "300.00"));
    // T000005: 100 + 300 = 400, the two rows of 09-03 in record order.
    append(want, use_sub("T000005", 7, 59, "400.00"));
    append(want, use_foot("650.00"));
    EXPECT_EQ(use.page(1), want);
    // Everything is closed so that lgr_open opens the register afresh.
    data::close_all();

    const std::optional<reports::giro::GiroTables> reopened = reports::giro::lgr_open();
    ASSERT_TRUE(reopened);
    reports::RecordingSink cleared;
    reports::giro::lgr_text(*reopened, clear_march(true), cleared);
    // NOMOR, then KDCB: L8 of B201 before L8 of SBY, both before L9.
    EXPECT_EQ(listed(cleared), (std::vector<std::string>{"L8", "L8", "L9"}));
    const auto lines = cleared.all_lines();
    ASSERT_GE(lines.size(), 8u);
    // The first L8 listed is B201's 80.00, the second SBY's 8.00.
    EXPECT_NE(lines[5].find(ra("80.00", 18) + " C0001"), std::string::npos) << lines[5];
    EXPECT_NE(lines[6].find(ra("8.00", 18) + " C0002"), std::string::npos) << lines[6];
}

// The names of the use list are read with the whole master at once: each row's name is
// still what a look-up of its code gives: a code stored twice names its first record, a
// code only beginning a longer one and a code missing as a seek finds them, a long name
// cut at 30 characters.
TEST_F(GiroRep2Test, UseListNamesAreTheLookUpsOfTheirCodes) {
    // The customer master is rebuilt: C0001 stored twice, C00021 longer than C0002, a name of 37
    // characters, and C0004 as record 5.
    shellcore::make_table(data, "RELASI", shell::relasi_fields(),
                          {{"C0001", "TOKO MAJU"},
                           {"C00021", "UD PANJANG"},
                           {"C0001", "TOKO KEMBAR"},
                           {"C0003", "PERUSAHAAN DAGANG SUMBER REJEKI ABADI"},
                           {"C0004", "CV DIHAPUS"}},
                          {{"RELASI.NTX", "RELASI"}});
    rows({{"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240305", "20240301", "BG", "0", "100", "01", "N-1", ""},
          {"GIRO-", "BG02", "SBY", "T000002", "C0002", "", "20240306", "20240301", "BG", "0", "200", "01", "N-2", ""},
          {"GIRO-", "BG03", "SBY", "T000003", "C0003", "", "20240307", "20240301", "BG", "0", "300", "01", "N-3", ""},
          {"GIRO-", "BG04", "SBY", "T000004", "C0004", "", "20240308", "20240301", "BG", "0", "400", "01", "N-4", ""},
          {"GIRO-", "BG05", "SBY", "T000005", "C0009", "", "20240309", "20240301", "BG", "0", "500", "01", "N-5", ""}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1_open(false);
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    storage::WorkArea& rel = data::ws().area("RELASI");
    // Record 5, C0004, is deleted after the report's tables are already open.
    rel.go_to(5);
    rel.lock_record();
    rel.delete_record();
    rel.unlock_record();
    reports::RecordingSink rec;
    reports::giro::lbg1_text(t, march(), rec);
    int listed = 0;
    for (const auto& l : rec.all_lines()) {
        if (l.size() < 104 || l[4] != ' ' || l.substr(7, 1) != "-") continue;
        ++listed;
        // The code starts at 64 and the name at 74: 4+1+10+1+7+1+20+1+2+1+15+1 = 64, then 64 + 9 +
        // 1 = 74.
        const std::string code = l.substr(64, 9);
        // Each printed name must equal shell::CNM of the same 9-character code.
        EXPECT_EQ(l.substr(74, 30), shell::CNM(code)) << l;
    }
    EXPECT_EQ(listed, 5);
    // A duplicated code names its first record.
    EXPECT_EQ(shell::CNM("C0001    "), la("TOKO MAJU", 30));
    // The 37-character name is cut to its first 30.
    EXPECT_EQ(shell::CNM("C0003    "), "PERUSAHAAN DAGANG SUMBER REJEK");
}

// Runs of one customer, receipt date and number come out in that order whatever the
// record order; a run's code is its last row's; a run summing to zero or received outside
// the range makes no line; a customer missing from the master has a blank name.
TEST_F(GiroRep2Test, UseByCustomerFollowsTheIndexOrderNotTheRecordOrder) {
    // C0001: BG01 received 03-03 gives 20 (Y1); received 10-03 it gives 50 + 30 = 80 with code X2,
    // its last row. The GIRO+ 90 does not count. C0002: BG02 received 01-04 is out, and BG03's 10
    // and -10 make zero. C0009 has no master record.
    rows({{"GIRO-", "BG09", "SBY", "T000009", "C0009", "", "20240306", "20240305", "AA", "0", "100", "01", "N-1", ""},
          {"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240311", "20240310", "X1", "0", "50", "01", "N-2", ""},
          {"GIRO-", "BG01", "SBY", "T000002", "C0001", "", "20240304", "20240303", "Y1", "0", "20", "01", "N-3", ""},
          {"GIRO+", "BG01", "SBY", "", "C0001", "111001", "20240320", "20240303", "GIRO", "90", "0", "01", "", ""},
          {"GIRO-", "BG02", "SBY", "T000003", "C0002", "", "20240402", "20240401", "BG", "0", "70", "01", "N-4", ""},
          {"GIRO-", "BG03", "SBY", "T000004", "C0002", "", "20240303", "20240302", "BG", "0", "10", "01", "N-5", ""},
          {"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240312", "20240310", "X2", "0", "30", "01", "N-6", ""},
          {"GIRO-", "BG03", "SBY", "T000004", "C0002", "", "20240303", "20240302", "BG", "0", "-10", "01", "N-7", ""}});
    const std::optional<reports::giro::GiroTables> opened = reports::giro::lbg1rel_open();
    ASSERT_TRUE(opened);
    const reports::giro::GiroTables& t = *opened;
    reports::giro::RelParams p;
    p.period.from = ymd("20240301");
    p.period.to = ymd("20240331");
    reports::RecordingSink rec;
    reports::giro::lbg1rel_text(t, p, rec);
    auto row = [](const char* d, const char* nomor, const char* rel, const char* name, const char* kd, const char* s) {
        return std::string(d) + " " + la(nomor, 20) + " " + la(rel, 9) + " " + la(name, 30) + " " + kd + ra(s, 15);
    };
    const std::vector<std::string> want = {
        "REALISASI GIRO by RELASI :          ", "Tg. Giro : 01-03-2024 s/d 31-03-2024", ch(90),
        "Tg. Giro   Nomor Giro           Relasi    Nama                           Kd         Jumlah", ch(90),
        row("03-03-2024", "BG01", "C0001", "TOKO MAJU", "Y1", "20"),
        row("10-03-2024", "BG01", "C0001", "TOKO MAJU", "X2", "80"),
        row("05-03-2024", "BG09", "C0009", "", "AA", "100"), ch(90),
        sp(58) + "** Jumlah **     " + ra("200", 15)};
    // The total is 20 + 80 + 100 = 200.
    EXPECT_EQ(rec.page(1), want);
}

// The lists gathered past a budget of a few bytes (every row a sorted run on file of its
// own) are the lists gathered in memory, line for line and cell for cell.
TEST_F(GiroRep2Test, UseAndClearedListsAreTheSameWhenTheirRowsSpill) {
    rows(kUse);
    rows(kClear);
    rows({{"GIRO-", "BG02", "SBY", "T000007", "C0009", "", "20240302", "20240301", "BG", "0", "25", "01", "N-9", ""},
          {"GIRO-", "BG01", "SBY", "T000001", "C0001", "", "20240304", "20240301", "BG", "0", "5", "01", "N-8", ""},
          {"GIRO+", "L0", "SBY", "", "C0009", "999999", "20240311", "20240301", "GIRO", "3", "0", "01", "", "20240314"}});
    using Tables = reports::giro::GiroTables;
    using Build = std::function<void(const Tables&, reports::Sink&)>;
    const reports::giro::UseParams use = march();
    reports::giro::RelParams rel;
    // The customer list gets the same March range as the use lists.
    rel.period = use.period;
    // Each case names a report, how to open its tables and how to write it. use and rel are
    // captured by reference and outlive the loop.
    const struct {
        const char* name;
        std::function<std::optional<Tables>()> open;
        Build build;
    } cases[] = {
        {"LBG1", [] { return reports::giro::lbg1_open(false); },
         [&](const Tables& t, reports::Sink& s) { reports::giro::lbg1_text(t, use, s); }},
        {"LBG11", [] { return reports::giro::lbg1_open(true); },
         [&](const Tables& t, reports::Sink& s) { reports::giro::lbg11_text(t, use, s); }},
        {"LBG1REL", [] { return reports::giro::lbg1rel_open(); },
         [&](const Tables& t, reports::Sink& s) { reports::giro::lbg1rel_text(t, rel, s); }},
        {"LGR cleared", [] { return reports::giro::lgr_open(); },
         [&](const Tables& t, reports::Sink& s) { reports::giro::lgr_text(t, clear_march(true), s); }},
        {"LGR uncleared", [] { return reports::giro::lgr_open(); },
         [&](const Tables& t, reports::Sink& s) { reports::giro::lgr_text(t, clear_march(false), s); }},
    };
    for (const auto& c : cases) {
        std::vector<std::string> pages[2];
        for (int spill = 0; spill < 2; ++spill) {
            // A budget of 8 bytes makes every row spill to a run on file; 0 gives the in-memory
            // pages the spilled ones must match.
            reports::giro::rep::set_row_budget(spill ? 8 : 0);
            const std::optional<Tables> opened = c.open();
            ASSERT_TRUE(opened) << c.name;
            reports::RecordingSink rec;
            c.build(*opened, rec);
            pages[spill] = rec.all_lines();
            // Tables are closed after each run, so the next open starts fresh.
            data::close_all();
        }
        // The budget goes back to 0, so later reports are not spilled.
        reports::giro::rep::set_row_budget(0);
        EXPECT_GE(pages[0].size(), 9u) << c.name;  // at least two rows listed
        EXPECT_EQ(pages[1], pages[0]) << c.name;
    }
    std::string books[2];
    for (int spill = 0; spill < 2; ++spill) {
        reports::giro::rep::set_row_budget(spill ? 8 : 0);
        const std::optional<Tables> opened = reports::giro::lbg1_open(false);
        ASSERT_TRUE(opened);
        sheet::Workbook wb(dir.path(), "lbg1-" + std::to_string(spill) + ".xlsx");
        reports::giro::lbg1_sheet(*opened, use, wb);
        // The tables are closed before the workbook is saved.
        data::close_all();
        ASSERT_TRUE(wb.save()) << wb.message();
        books[spill] = sheet_dump(wb.path(), 9);
    }
    reports::giro::rep::set_row_budget(0);
    EXPECT_EQ(books[1], books[0]);
    // N-9, C0009's extra use of BG02, must reach the sheet in both runs.
    EXPECT_NE(books[0].find("N-9"), std::string::npos);
}

}  // namespace
