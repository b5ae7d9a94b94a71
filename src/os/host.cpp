/*
 * Provides the host name, a replaceable clock and a fork-and-exec command runner. The clock is one
 * shared std::function guarded by a mutex; now_point reads it, and now turns its result into local
 * calendar fields. run_command builds the argument array, forks, execs the program in the child
 * and waits for it. A close-on-exec pipe tells a failed exec apart from a program that ran.
 */
#include "os/host.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace os {

namespace {
std::mutex g_clock_mutex;
Clock g_clock;  // empty: system clock
}  // namespace

std::string workstation_name() {
    char buf[HOST_NAME_MAX + 1] = {};
    // One byte is held back, so the buffer stays null-terminated even if a long name is truncated.
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string DateTime::time() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
    return buf;
}

void set_clock(Clock clock) {
    std::lock_guard lock(g_clock_mutex);
    g_clock = std::move(clock);
}

std::chrono::system_clock::time_point now_point() {
    // Copies the clock under the lock and calls it outside. A slow clock then does not block
    // set_clock, and a clock that itself calls set_clock does not deadlock.
    Clock c;
    {
        std::lock_guard lock(g_clock_mutex);
        c = g_clock;
    }
    return c ? c() : std::chrono::system_clock::now();
}

DateTime now() {
    // to_time_t drops the fractional second.
    time_t t = std::chrono::system_clock::to_time_t(now_point());
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

CommandResult run_command(const std::vector<std::string>& argv) {
    CommandResult r;
    if (argv.empty() || argv[0].empty()) {
        r.error = "no program given";
        return r;
    }
    // Everything the child needs is prepared before the fork.
    std::vector<char*> args;
    // Built before fork, because a forked child of a threaded process must not allocate memory
    // before exec; const_cast only fits execvp's signature.
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child reports a failed exec through a close-on-exec pipe.
    int pipefd[2];
    // A successful exec closes the write end, so the parent reads end of file; a failed exec sends
    // errno through the pipe.
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        r.error = std::string("cannot create pipe: ") + std::strerror(errno);
        return r;
    }
    pid_t pid = fork();
    if (pid < 0) {
        r.error = std::string("cannot fork: ") + std::strerror(errno);
        close(pipefd[0]);
        close(pipefd[1]);
        return r;
    }
    if (pid == 0) {
        close(pipefd[0]);
        execvp(args[0], args.data());
        int err = errno;
        ssize_t n = write(pipefd[1], &err, sizeof err);
        (void)n;
        // _exit skips atexit handlers and stdio flushing, which belong to the parent's copy of the
        // process state.
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or the read below would never see end of
    // file.
    close(pipefd[1]);
    int child_errno = 0;
    ssize_t n;
    do {
        n = read(pipefd[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(pipefd[0]);

    int status = 0;
    pid_t w;
    do {
        w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w < 0) {
        r.error = std::string("cannot wait for the program: ") + std::strerror(errno);
        return r;
    }
    // A full errno arrives only when exec failed; code 127 matches the child's exit status.
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        r.error = "cannot run " + argv[0] + ": " + std::strerror(child_errno);
        r.code = 127;
        return r;
    }
    r.started = true;
    if (WIFEXITED(status)) {
        r.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Example: a program killed by signal 9 reports code 137.
        r.code = 128 + WTERMSIG(status);
        r.error = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    }
    return r;
}

}  // namespace os
