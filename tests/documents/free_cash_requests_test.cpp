// Free-cash and free-goods requests on the virtual screen with real tables: the entry
// and its save under the counter, the re-save by pairing, the note checks, the missing
// counter, the other kind, and the memo print with its printed mark.
#include <algorithm>
#include <set>

#include "documents_fixture.h"
#include "reports/sales/free_cash_report.h"
#include "support/race.h"

using namespace doctest;
namespace key = screen::key;

namespace {

class FrchsTest : public DocumentsTest {
protected:
    void SetUp() override {
        setup_rows.push_back({"FRCSHNOMOR", "0000000041"});
        setup_rows.push_back({"FRCSHTARIP", "2.5"});
        DocumentsTest::SetUp();
        add_piutang({{"RELASI", "C01"}, {"NOTA", "SJ-001"}, {"TANGGAL", "20240310"}, {"DEBET", "1100000"}, {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "SJ-001"}, {"TANGGAL", "20240312"}, {"KREDIT", "110000"}, {"KTR", "RT-01"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "SJ-001"}, {"TANGGAL", "20240313"}, {"KREDIT", "200000"}, {"KTR", "BG-1"}, {"FORM", "PIUT-"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "SJ-005"}, {"TANGGAL", "20240311"}, {"DEBET", "2200000"}, {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C01"}, {"NOTA", "SJ-006"}, {"TANGGAL", "20240311"}, {"DEBET", "500000"}, {"FORM", "PIUT+"}});
        add_piutang({{"RELASI", "C02"}, {"NOTA", "SJ-007"}, {"TANGGAL", "20240311"}, {"DEBET", "500000"}, {"FORM", "PIUT+"}});
        add("PAJAK", {{"NO_SJ", "SJ-001"}, {"NOMOR", "FP-0001"}}, {"PAJAK1"});
        add("PAJAK", {{"NO_SJ", "GRP-1"}, {"NOMOR", "FP-0009"}}, {"PAJAK1"});
        add("GRUP_F2", {{"NO_SJ", "SJ-005"}, {"ID_SJ", "GRP-1"}}, {"GRUP_F22", "GRUP_F21"});
        header({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"RELASI", "C01"}, {"DISCOUNT", "3"}, {"DISCOUNT2", "1"}});
        item({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"KODE", "A1"}, {"DISCOUNT", "5"}, {"DISCOUNT2", "2"}});
        item({{"INVOICE", "SJ-001"}, {"FORM", "JUAL+"}, {"KODE", "B2"}, {"DISCOUNT", "9"}, {"DISCOUNT2", "9"}});
    }
    // Header of a new request for C01 at the default rate, with the three names.
    void new_header() {
        keys({key::Enter, key::Enter});
        text("C01");
        keys({key::Enter, key::Enter});
        for (const char* n : {"BUDI", "ANTON", "CANDRA"}) {
            text(n);
            keys({key::Enter});
        }
    }
    void note(const std::string& n) {
        text(n);
        keys({key::Enter});
    }
    // F10, "Ya" to the question.
    void save() { keys({key::F10, key::Enter}); }
    std::vector<std::string> lines_of(const std::string& table) {
        std::vector<std::string> v;
        for (auto& r : live(table)) {
            if (table == "FREECH1")
                v.push_back(r["NOMOR"] + "|" + r["FORM"] + "|" + r["TANGGAL"] + "|" + r["RELASI"] + "|" + r["FREECASH"] +
                            "|" + r["NM_SALES"] + "|" + r["NM_BM"] + "|" + r["NM_NSM"] + "|" + r["CETAK"]);
            else
                v.push_back(r["NOMOR"] + "|" + r["NO_SJ"] + "|" + r["TG_SJ"] + "|" + r["N_INCLUDE"] + "|" + r["N_RETUR"] +
                            "|" + r["N_EXCLUDE"] + "|" + r["N_FREECASH"] + "|" + r["DISC1"] + "+" + r["DISC2"] + "+" +
                            r["DISC3"] + "+" + r["DISC4"] + "|" + r["NO_FP"]);
        }
        return v;
    }
    std::string counter() {
        for (auto& r : live("SETUP"))
            if (r["SETUP"] == "FRCSHNOMOR") return r["KET"];
        return "<none>";
    }
};

TEST_F(FrchsTest, NewRequestTakesTheNextNumberAndSavesItsNotes) {
    record_screens();
    new_header();
    note("SJ-001");
    note("SJ-005");
    save();
    keys({key::Enter, key::Esc});  // the number's alert; Esc at the header
    documents::FRCHS1("FRCSH");
    EXPECT_TRUE(saw("Nomor Pengajuan FREECASH INI ADALAH : 0000000042"));
    // The totals row under the grid keeps its last digit.
    EXPECT_TRUE(saw(std::string("JUMLAH          ") + "    3,300,000.00" + " " + "    110,000.00" + " " +
                    "    2,900,000.00" + " " + "    72,500.00"));
    EXPECT_EQ(lines_of("FREECH1"),
              (std::vector<std::string>{"0000000042|FRCSH|20240315|C01|2.50|BUDI|ANTON|CANDRA|F"}));
    // SJ-001: (1,100,000 - the return 110,000) / 1.1 = 900,000; 2.5% = 22,500; the
    // first sales line's and the header's discounts; its own tax invoice. SJ-005: its
    // tax invoice under its group's number.
    EXPECT_EQ(lines_of("FREECH2"),
              (std::vector<std::string>{
                  "0000000042|SJ-001|20240310|1100000.00|110000.00|900000.00|22500.00|5.00+2.00+3.00+1.00|FP-0001",
                  "0000000042|SJ-005|20240311|2200000.00|0.00|2000000.00|50000.00|0.00+0.00+0.00+0.00|FP-0009"}));
    EXPECT_EQ(counter(), "0000000042");

    // Loaded again, one note removed (Del) and saved: the table does not grow.
    text("0000000042");  // ten characters move on by themselves
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Del});
    save();
    keys({key::Esc});
    documents::FRCHS1("FRCSH");
    EXPECT_EQ(lines_of("FREECH2").size(), 1u);
    EXPECT_EQ(lines_of("FREECH2")[0].substr(0, 17), "0000000042|SJ-005");
    EXPECT_EQ(reccount_of("FREECH2"), 2u);
    EXPECT_EQ(counter(), "0000000042");
}

TEST_F(FrchsTest, NumberSavedMeanwhileElsewhereIsNotTakenAgain) {
    // Another workstation saved 0000000042 without raising the counter yet.
    add("FREECH1", {{"NOMOR", "0000000042"}, {"FORM", "FGOOD"}, {"RELASI", "C02"}}, {"FREECH11", "FREECH12"});
    record_screens();
    new_header();
    note("SJ-001");
    save();
    keys({key::Enter, key::Enter, key::Esc});  // the moved number, the number's alert, the header
    documents::FRCHS1("FRCSH");
    EXPECT_TRUE(saw("Nomor Pengajuan FREECASH INI ADALAH : 0000000043"));
    const auto heads = lines_of("FREECH1");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].substr(0, 16), "0000000042|FGOOD");
    EXPECT_EQ(heads[1].substr(0, 16), "0000000043|FRCSH");
    EXPECT_EQ(counter(), "0000000043");
}

// Two workstations save a new request each at the same instant: two requests under two
// numbers, each with its own delivery note, and each told its number.
TEST_F(FrchsTest, TwoWorkstationsSavingNewRequestsAtOnceGetDistinctNumbers) {
    const char* notes[] = {"SJ-001", "SJ-005"};
    const auto codes = testsupport::race(2, [&](int i, const std::function<void()>& together) {
        meet_at_screen("Yakin data akan disimpan", together);
        new_header();
        note(notes[i]);
        save();
        documents::FRCHS1("FRCSH");  // the keys run out: Esc leaves
        for (int n : {42, 43})
            if (saw("Nomor Pengajuan FREECASH INI ADALAH : 00000000" + std::to_string(n))) return n;
        return 0;
    });
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), (std::set<int>{42, 43}));
    auto heads = lines_of("FREECH1");
    std::sort(heads.begin(), heads.end());
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].substr(0, 11), "0000000042|");
    EXPECT_EQ(heads[1].substr(0, 11), "0000000043|");
    auto lines = lines_of("FREECH2");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].substr(0, 10), lines[1].substr(0, 10));
    EXPECT_EQ((std::set<std::string>{lines[0].substr(11, 6), lines[1].substr(11, 6)}),
              (std::set<std::string>{"SJ-001", "SJ-005"}));
    EXPECT_EQ(counter(), "0000000043");
}

TEST_F(FrchsTest, RefusedNotesKeepTheCell) {
    add("FREECH2", {{"NOMOR", "0000000007"}, {"NO_SJ", "SJ-005"}}, {"FREECH21", "FREECH22"});
    record_screens();
    new_header();
    for (const char* n : {"SJ-005", "SJ-404", "SJ-007", "SJ-006"}) {
        note(n);
        keys({key::Enter, key::Esc});  // the alert, then out of the cell
    }
    keys({key::Esc, key::Esc});
    documents::FRCHS1("FRCSH");
    EXPECT_TRUE(saw("sudah diajukan dengan nomor 0000000007"));
    EXPECT_TRUE(saw("sj tidak terdaftar"));  // SJ-404, and SJ-007 of another customer
    EXPECT_TRUE(saw("belum dibuatin faktur pajak"));
    EXPECT_TRUE(live("FREECH1").empty());
}

TEST_F(FrchsTest, MissingCounterStopsTheSave) {
    {
        storage::Workspace w;
        auto& a = w.use(data + "SETUP.DBF");
        for (a.go_top(); !a.eof(); a.skip())
            if (data::trim(a.str("SETUP")) == "FRCSHNOMOR") {
                a.lock_record();
                a.delete_record();
                a.unlock_record();
            }
    }
    record_screens();
    new_header();
    note("SJ-001");
    save();
    keys({key::Enter, key::Esc, key::Esc});
    documents::FRCHS1("FRCSH");
    EXPECT_TRUE(saw("Setup Nomerator FRCSHNOMOR belum dibuat, Hubungi Admin"));
    EXPECT_TRUE(live("FREECH1").empty());
    EXPECT_TRUE(live("FREECH2").empty());
}

TEST_F(FrchsTest, RateAboveTheSettingAndTheOtherKindAreRefused) {
    add("FREECH1", {{"NOMOR", "0000000005"}, {"FORM", "FRCSH"}, {"RELASI", "C01"}}, {"FREECH11", "FREECH12"});
    text("0000000005");
    keys({key::Enter, key::Esc});
    documents::FRCHS1("FGOOD");
    EXPECT_TRUE(saw24("Bukan pengajuan  FreeGoods"));

    // No FGOODTARIP: only 0 is taken.
    keys({key::Enter, key::Enter});
    text("C01");
    keys({key::Enter});
    text("1");
    keys({key::Enter, key::Esc});
    record_screens();
    documents::FRCHS1("FGOOD");
    EXPECT_TRUE(live("FREECH2").empty());
}

TEST_F(FrchsTest, MemoPrintMarksTheRequestAndAPrintedRequestIsNotSavedAgain) {
    new_header();
    note("SJ-001");
    save();
    keys({key::Enter, key::Esc});
    documents::FRCHS1("FRCSH");
    ASSERT_EQ(live("FREECH1").size(), 1u);

    // The memo to the printer: NOMOR, then the engine's printer choice.
    text("0000000042");
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Esc});
    documents::FRCHS2();
    EXPECT_EQ(live("FREECH1")[0]["CETAK"], "T");
    const std::string got = printed();
    for (const char* want :
         {"PT. BINA TAMRA                                  INTER OFFICE MEMO",
          "Hal.   : Pengajual Free Cash   2.50%",
          "| 1|10-03-2024|SJ-001         |  5.00+  2.00+  3.00+  1.00|      900,000.00|      100,000.00|     22,500.00|FP-0001   |",
          "Bersama ini kami sampaikan pengajuan Free Cash   2.50%. Dari Customer/Outlet"})
        EXPECT_NE(got.find(want), std::string::npos) << want << "\n" << got;

    // A printed request is not saved again: its line stays as it was.
    text("0000000042");  // ten characters move on by themselves
    keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Del, key::F10, key::Esc, key::Esc});
    documents::FRCHS1("FRCSH");
    EXPECT_EQ(live("FREECH2").size(), 1u);
}

}  // namespace

namespace {

TEST_F(FrchsTest, ReportSumsPerCustomerInTheDateRange) {
    auto req = [&](const char* nomor, const char* form, const char* tg, const char* relasi, const char* net,
                   const char* amount) {
        add("FREECH1", {{"NOMOR", nomor}, {"FORM", form}, {"TANGGAL", tg}, {"RELASI", relasi}}, {"FREECH11", "FREECH12"});
        add("FREECH2", {{"NOMOR", nomor}, {"NO_SJ", std::string("SJ-") + nomor}, {"N_EXCLUDE", net}, {"N_FREECASH", amount}},
            {"FREECH21", "FREECH22"});
    };
    req("0000000001", "FRCSH", "20240310", "C01", "1000000", "25000");
    req("0000000002", "FGOOD", "20240312", "C01", "500000", "10000");
    req("0000000003", "FRCSH", "20240305", "C02", "200000", "5000");
    req("0000000004", "FRCSH", "20240401", "C01", "999", "9");  // after the range
    keys({key::Enter});
    text("01032024");
    keys({key::Enter, key::Enter});
    keys({key::Right, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
    keys({key::Esc});
    reports::sales::LAPFRCHS();
    const std::string got = printed();
    const std::string rule(123, '=');
    for (const std::string& want : {
             std::string("LAPORAN FREECASH/FREEGOODS, Relasi :"), std::string("PERIODE : 01-03-2024 s/d 15-03-2024"),
             // C01: 35,000 of 1,500,000 = 2.33%, of which free cash 25,000 and free goods 10,000.
             "  1 C01       " + data::pad("TOKO SATU", 40) +
                 "      1,500,000      35,000  2.33      25,000  1.67      10,000  0.67",
             "  2 C02       " + data::pad("TOKO DUA", 40) +
                 "        200,000       5,000  2.50       5,000  2.50           0  0.00",
             // 40,000 / 1,700,000 = 2.35%; 30,000 -> 1.76%; 10,000 -> 0.59%.
             std::string(41, ' ') + "** JUMLAH **       1,700,000      40,000  2.35      30,000  1.76      10,000  0.59",
         })
        EXPECT_NE(got.find(want), std::string::npos) << want << "\n" << got;
    EXPECT_EQ(got.find("999"), std::string::npos);
}

}  // namespace
