// The aging report's screen: the window, the build, the output choice with the viewer,
// and back to the window until Esc; the page files are gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/paths.h"
#include "reports/due/aging.h"
#include "reports/fixture.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "data/table_access.h"

namespace {

namespace k = screen::key;
using namespace reportsfx;

class RunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        record_screens();
    }
    int report_files() const {
        int n = 0;
        std::filesystem::path d = os::to_local(data::report_dir());
        if (!std::filesystem::exists(d)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".txt") ++n;
        return n;
    }
};

// Where one frame runs into another on a screen (rows of text, one a line): a side
// that stops on another frame's border instead of going on or turning at a corner, as
// a dialog opened over the edges of a window leaves it. "row:column" of each.
std::vector<std::string> broken_frames(const std::string& screen) {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < screen.size();) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        rows.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    // Line characters with a stroke going down, and with one coming up (single and double).
    const std::string down = "\xB3\xB4\xB9\xBA\xBB\xBF\xC2\xC3\xC5\xC9\xCB\xCC\xCE\xDA";
    const std::string up = "\xB3\xB4\xB9\xBA\xBC\xC0\xC1\xC3\xC5\xC8\xCA\xCC\xCE\xD9";
    auto has = [](const std::string& set, char c) { return c != 0 && set.find(c) != std::string::npos; };
    auto at = [&](std::size_t r, std::size_t c) { return r < rows.size() && c < rows[r].size() ? rows[r][c] : '\0'; };
    std::vector<std::string> out;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            const bool open_below = has(down, ch) && !has(up, at(r + 1, c));
            const bool open_above = has(up, ch) && (r == 0 || !has(down, at(r - 1, c)));
            if (open_below || open_above) out.push_back(std::to_string(r) + ":" + std::to_string(c));
        }
    return out;
}

TEST_F(RunTest, TheOutputDialogsOpenAloneNotOnTheWindowsFrame) {
    // The window read, the output choice Printer, Esc leaves the printer box, the choice
    // and the window.
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'P', k::Esc, k::Esc, k::Esc, k::Esc});
    reports::due::UMUR();
    EXPECT_FALSE(vs.term->exhausted());
    EXPECT_TRUE(saw("        UMUR PIUTANG        "));
    EXPECT_TRUE(saw("CETAK LAPORAN KE PRINTER"));
    for (const auto& s : screens) EXPECT_EQ(broken_frames(s), std::vector<std::string>{}) << s;
}

TEST_F(RunTest, WindowReportViewerAndBack) {
    // Customer "C001", the other values as offered; the output choice: Monitor; Esc
    // leaves the viewer, Esc the choice, Esc the window.
    text("C001");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, 'M', k::Esc, k::Esc, k::Esc});
    reports::due::UMUR();
    EXPECT_TRUE(saw("        UMUR PIUTANG        "));
    EXPECT_TRUE(saw("   Kode Relasi : C001"));
    EXPECT_TRUE(saw("UMUR PIUTANG, per TANGGAL 15-03-2024"));  // today by the run's clock
    EXPECT_TRUE(saw("   1 C001      TOKO ABADI"));
    EXPECT_FALSE(saw("C002"));
    EXPECT_EQ(report_files(), 0);
    EXPECT_EQ(data::ws().find("PIUTANG"), nullptr);  // all tables closed
    // The wait message and the page count were on row 24 while building, and are gone
    // once the output is offered.
    EXPECT_TRUE(saw("Tunggu sedang buat laporan"));
    int offers = 0;
    for (const auto& screen : screens) {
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
    reports::due::UMRR();
    EXPECT_TRUE(saw("     REKAP UMUR PIUTANG     "));
    EXPECT_FALSE(saw("REKAP UMUR PIUTANG, per TANGGAL"));
    EXPECT_EQ(report_files(), 0);
}

// While the report runs the window comes back with what was typed; a new call from the
// menu starts from the defaults again.
TEST_F(RunTest, ANewCallStartsFromTheDefaults) {
    text("ZZ");
    keys({k::Enter, k::Enter, k::Enter, k::Enter, k::Enter, k::Esc});
    reports::due::UMUR();
    EXPECT_TRUE(saw("   Kode Relasi : ZZ"));
    const std::size_t first = screens.size();
    keys({k::Esc});
    reports::due::UMUR();
    EXPECT_FALSE(vs.term->exhausted());
    ASSERT_GT(screens.size(), first);
    for (std::size_t i = first; i < screens.size(); ++i)
        EXPECT_EQ(screens[i].find("Kode Relasi : ZZ"), std::string::npos) << screens[i];
}

}  // namespace
