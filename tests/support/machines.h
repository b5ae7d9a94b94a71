#pragma once
// Workstations on several machines sharing one data directory, simulated on one: each
// "machine" runs its processes in a PID namespace of its own (so that process numbers
// collide, as they do between PCs), and sees the directory through a FUSE mount of its
// own that caches nothing and keeps byte-range locks on the backing files, as a file
// server does.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "support/process.h"

namespace testsupport {

// Runs f in a child whose process number inside a new PID namespace is 2 (the
// namespace's first process only waits for it). Returns the outer child's pid;
// wait_exit on it gives f's result, or minus the signal that ended f. 77 when no PID
// namespace could be made.
template <class F>
pid_t spawn_in_pid_namespace(F f) {
    pid_t outer = ::fork();
    if (outer != 0) return outer;
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    pid_t init = ::fork();
    if (init < 0) ::_exit(78);
    if (init == 0) {
        // Process 1 of the namespace ignores signals it has no handler for: the work
        // runs one below it, where a kill is a kill.
        pid_t worker = spawn(std::move(f));
        const int rc = wait_exit(worker);
        ::_exit(rc < 0 ? 128 - rc : rc);
    }
    const int rc = wait_exit(init);
    if (rc < 0) ::_exit(79);
    if (rc > 128) {
        ::signal(rc - 128, SIG_DFL);
        ::raise(rc - 128);  // ends as the work did
    }
    ::_exit(rc);
}

// Whether PID namespaces can be made here (a line saying why not otherwise).
inline std::string pid_namespaces_missing() {
    pid_t p = spawn_in_pid_namespace([] { return ::getpid() == 2 ? 0 : 1; });
    const int rc = wait_exit(p);
    if (rc == 0) return {};
    return rc == 77 ? "no PID namespace can be made here (unshare needs CAP_SYS_ADMIN)"
                    : "a PID namespace did not give its work process number 2";
}

// The share's pass-through (tests/share_fs), when it was built.
inline std::string share_fs_binary() {
#ifdef SHARE_FS_BINARY
    return SHARE_FS_BINARY;
#else
    return {};
#endif
}

// A mount of `backing` at `at` through the share's pass-through: no cache between this
// mount and another, byte-range locks kept per open file on the backing files.
// `late_release` ("NAME:MS"): the locks of a closed open of file NAME are let go of MS
// milliseconds after the others. Unmounted when it goes.
class SharedMount {
public:
    SharedMount(const std::string& backing, const std::string& at, const std::string& late_release = {}) : at_(at) {
        std::filesystem::create_directories(at);
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 PIUTANG_SHARE_LATE_RELEASE='" + late_release + "' '" +
                                share_fs_binary() + "' '" + backing + "' '" + at + "' >/dev/null 2>&1";
        mounted_ = std::system(cmd.c_str()) == 0;
    }
    ~SharedMount() {
        if (!mounted_) return;
        for (int i = 0; i < 50; ++i) {
            if (std::system(("fusermount3 -u '" + at_ + "' >/dev/null 2>&1").c_str()) == 0) return;
            ::usleep(100 * 1000);
        }
        std::system(("fusermount3 -uz '" + at_ + "' >/dev/null 2>&1").c_str());
    }
    SharedMount(const SharedMount&) = delete;
    SharedMount& operator=(const SharedMount&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return at_; }

private:
    std::string at_;
    bool mounted_ = false;
};

// Why FUSE mounts cannot be used here, or empty.
inline std::string fuse_missing() {
    if (share_fs_binary().empty()) return "the share's pass-through was not built (Debian: libfuse3-dev)";
    if (std::system("command -v fusermount3 >/dev/null 2>&1") != 0) return "fusermount3 is not installed (Debian: fuse3)";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be opened here";
    return {};
}

}  // namespace testsupport
