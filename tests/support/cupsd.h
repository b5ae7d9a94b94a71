#pragma once
// A private CUPS scheduler for the print tests: cupsd on a Unix socket in a scratch
// directory (running its jobs as lp), the print layer and lpadmin pointed at it, and a
// socket printer on loopback that keeps what each job sent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "print/print.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace testsupport {

// Accepts connections on 127.0.0.1 and keeps what each one sent.
class LoopbackPrinter {
public:
    LoopbackPrinter() {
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
    ~LoopbackPrinter() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;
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

class PrivateCupsd {
public:
    PrivateCupsd() = default;
    ~PrivateCupsd() { stop(); }
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    // Starts the scheduler and points the client library, lpadmin and the print layer at
    // it. Empty when it runs; otherwise why it cannot here (a reason to skip).
    std::string start() {
        if (::geteuid() != 0) return "cupsd runs its jobs as lp: needs root";
        passwd* lp = ::getpwnam("lp");
        if (!lp) return "no lp user for cupsd";
        if (::access("/usr/sbin/cupsd", X_OK) != 0) return "cupsd is not installed";
        const std::string d = dir_.path();
        ::chmod(d.c_str(), 0755);
        for (const char* sub : {"spool", "cache", "log", "state"}) {
            std::string p = d + "/" + sub;
            ::mkdir(p.c_str(), 0755);
            if (::chown(p.c_str(), lp->pw_uid, lp->pw_gid) != 0) {
                ADD_FAILURE() << "chown " << p;
                return "scratch directory not set up";
            }
        }
        sock_ = d + "/cups.sock";
        write_file(d + "/cupsd.conf", "Listen " + sock_ +
                                          "\nLogLevel warn\n<Location />\n  Order allow,deny\n  Allow all\n"
                                          "</Location>\n");
        write_file(d + "/cups-files.conf",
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
        if (pid_ < 0) {
            ADD_FAILURE() << "fork";
            return "cupsd not started";
        }
        // The client library and lpadmin both use this scheduler from here on.
        ::setenv("CUPS_SERVER", sock_.c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        print::set_cups_server(sock_);
        for (int i = 0; i < 100; ++i) {
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (::access(sock_.c_str(), F_OK) == 0 && print::cups_available()) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "private cupsd did not start: " + log();
    }

    // Stops the scheduler (SIGTERM, then SIGKILL after about 5 s) and points the print
    // layer back at the default.
    void stop() {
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
        pid_ = -1;
    }

    // The scheduler dies at once, as in a crash.
    void kill_now() { kill_at_once(pid_); }

    // Adds a raw queue that sends its jobs to the port on loopback; true when lpadmin did.
    bool add_printer(const std::string& name, int port, bool make_default = false) {
        std::string cmd = "lpadmin -p " + name + " -E -v socket://127.0.0.1:" + std::to_string(port) +
                          " -m raw >/dev/null 2>&1";
        if (make_default) cmd += " && lpadmin -d " + name + " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    // Adds a raw queue that takes jobs but does not print them (the printer stopped):
    // they wait, held in the queue.
    bool add_stopped_printer(const std::string& name, int port) {
        return add_printer(name, port) && std::system(("cupsdisable " + name + " >/dev/null 2>&1").c_str()) == 0;
    }

    // Adds a raw queue whose printer never answers (nothing listens on the port) and
    // whose jobs are aborted when the backend gives up, after about a second.
    bool add_dead_printer(const std::string& name) {
        const std::string cmd = "lpadmin -p " + name + " -E -v 'socket://127.0.0.1:" + std::to_string(closed_port()) +
                                "/?contimeout=1' -m raw -o printer-error-policy=abort-job >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    // The queues of the job-outcome tests on one printer: "DIAM" stopped (its jobs wait,
    // held), "MATI" whose jobs are aborted, "JALAN" that prints; true when all are added.
    bool add_outcome_queues(int port) {
        return add_stopped_printer("DIAM", port) && add_dead_printer("MATI") && add_printer("JALAN", port);
    }

    // A loopback port nothing listens on.
    static int closed_port() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 9;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0) ::close(fd);
        return port;
    }

    std::string log() const { return read_file(dir_.file("log/error_log")); }

private:
    TempDir dir_;
    std::string sock_;
    pid_t pid_ = -1;
};

}  // namespace testsupport
