/*
 * Wraps std::filesystem and a few POSIX calls in file operations that return a Status or an
 * optional instead of throwing. Each entry point first passes its path through resolve_nocase, so
 * callers may name files in any case. They then use the error_code overloads and turn a set code
 * into a message. Listing combines a directory walk with the local wildcard matcher and a
 * stat-based modification time, then sorts the result by name.
 */
#include "os/files.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "os/paths.h"

namespace fs = std::filesystem;

namespace os {

namespace {

// ASCII-only folding; bytes outside A–Z, including CP437 letters, compare exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string describe(const std::error_code& ec) { return ec.message(); }

Status fail(std::string msg) { return Status{false, std::move(msg)}; }

// stat follows symbolic links, so a link reports its target's time. Any failure gives nullopt, and
// the caller then keeps a zeroed FileTime.
std::optional<FileTime> stat_time(const std::string& local) {
    struct stat st {};
    if (::stat(local.c_str(), &st) != 0) return std::nullopt;
    std::tm tm{};
    time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return std::nullopt;
    FileTime ft;
    ft.year = tm.tm_year + 1900;
    ft.month = tm.tm_mon + 1;
    ft.day = tm.tm_mday;
    ft.hour = tm.tm_hour;
    ft.minute = tm.tm_min;
    ft.second = tm.tm_sec;
    return ft;
}

// Iterative match with backtracking on the last "*".
bool match(std::string_view p, std::string_view s) {
    // star holds the last '*' seen in the pattern, and mark the name position it covers up to. On
    // a mismatch the star absorbs one more character and matching resumes after it. Example: with
    // "*.DBF" against "a.dbf", '.' fails against 'a', the star takes 'a', then ".dbf" matches
    // letter by letter.
    std::size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(s[si]))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Trailing stars match an empty rest, so "A*" accepts "A"; an empty pattern matches only an
    // empty name.
    return pi == p.size();
}

}  // namespace

std::string FileTime::time() const {
    char buf[16];
    // Taking % 100 keeps each field at two digits, so the text always fits the buffer; hour 7
    // gives "07".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
    return buf;
}

bool exists(std::string_view path) {
    std::error_code ec;
    // The error_code overload turns any failure, such as a permission error, into false rather
    // than an exception.
    return fs::exists(resolve_nocase(path), ec);
}

bool is_directory(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(resolve_nocase(path), ec);
}

Status copy_file(std::string_view from, std::string_view to) {
    std::string src = resolve_nocase(from);
    std::string dst = resolve_nocase(to);
    std::error_code ec;
    if (!fs::is_regular_file(src, ec)) return fail("file not found: " + src);
    if (fs::is_directory(dst, ec)) return fail("target is a directory: " + dst);
    // equivalent reports false with an error when the target does not exist yet, which lets a new
    // target through. The clear below drops that error so it is not read as a copy failure.
    if (fs::equivalent(src, dst, ec)) return fail("source and target are the same file: " + src);
    ec.clear();
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy " + src + " to " + dst + ": " + describe(ec));
    return {};
}

Status rename_file(std::string_view from, std::string_view to) {
    std::string src = resolve_nocase(from);
    std::string dst = resolve_nocase(to);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a dangling link still counts as present, and
    // the link is renamed, not its target.
    if (!fs::exists(fs::symlink_status(src, ec))) return fail("file not found: " + src);
    // A target that is the source itself (a change of case only) is no conflict.
    if (fs::exists(fs::symlink_status(dst, ec)) && !fs::equivalent(src, dst, ec))
        return fail("target already exists: " + dst);
    // Equal only when resolve_nocase matched the target to the source's own entry, as when the
    // names differ only in case.
    if (src == dst) {
        // Same entry; take the spelling that was asked for.
        dst = (fs::path(src).parent_path() / fs::path(to_local(to)).filename()).string();
        if (src == dst) return {};
    }
    ec.clear();
    // POSIX rename would replace an existing target, which is why the existence check above comes
    // first.
    fs::rename(src, dst, ec);
    if (ec) return fail("cannot rename " + src + " to " + dst + ": " + describe(ec));
    return {};
}

Status erase_file(std::string_view path) {
    std::string p = resolve_nocase(path);
    std::error_code ec;
    // symlink_status means a link itself is erased, never the file it points to.
    auto st = fs::symlink_status(p, ec);
    if (!fs::exists(st)) return fail("file not found: " + p);
    if (fs::is_directory(st)) return fail("is a directory: " + p);
    if (!fs::remove(p, ec) || ec) return fail("cannot erase " + p + ": " + describe(ec));
    return {};
}

Status make_dirs(std::string_view path) {
    std::string p = resolve_nocase(path);
    std::error_code ec;
    if (fs::is_directory(p, ec)) return {};
    fs::create_directories(p, ec);
    if (ec) return fail("cannot create directory " + p + ": " + describe(ec));
    // Confirms that the path really ends up a directory, even when create_directories reported no
    // error.
    if (!fs::is_directory(p, ec)) return fail("cannot create directory " + p);
    return {};
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    // Without this shortcut, match would demand a dot, and "README" would fail "*.*".
    if (pattern == "*.*") return true;
    return match(pattern, name);
}

std::vector<DirEntry> list_dir(std::string_view dir, std::string_view pattern, std::string* error) {
    std::vector<DirEntry> out;
    std::string d = resolve_nocase(dir);
    // An empty result means the current directory.
    if (d.empty()) d = ".";
    std::error_code ec;
    fs::directory_iterator it(d, ec);
    if (ec) {
        if (error) *error = "cannot read directory " + d + ": " + describe(ec);
        return out;
    }
    // increment(ec) ends the loop on a read error part way; the entries gathered so far are still
    // returned, together with the message.
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code ec2;
        // This check follows links, so a link to a regular file is listed, while directories and
        // other kinds are skipped.
        if (!it->is_regular_file(ec2)) continue;
        std::string name = it->path().filename().string();
        if (!wildcard_match(pattern, name)) continue;
        DirEntry e;
        e.name = name;
        e.size = it->file_size(ec2);
        // An unreadable size shows as 0 rather than dropping the entry.
        if (ec2) e.size = 0;
        if (auto t = stat_time(it->path().string())) e.modified = *t;
        out.push_back(std::move(e));
    }
    if (ec && error) *error = "cannot read directory " + d + ": " + describe(ec);
    // std::string ordering compares bytes, so upper-case names sort before lower-case ones.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

std::optional<std::uintmax_t> file_size(std::string_view path) {
    std::error_code ec;
    std::string p = resolve_nocase(path);
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    auto n = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    return n;
}

std::optional<FileTime> file_time(std::string_view path) { return stat_time(resolve_nocase(path)); }

void allow_many_open_files() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    // Example: a hard limit of 4,096 gives 4,096, and a hard limit of 1,000,000 or unlimited gives
    // 65,536.
    const rlim_t want = r.rlim_max == RLIM_INFINITY ? rlim_t{65536} : std::min<rlim_t>(r.rlim_max, 65536);
    // Never lowers a soft limit that is already unlimited or already high enough.
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < want) {
        r.rlim_cur = want;
        ::setrlimit(RLIMIT_NOFILE, &r);  // a refusal leaves the limit as it was
    }
}

}  // namespace os
