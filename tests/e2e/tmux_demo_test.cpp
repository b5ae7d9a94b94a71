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
        std::string cmd = tmux() + " -f /dev/null new-session -d -x 80 -y 25 -s demo \"'" TMUX_DEMO
                                   "'; echo DEMO-EXIT=\\$?; sleep 60\"";
        ASSERT_EQ(std::system(("LANG=C.UTF-8 LC_ALL=C.UTF-8 " + cmd).c_str()), 0);
    }
    void TearDown() override {
        if (!sock_.empty()) std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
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
};

TEST_F(TmuxDemo, BoxTextInputAndExit) {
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
}

}  // namespace
