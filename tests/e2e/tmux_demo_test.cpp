// Runs tmux_demo in a detached 80x25 tmux session and reads the screen back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <chrono>

#include "tmux_session.h"

namespace {

// Each test runs the demo from a shell script in a detached tmux session; the script sleeps
// afterwards so the pane stays readable.
class TmuxDemo : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::tmux_installed()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts the demo in a detached session of the given size; after it ends the pane
    // shows its exit status and how many of icanon, echo and icrnl the tty has again.
    void start(const std::string& args = "", int cols = 80, int rows = 25) {
        // The demo's path is single-quoted but args are appended bare, so "crash" arrives as its
        // own argument. The TTY line splits `stty -a` on spaces and semicolons. It counts the
        // lines that are exactly icanon, echo or icrnl, so a mode shown with a leading minus is
        // not counted. TTY=3 means all three are on again.
        const std::string script = dir_.file("demo.sh");
        testsupport::write_file(script, "'" + std::string(TMUX_DEMO) + "' " + args +
                                            "\necho DEMO-EXIT=$?\n"
                                            "echo TTY=$(stty -a | tr ' ;' '\\n\\n' | grep -cx -e icanon -e echo -e icrnl)\n"
                                            "sleep 60\n");
        ASSERT_TRUE(tmux_.start("sh " + script, cols, rows));
    }
    std::string capture() { return tmux_.capture(); }
    void keys(const std::string& k) { tmux_.keys(k); }
    bool wait_for(const std::string& what) { return tmux_.wait_for(what); }
    testsupport::TempDir dir_;
    e2e::TmuxSession tmux_{"piutang-e2e", "demo"};
};

TEST_F(TmuxDemo, BoxTextInputAndExit) {
    start();
    ASSERT_TRUE(wait_for("Uji Terminal")) << capture();
    std::string screen = capture();
    EXPECT_NE(screen.find("┌──────────────────────"), std::string::npos) << screen;
    EXPECT_NE(screen.find("───┐"), std::string::npos) << screen;
    EXPECT_NE(screen.find("└──"), std::string::npos) << screen;
    EXPECT_NE(screen.find("──┘"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│  Nama :"), std::string::npos) << screen;
    EXPECT_NE(screen.find("░▒▓█▌▐▀▄■√"), std::string::npos) << screen;

    // "-l" sends the text literally: "Budi", then BSpace drops the "i" and "x" is appended, giving
    // "Budx".
    keys("-l Budi");
    ASSERT_TRUE(wait_for("Nama : Budi")) << capture();
    keys("BSpace");
    keys("-l x");
    ASSERT_TRUE(wait_for("Nama : Budx")) << capture();
    keys("Enter");
    ASSERT_TRUE(wait_for("Diketik : Budx")) << capture();
    keys("F2");
    // The trailing space stops a longer code from matching; the demo writes five spaces after each
    // code to blank what the last one left.
    EXPECT_TRUE(wait_for("Tombol : -1 ")) << capture();
    keys("C-PageDown");
    EXPECT_TRUE(wait_for("Tombol : 30 ")) << capture();
    keys("M-a");
    EXPECT_TRUE(wait_for("Tombol : 286 ")) << capture();
    keys("Up");
    EXPECT_TRUE(wait_for("Tombol : 5 ")) << capture();

    // The demo prints its closing line only after the screen object is gone, so that line together
    // with the box's absence shows the screen was given back.
    keys("Escape");
    ASSERT_TRUE(wait_for("DEMO-EXIT=0")) << capture();
    screen = capture();
    EXPECT_NE(screen.find("tmux_demo selesai"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Uji Terminal"), std::string::npos) << screen;  // the screen was given back
    EXPECT_TRUE(wait_for("TTY=3")) << capture();
}

TEST_F(TmuxDemo, TerminalGivenBackOnAbort) {
    start("crash");
    ASSERT_TRUE(wait_for("Uji Terminal")) << capture();
    keys("-l '!'");
    // A shell reports death by a signal as 128 plus its number: 134 for SIGABRT, 139 for SIGSEGV
    // and 143 for SIGTERM.
    ASSERT_TRUE(wait_for("DEMO-EXIT=134")) << capture();
    EXPECT_TRUE(wait_for("TTY=3")) << capture();
    EXPECT_EQ(capture().find("Uji Terminal"), std::string::npos) << capture();
}

TEST_F(TmuxDemo, TerminalGivenBackOnSegv) {
    start("crash");
    ASSERT_TRUE(wait_for("Uji Terminal")) << capture();
    keys("-l '#'");
    ASSERT_TRUE(wait_for("DEMO-EXIT=139")) << capture();
    EXPECT_TRUE(wait_for("TTY=3")) << capture();
    EXPECT_EQ(capture().find("Uji Terminal"), std::string::npos) << capture();
}

TEST_F(TmuxDemo, TerminalGivenBackOnSigterm) {
    start();
    ASSERT_TRUE(wait_for("Uji Terminal")) << capture();
    // pane_pid is the shell running the script. `pkill -P` signals only that shell's children, so
    // the shell survives to print the exit status; tmux ends its answer with a newline, which is
    // cut off.
    const std::string shell_pid = tmux_.pane("#{pane_pid}");
    ASSERT_EQ(std::system(("pkill -TERM -P " + shell_pid.substr(0, shell_pid.find('\n'))).c_str()), 0);
    ASSERT_TRUE(wait_for("DEMO-EXIT=143")) << capture();
    EXPECT_TRUE(wait_for("TTY=3")) << capture();
    EXPECT_EQ(capture().find("Uji Terminal"), std::string::npos) << capture();
}

TEST_F(TmuxDemo, TooSmallTerminalSaysSoUntilResized) {
    start("", 60, 20);
    ASSERT_TRUE(wait_for("Layar terlalu kecil: perlu 80 x 25, sekarang 60 x 20.")) << capture();
    EXPECT_EQ(capture().find("Uji Terminal"), std::string::npos);
    // Keys typed at a screen that cannot be read are dropped, Enter and Esc too.
    keys("-l DB");
    keys("Enter");
    keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(wait_for("Layar terlalu kecil")) << capture();
    tmux_.resize(80, 25);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The demo redraws only when it next waits for a key, so a key must follow the resize.
    keys("-l a");  // the screen is drawn again at the next key wait
    ASSERT_TRUE(wait_for("Uji Terminal")) << capture();
    EXPECT_TRUE(wait_for("Nama : a")) << capture();
    // Neither the dropped text nor the dropped Enter may have reached the input line.
    EXPECT_EQ(capture().find("Nama : DB"), std::string::npos) << capture();
    EXPECT_EQ(capture().find("Diketik"), std::string::npos) << capture();
    keys("Escape");
    EXPECT_TRUE(wait_for("DEMO-EXIT=0")) << capture();
}

}  // namespace
