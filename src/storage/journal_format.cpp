#include "storage/journal_internal.h"

#include <climits>

namespace storage {

namespace {

std::vector<std::pair<std::string, RestoreHook>>& restore_hooks() {
    static auto* v = new std::vector<std::pair<std::string, RestoreHook>>();
    return *v;
}

// The hook of the file's kind (null: bytes only, written last).
const RestoreHook* hook_of(const std::string& path) {
    const std::string p = lower(path);
    for (const auto& [suffix, h] : restore_hooks())
        if (ends_with(p, suffix)) return &h;
    return nullptr;
}

// This machine's name as it goes into a file name (letters, digits and '-' only).
const std::string& host_tag() {
    static const std::string tag = [] {
        char h[256] = {};
        if (::gethostname(h, sizeof h - 1) != 0) h[0] = '\0';
        std::string t;
        for (const char* c = h; *c && t.size() < 24; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-') t += *c;
        return t.empty() ? std::string("host") : t;
    }();
    return tag;
}

std::string canonical_dir(const std::string& dir, int dir_fd) {
    // The path of the directory this process holds open, as the kernel knows it: no
    // look-up of each part of the path on the file server.
    if (dir_fd >= 0) {
        char buf[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(dir_fd);
        const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
        if (n > 0 && static_cast<std::size_t>(n) < sizeof buf && buf[0] == '/') {
            const std::string p(buf, static_cast<std::size_t>(n));
            if (!ends_with(p, " (deleted)")) return p;
        }
    }
    std::error_code ec;
    fs::path p = fs::canonical(dir, ec);
    if (ec) p = fs::absolute(dir, ec).lexically_normal();
    return p.string();
}

}  // namespace

namespace jrn {

std::atomic<std::uint64_t> g_syncs{0};

std::uint64_t checksum(std::uint64_t nonce, const char* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull ^ nonce;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with(const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

int write_rank(const std::string& path) {
    const RestoreHook* h = hook_of(path);
    return h ? h->write_rank : 1;
}

bool whole_file_lock(const std::string& path, std::uint64_t& lock) {
    const RestoreHook* h = hook_of(path);
    if (!h || !h->lock_covers_file) return false;
    lock = h->writer_lock;
    return true;
}

void sync_file(File& f) {
    f.sync();
    ++g_syncs;
}

void sync_dir(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ++g_syncs;
        ::close(dfd);
    }
}

std::string dir_of(const std::string& path) {
    std::string d = fs::path(path).parent_path().string();
    return d.empty() ? std::string(".") : d;
}

// A new nonce per transaction: entries left from an earlier one never pass for this one's.
std::uint64_t next_nonce() {
    // Rebuild threads name intent records while a save's thread names its journals.
    static std::mutex m;
    const std::lock_guard<std::mutex> lock(m);
    static std::mt19937_64 gen{[] {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ static_cast<std::uint64_t>(::getpid());
    }()};
    static unsigned forks = g_forks;
    if (forks != g_forks) {  // a forked child must not repeat its parent's sequence
        forks = g_forks;
        std::random_device rd;
        gen.seed(gen() ^ (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
                 static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    return gen();
}

void header_bytes(const DirJournal& j, char* h) {
    std::memset(h, 0, kHeader);
    std::memcpy(h, j.magic, 8);
    put64(h + 8, j.nonce);
    put64(h + 16, checksum(j.nonce, h, 16));
    // The writer's slot in the directory's state file, plus one (0: none).
    if (j.ds && j.ds->slot >= 0) put32(h + 24, static_cast<std::uint32_t>(j.ds->slot) + 1);
}

void put_header(DirJournal& j) {
    char h[kHeader];
    header_bytes(j, h);
    j.jf.write_at(0, h, kHeader);
}

// The entries gathered so far, in one write.
void flush_journal(DirJournal& j) {
    if (j.buf.empty()) return;
    j.jf.write_at(j.buf_at, j.buf.data(), j.buf.size());
    j.buf_at += j.buf.size();
    j.buf.clear();
    j.unsynced = true;
}

void append_entry(DirJournal& j, std::uint8_t kind, const std::string& name, std::uint64_t off, std::uint64_t len) {
    append_entry_with(j, kind, name, off, len, 0, [](char*) { return std::size_t{0}; });
}

// A new journal file (empty, not valid yet) in dir, locked by this process: `suffix`
// ".jrn" for a directory journal, kSuperSuffix for a super-journal. Its name carries the
// host and a random number and is created exclusively: workstations on other machines,
// whatever their process numbers, never take each other's journal.
File create_journal_file(const std::string& dir, const char* suffix, std::string& path) {
    File jf;
    for (int attempt = 0;; ++attempt) {
        char nonce[17];
        std::snprintf(nonce, sizeof nonce, "%016llx", static_cast<unsigned long long>(next_nonce()));
        path = dir + "/" + kJournalPrefix + host_tag() + "-" + nonce + suffix;
        try {
            jf = File(path, File::Mode::CreateNew);
        } catch (const Error& e) {
            if (::access(path.c_str(), F_OK) == 0 && attempt < 8) continue;  // taken: another number
            throw Error(ErrorKind::Io, "Gagal membuat jurnal " + path + ": " + e.what());
        }
        jf.set_journaled(false);
        jf.set_counted(false);
        jf.lock(0, 1, true);
        // Created empty (not valid): the header comes with the first entries. A clean-up
        // may have taken it for a leftover before we locked it: then another name.
        if (jf.names_this_file()) break;
        if (attempt >= 8) throw Error(ErrorKind::Io, "Gagal membuat jurnal " + path);
    }
    if (g_durable) sync_dir(dir);
    return jf;
}

// The path of `file` (a file of directory `to`) as seen from directory `from`; each
// directory's descriptor when this process holds it open, else -1.
std::string relative_to(const std::string& from, int from_fd, const std::string& to, int to_fd,
                        const std::string& file) {
    return (fs::path(canonical_dir(to, to_fd)) / fs::path(file).filename())
        .lexically_relative(canonical_dir(from, from_fd))
        .string();
}

// The valid entries of a journal's bytes (a super-journal's with kSuperMagic); false when
// the header is not valid.
bool parse(const std::vector<char>& j, std::vector<Entry>& out, const char* magic) {
    if (j.size() < kHeader || std::memcmp(j.data(), magic, 8) != 0) return false;
    const std::uint64_t nonce = get64(j.data() + 8);
    if (get64(j.data() + 16) != checksum(nonce, j.data(), 16)) return false;
    std::size_t at = kHeader;
    while (at + kEntryHead + 8 <= j.size()) {
        const char* e = j.data() + at;
        const std::uint8_t kind = static_cast<std::uint8_t>(e[0]);
        const std::uint64_t plen = get32(e + 4);
        const std::uint64_t len = get64(e + 16);
        const std::uint64_t dlen = kind == kRegion ? len : 0;
        if (kind < kRegion || kind > kMember || plen > 4096 || dlen > j.size()) break;
        const std::uint64_t total = kEntryHead + plen + dlen + 8;
        if (at + total > j.size()) break;
        if (get64(e + total - 8) != checksum(nonce, e, static_cast<std::size_t>(total - 8))) break;
        out.push_back(Entry{kind, std::string(e + kEntryHead, static_cast<std::size_t>(plen)), get64(e + 8), len,
                            e + kEntryHead + plen});
        at += static_cast<std::size_t>(total);
    }
    return true;
}

// Where a journal's entry lives: beside the journal (earlier journals named whole paths).
std::string resolve(const std::string& dir, const std::string& name) {
    return fs::path(name).is_absolute() ? name : dir + "/" + name;
}

// Puts the files back from the entries (last first), cuts grown files to their old
// size and runs each kind's hook after (an index's counter moved past the values written
// meanwhile). With take_locks, each file is held under its writers' lock meanwhile
// (unless this process's transaction holds it already).
void restore(const std::vector<Entry>& entries, const std::string& dir, bool take_locks) {
    struct Open {
        std::string name;
        File f;
        std::uint64_t orig_size = 0;
        const RestoreHook* hook = nullptr;
        std::uint64_t noted = 0;  // the hook's `before`
    };
    std::vector<Open> files;
    auto gone = [&](const std::string& n) {
        for (const auto& e : entries)
            if (e.kind == kGone && e.name == n) return true;
        return false;
    };
    for (const auto& e : entries) {
        if (e.kind != kSize || gone(e.name)) continue;
        // A file's size entries: kNoCut until the transaction took its growth lock, then
        // the size it had then (the smallest, should there be several).
        auto seen = std::find_if(files.begin(), files.end(), [&](const Open& o) { return o.name == e.name; });
        if (seen != files.end()) {
            seen->orig_size = std::min(seen->orig_size, e.len);
            continue;
        }
        Open o;
        o.name = e.name;
        o.orig_size = e.len;
        const std::string path = resolve(dir, e.name);
        o.f = File(path, File::Mode::ReadWrite);
        o.f.set_journaled(false);
        o.hook = hook_of(path);
        const std::uint64_t at = o.hook ? o.hook->writer_lock : 0;
        if (take_locks && at != 0 && !tx_holds(o.f, at) && !o.f.lock_within(at, 1, true, kRecoverWaitMs))
            throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
        if (o.hook && o.hook->before) o.noted = o.hook->before(o.f);
        files.push_back(std::move(o));
    }
    auto find = [&](const std::string& n) -> File* {
        for (auto& o : files)
            if (o.name == n) return &o.f;
        return nullptr;
    };
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind != kRegion) continue;
        if (File* f = find(it->name)) f->write_at(it->off, it->data, static_cast<std::size_t>(it->len));
    }
    for (auto& o : files) {
        if (o.orig_size != kNoCut && o.f.size() > o.orig_size) o.f.truncate(o.orig_size);
        if (o.hook && o.hook->after) o.hook->after(o.f, o.noted);
        if (g_durable) sync_file(o.f);
    }
}

std::vector<char> slurp(File& f) {
    std::vector<char> b(static_cast<std::size_t>(f.size()));
    b.resize(f.read_at(0, b.data(), b.size()));
    return b;
}

}  // namespace jrn

void register_restore_hook(const std::string& suffix, RestoreHook hook) {
    restore_hooks().emplace_back(lower(suffix), std::move(hook));
}

}  // namespace storage
