// Collection lists on the virtual screen with real tables: the entry with its
// refusals, the pairing re-save, the number from the branch's counter, the text print
// split by kind and company (DT2) or whole (DT3) captured from the text printer, and
// the spreadsheet read back with openpyxl.
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ledger/collection_lists.h"
#include "print/print.h"
#include "receivable_entry_fixture.h"
#include "shell/report_output.h"
#include "storage/file.h"
#include "storage/integrity.h"
#include "support/printed.h"
#include "support/race.h"
#include "support/tempdir.h"
#include "support/process.h"

using namespace pttest;
namespace key = screen::key;

namespace {

using testsupport::plain_print;

std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

class DtTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        masters();
        shellcore::make_table(data, "RELASI", shell::relasi_fields(),
                              {{"C01", "TOKO SATU", "JL. SATU 1", "", "BANDUNG", "JAWA BARAT", "022-111"},
                               {"C02", "TOKO DUA", "JL. DUA 2", "", "JAKARTA", "DKI", "021-222"}},
                              {{"RELASI.NTX", "RELASI"}});
        ledger::create_tagihan_table(data);
        printer_file = dir.path() + "/printer.out";
        shell::set_text_printer(print::Target::file(printer_file));
        inv("C01", "INV-1", "20240301", "1000000", "0", "20240321", "01", "PIUT+");
        inv("C01", "INV-1", "20240310", "0", "250000", "20240321", "01", "PIUT-");
        inv("C01", "INV-2", "20240305", "500000", "0", "20240322", "01", "PIUT+");
        inv("C02", "INV-0", "20240301", "100000", "0", "20240310", "02", "PIUT+");
        inv("C02", "INV-0", "20240305", "0", "100000", "20240310", "02", "PIUT-");
        inv("C02", "INV-3", "20240302", "300000", "0", "20240401", "02", "PIUTP");
    }
    void TearDown() override {
        shell::set_text_printer(std::nullopt);
        PtTest::TearDown();
    }
    void inv(const char* relasi, const char* nota, const char* tg, const char* debet, const char* kredit,
             const char* tempo, const char* co, const char* form) {
        add_piutang({{"RELASI", relasi}, {"NOTA", nota}, {"TANGGAL", tg}, {"DEBET", debet}, {"KREDIT", kredit},
                     {"TEMPO", tempo}, {"CODE_ID", co}, {"FORM", form}, {"SALES", "S1"}, {"TIPE", "T1"}});
    }
    void list_row(const char* nomor, const char* form, const char* co, const char* relasi, const char* nota,
                  const char* nominal, const char* jumlah, const char* tempo) {
        add("TAGIHAN",
            {{"NOMOR", nomor}, {"FORM", form}, {"CODE_ID", co}, {"RELASI", relasi}, {"NOTA", nota}, {"TIPE", "T1"},
             {"NOMINAL", nominal}, {"JUMLAH", jumlah}, {"TG_TAGIH", "20240315"}, {"TG_INPUT", "20240314"},
             {"TG_TEMPO", tempo}, {"PENAGIH", "S1"}, {"SALES", "S1"}},
            {"TAGIHAN1", "TAGIHAN2", "TAGIHAN3"});
    }
    // The list of the print tests: INV-1 due exactly on the end date (21-03-2024).
    void print_fixture() {
        list_row("0000007", "PIUT+", "01", "C01", "INV-1", "1000000", "750000", "20240321");
        list_row("0000007", "PIUT+", "01", "C01", "INV-2", "500000", "500000", "20240322");
        list_row("0000007", "PIUTP", "02", "C02", "INV-3", "300000", "300000", "20240401");
    }
    std::vector<std::string> list(const std::string& nomor) {
        std::vector<std::string> v;
        for (auto& r : live("TAGIHAN"))
            if (r["NOMOR"] == nomor)
                v.push_back(r["NOTA"] + "|" + r["FORM"] + "|" + r["CODE_ID"] + "|" + r["RELASI"] + "|" + r["TIPE"] +
                            "|" + r["SALES"] + "|" + r["NOMINAL"] + "|" + r["JUMLAH"] + "|" + r["TG_TAGIH"] + "|" +
                            r["TG_INPUT"] + "|" + r["TG_TEMPO"] + "|" + r["PENAGIH"]);
        return v;
    }
    std::string setup_value(const std::string& k) {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == k) return r["KET"];
        return "<none>";
    }
    // The rest of a new list in a racing workstation: collector S1 ends the header, one
    // invoice, saved; what the workstation was told.
    int finish_list(const std::string& nota) {
        text("S1");
        keys({key::Enter});
        text(nota);
        keys({key::Enter});
        keys({key::F10, 'Y'});
        ledger::DT1();  // the keys run out: Esc leaves
        return save_told();
    }
    // After two workstations saved new lists at once: one was told its list moved, one
    // list under each number, each with its own invoice, and the counter at the second.
    void expect_two_lists(const std::vector<int>& codes, const std::string& first, const std::string& second) {
        EXPECT_EQ(testsupport::told_moved(codes), 1);
        const auto a = list(first), b = list(second);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NE(a[0].substr(0, 6), b[0].substr(0, 6));
        EXPECT_EQ(setup_value("NOTGP"), second);
    }
    // The box of the prints: number (seven characters move on), lines per page kept.
    void choose(const std::string& nomor) {
        text(nomor);
        keys({key::Enter});
    }
    // Output choice "Printer", the dialog's three fields, Enter to print.
    void to_printer() { keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter}); }
    std::string printer_file;
};

TEST_F(DtTest, EntrySavesInvoicesWithAnAmountToCollectUnderTheCounterNumber) {
    login("ADM", "adm");
    text("P");
    keys({key::Enter});   // branch: offers 0000001
    keys({key::Enter});   // number kept
    keys({key::Enter});   // date kept
    text("S1");
    keys({key::Enter});   // collector ends the header
    text("INV-1");
    keys({key::Enter});   // balance 750,000: down to a new line
    text("INV-1");
    keys({key::Enter});   // on the list already
    keys({key::Enter});   // the message waits
    keys({key::Esc});     // out of the editor
    text("NOPE");
    keys({key::Enter, key::Esc});  // unknown: refused
    text("INV-0");
    keys({key::Enter});   // balance 0: taken, the cursor stays
    text("INV-3");
    keys({key::Enter});   // overtyped, down
    text("INV-0");
    keys({key::Enter});
    keys({key::F10, 'Y'});
    keys({key::Esc});
    ledger::DT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Nota INV-1 ini telah diisikan pada urutan ke 1"));
    EXPECT_EQ(list("0000001"),
              (std::vector<std::string>{
                  "INV-1|PIUT+|01|C01|T1|S1|1000000.00|750000.00|20240315|20240315|20240321|S1",
                  "INV-3|PIUTP|02|C02|T1|S1|300000.00|300000.00|20240315|20240315|20240401|S1"}));
    EXPECT_EQ(rows("TAGIHAN").size(), 2u);  // the paid-off invoice is not saved
    EXPECT_EQ(setup_value("NOTGP"), "0000001");
}

TEST_F(DtTest, ANumberSavedMeanwhileByAnotherWorkstationMovesTheNewListOn) {
    login("ADM", "adm");
    text("P");
    keys({key::Enter, key::Enter, key::Enter});  // 0000001 offered and kept
    text("S1");
    keys({key::Enter});
    text("INV-2");
    keys({key::Enter});
    keys({key::F10, 'Y'});
    keys({key::Enter});  // the message of the number moved
    keys({key::Esc});
    // While the question stands, another workstation saves list 0000001.
    bool done = false;
    vs.term->on_present([&] {
        if (!done && vs.term->text(24).find("Yakin data akan disimpan") != std::string::npos) {
            done = true;
            // The other workstation is another process.
            pid_t other = testsupport::spawn([&] {
                list_row("0000001", "PIUT+", "01", "C01", "INV-1", "1000000", "750000", "20240321");
                add("SETUP", {{"SETUP", "NOTGP"}, {"KET", "0000001"}}, {"SETUP"});
                return 0;
            });
            EXPECT_EQ(testsupport::wait_exit(other), 0);
        }
        std::string r = vs.term->text(24);
        if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
    });
    ledger::DT1();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_TRUE(done);
    EXPECT_EQ(list("0000001").size(), 1u);  // the other list is untouched
    auto v = list("0000002");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].substr(0, 6), "INV-2|");
    EXPECT_EQ(setup_value("NOTGP"), "0000002");
    EXPECT_TRUE(saw24("0000002"));
}

// A free number the clerk types is kept as typed, below the counter or above it; only
// a number above raises the counter.
TEST_F(DtTest, ATypedFreeNumberIsSavedAsTyped) {
    struct Case {
        const char* typed;
        const char* counter_after;
    };
    for (const Case c : {Case{"0000003", "0000005"}, Case{"0000009", "0000009"}}) {
        SCOPED_TRACE(c.typed);
        ledger::create_tagihan_table(data);
        masters();
        add("SETUP", {{"SETUP", "NOTGP"}, {"KET", "0000005"}}, {"SETUP"});
        shown24.clear();
        login("ADM", "adm");
        text("P");
        keys({key::Enter});
        text(c.typed);
        keys({key::Enter});
        text("S1");
        keys({key::Enter});
        text("INV-2");
        keys({key::Enter});
        keys({key::F10, 'Y'});
        keys({key::Esc});
        ledger::DT1();
        EXPECT_FALSE(vs.term->exhausted());
        EXPECT_FALSE(saw24("sudah dipakai"));
        EXPECT_EQ(list(c.typed).size(), 1u);
        EXPECT_EQ(rows("TAGIHAN").size(), 1u);
        EXPECT_EQ(setup_value("NOTGP"), c.counter_after);
    }
}

// A used-up counter offers no number, but the branch still opens the lists it has.
TEST_F(DtTest, AUsedUpCounterStillLetsAListBeCorrected) {
    list_row("0000005", "PIUT+", "01", "C01", "INV-1", "1000000", "750000", "20240321");
    list_row("0000005", "PIUT+", "01", "C01", "INV-2", "500000", "500000", "20240322");
    add("SETUP", {{"SETUP", "NOTGP"}, {"KET", "P999999"}}, {"SETUP"});
    login("ADM", "adm");
    text("P");
    keys({key::Enter, key::Enter});  // the branch, then the counter's message
    text("0000005");
    keys({key::Enter, key::Enter});
    keys({key::Del, key::F10, 'Y', key::Esc});
    ledger::DT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw24("Setup Nomerator NOTGP sudah habis, Hubungi Admin"));
    EXPECT_EQ(list("0000005").size(), 1u);
}

// Two workstations offered list 0000001 save at the same instant: two lists, each with
// its own invoice, and the one that moved is told.
TEST_F(DtTest, TwoWorkstationsSavingNewListsAtOnceKeepBoth) {
    const char* notas[] = {"INV-1", "INV-2"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_save_question(together);
        login("ADM", "adm");
        text("P");
        keys({key::Enter, key::Enter, key::Enter});  // 0000001 offered and kept
        return finish_list(notas[i]);
    });
    expect_two_lists(codes, "0000001", "0000002");
}

// Two workstations type the same free number for a new list and save at the same
// instant (the first one's writes slow): one list keeps it, the other moves on, told.
TEST_F(DtTest, TwoWorkstationsTypingOneFreeNumberAtOnceKeepBothLists) {
    add("SETUP", {{"SETUP", "NOTGP"}, {"KET", "0000005"}}, {"SETUP"});
    const char* notas[] = {"INV-1", "INV-2"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_save_question(together);
        storage::set_write_fault_hook([](const std::string& path, std::size_t n) {
            if (path.find("TAGIHAN") != std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return n;
        });
        login("ADM", "adm");
        text("P");
        keys({key::Enter});
        text("0000003");
        keys({key::Enter});
        return finish_list(notas[i]);
    });
    expect_two_lists(codes, "0000003", "0000006");
}

TEST_F(DtTest, ReSaveOfAListNeverGrowsTheTableAndKeepsTheInputDate) {
    list_row("0000005", "PIUT+", "01", "C01", "INV-1", "1000000", "750000", "20240321");
    list_row("0000005", "PIUT+", "01", "C01", "INV-2", "500000", "500000", "20240322");
    add("SETUP", {{"SETUP", "NOTGP"}, {"KET", "0000005"}}, {"SETUP"});
    login("ADM", "adm");
    text("P");
    keys({key::Enter});
    text("0000005");      // the list is loaded; seven characters move on
    keys({key::Enter, key::Enter});
    keys({key::F10, 'Y'});  // saved unchanged
    keys({key::Esc});
    ledger::DT1();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(rows("TAGIHAN").size(), 2u);
    auto v = list("0000005");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NE(v[0].find("|20240314|"), std::string::npos) << v[0];  // first saved on the 14th

    login("ADM", "adm");
    text("P");
    keys({key::Enter});
    text("0000005");
    keys({key::Enter, key::Enter});
    keys({key::Del, key::F10, 'Y', key::Esc});
    ledger::DT1();
    EXPECT_EQ(list("0000005").size(), 1u);
    EXPECT_EQ(rows("TAGIHAN").size(), 2u);
    EXPECT_TRUE(storage::integrity_check(data + "TAGIHAN.DBF",
                                         {data + "TAGIHAN1.NTX", data + "TAGIHAN2.NTX", data + "TAGIHAN3.NTX"})
                    .empty());
    EXPECT_EQ(setup_value("NOTGP"), "0000005");
}

TEST_F(DtTest, InsertPutsABlankLineBeforeTheCurrentOne) {
    list_row("0000005", "PIUT+", "01", "C01", "INV-1", "1000000", "750000", "20240321");
    list_row("0000005", "PIUT+", "01", "C01", "INV-2", "500000", "500000", "20240322");
    login("ADM", "adm");
    text("P");
    keys({key::Enter});
    text("0000005");
    keys({key::Enter, key::Enter});
    keys({key::Down, key::Ins});  // a blank line before INV-2
    text("INV-3");
    keys({key::Enter});
    keys({key::Down, key::Down, key::Ins});  // on the last (blank) line: nothing
    keys({key::F10, 'Y', key::Esc});
    ledger::DT1();
    EXPECT_FALSE(vs.term->exhausted());
    std::vector<std::string> notas;
    for (auto& l : list("0000005")) notas.push_back(l.substr(0, l.find('|')));
    EXPECT_EQ(notas, (std::vector<std::string>{"INV-1", "INV-3", "INV-2"}));
    EXPECT_EQ(rows("TAGIHAN").size(), 3u);
}

TEST_F(DtTest, EntryIsRefusedBelowLevelFour) {
    login("LOW", "low");
    keys({key::Enter});
    ledger::DT1();
    EXPECT_TRUE(saw24("Anda tidak berhak menjalankan program ini..."));
    EXPECT_TRUE(rows("TAGIHAN").empty());
}

TEST_F(DtTest, SplitPrintGivesOneDocumentPerKindAndCompany) {
    print_fixture();
    choose("0000007");
    keys({'t'});  // "Output laporan": Text
    to_printer();
    keys({key::Esc});
    ledger::DT2();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string out = plain_print(testsupport::read_file(printer_file));
    const std::string empty_cols =
        "|" + sp(12) + "|" + sp(10) + "|" + sp(10) + "|" + sp(10) + "|" + sp(12) + "|" + sp(12) + "|" + sp(12) + "|" +
        sp(12) + "|" + sp(14) + "|";
    const std::vector<std::string> expected = {
        "TAGIHAN PIUTANG" + sp(232 - 15 - 15) + "NOMOR : 0000007",
        "PERIODE : 15-03-2024 s/d 21-03-2024",
        "SALES   : S1 - SALES SATU",
        std::string(232 - 5, '=') + "01==N",
        std::string(232 - 5, '=') + "02==T",
        "No.|RELASI" + sp(14) + "|KOTA" + sp(8) + "|Tg. SJ" + sp(4) + "|No. SJ" + sp(7) + "|Tg. JT" + sp(4) +
            "|PIUTANG" + sp(7) + "|TAGIHAN" + sp(7) + "|TUNAI" + sp(7) + "|No." + sp(7) + "|Bank" + sp(6) +
            "|Tg. JT" + sp(4) + "|Jumlah" + sp(6) + "|Discount" + sp(4) + "|Materai" + sp(5) + "|Retur" + sp(7) + "|" +
            sp(14) + "|KETERANGAN",
        "  1|TOKO SATU" + sp(11) + "|BANDUNG" + sp(5) + "|01-03-2024|INV-1" + sp(8) +
            "|21-03-2024|  1,000,000.00|    750,000.00" + empty_cols,
        "  2|TOKO SATU" + sp(11) + "|BANDUNG" + sp(5) + "|05-03-2024|INV-2" + sp(8) +
            "|22-03-2024|    500,000.00|    500,000.00" + empty_cols,
        "  1|TOKO DUA" + sp(12) + "|JAKARTA" + sp(5) + "|02-03-2024|INV-3" + sp(8) +
            "|01-04-2024|    300,000.00|    300,000.00" + empty_cols,
        "              ** Sub Total [C01] TOKO SATU **" + sp(72 - 45) + " |  1,500,000.00|  1,250,000.00|",
        "** T O T A L **" + sp(72 - 15) + " |  1,500,000.00|  1,250,000.00|",
        "** T O T A L **" + sp(72 - 15) + " |    300,000.00|    300,000.00|",
        // INV-1 falls due on the end date: due.
        "Piutang Jatuh Tempo s/d 21-03-2024" + sp(6) + ":     750,000.00",
        "piutang belum Jatuh Tempo" + sp(15) + ":     500,000.00",
        sp(40) + ":   1,250,000.00",
        "Piutang Jatuh Tempo s/d 21-03-2024" + sp(6) + ":           0.00",
        "piutang belum Jatuh Tempo" + sp(15) + ":     300,000.00",
        "TARGET     :" + sp(28) + "TANDA TERIMA TAGIHAN" + sp(20) + "TANDA TERIMA SETORAN",
        "DISERAHKAN," + sp(14) + "DITERIMA," + sp(16) + "DITERIMA," + sp(16) + "DISETOR," + sp(17) + "MENGETAHUI (BM)",
    };
    for (const auto& line : expected) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(count(out, "** T O T A L **"), 2u);
    EXPECT_EQ(count(out, "TAGIHAN PIUTANG"), 2u);
}

TEST_F(DtTest, GlobalPrintIsOneDocumentWithPageBreaksByTheCount) {
    print_fixture();
    text("0000007");
    text("2");  // two lines a page: the list takes several pages
    keys({key::Enter});
    keys({'t'});
    to_printer();
    keys({key::Esc});
    ledger::DT3();
    EXPECT_FALSE(vs.term->exhausted());
    const std::string out = plain_print(testsupport::read_file(printer_file));
    EXPECT_EQ(count(out, "** T O T A L **"), 1u);
    EXPECT_NE(out.find(std::string(232, '=') + "\n"), std::string::npos);
    EXPECT_NE(out.find("** T O T A L **" + sp(72 - 15) + " |  1,800,000.00|  1,550,000.00|\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Piutang Jatuh Tempo s/d 21-03-2024" + sp(6) + ":     750,000.00\n"), std::string::npos);
    EXPECT_NE(out.find("piutang belum Jatuh Tempo" + sp(15) + ":     800,000.00\n"), std::string::npos);
    EXPECT_GE(count(out, "TAGIHAN PIUTANG"), 3u);
}

TEST_F(DtTest, UnknownListIsRefusedInThePrintBox) {
    print_fixture();
    text("0000099");
    keys({key::Esc, key::Esc});
    ledger::DT2();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(testsupport::read_file(printer_file).empty());
}

TEST_F(DtTest, SpreadsheetHoldsRowsSubTotalsTotalAndDueSums) {
    print_fixture();
    choose("0000007");
    keys({'e'});           // "Output laporan": Excel
    keys({key::Enter});    // where the file was written
    keys({key::Esc});
    ledger::DT2();
    EXPECT_FALSE(vs.term->exhausted());
    std::string path;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.path().extension() == ".xlsx") path = e.path().string();
    ASSERT_FALSE(path.empty());
    int status = 0;
    const std::string out = testsupport::run_python(dir.path(), R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for r in range(1, ws.max_row + 1):
    vals = []
    for c in range(1, 9):
        v = ws.cell(r, c).value
        if hasattr(v, "strftime"):
            v = v.strftime("%d-%m-%Y")
        vals.append("" if v is None else str(v))
    print(r, "|".join(vals))
print("Q1", ws["Q1"].value)
print("fmt", ws["G5"].number_format)
print("fill7", ws["A7"].fill.fgColor.rgb if ws["A7"].fill.fill_type else "-")
print("fill10", ws["A10"].fill.fgColor.rgb if ws["A10"].fill.fill_type else "-")
print("head", ws["B3"].value, ws["B4"].value, ws["I3"].value, ws["N3"].value, ws["Q3"].value)
)py",
                                                    "'" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;
    for (const std::string line :
         {"1 TAGIHAN PIUTANG |||||||", "2 PERIODE : 15-03-2024 s/d 21-03-2024|||||||",
          "5 1|TOKO SATU|BANDUNG|01-03-2024|INV-1|21-03-2024|1000000|750000",
          "6 2|TOKO SATU|BANDUNG|05-03-2024|INV-2|22-03-2024|500000|500000", "7 |Sub Total|||||1500000|1250000",
          "8 3|TOKO DUA|JAKARTA|02-03-2024|INV-3|01-04-2024|300000|300000", "9 |Sub Total|||||300000|300000",
          "10 |TOTAL|||||1800000|1550000", "12 |TARGET||||||", "13 |REALISASI||||||",
          "15 |Piutang Jatuh Tempo s/d 21-03-2024||||||750000", "16 |Piutang belum jatuh tempo ||||||800000",
          "17 |Total ||||||1550000", "Q1 0000007", "fmt #,##0.00_);[Red](#,##0.00)",
          "head NOTA PENJUALAN RELASI PENERIMAAN POTONGAN TOTAL"})
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("fill7 -"), std::string::npos) << out;
    EXPECT_EQ(out.find("fill10 -"), std::string::npos) << out;
}

}  // namespace
