#pragma once
// Forked test processes: a child that runs a function and leaves with its result, its
// exit status, and one-byte messages between parent and child.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace testsupport {

// A forked child runs f and leaves with its result through _exit (no test framework
// or sanitizer teardown in the child); 91 when f threw (the text on stderr), 92 for
// anything else thrown.
template <class F>
pid_t spawn(F f) {
    pid_t p = ::fork();
    if (p == 0) {
        int rc = 90;
        try {
            rc = f();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 91;
        } catch (...) {
            rc = 92;
        }
        std::fflush(stderr);
        ::_exit(rc);
    }
    return p;
}

// Waits for the child: its exit code, or minus the signal that ended it.
inline int wait_exit(pid_t p) {
    int st = 0;
    ::waitpid(p, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

// Kills a server child at once, as in a crash, and reaps it; the pid becomes -1.
inline void kill_at_once(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// One-byte messages between parent and child.
struct Channel {
    int fd[2];
    Channel() {
        if (::pipe(fd) != 0) throw std::runtime_error("pipe");
    }
    ~Channel() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    void send(char c = '!') {
        if (::write(fd[1], &c, 1) != 1) throw std::runtime_error("pipe write");
    }
    char recv() {
        char c = 0;
        if (::read(fd[0], &c, 1) != 1) throw std::runtime_error("pipe read");
        return c;
    }
};

}  // namespace testsupport
