// The real program in a real terminal: a generated data directory, a detached 80x25 tmux
// session, the login, every pad and the tools pop-up, and the way out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class PiutangRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/piutang-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const std::string data = dir_ + "/demo";
        ASSERT_EQ(std::system((std::string(DATAGEN_BIN) + " --invoices 200 --seed 5 " + quoted(data) + " >/dev/null").c_str()), 0);
        sock_ = "piutang-app-" + std::to_string(::getpid());
        // The program runs in the data directory, where its Piutang.ini is.
        const std::string inner = "cd " + quoted(data) + " && " + quoted(PIUTANG_BIN) + "; echo PIUTANG-EXIT=$?; sleep 60";
        const std::string cmd = "LANG=C.UTF-8 LC_ALL=C.UTF-8 " + tmux() +
                                " -f /dev/null new-session -d -x 80 -y 25 -s app " + quoted(inner);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override {
        if (!sock_.empty()) std::system((tmux() + " kill-server >/dev/null 2>&1").c_str());
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string tmux() const { return "tmux -u -L " + sock_; }
    std::string capture() { return run(tmux() + " capture-pane -p -t app"); }
    std::string pane(const std::string& format) { return run(tmux() + " display-message -p -t app " + quoted(format)); }
    void keys(const std::string& k) { std::system((tmux() + " send-keys -t app " + k).c_str()); }
    void text(const std::string& t) { keys("-l " + quoted(t)); }
    // Waits (twenty seconds at most) until the screen holds `what`.
    bool wait_for(const std::string& what) {
        for (int i = 0; i < 400; ++i) {
            if (capture().find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The first line of the screen.
    std::string row0() {
        const std::string s = capture();
        return s.substr(0, s.find('\n'));
    }
    std::string dir_, sock_;
};

TEST_F(PiutangRun, LoginWalkTheMenuAndLeave) {
    ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN")) << capture();
    EXPECT_NE(capture().find("PT SUMBER REJEKI NUSANTARA"), std::string::npos) << capture();
    text("ADMIN");
    keys("Enter");
    ASSERT_TRUE(wait_for("ADMINISTRATOR")) << capture();
    text("rahasia");
    keys("Enter");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();
    EXPECT_EQ(row0().rfind("Bln Proses : ", 0), 0u) << capture();
    EXPECT_NE(row0().find("DATA"), std::string::npos) << row0();
    EXPECT_NE(capture().find("Nik     : ADMIN"), std::string::npos) << capture();

    // Every pad in turn, and round to the first again.
    keys("Right");
    ASSERT_TRUE(wait_for("Kartu Piutang")) << capture();
    keys("Right");
    ASSERT_TRUE(wait_for("Tutup buku bulanan")) << capture();
    keys("Right");
    ASSERT_TRUE(wait_for("Ganti Directory")) << capture();
    keys("Right");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();

    // The tools pop-up from the Input pad's "TOOLS" item.
    for (int i = 0; i < 5; ++i) keys("Down");
    keys("Enter");
    ASSERT_TRUE(wait_for("TITIPAN PENAGIHAN")) << capture();
    EXPECT_NE(capture().find("POTONGAN PIUTANG"), std::string::npos) << capture();
    keys("Escape");
    ASSERT_TRUE(wait_for("Pendataan Piutang")) << capture();
    for (int i = 0; i < 50 && capture().find("TITIPAN PENAGIHAN") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(capture().find("TITIPAN PENAGIHAN"), std::string::npos) << capture();

    // Esc on the pad bar asks; "Y" ends the program.
    keys("Escape");
    ASSERT_TRUE(wait_for("Yakin akan keluar dari program ini (Y/T)")) << capture();
    keys("Y");
    ASSERT_TRUE(wait_for("PIUTANG-EXIT=0")) << capture();
    const std::string after = capture();
    EXPECT_EQ(after.find("Bln Proses"), std::string::npos) << after;
    EXPECT_EQ(after.find("Pendataan Piutang"), std::string::npos) << after;
    // The terminal is back: the normal screen and a visible cursor.
    EXPECT_EQ(pane("#{alternate_on}"), "0\n");
    EXPECT_EQ(pane("#{cursor_flag}"), "1\n");
}

TEST_F(PiutangRun, WrongPasswordThreeTimesEndsTheRun) {
    ASSERT_TRUE(wait_for("OPERATOR YANG DIIJINKAN")) << capture();
    text("ADMIN");
    keys("Enter");
    ASSERT_TRUE(wait_for("ADMINISTRATOR")) << capture();
    for (int i = 0; i < 3; ++i) {
        text("salah");
        keys("Enter");
        ASSERT_TRUE(wait_for("Password salah")) << capture();
        keys("Enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(wait_for("PIUTANG-EXIT=0")) << capture();
    EXPECT_EQ(capture().find("OPERATOR YANG DIIJINKAN"), std::string::npos) << capture();
    EXPECT_EQ(pane("#{alternate_on}"), "0\n");
}

}  // namespace
