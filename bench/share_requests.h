#pragma once
// Requests to the file server, for the benchmarks run over the share's pass-through
// (tests/share_fs; scripts/share-bench mounts it): every stat, open, read, write, lock,
// sync and close the data directory's files cost is counted there, and its file
// ".share-requests" at the mount's root gives the counts. Outside such a mount nothing
// is counted (available() is false). A benchmark makes each request wait delay_us()
// (SHARE_FS_DELAY_US, set by scripts/share-bench) only while it measures: slow().
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace bench {

class ShareRequests {
public:
    // dir: the data directory, on the mount or below it.
    explicit ShareRequests(const std::string& dir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (fs::path p = fs::absolute(dir, ec); !p.empty(); p = p.parent_path()) {
            if (fs::exists(p / ".share-requests", ec)) {
                path_ = (p / ".share-requests").string();
                break;
            }
            if (p == p.parent_path()) break;
        }
        if (const char* d = std::getenv("SHARE_FS_DELAY_US")) delay_us_ = std::atol(d);
    }
    bool available() const { return !path_.empty(); }
    // The microseconds each request waits at the server (what scripts/share-bench set).
    long delay_us() const { return delay_us_; }
    // The requests served so far (0 when not available).
    long total() const {
        if (path_.empty()) return 0;
        std::FILE* f = std::fopen(path_.c_str(), "r");
        if (!f) return 0;
        char name[32];
        long n = 0, total = 0;
        while (std::fscanf(f, "%31s %ld", name, &n) == 2)
            if (std::string(name) == "total") total = n;
        std::fclose(f);
        return total;
    }
    // Each request from now on waits delay_us() at the server (on: true) or nothing.
    void slow(bool on) const {
        if (path_.empty()) return;
        if (std::FILE* f = std::fopen(path_.c_str(), "r+")) {
            std::fprintf(f, "%ld\n", on ? delay_us_ : 0L);
            std::fclose(f);
        }
    }
    // The counts by kind, one line ("stat 12 open 3 ...").
    std::string kinds() const {
        std::string out;
        std::FILE* f = path_.empty() ? nullptr : std::fopen(path_.c_str(), "r");
        if (!f) return out;
        char name[32];
        long n = 0;
        while (std::fscanf(f, "%31s %ld", name, &n) == 2) out += std::string(out.empty() ? "" : " ") + name + " " + std::to_string(n);
        std::fclose(f);
        return out;
    }

    // The counts by kind since `before` (an earlier kinds()), the kinds that moved only.
    std::string kinds_since(const std::string& before) const {
        std::map<std::string, long> was;
        {
            std::istringstream in(before);
            std::string name;
            long n = 0;
            while (in >> name >> n) was[name] = n;
        }
        std::istringstream in(kinds());
        std::string name, out;
        long n = 0;
        while (in >> name >> n)
            if (n != was[name]) out += std::string(out.empty() ? "" : " ") + name + " " + std::to_string(n - was[name]);
        return out;
    }

    // Adds the counts by kind since `before` (kinds_since) to `sum`, "total" left out.
    void add_since(const std::string& before, std::map<std::string, long>& sum) const {
        std::istringstream in(kinds_since(before));
        std::string name;
        long n = 0;
        while (in >> name >> n)
            if (name != "total") sum[name] += n;
    }
    // The sums per save, one line ("stat 12.0 read 30.5 ...").
    static std::string per_save(const std::map<std::string, long>& sum, long saves) {
        std::string out;
        char b[64];
        for (const auto& [name, n] : sum) {
            std::snprintf(b, sizeof b, "%s%s %.1f", out.empty() ? "" : " ", name.c_str(),
                          static_cast<double>(n) / static_cast<double>(saves > 0 ? saves : 1));
            out += b;
        }
        return out;
    }

private:
    std::string path_;
    long delay_us_ = 0;
};

}  // namespace bench
