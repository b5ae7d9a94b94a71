// Receipt print of a giro (golden text to a printer file), clearing dates typed and read
// from a spreadsheet, activation from another office's table and deactivation by number
// prefix, on the virtual screen with real tables.
#include "giro/received_giro_followup.h"

#include <filesystem>
#include <set>
#include <string>

#include "giro_fixture.h"
#include "shell/menu.h"
#include "support/printed.h"
#include "support/tempdir.h"

using namespace giro2test;

namespace {

// Adds four GIRO rows on top of the base fixture. Later expectations read them back in this order,
// with rows added by a test coming after them.
class GiroTtTest : public Giro2Test {
protected:
    void SetUp() override {
        Giro2Test::SetUp();
        // BG001 BCA is the only fully filled received row. Its due date, description and debit
        // with cents are what the receipt prints. Its number contains a space.
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", "BG001 BCA"}, {"KDCB", "SBY"}, {"RELASI", "C0001"},
                  {"ACCOUNT", "111001"}, {"TANGGAL", "20240420"}, {"TG_TERIMA", "20240310"},
                  {"KET", "GIRO TOKO MAJU"}, {"DEBET", "1250000.50"}, {"REALISASI", "T"},
                  {"TG_JURNAL", "20240310"}});
        // BG002 exists only as a GIRO- row, so lookups for received rows refuse it. Later
        // expectations show its REALISASI as F.
        add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG002"}, {"KDCB", "SBY"}, {"TT", "S000001"}, {"KREDIT", "10"}});
        // BG003 already carries a clearing date and the JURNAL mark "KOSONG". The kept-date and
        // cleared cases depend on both.
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", "BG003"}, {"KDCB", "SBY"}, {"DEBET", "700000"},
                  {"TG_JURNAL", "20240401"}, {"JURNAL", "KOSONG"}, {"REALISASI", "T"}});
        // 12345 is all digits, so the spreadsheet test stores it as a numeric cell.
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", "12345"}, {"KDCB", "SBY"}, {"DEBET", "5"},
                  {"TG_JURNAL", "20240302"}, {"REALISASI", "T"}});
    }
    // Gives FORM|NOMOR|TG_JURNAL|JURNAL per row in table order, with empty fields left empty, e.g.
    // "GIRO-|BG002||".
    std::vector<std::string> clearing() { return giro({"FORM", "NOMOR", "TG_JURNAL", "JURNAL"}); }
};

// The receipt for BG001 BCA goes to the printer. The queued keys pick the row, choose the printer
// and accept the dialog. A false exhausted() shows the routine finished before it ran out of
// queued keys.
TEST_F(GiroTtTest, ReceiptGoesToThePrinterAsWorkedOut) {
    text("BG001 BCA");
    keys({key::Enter});
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});  // Printer, the dialog
    keys({key::Esc});
    giro::GIROTT();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string m(10, ' ');  // the engine's left margin
    // The due date 20240420 prints as 20-04-2024. The debit 1250000.50 is grouped with commas and
    // right-aligned under Nominal. The Terbilang line spells the same amount in words. Both print
    // dates, 15-03-2024, are the test run's today, not a value from the row.
    const std::string expected =
        "\n" + m + "     TANDA TERIMA GIRO/TRANFER\n" +
        "\n" +
        m + "     Nomor Giro/ Tranfer  : BG001 BCA\n" +
        "\n" +
        m + "     Tanggal Jatuh Tempo  : 20-04-2024\n" +
        "\n" +
        m + "     Relasi               : GIRO TOKO MAJU\n" +
        "\n" +
        m + "     Diterima Bank        : BCA SURABAYA\n" +
        "\n" +
        m + "     Nominal              :        1,250,000.50\n" +
        "\n" +
        m + "     Terbilang            :\n" +
        m + "     # satu juta dua ratus lima puluh ribu koma  lima nol rupiah#\n" +
        m + "     ------------------------------------------------------------\n" +
        "\n\n" +
        m + "     Dibuat oleh                 Dicek oleh             Mengetahui\n" +
        "\n\n\n" +
        m + "    (             )            (              )     (              )\n" +
        m + "       Marketing                  Accounting           Accounting\n" +
        "\n" +
        m + "    tgl. cetak : 15-03-2024\n" +
        m + "*-----------------------------------------------------------------*\n" +
        m + "|     DIBUAT    |TGL. |   DIPERIKSA   |TGL. | MENGETAHUI    |TGL. |\n" +
        m + "|---------------|-----|---------------|-----|---------------|-----|\n" +
        m + "|               |     |               |     |               |     |\n" +
        m + "|               |     |               |     |               |     |\n" +
        m + "|               |     |               |     |               |     |\n" +
        m + "*-----------------------------------------------------------------*\n" +
        m + "Halaman : 1/1  dicetak Tgl. 15-03-2024, 12:34:56<FF>";
    // plain_print drops the control bytes and marks the form feed as "<FF>", so this compares text
    // only. The next check looks at the raw bytes for the condensed-mode codes around the title.
    EXPECT_EQ(testsupport::plain_print(printed(), "<FF>"), expected);
    // Condensed lines: SI before, DC2 after.
    EXPECT_NE(printed().find(m + "\x0f     TANDA TERIMA GIRO/TRANFER\x12"), std::string::npos);
    // Printing leaves no work files behind.
    EXPECT_TRUE(work_files().empty());
    // Not a printed-once document: nothing is marked.
    EXPECT_EQ(giro({"NOMOR", "TG_JURNAL", "JURNAL"})[0], "BG001 BCA|20240310|");
}

// Two numbers are refused: one absent from the table, and BG002, which has only a GIRO- row. Each
// gets kGiroNotFound on row 24 and nothing printed.
TEST_F(GiroTtTest, NumberWithoutAReceivedRowIsRefused) {
    for (const std::string number : {"BG999", "BG002"}) {
        SCOPED_TRACE(number);
        // This is cleared on each pass so the row-24 check sees only this number's messages.
        shown24.clear();
        text(number);
        keys({key::Enter, key::Enter});  // the message waits for a key
        keys({key::Esc});
        giro::GIROTT();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_TRUE(saw24(std::string(giro::kGiroNotFound)));
        EXPECT_TRUE(printed().empty());
    }
}

// A trailing "?" opens the lookup instead of seeking the number. Escaping the output choice prints
// nothing.
TEST_F(GiroTtTest, QuestionMarkOpensTheLookupOfReceivedRows) {
    text("BG0?");
    keys({key::Enter});
    keys({key::Enter});  // the lookup starts at "GIRO+BG0": BG001 BCA
    keys({key::Esc});    // the output choice: nothing printed
    keys({key::Esc});
    giro::GIROTT();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("Tg. Terima"));
    EXPECT_TRUE(saw("Laporan Mau Dicetak Ke"));
    EXPECT_TRUE(printed().empty());
    EXPECT_TRUE(work_files().empty());
}

// The cases share one table and run in order, so each starts from the state the previous one left.
// "cleared" works on BG003 after "kept date", and "not confirmed" expects 12345 exactly as
// "bounced" left it.
TEST_F(GiroTtTest, ClearingDateAndBouncedMark) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // after the number and its Enter
        const char* number;
        const char* row;       // the "GIRO+" row afterwards
    };
    const std::vector<Case> cases = {
        // A date typed: written, the bounced mark taken as loaded (none).
        {"new date", {'2', '0', '0', '4', '2', '0', '2', '4', 'Y'}, "BG001 BCA", "GIRO+|BG001 BCA|20240420|"},
        // The loaded date kept: no "Kosong" question, the earlier "KOSONG" stays.
        {"kept date", {key::Enter, 'Y'}, "BG003", "GIRO+|BG003|20240401|KOSONG"},
        // The date cleared and "Kosong" answered yes.
        {"bounced", {key::CtrlY, key::Enter, 'Y', 'Y'}, "12345", "GIRO+|12345||KOSONG"},
        // The date cleared: "Kosong" offers the loaded mark; answered no, the mark goes.
        {"cleared", {key::CtrlY, key::Enter, 'T', 'Y'}, "BG003", "GIRO+|BG003||"},
        // Not confirmed: nothing changes.
        {"not confirmed", {'0', '1', '0', '5', '2', '0', '2', '4', 'T'}, "12345", "GIRO+|12345||KOSONG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass logs in as ADM, a user that may run ITC; the next test shows KASIR refused.
        login("ADM", "adm");
        text(c.number);
        keys({key::Enter});
        keys(c.keys);
        keys({key::Esc});
        giro::ITC();
        EXPECT_FALSE(vs.term->exhausted());
        bool found = false;
        for (const auto& r : clearing())
            if (r.rfind(std::string("GIRO+|") + c.number + "|", 0) == 0) {
                EXPECT_EQ(r, c.row);
                found = true;
            }
        // Guards against a case passing only because its row vanished.
        EXPECT_TRUE(found);
    }
}

TEST_F(GiroTtTest, ClearingDateNeedsTheAccountingRight) {
    login("KASIR", "ksr");
    keys({key::Enter});  // the refusal waits for a key
    const auto before = clearing();
    giro::ITC();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_EQ(clearing(), before);
    // The refusal comes before GIRO is opened, so no GIRO area is left in the workspace.
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

// Rows are read until the first empty number. The numeric cell 12345 still finds the text number
// 12345, and NOTHERE is skipped. The None row stops the read, so BG003 keeps 20240401 rather than
// 20240409. Dates are stored as yyyymmdd.
TEST_F(GiroTtTest, ClearingDatesFromASpreadsheetStopAtTheFirstEmptyNumber) {
    const std::string sheet = dir.path() + "/cair.xlsx";
    int status = 0;
    const std::string out = testsupport::run_python(dir.path(), R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["NOMOR", "TG CAIR"])
ws.append(["BG001 BCA", datetime.datetime(2024, 4, 5)])
ws.append([12345, datetime.datetime(2024, 4, 6)])
ws.append(["NOTHERE", datetime.datetime(2024, 4, 7)])
ws.append([None, datetime.datetime(2024, 4, 8)])
ws.append(["BG003", datetime.datetime(2024, 4, 9)])
wb.save(sys.argv[1])
)", sheet, &status);
    // If the helper script fails, its output is shown with the failure.
    ASSERT_EQ(status, 0) << out;

    login("ADM", "adm");
    text(sheet);  // typed in upper case by the field: found whatever the case
    keys({key::Enter});
    keys({'Y'});  // "Ya"
    giro::ITC2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw(std::string(giro::kClearingSheetAsk)));
    // BG002 and BG003 are untouched, and rows keep table order.
    EXPECT_EQ(clearing(), (std::vector<std::string>{"GIRO+|BG001 BCA|20240405|", "GIRO-|BG002||",
                                                    "GIRO+|BG003|20240401|KOSONG", "GIRO+|12345|20240406|"}));
}

TEST_F(GiroTtTest, ClearingDatesRefusals) {
    // A missing file: its name and " tidak ketemu", then the box again.
    login("ADM", "adm");
    text("/nowhere/cair.xlsx");
    keys({key::Enter, key::Enter});
    keys({key::Esc});
    const auto before = clearing();
    giro::ITC2();
    EXPECT_FALSE(vs.term->exhausted());
    // The name shows upper-cased, as the field took it.
    EXPECT_TRUE(saw("/NOWHERE/CAIR.XLSX tidak ketemu"));
    EXPECT_EQ(clearing(), before);

    // "Tidak" at the question reads nothing.
    const std::string sheet = dir.path() + "/cair.xlsx";
    int status = 0;
    testsupport::run_python(dir.path(), R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
wb.active.append(["NOMOR", "TG CAIR"])
wb.active.append(["BG001 BCA", datetime.datetime(2024, 4, 5)])
wb.save(sys.argv[1])
)", sheet, &status);
    ASSERT_EQ(status, 0);
    login("ADM", "adm");
    text(sheet);
    // "T" answers the question no, so the sheet is never read.
    keys({key::Enter, 'T'});
    giro::ITC2();
    EXPECT_FALSE(vs.term->exhausted());
    // before was taken in the first part, which changed nothing, so it is still the untouched
    // state.
    EXPECT_EQ(clearing(), before);
}

// The other office's gr_aktif table sets REALISASI to its STATUS for every GIRO row whose number
// equals one of its entries, whatever the FORM. BG0031 stays T, so a number must match whole, not
// as a prefix. NOTHERE has no row and is skipped.
TEST_F(GiroTtTest, ActivationFromTheTableOfAnotherOffice) {
    const std::string kirim = dir.path() + "/kirim";
    std::filesystem::create_directories(kirim);
    shellcore::make_table(kirim, "gr_aktif", {{"NOMOR", 'C', 20, 0}, {"STATUS", 'L', 1, 0}},
                          {{"BG003", "F"}, {"BG001 BCA", "F"}, {"NOTHERE", "F"}, {"12345", "T"}},
                          {{"GR_AKTIF.NTX", "NOMOR"}});
    // This GIRO- BG003 row starts as T and must end as F.
    add_giro({{"FORM", "GIRO-"}, {"NOMOR", "BG003"}, {"KDCB", "SBY"}, {"REALISASI", "T"}});
    add_giro({{"FORM", "GIRO+"}, {"NOMOR", "BG0031"}, {"KDCB", "SBY"}, {"REALISASI", "T"}});
    {
        // The SETUP row named _DIRBG_CBL holds the directory GRAKTIF offers. The workspace closes
        // at the end of this block, before GRAKTIF opens SETUP.
        storage::Workspace w;
        auto& s = w.use(data + "SETUP.DBF");
        s.set_index(data + "SETUP.NTX");
        s.append_blank();
        s.put("SETUP", std::string("_DIRBG_CBL"));
        s.put("KET", kirim);
        s.unlock_record();
    }
    keys({key::Enter, 'Y'});  // the directory offered, yes
    giro::GRAKTIF();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(giro({"FORM", "NOMOR", "REALISASI"}),
              (std::vector<std::string>{"GIRO+|BG001 BCA|F", "GIRO-|BG002|F", "GIRO+|BG003|F", "GIRO+|12345|T",
                                        "GIRO-|BG003|F", "GIRO+|BG0031|T"}));
}

// The number typed is a beginning: every row whose number begins with it goes inactive,
// each number shown on row 24 as it goes; 123 takes 1234 and 123A along.
TEST_F(GiroTtTest, DeactivationTakesEveryRowWhoseNumberBeginsWithTheOneTyped) {
    for (const char* n : {"123", "1234", "123A", "12", "124"})
        add_giro({{"FORM", "GIRO+"}, {"NOMOR", n}, {"KDCB", "SBY"}, {"REALISASI", "T"}});
    add_giro({{"FORM", "GIRO-"}, {"NOMOR", "12345"}, {"KDCB", "SBY"}, {"REALISASI", "T"}});
    add_giro({{"FORM", "GIRO-"}, {"NOMOR", "123"}, {"KDCB", "SBY"}, {"REALISASI", "T"}});

    text("123");
    // Answered no: the first comparison shows every row unchanged.
    keys({key::Enter, 'T'});  // not confirmed
    giro::GRNONAKTIF();
    EXPECT_EQ(giro({"NOMOR", "REALISASI"}),
              (std::vector<std::string>{"BG001 BCA|T", "BG002|F", "BG003|T", "12345|T", "123|T", "1234|T", "123A|T",
                                        "12|T", "124|T", "12345|T", "123|T"}));

    // Typed number -> the numbers that end up inactive (cumulatively) and the numbers
    // row 24 showed.
    struct Case {
        std::string typed;
        std::vector<std::string> after;
        std::set<std::string> shown;
    };
    // "1234" takes 1234 and both 12345 rows, GIRO+ and GIRO-. "123" then takes 123, 123A and the
    // GIRO- 123 row, and shows 1234 and 12345 again although they are already inactive. "9999"
    // matches nothing and shows nothing. 12 and 124 never begin with a typed value.
    const std::vector<Case> cases = {
        {"1234",
         {"BG001 BCA|T", "BG002|F", "BG003|T", "12345|F", "123|T", "1234|F", "123A|T", "12|T", "124|T", "12345|F",
          "123|T"},
         {"1234", "12345"}},
        {"123",
         {"BG001 BCA|T", "BG002|F", "BG003|T", "12345|F", "123|F", "1234|F", "123A|F", "12|T", "124|T", "12345|F",
          "123|F"},
         {"123", "1234", "12345", "123A"}},
        {"9999",
         {"BG001 BCA|T", "BG002|F", "BG003|T", "12345|F", "123|F", "1234|F", "123A|F", "12|T", "124|T", "12345|F",
          "123|F"},
         {}},
        {"BG00",
         {"BG001 BCA|F", "BG002|F", "BG003|F", "12345|F", "123|F", "1234|F", "123A|F", "12|T", "124|T", "12345|F",
          "123|F"},
         {"BG001 BCA", "BG002", "BG003"}},
    };
    for (const auto& c : cases) {
        shown24.clear();
        text(c.typed);
        keys({key::Enter, 'Y'});
        giro::GRNONAKTIF();
        EXPECT_FALSE(vs.term->exhausted()) << c.typed;
        EXPECT_EQ(giro({"NOMOR", "REALISASI"}), c.after) << c.typed;
        std::set<std::string> shown;
        // Keeps the trimmed non-empty row-24 texts other than the "Non Aktif" label, leaving the
        // numbers shown. The set folds numbers that appear for both GIRO+ and GIRO- rows.
        for (const auto& r : shown24) {
            const std::string t = shellcore::trimmed(r);
            if (!t.empty() && t.find("Non Aktif") == std::string::npos) shown.insert(t);
        }
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
}

}  // namespace
