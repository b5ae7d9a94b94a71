// A long report shows its progress on row 24 while it is built, and Esc stops the build:
// no output is offered, the page files are erased, and the parameter screen comes back.
#include <gtest/gtest.h>

#include <filesystem>

#include "reports/due/pl103.h"
#include "reports/fixture.h"
#include "reports/kernel/progress.h"
#include "screen/keys.h"
#include "shell/bantuan.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class ProgressRunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        shellcore::make_table(data, "SALES", shell::sales_fields(), {{"S01", "BUDI", ""}}, {{"SALES.NTX", "SALES"}});
        vs.term->on_present([this] {
            std::string all;
            for (int r = 0; r < 25; ++r) all += vs.term->text(r) + "\n";
            if (seen.empty() || seen.back() != all) seen.push_back(all);
        });
    }
    // The KPI screen over 2024, everything else as offered, then the monitor.
    void kpi_keys() {
        text("01012024");
        text("31122024");
        keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'm'});
    }
    int page_tables() const {
        int n = 0;
        std::filesystem::path d = dir.path() + "/drive/tmplap";
        if (!std::filesystem::exists(d)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".DBF" || e.path().extension() == ".dbf") ++n;
        return n;
    }
    int times_seen(const std::string& t) const {
        int n = 0;
        for (const auto& s : seen)
            if (s.find(t) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> seen;
};

TEST_F(ProgressRunTest, EscStopsTheBuildAndComesBackToTheScreen) {
    // Esc while the payments are read: no pages are offered, none are left, and the
    // screen is read again (the last Esc leaves it).
    kpi_keys();
    keys({k::Esc, k::Esc});
    reports::KPIUMUR();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(times_seen("Laporan Mau Dicetak Ke"), 0);
    EXPECT_GE(times_seen("KPI UMUR PIUTANG"), 2);
    EXPECT_EQ(page_tables(), 0);
    EXPECT_EQ(shell::ws().find("PIUTK"), nullptr);
    EXPECT_FALSE(reports::build_stopped());  // nothing left running
}

TEST_F(ProgressRunTest, WithoutEscTheReportIsShown) {
    // The keys for the output come a second later, after the build.
    kpi_keys();
    pause(std::chrono::seconds(1));
    keys({k::Esc, k::Esc});
    reports::KPIUMUR();
    EXPECT_GT(times_seen("Laporan Mau Dicetak Ke"), 0);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(page_tables(), 0);
}

TEST(Progress, StepsWithoutARunningBuildGoOn) {
    // Walks used outside a build (tests, benchmarks) are never stopped.
    EXPECT_TRUE(reports::keep_going());
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_EQ(reports::running_progress(), nullptr);
}

}  // namespace
