#pragma once
// A MariaDB server of one test's own, on a socket in a scratch directory, that the test
// may kill and start again (the shared server of scripts/test serves every other test).
#include <fcntl.h>
#include <mysql.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/tempdir.h"

namespace testsupport {

class PrivateMariadb {
public:
    PrivateMariadb() = default;
    ~PrivateMariadb() { kill_now(); }
    PrivateMariadb(const PrivateMariadb&) = delete;
    PrivateMariadb& operator=(const PrivateMariadb&) = delete;

    // Makes the data directory and starts the server. Empty when it answers; otherwise
    // why it cannot run here (a reason to skip).
    std::string start() {
        if (::access("/usr/sbin/mariadbd", X_OK) != 0 && ::access("/usr/bin/mariadbd", X_OK) != 0)
            return "mariadbd is not installed";
        const std::string cmd = "mariadb-install-db --no-defaults --datadir=" + dir_.path() +
                                "/data --user=root --auth-root-authentication-method=normal >" + dir_.path() +
                                "/install.log 2>&1";
        if (std::system(cmd.c_str()) != 0) return "mariadb-install-db failed: " + read_file(dir_.file("install.log"));
        return launch() ? std::string() : "private mariadbd did not start: " + read_file(dir_.file("server.log"));
    }

    // Starts the server on the existing data; true once it answers.
    bool launch() {
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string log = dir_.path() + "/server.log";
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string data = "--datadir=" + dir_.path() + "/data", sock = "--socket=" + socket(),
                              pid = "--pid-file=" + dir_.path() + "/pid";
            ::execlp("mariadbd", "mariadbd", "--no-defaults", data.c_str(), sock.c_str(), "--skip-networking",
                     "--user=root", pid.c_str(), (char*)nullptr);
            ::_exit(127);
        }
        if (pid_ < 0) return false;
        for (int i = 0; i < 300; ++i) {
            if (MYSQL* m = connect()) {
                mysql_close(m);
                return true;
            }
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The server dies at once, as in a crash.
    void kill_now() { kill_at_once(pid_); }

    // A root connection (nullptr when the server does not answer); the caller closes it.
    MYSQL* connect(const char* database = nullptr) const {
        MYSQL* m = mysql_init(nullptr);
        unsigned timeout = 2;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        if (!mysql_real_connect(m, "localhost", "root", "", database, 0, socket().c_str(), CLIENT_MULTI_STATEMENTS)) {
            mysql_close(m);
            return nullptr;
        }
        return m;
    }

    std::string socket() const { return dir_.path() + "/sock"; }

private:
    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace testsupport
