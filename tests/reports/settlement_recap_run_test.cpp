// The settlement recap screen behind the login: an empty period leaves at once; a
// period through the workbook and back to the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "reports/receipts/settlement_recap.h"
#include "reports/fixture.h"
#include "screen/keys.h"
#include "shell/login.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

// Queues the login of user U1 with password abc ahead of each test's own keys. Screen recording
// starts first, so every screen presented from then on can be checked with saw().
class Pl14RunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        make_table(data, "TRANSAK", shell::transak_fields(),
                   {{"U1", "BUDI", "", "ACC", "5", "M L I", shell::PASSWORD_CODE("abc")}}, {{"TRANSAK.NTX", "NIK"}});
        make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"U1", "BUDI"}}, {{"KARYAWAN.NTX", "NIK"}});
        make_table(data, "MASTCOS", shell::mastcos_fields(), {{"ACC", "ACCOUNTING"}}, {{"MASTCOS.NTX", "KODE"}});
        record_screens();
        text("U1");
        keys({k::Enter});
        text("abc");
        keys({k::Enter});
    }
};

// Six Enters accept the form with its blank fields. The empty date makes the screen leave before
// the workbook question is ever shown.
TEST_F(Pl14RunTest, EmptyPeriodLeaves) {
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    reports::receipts::PL14();
    EXPECT_TRUE(saw(" REKAP POTONGAN TT"));
    EXPECT_TRUE(saw("           Tanggal :   -  -    "));
    EXPECT_FALSE(saw("Transfer ke EXCELL"));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

// Keystrokes: Enter, customer C001, two Enters, the period 1 January to 31 December 2024, Enter,
// 'Y' for the workbook, Enter, then Esc back to the window.
TEST_F(Pl14RunTest, PeriodToTheWorkbookAndBack) {
    keys({k::Enter});
    text("C001");
    keys({k::Enter, k::Enter});
    text("01012024");
    text("31122024");
    keys({k::Enter, 'Y', k::Enter, k::Esc});
    reports::receipts::PL14();
    EXPECT_TRUE(saw("Transfer ke EXCELL"));
    EXPECT_TRUE(saw("Tersimpan : "));
    EXPECT_FALSE(vs.term->exhausted());
    // The whole test directory is searched, so wherever the workbook is written it must exist
    // exactly once.
    int books = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.path().filename() == "PL14.xlsx") ++books;
    EXPECT_EQ(books, 1);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

// "Tidak" on the workbook question gives the pages.
TEST_F(Pl14RunTest, NoToTheWorkbookGivesThePages) {
    keys({k::Enter});
    text("C001");
    keys({k::Enter, k::Enter});
    text("01012024");
    text("31122024");
    // 'T' declines the workbook. The run then asks where the report goes, which is why "Laporan
    // Mau Dicetak Ke" must appear.
    keys({k::Enter, 'T'});
    pause(std::chrono::seconds(1));  // the pages are built before the next key
    keys({'B', k::Esc});
    reports::receipts::PL14();
    EXPECT_TRUE(saw("Transfer ke EXCELL"));
    EXPECT_TRUE(saw("Laporan Mau Dicetak Ke"));
    EXPECT_FALSE(saw("Tersimpan : "));
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
