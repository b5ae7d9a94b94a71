// The aging report's screen: the window, the build, the output choice with the viewer,
// and back to the window until Esc; the page files are gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/paths.h"
#include "reports/due/umur.h"
#include "reports/fixture.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "shell/tables.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class RunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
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
    int report_files() const {
        int n = 0;
        std::filesystem::path d = os::to_local(shell::report_dir());
        if (!std::filesystem::exists(d)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".txt") ++n;
        return n;
    }
    std::vector<std::string> seen;
};

TEST_F(RunTest, WindowReportViewerAndBack) {
    // Customer "C001", the other values as offered; the output choice: Monitor; Esc
    // leaves the viewer, Esc the choice, Esc the window.
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::UMUR();
    EXPECT_TRUE(saw("        UMUR PIUTANG        "));
    EXPECT_TRUE(saw("   Kode Relasi : C001"));
    EXPECT_TRUE(saw("UMUR PIUTANG, per TANGGAL 15-03-2024"));  // today by the run's clock
    EXPECT_TRUE(saw("   1 C001      TOKO ABADI"));
    EXPECT_FALSE(saw("C002"));
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(shell::ws().find("PIUTANG"), nullptr);  // all tables closed
    // The wait message and the page count were on row 24 while building, and are gone
    // once the output is offered.
    EXPECT_TRUE(saw("Tunggu sedang buat laporan"));
    int offers = 0;
    for (const auto& screen : seen) {
        if (screen.find("Cetak Laporan") == std::string::npos) continue;
        ++offers;
        const std::string row24 = screen.substr(24 * 81, 80);
        EXPECT_EQ(row24.find("Tunggu"), std::string::npos) << row24;
        EXPECT_EQ(row24.find("Halaman"), std::string::npos) << row24;
    }
    EXPECT_GT(offers, 0);
}

TEST_F(RunTest, UnknownCustomerShowsTheWindowAgain) {
    text("ZZ");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Esc});
    reports::UMRR();
    EXPECT_TRUE(saw("     REKAP UMUR PIUTANG     "));
    EXPECT_FALSE(saw("REKAP UMUR PIUTANG, per TANGGAL"));
    EXPECT_EQ(report_files(), 0);
}

}  // namespace
