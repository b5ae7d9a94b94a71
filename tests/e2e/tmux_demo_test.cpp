// Runs tmux_demo in a detached 80x25 tmux session and reads the screen back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

class TmuxDemo : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        sock_ = "piutang-e2e-" + std::to_string(::getpid());
    }
    // Starts the demo in a detached session of the given size; after it ends the pane
    // shows its exit status and how many of icanon, echo and icrnl the tty has again.
    void start(const std::string& args = "", int cols = 80, int rows = 25) {
        script_ = "/tmp/" + sock_ + ".sh";
        FILE* f = std::fopen(script_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f,
                     "'%s' %s\n"
                     "echo DEMO-EXIT=$?\n"
                     "echo TTY=$(stty -a | tr ' ;' '\\n\\n' | grep -cx -e icanon -e echo -e icrnl)\n"
                     "sleep 60\n",
                     TMUX_DEMO, args.c_str());
        std::fclose(f);
        std::string cmd = "LANG=C.UTF-8 LC_ALL=C.UTF-8 " + tmux() + " -f /dev/null new-session -d -x " +
                          std::to_string(cols) + " -y " + std::to_string(rows) + " -s demo 'sh " + script_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override {
        if (!sock_.empty()) std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
        if (!script_.empty()) std::remove(script_.c_str());
    }
    std::string tmux() const { return "tmux -u -L " + sock_; }
    std::string capture() { return run(tmux() + " capture-pane -p -t demo"); }
    void keys(const std::string& k) { std::system((tmux() + " send-keys -t demo " + k).c_str()); }
    // Waits (a few seconds at most) until the screen holds `what`.
    bool wait_for(const std::string& what) {
        for (int i = 0; i < 100; ++i) {
            if (capture().find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string sock_;
    std::string script_;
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

    keys("-l Budi");
    ASSERT_TRUE(wait_for("Nama : Budi")) << capture();
    keys("BSpace");
    keys("-l x");
    ASSERT_TRUE(wait_for("Nama : Budx")) << capture();
    keys("Enter");
    ASSERT_TRUE(wait_for("Diketik : Budx")) << capture();
    keys("F2");
    EXPECT_TRUE(wait_for("Tombol : -1 ")) << capture();
    keys("C-PageDown");
    EXPECT_TRUE(wait_for("Tombol : 30 ")) << capture();
    keys("M-a");
    EXPECT_TRUE(wait_for("Tombol : 286 ")) << capture();
    keys("Up");
    EXPECT_TRUE(wait_for("Tombol : 5 ")) << capture();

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
    const std::string shell_pid = run(tmux() + " display-message -p -t demo '#{pane_pid}'");
    ASSERT_EQ(std::system(("pkill -TERM -P " + shell_pid.substr(0, shell_pid.find('\n'))).c_str()), 0);
    ASSERT_TRUE(wait_for("DEMO-EXIT=143")) << capture();
    EXPECT_TRUE(wait_for("TTY=3")) << capture();
    EXPECT_EQ(capture().find("Uji Terminal"), std::string::npos) << capture();
}

TEST_F(TmuxDemo, TooSmallTerminalSaysSoUntilResized) {
    start("", 60, 20);
    ASSERT_TRUE(wait_for("Layar terlalu kecil: perlu 80 x 25, sekarang 60 x 20.")) << capture();
    EXPECT_EQ(capture().find("Uji Terminal"), std::string::npos);
    std::system((tmux() + " resize-window -t demo -x 80 -y 25").c_str());
    keys("-l a");  // the screen is drawn again at the next key wait
    ASSERT_TRUE(wait_for("Uji Terminal")) << capture();
    EXPECT_TRUE(wait_for("Nama : a")) << capture();
    keys("Escape");
    EXPECT_TRUE(wait_for("DEMO-EXIT=0")) << capture();
}

}  // namespace
