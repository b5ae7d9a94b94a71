// scripts/demo as a newcomer runs it, in a real terminal: the program with its private
// bank server and printers. A giro takes its amount from a bank line of the demo server;
// after the program ends its bank server is gone; in a second run a receipt form printed
// to the text queue arrives in the demo's printed/ directory and the receipt is posted.
//
// Opt-in (PIUTANG_DEMO_TMUX=1): the script builds the Release program of its own, which
// takes minutes on a cold cache, and starts MariaDB and CUPS.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "storage/workarea.h"
#include "tmux_session.h"

namespace {

class DemoScript : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("PIUTANG_DEMO_TMUX")) GTEST_SKIP() << "set PIUTANG_DEMO_TMUX=1 to run scripts/demo";
        if (!e2e::tmux_installed()) GTEST_SKIP() << "tmux is not installed";
        demo_ = dir_.file("demo");
        // The print scheduler runs its jobs as lp, which must reach the demo directory.
        std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
        // The script twice: a run for each road; each prints how it ended.
        const std::string script = dir_.file("run.sh");
        std::ofstream(script) << "for i in 1 2; do PIUTANG_DEMO_DIR=" << e2e::quoted(demo_) << " bash "
                              << e2e::quoted(std::string(PROJECT_SOURCE_DIR) + "/scripts/demo")
                              << "; echo DEMO-EXIT-$i=$?; done; sleep 120\n";
        ASSERT_TRUE(tmux_.start("sh " + e2e::quoted(script)));
    }
    void keys(const std::string& k) {
        tmux_.keys(k);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void text(const std::string& t) {
        tmux_.text(t);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    bool wait_for(const std::string& what, int seconds = 20) { return tmux_.wait_for(what, seconds * 20); }
    std::string capture() { return tmux_.capture(); }
    void login() {
        ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN", 900)) << capture();
        text("ADMIN");
        keys("Enter");
        text("rahasia");
        keys("Enter");
        ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();
    }
    // Esc until the menu bar asks to leave, then yes.
    bool leave() {
        for (int i = 0; i < 10; ++i) {
            if (capture().find("Yakin akan keluar") != std::string::npos) {
                keys("Y");
                return true;
            }
            keys("Escape");
        }
        return false;
    }
    testsupport::TempDir dir_;
    std::string demo_;
    e2e::TmuxSession tmux_{"piutang-demo", "demo"};
};

// An unprinted receipt of the demo data: branch and number.
std::pair<std::string, std::string> unprinted_receipt(const std::string& master) {
    storage::Workspace w;
    storage::WorkArea& h = w.use(master + "/TT_HDR.DBF", "H");
    for (h.go_top(); !h.eof(); h.skip())
        if (!h.logical("CETAK")) return {h.str("KDCB"), h.str("TT")};
    return {};
}

bool printed_flag(const std::string& master, const std::string& tt) {
    storage::Workspace w;
    storage::WorkArea& h = w.use(master + "/TT_HDR.DBF", "H");
    for (h.go_top(); !h.eof(); h.skip())
        if (h.str("TT") == tt) return h.logical("CETAK");
    return false;
}

TEST_F(DemoScript, GiroFromABankLineAndAReceiptFormPrintedToTheTextQueue) {
    login();
    // Input > PELUNASAN > Data Giro: the amount from a bank line of the demo server.
    keys("Down");
    keys("Down");
    keys("Enter");
    for (int i = 0; i < 6; ++i) keys("Down");
    keys("Enter");
    ASSERT_TRUE(wait_for("(Y/T)")) << capture();
    keys("T");
    ASSERT_TRUE(wait_for("PENDATAAN PENERIMAAN GIRO")) << capture();
    text("SBY");
    keys("Enter");
    text("BG-DEMO-001");
    keys("Enter");
    text("SB00001");
    keys("Enter");
    keys("End");
    text("01");  // the branch's account group 1101 is offered: account 110101
    keys("Enter");
    keys("Enter");  // received today
    text("31122099");
    text("A01");
    keys("Enter");
    keys("Enter");  // the remark
    keys("Enter");  // no amount yet: the bank lines of the account and the day
    ASSERT_TRUE(wait_for("SETORAN TOKO 1 HARI -0")) << capture();
    keys("Enter");
    EXPECT_TRUE(wait_for("1,850,000.00")) << capture();
    long server = 0;
    std::ifstream(demo_ + "/mysql/pid") >> server;
    EXPECT_GT(server, 0);
    ASSERT_TRUE(leave()) << capture();
    ASSERT_TRUE(wait_for("DEMO-EXIT-1=0", 30)) << capture();
    // The bank server stopped with the program.
    if (server > 0) {
        EXPECT_NE(::kill(static_cast<pid_t>(server), 0), 0) << "the bank server still runs";
    }

    // Second run: Input > PELUNASAN > Cetak Form of an unprinted receipt, to the text printer.
    const std::string master = demo_ + "/DATA";
    const auto [kdcb, tt] = unprinted_receipt(master);
    ASSERT_FALSE(tt.empty());
    login();
    keys("Down");
    keys("Down");
    keys("Enter");
    keys("Down");
    keys("Enter");
    ASSERT_TRUE(wait_for("CETAK FORM PELUNASAN (TT)")) << capture();
    text(kdcb.substr(0, 3));
    keys("Enter");
    text(tt);
    keys("Enter");  // fifty lines a page
    ASSERT_TRUE(wait_for("Laporan Mau Dicetak Ke")) << capture();
    keys("Right");  // Printer
    keys("Enter");
    ASSERT_TRUE(wait_for("CETAK LAPORAN KE PRINTER")) << capture();
    keys("Enter");
    keys("Enter");
    keys("Enter");
    ASSERT_TRUE(wait_for("[Enter] Cetak")) << capture();
    keys("Enter");
    const std::string printed = demo_ + "/printed";
    bool arrived = false;
    for (int i = 0; i < 100 && !arrived; ++i) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(printed, ec))
            arrived = arrived || (e.path().filename().string().rfind("TEKS-", 0) == 0 && e.path().extension() == ".prn");
        if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(arrived) << capture();
    // The receipt is marked once the scheduler reports the job completed, a moment after
    // the printer has its bytes.
    bool marked = false;
    for (int i = 0; i < 300 && !(marked = printed_flag(master, tt)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(marked) << capture();
    ASSERT_TRUE(leave()) << capture();
    EXPECT_TRUE(wait_for("DEMO-EXIT-2=0", 30)) << capture();
}

}  // namespace
