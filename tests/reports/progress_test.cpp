// A long report shows its progress on row 24 while it is built, and Esc stops the build:
// no output is offered, the page files are erased, and the parameter screen comes back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "reports/due/payment_age.h"
#include "reports/fixture.h"
#include "reports/kernel/output.h"
#include "reports/kernel/progress.h"
#include "reports/kernel/sink.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "sheet/workbook.h"
#include "shell/lookups.h"
#include "shell/report_output.h"
#include "data/table_access.h"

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
    reports::due::KPIUMUR();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(times_seen("Laporan Mau Dicetak Ke"), 0);
    EXPECT_GE(times_seen("KPI UMUR PIUTANG"), 2);
    EXPECT_EQ(page_tables(), 0);
    EXPECT_EQ(data::ws().find("PIUTK"), nullptr);
    EXPECT_FALSE(reports::build_stopped());  // nothing left running
}

TEST_F(ProgressRunTest, WithoutEscTheReportIsShown) {
    // The keys for the output come a second later, after the build.
    kpi_keys();
    pause(std::chrono::seconds(1));
    keys({k::Esc, k::Esc});
    reports::due::KPIUMUR();
    EXPECT_GT(times_seen("Laporan Mau Dicetak Ke"), 0);
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_EQ(page_tables(), 0);
}

TEST_F(ProgressRunTest, RowTwentyFourCountsAndTheClockIsDrawn) {
    // The menu's clock is drawn by the screen's idle hook: a build calls it as it goes.
    int clock_draws = 0;
    screen::scr().set_idle_hook([&](std::chrono::milliseconds) {
        ++clock_draws;
        return 0;
    });
    {
        reports::Progress progress;
        EXPECT_TRUE(reports::keep_going());
        EXPECT_NE(vs.term->text(24).find("Tunggu sedang buat laporan : 1"), std::string::npos) << vs.term->text(24);
        progress.detail("Rec. 17");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (int i = 0; i < 64; ++i) EXPECT_TRUE(reports::keep_going());
        EXPECT_NE(vs.term->text(24).find("Rec. 17"), std::string::npos) << vs.term->text(24);
        EXPECT_EQ(progress.count(), 65);
    }
    EXPECT_GE(clock_draws, 3);  // at the start and at each showing
    EXPECT_EQ(vs.term->text(24).find("Tunggu"), std::string::npos);  // cleared after the build
    screen::scr().set_idle_hook({});
}

TEST_F(ProgressRunTest, EscWhileAWorkbookIsFilledSavesNothing) {
    // Esc typed while a workbook is filled: the fill sees the stop and nothing is saved;
    // the same fill without Esc is saved (its path waits for a key).
    int rows = 0;
    auto fill = [&](sheet::Workbook& wb) {
        for (int r = 1; r <= 200 && reports::keep_going(); ++r, ++rows) wb.text(r, 1, "x");
        return true;
    };
    auto books = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            n += e.path().extension() == ".xlsx";
        return n;
    };
    keys({k::Esc});
    reports::produce(reports::BookOut{.stem = "UJI", .fill = fill});
    EXPECT_LT(rows, 200);
    EXPECT_EQ(books(), 0);
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_GE(times_seen("Tunggu sedang buat laporan"), 1);
    rows = 0;
    keys({k::Enter});
    reports::produce(reports::BookOut{.stem = "UJI", .fill = fill});
    EXPECT_EQ(rows, 200);
    EXPECT_EQ(books(), 1);
    EXPECT_FALSE(vs.term->exhausted());
}

// A fill that runs past the last row a sheet holds stops at that row, not at the end of
// its data: the message says why at once and no file is written.
TEST_F(ProgressRunTest, AFillPastTheSheetsLastRowStopsThereAndSavesNothing) {
    long long last = 0;
    auto fill = [&](sheet::Workbook& wb) {
        wb.text(1, 1, "KARTU");
        // Straight to the sheet's end, then on as a long report would.
        for (long long r = sheet::kMaxRows - 2; r <= sheet::kMaxRows + 500 && reports::keep_going(); ++r) {
            wb.text(static_cast<int>(r), 1, "x");
            last = r;
        }
        return true;
    };
    // No key typed ahead: the build's own look at the keyboard would take it, and the
    // message would be answered before it is shown.
    reports::produce(reports::BookOut{.stem = "PENUH", .fill = fill});
    EXPECT_EQ(last, sheet::kMaxRows + 1);
    EXPECT_GE(times_seen("Data terlalu banyak: lebih dari 1048576 baris, batas satu sheet"), 1);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".xlsx") << e.path();
}

// A workbook outlives the program that made it: a program's own work directory goes
// at the next start, the workbook stays in the report directory and the user was told
// where it is.
TEST_F(ProgressRunTest, AWorkbookStaysAfterItsProgramEnds) {
    const std::string told = dir.path() + "/told.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        data::report_dir();  // the program's own work directory, as any report makes it
        keys({k::Enter});
        reports::produce(reports::BookOut{.stem = "UJI", .fill = [](sheet::Workbook& wb) {
                                              wb.text(1, 1, "x");
                                              return true;
                                          }});
        std::FILE* f = std::fopen(told.c_str(), "w");
        for (const auto& s : seen) std::fputs(s.c_str(), f);
        std::fclose(f);
        ::_exit(0);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_GE(data::remove_unheld_report_dirs(), 1);  // what the next start does
    const std::string path = shell::workbook_dir() + "/UJI01.xlsx";
    EXPECT_TRUE(std::filesystem::exists(path));
    std::ifstream in(told);
    const std::string screens((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(screens.find("Tersimpan : " + path), std::string::npos) << screens;
}

TEST(Progress, StepsWithoutARunningBuildGoOn) {
    // Walks used outside a build (tests, benchmarks) are never stopped.
    EXPECT_TRUE(reports::keep_going());
    EXPECT_FALSE(reports::build_stopped());
    EXPECT_EQ(reports::running_progress(), nullptr);
}

}  // namespace
