// The punctuality reports through their windows on the virtual screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "books/giro_register.h"
#include "reports/fixture.h"
#include "reports/kernel/progress.h"
#include "reports/ledger/payment_delay_evaluation.h"
#include "reports/ledger/payment_punctuality.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "data/table_access.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class PenaltyRunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        books::create_giro_tables(data);
        record_screens();
    }
    // Page files left anywhere under the run's drive.
    int text_files() const {
        int n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.path().extension() == ".txt" || e.path().extension() == ".TXT") ++n;
        return n;
    }
};

TEST_F(PenaltyRunTest, WindowReportViewerAndBack) {
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::ledger::PENALTY();
    EXPECT_TRUE(saw(" PENALTY and REWORD "));
    EXPECT_TRUE(saw("Kecuali Tipe"));
    EXPECT_TRUE(saw("RELASI : C001      Tanggal : 15-03-2024 s/d 15-03-2024"));  // today by the run's clock
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
    EXPECT_EQ(data::ws().find("GIRO"), nullptr);
}

TEST_F(PenaltyRunTest, EscWhileBuildingComesBackToTheWindow) {
    // Esc typed while the ledger is read: row 24 showed the wait, no pages are shown or
    // left, and the window is read again (the last Esc leaves it).
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Esc, k::Esc});
    reports::ledger::PENALTY();
    EXPECT_TRUE(saw("Tunggu sedang buat laporan"));
    EXPECT_FALSE(saw("Laporan Mau Dicetak Ke"));  // no output offered
    EXPECT_FALSE(saw("RELASI : C001      Tanggal"));
    EXPECT_GE(times_seen(" PENALTY and REWORD "), 2);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(text_files(), 0);
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

TEST_F(PenaltyRunTest, UnknownCustomerIsRefused) {
    text("ZZ");
    keys({k::Enter, k::Esc, k::Esc});
    reports::ledger::PTBPD2();
    EXPECT_TRUE(saw(" EVALUASI TEPAT BAYAR "));
    EXPECT_TRUE(saw("Relasi tidak terdaftar"));
    EXPECT_FALSE(saw("RELASI : ZZ"));
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);
}

}  // namespace
