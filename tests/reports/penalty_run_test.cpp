// The punctuality reports through their windows on the virtual screen.
#include <gtest/gtest.h>

#include "giro/register.h"
#include "reports/fixture.h"
#include "reports/ledger/pl2.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "shell/tables.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

// SetUp creates the giro tables and, on each present, joins all 25 terminal rows into one string.
// It keeps that string only when it differs from the last one, so saw() searches every distinct
// screen shown.
class PenaltyRunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        giro::create_giro_tables(data);
        vs.term->on_present([this] {
            std::string all;
            for (int r = 0; r < 25; ++r) all += vs.term->text(r) + "\n";
            if (seen.empty() || seen.back() != all) seen.push_back(all);
        });
    }
    bool saw(const std::string& text) const {
        for (const auto& s : seen)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> seen;
};

TEST_F(PenaltyRunTest, WindowReportViewerAndBack) {
    text("C001");
    // C001 and then six Enters accept the offered defaults; the trailing Esc keys leave the viewer
    // and the window.
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::PENALTY();
    EXPECT_TRUE(saw("     PENALTY and REWORD       "));
    EXPECT_TRUE(saw("Kecuali Tipe"));
    EXPECT_TRUE(saw("RELASI : C001      Tanggal : 15-03-2024 s/d 15-03-2024"));  // today by the run's clock
    EXPECT_EQ(shell::ws().find("PIUTANG"), nullptr);
    EXPECT_EQ(shell::ws().find("GIRO"), nullptr);
}

// ZZ is refused at the relation field with a message, so the report heading for ZZ is never drawn.
TEST_F(PenaltyRunTest, UnknownCustomerIsRefused) {
    text("ZZ");
    keys({k::Enter, k::Esc, k::Esc});
    reports::PTBPD2();
    EXPECT_TRUE(saw("    EVALUASI TEPAT BAYAR      "));
    EXPECT_TRUE(saw("Relasi tidak terdaftar"));
    EXPECT_FALSE(saw("RELASI : ZZ"));
    EXPECT_EQ(shell::ws().find("PIUTANG"), nullptr);
}

}  // namespace
