// Jobs through a private CUPS scheduler to a socket printer on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "print/print.h"
#include "helpers.h"

namespace {

// Accepts connections on 127.0.0.1 and keeps what each one sent.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

    // Waits (at most about 30 s) until `count` connections have been received.
    std::vector<std::string> wait_for(std::size_t count) {
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard<std::mutex> lock(mu_);
                if (received_.size() >= count) return received_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::lock_guard<std::mutex> lock(mu_);
        return received_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string data;
            char buf[8192];
            // Read until the sender closes (bounded: at most 30 s of silence).
            for (int idle = 0; idle < 300 && !stop_;) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 100) <= 0) {
                    ++idle;
                    continue;
                }
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                data.append(buf, static_cast<std::size_t>(n));
                idle = 0;
            }
            ::close(c);
            std::lock_guard<std::mutex> lock(mu_);
            received_.push_back(std::move(data));
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    std::vector<std::string> received_;
};

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// cupsd on a Unix socket in a scratch directory, running its jobs as lp.
class PrivateCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "cupsd runs its jobs as lp: needs root";
        passwd* lp = ::getpwnam("lp");
        if (!lp) GTEST_SKIP() << "no lp user for cupsd";
        if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd is not installed";
        const std::string d = dir_.path();
        ASSERT_FALSE(d.empty());
        ::chmod(d.c_str(), 0755);
        for (const char* sub : {"spool", "cache", "log", "state"}) {
            std::string p = d + "/" + sub;
            ::mkdir(p.c_str(), 0755);
            ASSERT_EQ(::chown(p.c_str(), lp->pw_uid, lp->pw_gid), 0);
        }
        sock_ = d + "/cups.sock";
        write_text(d + "/cupsd.conf", "Listen " + sock_ +
                                          "\nLogLevel warn\n<Location />\n  Order allow,deny\n  Allow all\n"
                                          "</Location>\n");
        write_text(d + "/cups-files.conf",
                   "RequestRoot " + d + "/spool\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nServerRoot " +
                       d + "\nErrorLog " + d + "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                       "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n");
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        ASSERT_GT(pid_, 0);
        // The client library and lpadmin both use this scheduler from here on.
        ::setenv("CUPS_SERVER", sock_.c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        print::set_cups_server(sock_);
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            up = ::access(sock_.c_str(), F_OK) == 0 && print::cups_available();
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!up) GTEST_SKIP() << "private cupsd did not start: " << printtest::slurp(d + "/log/error_log");
    }

    void TearDown() override {
        print::set_cups_server("");
        ::unsetenv("CUPS_SERVER");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status;
            for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
    }

    // Adds a raw queue that sends its jobs to the listener; true when lpadmin did.
    bool add_printer(const std::string& name, int port, bool make_default = false) {
        std::string cmd = "lpadmin -p " + name + " -E -v socket://127.0.0.1:" + std::to_string(port) +
                          " -m raw >/dev/null 2>&1";
        if (make_default) cmd += " && lpadmin -d " + name + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    std::string log() { return printtest::slurp(dir_.file("log/error_log")); }

    printtest::Scratch dir_;
    std::string sock_;
    pid_t pid_ = -1;
};

TEST_F(PrivateCups, RawAndPdfJobsArriveAtThePrinter) {
    Listener printer;
    ASSERT_GT(printer.port(), 0);
    ASSERT_TRUE(add_printer("EPSON_LX", printer.port(), true));

    // ESC/P bytes reach the printer exactly, in two writes of one job.
    std::string bytes = "\x1b@\x12\x0f\x1b" "E" "TOTAL\x1b" "F\r\n";
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    bytes += "\f";
    print::Target target;
    print::Status st = print::choose_text_printer("", "/dev/usb/lp0", target);
    ASSERT_TRUE(st) << st.message;
    EXPECT_EQ(target.kind, print::Target::Kind::Cups);
    EXPECT_EQ(target.name, "EPSON_LX");
    print::RawJob job;
    ASSERT_TRUE(job.open(target, "Laporan Piutang")) << job.message();
    ASSERT_TRUE(job.write(bytes.substr(0, 100)));
    ASSERT_TRUE(job.write(bytes.substr(100)));
    ASSERT_TRUE(job.finish()) << job.message();
    auto got = printer.wait_for(1);
    ASSERT_EQ(got.size(), 1u) << log();
    EXPECT_EQ(got[0], bytes);

    // A laser page, rendered and sent as PDF to the named printer.
    print::LaserJob laser;
    laser.title = "Win_Prn(Doc name in Printer Properties)";
    laser.pages.push_back({{"", 0}, {"\xda\xc4\xc4\xbf PT MAJU JAYA", 0}});
    st = print::print_laser(laser, "EPSON_LX");
    ASSERT_TRUE(st) << st.message;
    got = printer.wait_for(2);
    ASSERT_EQ(got.size(), 2u) << log();
    EXPECT_EQ(got[1].substr(0, 4), "%PDF");
    std::string pdf;
    ASSERT_TRUE(print::render_pdf(laser, pdf));
    EXPECT_EQ(got[1].size(), pdf.size());

    // A queue that does not exist: no job, a message, never success.
    st = print::print_raw(print::Target::cups("NO_SUCH_QUEUE"), "Laporan", "abc");
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.message.empty());
    st = print::print_laser(laser, "NO_SUCH_QUEUE");
    EXPECT_FALSE(st);
}

TEST_F(PrivateCups, PrinterListAndDefault) {
    // No printer yet: an empty list and no default.
    print::Printers none = print::list_printers();
    EXPECT_TRUE(none.names.empty());
    EXPECT_EQ(none.default_index, -1);
    EXPECT_EQ(print::default_printer(), "");
    print::Target target;
    EXPECT_FALSE(print::choose_text_printer("", "", target));
    // Without a default queue the configured device serves.
    ASSERT_TRUE(print::choose_text_printer("", "/dev/usb/lp0", target));
    EXPECT_EQ(target.kind, print::Target::Kind::Device);
    EXPECT_FALSE(print::print_raw(print::Target::cups(), "Laporan", "abc"));

    Listener printer;
    ASSERT_TRUE(add_printer("HP_LASER", printer.port()));
    ASSERT_TRUE(add_printer("EPSON_LX", printer.port(), true));
    print::Printers list = print::list_printers();
    ASSERT_EQ(list.names.size(), 2u) << list.message;
    EXPECT_NE(std::find(list.names.begin(), list.names.end(), "HP_LASER"), list.names.end());
    ASSERT_GE(list.default_index, 0);
    EXPECT_EQ(list.names[static_cast<std::size_t>(list.default_index)], "EPSON_LX");
    EXPECT_EQ(print::default_printer(), "EPSON_LX");
}

}  // namespace

namespace {

TEST_F(PrivateCups, SchedulerGoneMidJobIsAFailedPrint) {
    Listener printer;
    ASSERT_TRUE(add_printer("EPSON_LX", printer.port(), true));
    print::RawJob job;
    ASSERT_TRUE(job.open(print::Target::cups(), "Laporan")) << job.message();
    ASSERT_TRUE(job.write("halaman satu\r\n"));
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    bool ok = job.write(std::string(256 * 1024, 'x'));
    ok = job.finish() && ok;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(job.message().empty());
    EXPECT_FALSE(print::cups_available());
    EXPECT_FALSE(print::print_raw(print::Target::cups(), "Laporan", "abc"));
}

}  // namespace
