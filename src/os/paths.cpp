/*
 * Maps paths written in the DOS and Windows style onto this machine, and finds files whose names
 * differ only in case. to_local looks at a path's first characters to tell a UNC path, a drive
 * letter, a leading backslash or a relative path apart. It passes the converted remainder to
 * under(), which places it below the drive root or share root; both roots are read under
 * g_roots_mutex. resolve_nocase maps the path first, then walks it one component at a time through
 * find_nocase, relying on to_local having turned every run of separators into a single "/".
 * with_separator, join and fit_path work on unmapped text and accept either separator.
 */
#include "os/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace os {

namespace {

// One mutex guards both root strings, so a setter on one thread and a mapping on another never
// meet a half-written string; the getters return copies.
std::mutex g_roots_mutex;
std::string g_drive_root;  // empty: default
std::string g_share_root;  // empty: default

// A non-empty HOME wins, then the password entry's home directory, and "." last, which makes the
// default drive root relative to the working directory.
std::string home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return ".";
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Lowers ASCII letters only, whatever the C locale, so equal_nocase gives the same answer
// everywhere.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Backslashes to "/", runs of separators collapsed to one.
std::string convert(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (is_sep(c)) {
            // A separator is added only when the output does not already end in "/", so "a\\//b"
            // becomes "a/b" and a leading separator survives as one "/".
            if (out.empty() || out.back() != '/') out += '/';
        } else {
            out += c;
        }
    }
    return out;
}

// Stops at length 1 so a lone "/" root is kept: "/a//" gives "/a", "/" stays "/".
std::string strip_trailing_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// root + "/" + rest, where rest is already converted and may begin with "/".
std::string under(const std::string& root, std::string_view rest) {
    // The root is converted as well, so a root set with backslashes or a trailing slash still
    // joins cleanly: root "/mnt/" with rest "/srv/x" gives "/mnt/srv/x".
    std::string r = strip_trailing_slash(convert(root));
    if (rest.empty()) return r;
    if (rest.front() == '/') rest.remove_prefix(1);
    // A rest of only "/" keeps a trailing separator on the root.
    if (rest.empty()) return r + "/";
    return r + "/" + std::string(rest);
}

}  // namespace

std::string drive_root() {
    std::lock_guard lock(g_roots_mutex);
    // The default is rebuilt on each call from home_dir(), so a later change of HOME shows up.
    return g_drive_root.empty() ? home_dir() + "/piutang" : g_drive_root;
}

void set_drive_root(std::string dir) {
    std::lock_guard lock(g_roots_mutex);
    g_drive_root = std::move(dir);
}

std::string share_root() {
    std::lock_guard lock(g_roots_mutex);
    return g_share_root.empty() ? std::string("/mnt") : g_share_root;
}

void set_share_root(std::string dir) {
    std::lock_guard lock(g_roots_mutex);
    g_share_root = std::move(dir);
}

// The UNC test must come before the single-backslash test, since "\\srv" also begins with a
// backslash.
std::string to_local(std::string_view p) {
    // UNC: \\server\share\rest
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // "\\srv\data\" gives convert("srv\data\") = "srv/data/", then "/mnt/srv/data/" under the
        // default share root.
        return under(share_root(), convert(p.substr(2)));
    }
    // Drive letter: C:\rest, C:rest, C:
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        // The letter is upper-cased so "c:" and "C:" land in the same folder.
        std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
        std::string rest = convert(p.substr(2));
        // The drive-relative "C:rest" gets a "/" inserted so it maps like "C:\rest", to
        // <root>/C/rest.
        return under(drive_root(), "/" + letter + (rest.empty() || rest.front() == '/' ? "" : "/") + rest);
    }
    // Root of the current drive: \rest
    if (!p.empty() && p[0] == '\\') {
        // convert(p) begins with "/", so "\tmplap" becomes "/C/tmplap" below the drive root.
        return under(drive_root(), "/C" + convert(p));
    }
    return convert(p);
}

bool ends_with_separator(std::string_view path) { return !path.empty() && is_sep(path.back()); }

namespace {
bool bare_drive(std::string_view dir) {
    return dir.size() == 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':';
}
}  // namespace

std::string with_separator(std::string_view dir) {
    // A bare "C:" is left without a backslash, so join("C:", "x") gives "C:x".
    if (dir.empty() || ends_with_separator(dir) || bare_drive(dir)) return std::string(dir);
    return std::string(dir) + "\\";
}

std::string join(std::string_view dir, std::string_view file) { return with_separator(dir) + std::string(file); }

// Example: "/srv/data/piutang/DATA/PIUTANG.DBF" (34 characters) at width 26 has head "/srv/" and
// last at 22. The tail grows to 17 (5+3+17 = 25 fits), but not to 9 (33 > 26), giving
// "/srv/.../DATA/PIUTANG.DBF".
std::string fit_path(std::string_view path, std::size_t width) {
    const std::size_t last = path.find_last_of("/\\");
    if (path.size() <= width || last == std::string_view::npos || last == 0) return std::string(path);
    // The first folder, with the separators around it ("/srv/", "C:\\").
    std::size_t h = path.find_first_not_of("/\\");
    h = h == std::string_view::npos ? path.size() : path.find_first_of("/\\", h);
    std::string head(path.substr(0, h == std::string_view::npos ? 0 : h + 1));
    std::size_t tail = last;  // from a separator on
    const auto fits = [&](std::size_t t) { return head.size() + 3 + (path.size() - t) <= width; };
    // The head is dropped when there is no folder before the file's own separator, or when even
    // the head with the file name does not fit; only "..." and the tail remain.
    if (h == std::string_view::npos || h >= last || !fits(tail)) head.clear();
    while (tail > 0) {
        const std::size_t prev = path.find_last_of("/\\", tail - 1);
        // The tail never reaches back into the head's folder, so that folder is not printed twice.
        if (prev == std::string_view::npos || (!head.empty() && prev <= h) || !fits(prev)) break;
        tail = prev;
    }
    return head + "..." + std::string(path.substr(tail));
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::optional<std::string> find_nocase(const std::string& local_dir, std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    fs::path dir = local_dir.empty() ? fs::path(".") : fs::path(local_dir);
    fs::path exact = dir / std::string(name);
    // symlink_status makes a dangling link count as present.
    if (fs::exists(fs::symlink_status(exact, ec))) return exact.string();
    std::optional<std::string> found;
    // An unreadable directory ends the scan through ec, giving nullopt rather than an exception.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equal_nocase(entry, name)) {
            // Several entries may differ only in case; take the first in name order for stability.
            if (!found || it->path().string() < *found) found = it->path().string();
        }
    }
    return found;
}

std::string resolve_nocase(std::string_view path) {
    std::string local = to_local(path);
    std::error_code ec;
    // A path that already exists as mapped is returned without scanning any directory.
    if (local.empty() || fs::exists(fs::symlink_status(local, ec))) return local;

    const bool trailing = local.size() > 1 && local.back() == '/';
    std::string body = strip_trailing_slash(local);
    std::string out;
    std::size_t pos = 0;
    if (!body.empty() && body[0] == '/') {
        out = "/";
        pos = 1;
    }
    // Once a component is missing, the directories below it do not exist, so later components are
    // kept as given.
    bool matching = true;  // stop scanning once a component is missing
    // "<=" lets the last component, which has no closing "/", be handled; pos then passes the end.
    while (pos <= body.size()) {
        std::size_t next = body.find('/', pos);
        if (next == std::string::npos) next = body.size();
        std::string comp = body.substr(pos, next - pos);
        pos = next + 1;
        if (comp.empty()) continue;
        std::string dir = out.empty() ? std::string() : out;
        std::string candidate;
        // "." and ".." are kept as given, never searched.
        if (matching && comp != "." && comp != "..") {
            // A relative path is searched from the working directory.
            if (auto hit = find_nocase(dir.empty() ? std::string(".") : dir, comp)) {
                candidate = fs::path(*hit).filename().string();
            } else {
                matching = false;
            }
        }
        if (candidate.empty()) candidate = comp;
        if (!out.empty() && out.back() != '/') out += '/';
        out += candidate;
    }
    // The trailing slash stripped above is put back.
    if (trailing && !out.empty() && out.back() != '/') out += '/';
    return out;
}

}  // namespace os
