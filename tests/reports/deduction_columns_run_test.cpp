// The deduction report behind the login: a new layout typed on the form is saved with
// its thirteen slots and the report runs; Esc leaves with the tables closed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "reports/fixture.h"
#include "reports/kernel/open.h"
#include "reports/deductions/deduction_columns.h"
#include "reports/kernel/column_layout.h"
#include "reports/receipts/receipts_by_columns.h"
#include "screen/keys.h"
#include "shell/login.h"
#include "shell/report_output.h"
#include "data/table_access.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class Pl8RunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        using shellcore::make_table;
        make_table(data, "TRANSAK", shell::transak_fields(),
                   {{"U1", "BUDI", "", "ACC", "5", "M L I", shell::PASSWORD_CODE("abc")}}, {{"TRANSAK.NTX", "NIK"}});
        make_table(data, "KARYAWAN", shell::karyawan_fields(), {{"U1", "BUDI"}}, {{"KARYAWAN.NTX", "NIK"}});
        make_table(data, "MASTCOS", shell::mastcos_fields(), {{"ACC", "ACCOUNTING"}}, {{"MASTCOS.NTX", "KODE"}});
        make_table(data, "SALES", {{"SALES", 'C', 4}, {"NAMA", 'C', 35}}, {{"S01", "ANDI"}}, {{"SALES.NTX", "SALES"}});
        record_screens();
    }
};

TEST_F(Pl8RunTest, NewLayoutIsSavedAndTheReportRuns) {
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    text("POT0001");          // code (fills the field)
    text("LAPORAN UJI");
    keys({k::Enter});         // name
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});  // customer .. lines a page
    text("RT");
    keys({k::Enter, k::PgDn});
    text("Y");                // the question
    keys({k::Esc, k::Esc, k::Esc});
    reports::deductions::PL8(false);
    EXPECT_TRUE(saw("Kode Laporan :"));
    EXPECT_TRUE(saw("Apakah data sudah benar (Y/T) :"));
    EXPECT_FALSE(data::ws().find("PIUTANG"));
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> v;
    ASSERT_TRUE(reports::load_layout(data::ws().area("SETUP"), '\xF6', "POT0001", 13, v));
    EXPECT_EQ(v[0], "POT0001");
    EXPECT_EQ(v[1], "LAPORAN UJI");
    EXPECT_EQ(v[3], "RT");
    EXPECT_EQ(v[4], "");
}

// The form comes back after each report until Esc; the code typed again loads the
// layout saved in the first round, and the second report runs on its columns.
TEST_F(Pl8RunTest, TheFormComesBackAndLoadsTheSavedLayout) {
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    text("POT0001");
    text("LAPORAN UJI");
    keys({k::Enter});
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    text("RT");
    keys({k::Enter, k::PgDn});
    text("Y");
    keys({k::Esc});            // the output choice: nothing
    text("POT0001");           // the second round: the saved layout fills the form
    keys({k::PgDn});
    text("Y");
    keys({k::Esc, k::Esc, k::Esc});
    reports::deductions::PL8(false);
    int questions = 0;
    bool before = false;
    for (const std::string& s : screens) {
        const bool now = s.find("Apakah data sudah benar (Y/T) :") != std::string::npos;
        if (now && !before) ++questions;
        before = now;
    }
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(saw("LAPORAN UJI"));
    EXPECT_FALSE(data::ws().find("PIUTANG"));
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> v;
    ASSERT_TRUE(reports::load_layout(data::ws().area("SETUP"), '\xF6', "POT0001", 13, v));
    EXPECT_EQ(v[1], "LAPORAN UJI");
    EXPECT_EQ(v[3], "RT");  // the second save kept the loaded columns
}

TEST_F(Pl8RunTest, GroupReportToTheWorkbook) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    text("POT0002");
    text("LAPORAN GRUP");
    keys({k::Enter, k::PgDn});
    text("Y");                // the question
    keys({k::Enter});         // "Transfer ke EXCELL": Ya
    pause(std::chrono::seconds(1));  // the workbook is filled before the next key
    keys({k::Enter});         // past where the workbook is
    keys({k::Esc, k::Esc, k::Esc});
    reports::deductions::PL8(true);
    EXPECT_TRUE(saw("Transfer ke EXCELL"));
    EXPECT_TRUE(saw("Tersimpan : "));
    EXPECT_TRUE(std::filesystem::exists(shell::workbook_dir() + "/PL801.xlsx"));
    EXPECT_FALSE(data::ws().find("PIUTANG"));
}

TEST_F(Pl8RunTest, ReceiptsLayoutIsSavedWithItsTwentyOneSlots) {
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    text("PEL0001");          // code
    text("PELUNASAN");
    keys({k::Enter});         // name
    keys({k::Enter, k::Enter, k::Enter, k::Enter});  // dates, customer, company
    text("BG");
    keys({k::Enter});
    text("TOTAL");
    keys({k::Enter, k::PgDn});
    text("Y");
    keys({k::Esc, k::Esc});
    reports::receipts::PL9();
    EXPECT_TRUE(saw("Kolom XXIII :"));
    EXPECT_FALSE(data::ws().find("PIUTANG"));
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> v;
    ASSERT_TRUE(reports::load_layout(data::ws().area("SETUP"), '\xF8', "PEL0001", 21, v));
    EXPECT_EQ(v[1], "PELUNASAN");
    EXPECT_EQ(v[2], "BG");
    EXPECT_EQ(v[3], "TOTAL");
    EXPECT_FALSE(reports::load_layout(data::ws().area("SETUP"), '\xF6', "PEL0001", 13, v));
}

TEST_F(Pl8RunTest, AnEmptyReceiptsLayoutCodeLeaves) {
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    keys({k::PgDn});
    reports::receipts::PL9();
    EXPECT_FALSE(saw("Apakah data sudah benar"));
    EXPECT_FALSE(data::ws().find("PIUTANG"));
}

// Two columns of one code would make two work fields of one name: the form refuses the
// second, naming it, and a stored layout that holds one is shown but does not run.
TEST_F(Pl8RunTest, ReceiptsLayoutRefusesACodeTwice) {
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    text("PEL0003");
    text("DOBEL");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter});
    text("BG");
    keys({k::Enter});
    text("BG");
    keys({k::Enter, k::Enter});  // refused; the message takes a key
    keys({k::Esc, k::Esc});
    reports::receipts::PL9();
    EXPECT_TRUE(saw("Kolom VI : kode BG sudah ada di kolom V"));
    EXPECT_FALSE(saw("Apakah data sudah benar"));
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> v;
    EXPECT_FALSE(reports::load_layout(data::ws().area("SETUP"), '\xF8', "PEL0003", 21, v));
}

TEST_F(Pl8RunTest, StoredReceiptsLayoutWithACodeTwiceDoesNotRun) {
    reports::open_tables({{"Setup", {"Setup"}}});
    std::vector<std::string> stored(21);
    stored[0] = "PEL0004";
    stored[1] = "LAMA";
    stored[2] = "BG";
    stored[3] = "RT";
    stored[4] = "BG";
    ASSERT_TRUE(reports::save_layout(data::ws().area("SETUP"), '\xF8', "PEL0004", stored));
    data::close_all();
    text("U1");
    keys({k::Enter});
    text("abc");
    keys({k::Enter});
    text("PEL0004");
    keys({k::Enter});  // the message on loading
    keys({k::PgDn});
    keys({k::Enter});  // the message on running
    keys({k::Esc, k::Esc});
    reports::receipts::PL9();
    EXPECT_TRUE(saw("LAMA"));
    EXPECT_TRUE(saw("Kolom VII : kode BG sudah ada di kolom V"));
    EXPECT_FALSE(saw("Apakah data sudah benar"));
    EXPECT_FALSE(data::ws().find("PIUTANG"));
}

}  // namespace
