#include "storage/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "storage/error.h"
#include "storage/file.h"
#include "storage/journal.h"

namespace storage {

namespace {

namespace fs = std::filesystem;

// The record is text: a first line "PTINTENT1", the maintenance, one line per step
// ("R<TAB>size<TAB>inode<TAB>from<TAB>to" or "D<TAB>0<TAB>0<TAB>path<TAB>"), then "END<TAB>" and the
// FNV-1a checksum of everything before it.
constexpr const char* kMagic = "PTINTENT1";
constexpr int kWaitMs = 20000;

std::uint64_t fnv(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void sync_dir(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool ends_with(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string normal(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    std::string s = (ec ? fs::path(p) : a).lexically_normal().string();
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string normal_path(const std::string& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return (ec ? fs::path(p) : a).lexically_normal().string();
}

std::uint64_t size_of(const std::string& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? static_cast<std::uint64_t>(-1) : static_cast<std::uint64_t>(n);
}

// The file's identity: a rename keeps it, so a target holding it is the file built aside.
std::uint64_t inode_of(const std::string& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_ino);
}

bool exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

RenameHook& rename_hook() {
    static RenameHook h;
    return h;
}

struct Parsed {
    std::string maintenance;
    struct Step {
        char kind;
        std::uint64_t size;
        std::uint64_t inode;
        std::string from, to;
    };
    std::vector<Step> steps;
};

bool parse(const std::string& text, Parsed& out) {
    const std::size_t end = text.rfind("END\t");
    if (end == std::string::npos) return false;
    const std::string body = text.substr(0, end);
    if (std::to_string(fnv(body)) != text.substr(end + 4, text.find('\n', end) - end - 4)) return false;
    std::istringstream in(body);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) return false;
    if (!std::getline(in, out.maintenance)) return false;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::size_t at = 0;
        for (;;) {
            std::size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        if (f.size() != 5 || (f[0] != "R" && f[0] != "D")) return false;
        out.steps.push_back({f[0][0], std::stoull(f[1]), std::stoull(f[2]), f[3], f[4]});
    }
    return true;
}

}  // namespace

void set_rename_hook(RenameHook hook) { rename_hook() = std::move(hook); }

std::recursive_mutex& shared_state_lock() {
    static std::recursive_mutex m;
    return m;
}

Replacement::Replacement(std::string dir, std::string maintenance)
    : dir_(dir.empty() ? std::string(".") : std::move(dir)), maintenance_(std::move(maintenance)) {}

Replacement::~Replacement() = default;

void Replacement::rename(const std::string& from, const std::string& to) { steps_.push_back({'R', from, to, 0}); }

void Replacement::remove(const std::string& path) { steps_.push_back({'D', path, {}, 0}); }

void Replacement::run() {
    const bool sync = durable();
    for (const auto& s : steps_) {  // files built aside or replaced in a running transaction
        tx_replacing(s.from);
        if (s.kind == 'R') tx_replacing(s.to);
    }
    std::string text = std::string(kMagic) + "\n" + maintenance_ + "\n";
    for (auto& s : steps_) {
        if (s.kind == 'R') {
            s.size = size_of(s.from);
            if (s.size == static_cast<std::uint64_t>(-1)) throw Error(ErrorKind::NotFound, "File tidak ada: " + s.from);
            if (sync) File(s.from).sync();
        }
        text += std::string(1, s.kind) + "\t" + std::to_string(s.size) + "\t" +
                std::to_string(s.kind == 'R' ? inode_of(s.from) : 0) + "\t" + normal_path(s.from) + "\t" +
                (s.kind == 'R' ? normal_path(s.to) : std::string()) + "\n";
    }
    text += "END\t" + std::to_string(fnv(text)) + "\n";

    // Another workstation's listing made before must not be used again: this one's flag
    // is up and the listing mark moved before the record appears, until the steps are done.
    ListingChange changing(dir_, true, true);
    // Named by a random number and made exclusively: two machines' processes may have one
    // process number, never one record. It is locked before it is written; a clean-up or
    // finisher that took the empty file for a torn leftover meanwhile removed it: another.
    for (int attempt = 0;; ++attempt) {
        char nonce[17];
        std::snprintf(nonce, sizeof nonce, "%016llx", static_cast<unsigned long long>(jrn::next_nonce()));
        path_ = dir_ + "/" + kIntentPrefix + nonce + ".int";
        File f;
        try {
            f = File(path_, File::Mode::CreateNew);
        } catch (const Error&) {
            if (::access(path_.c_str(), F_OK) == 0 && attempt < 8) continue;  // taken: another number
            throw;
        }
        f.set_journaled(false);
        f.lock(0, 1, true);
        if (!f.names_this_file()) {
            if (attempt < 8) continue;
            throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path_);
        }
        try {
            f.write_at(0, text.data(), text.size());
            if (sync) f.sync();
        } catch (...) {
            f.close();
            ::unlink(path_.c_str());
            throw;
        }
        lock_ = std::move(f);
        break;
    }
    recorded_ = true;
    if (sync) sync_dir(dir_);
    // From here on the record finishes the work if this process does not.
    try {
        for (const auto& s : steps_) {
            if (rename_hook()) rename_hook()(s.from, s.to);
            if (s.kind == 'R') {
                if (::rename(s.from.c_str(), s.to.c_str()) != 0)
                    throw io_error("Gagal mengganti", s.to);
            } else if (::unlink(s.from.c_str()) != 0 && errno != ENOENT) {
                throw io_error("Gagal menghapus", s.from);
            }
        }
    } catch (...) {
        lock_.close();  // left to the next open
        throw;
    }
    if (sync) sync_dir(dir_);
    ::unlink(path_.c_str());
    if (sync) sync_dir(dir_);
    lock_.close();
}

namespace {
bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
// "NAME.<digits>.tmp" or "NAME.tmp<digits>", any case.
bool our_temporary(std::string name) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ends_with(name, ".tmp")) {
        const std::string stem = name.substr(0, name.size() - 4);
        const std::size_t dot = stem.rfind('.');
        return dot != std::string::npos && dot > 0 && all_digits(stem.substr(dot + 1));
    }
    const std::size_t t = name.rfind(".tmp");
    return t != std::string::npos && t > 0 && all_digits(name.substr(t + 4));
}
}  // namespace

int remove_stale_temporaries(const std::string& dir_in) {
    const std::string dir = dir_in.empty() ? std::string(".") : dir_in;
    try {
        finish_replacements(dir);
        recover_journals(dir);
    } catch (const Error&) {
        // A table it cannot finish is refused when opened; the rest goes on.
    }
    std::error_code ec;
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const std::string name = it->path().filename().string();
        if (our_temporary(name)) names.push_back(it->path().string());
    }
    int removed = 0;
    for (const auto& p : names) {
        try {
            File f(p, File::Mode::ReadWrite);
            if (f.locked_elsewhere()) continue;
        } catch (const Error&) {
            continue;
        }
        if (::unlink(p.c_str()) == 0) ++removed;
    }
    return removed;
}

void finish_replacements(const std::string& dir_in, const std::string& opening) {
    const std::string dir = dir_in.empty() ? std::string(".") : dir_in;
    // A ".tmp" record was never finished: no step was done.
    const std::vector<std::string> found = finished_records(dir, kIntentPrefix, ".int");
    const std::string want = opening.empty() ? std::string() : normal(opening);
    for (const auto& path : found) {
        File f;
        try {
            f = File(path, File::Mode::ReadWrite);
        } catch (const Error&) {
            continue;
        }
        f.set_journaled(false);
        // Byte 0: its writer, still renaming (a moment); byte 1: whoever finishes it.
        if (!f.lock_within(0, 1, true, kWaitMs)) continue;
        if (!f.try_lock(1, 1, true)) f.lock(1, 1, true);
        if (!f.names_this_file()) continue;
        std::string text(static_cast<std::size_t>(f.size()), '\0');
        text.resize(f.read_at(0, text.data(), text.size()));
        Parsed p;
        if (!parse(text, p)) {
            ::unlink(path.c_str());
            continue;
        }
        std::vector<std::string> stuck;
        for (const auto& s : p.steps) {
            if (s.kind == 'D') {
                ::unlink(s.from.c_str());
            } else if (exists(s.from)) {
                if (::rename(s.from.c_str(), s.to.c_str()) != 0) stuck.push_back(s.to);
            } else if (size_of(s.to) != s.size || inode_of(s.to) != s.inode) {
                stuck.push_back(s.to);  // the new file is lost; the old one must not pass for it
            }
        }
        sync_dir(dir);
        if (stuck.empty()) {
            ::unlink(path.c_str());
            sync_dir(dir);
            // A work directory the files were built in goes once it is empty.
            for (const auto& s : p.steps) {
                const fs::path parent = fs::path(s.from).parent_path();
                std::error_code e2;
                if (s.kind == 'R' && normal(parent.string()) != normal(dir)) fs::remove(parent, e2);
            }
            continue;
        }
        for (const auto& t : stuck)
            if (!want.empty() && normal(t) == want)
                throw Error(ErrorKind::Corrupt, "File " + fs::path(t).filename().string() + " belum selesai diganti oleh " +
                                                    p.maintenance + ": jalankan lagi " + p.maintenance);
    }
}

void settle_before_open(const std::string& path) {
    const std::string dir = fs::path(path).parent_path().string();
    if (is_private_directory(dir)) return;
    if (listing_settled(dir)) return;  // nothing left behind since it was listed
    finish_replacements(dir, path);
    recover_journals(dir, path);
}

}  // namespace storage
