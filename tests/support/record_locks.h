#pragma once
// The locks another workstation cannot take in a data directory: a forked process opens
// every table and index file of the directory afresh and tries each record's lock, the
// append (header) lock of each table and the lock of each index file.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/dbf.h"
#include "storage/journal.h"
#include "support/process.h"

namespace testsupport {

namespace detail {

// True when this open can take the byte's write lock (taken and let go at once).
inline bool can_lock(int fd, std::uint64_t off) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;
    fl.l_type = F_UNLCK;
    ::fcntl(fd, F_OFD_SETLK, &fl);
    return true;
}

inline std::string upper_ext(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string e = dot == std::string::npos ? "" : name.substr(dot);
    for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

// What the child finds: "GIRO.DBF record 3", "GIRO.DBF header", "GIRO2.NTX".
inline std::vector<std::string> locks_refused_here(const std::string& dir) {
    std::vector<std::string> refused;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {"cannot list " + dir};
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string ext = upper_ext(n);
        if (ext != ".DBF" && ext != ".NTX") continue;
        const int fd = ::open((dir + "/" + n).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        if (ext == ".NTX") {
            if (!can_lock(fd, storage::kNtxLockOffset)) refused.push_back(n);
        } else {
            unsigned char h[8] = {};
            std::uint32_t count = 0;
            if (::pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h))
                count = h[4] | h[5] << 8 | h[6] << 16 | static_cast<std::uint32_t>(h[7]) << 24;
            if (!can_lock(fd, storage::kHeaderLockOffset)) refused.push_back(n + " header");
            for (std::uint32_t r = 1; r <= count; ++r)
                if (!can_lock(fd, storage::kRecordLockBase + r)) refused.push_back(n + " record " + std::to_string(r));
        }
        ::close(fd);
    }
    return refused;
}

}  // namespace detail

// The locks of the directories' tables and indexes that another process cannot take now
// (empty: every record, every append and every index is free for it).
inline std::vector<std::string> locks_held_against_others(const std::vector<std::string>& dirs) {
    int fd[2];
    if (::pipe(fd) != 0) return {"pipe"};
    const pid_t child = spawn([&] {
        ::close(fd[0]);
        std::string out;
        for (const std::string& dir : dirs)
            for (const std::string& s : detail::locks_refused_here(dir)) out += s + "\n";
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t w = ::write(fd[1], p, left);
            if (w <= 0) return 1;
            p += w;
            left -= static_cast<std::size_t>(w);
        }
        return 0;
    });
    ::close(fd[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd[0]);
    std::vector<std::string> refused;
    if (wait_exit(child) != 0) refused.push_back("the other process failed");
    for (std::size_t at = 0, nl; (nl = got.find('\n', at)) != std::string::npos; at = nl + 1)
        refused.push_back(got.substr(at, nl - at));
    return refused;
}

}  // namespace testsupport
