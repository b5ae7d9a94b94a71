#include "storage/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "storage/dbf.h"
#include "storage/error.h"
#include "storage/file.h"

namespace storage {

namespace {

namespace fs = std::filesystem;

// Journal layout (little-endian):
//   header, 32 bytes: "PTJRNL01", nonce (8), checksum of the first 16 bytes (8), zero
//   entries, each: kind (1: original bytes, 2: original size), 3 zero bytes, path
//   length (4), offset (8), length or size (8), the path, the bytes (kind 1 only),
//   checksum of all that (8).
// Checksums are FNV-1a 64 seeded with the nonce: a torn or stale entry ends the list.
constexpr char kMagic[8] = {'P', 'T', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::size_t kHeader = 32;
constexpr std::size_t kEntryHead = 24;
constexpr std::uint8_t kRegion = 1;
constexpr std::uint8_t kSize = 2;
// How long a change waits for another workstation's lock inside a transaction before
// giving up (locks held to the end of a transaction could otherwise wait on each other).
// Tests shorten it to see a give-up quickly.
int g_tx_lock_wait_ms = 20000;

void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
void put64(char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
}
std::uint32_t get32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint64_t get64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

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
bool is_index(const std::string& path) { return ends_with(lower(path), ".ntx"); }
bool is_table(const std::string& path) { return ends_with(lower(path), ".dbf"); }

void sync_dir(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

bool g_durable = true;

struct FileState {
    std::string path;
    std::uint64_t orig_size = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> saved;  // sorted [from, to)
};

struct Tx {
    int depth = 0;
    File jf;
    std::string jpath;
    std::uint64_t jsize = 0;
    std::uint64_t nonce = 0;
    bool unsynced = false;
    bool rolling = false;
    std::vector<FileState> files;
    std::vector<TxMember*> members;
    std::vector<File> kept;  // files of members gone early: their locks stay to the end
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> held;  // dev, inode, offset
};

Tx* g_tx = nullptr;

// A journal outlives its transaction, invalidated (header zeroed) and still locked, for
// the next transaction in its directory: creating, renaming and deleting one per save
// costs more than the save. It goes when the process ends (the next open in the
// directory removes a journal nobody holds whose header is not valid).
struct KeptJournal {
    File jf;
    std::string path;
};
std::map<std::string, KeptJournal>* g_kept = new std::map<std::string, KeptJournal>();

void put_header(Tx& tx) {
    char h[kHeader] = {};
    std::memcpy(h, kMagic, 8);
    put64(h + 8, tx.nonce);
    put64(h + 16, checksum(tx.nonce, h, 16));
    tx.jf.write_at(0, h, kHeader);
}

void write_header(Tx& tx) {
    std::random_device rd;
    tx.nonce = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    put_header(tx);
    tx.jsize = kHeader;
    tx.unsynced = true;  // synced before the first data write
}

// The commit point (or the end of a rollback): the journal no longer counts.
void invalidate_and_keep(Tx& tx) {
    const char zero[kHeader] = {};
    try {
        tx.jf.write_at(0, zero, kHeader);
        if (g_durable) tx.jf.sync();
    } catch (...) {
        // Still the journal of this transaction: a rollback (here or at the next open)
        // must find it whole.
        try {
            put_header(tx);
        } catch (...) {
        }
        throw;
    }
    if (tx.jsize > (std::uint64_t{1} << 20)) tx.jf.truncate(kHeader);
    const std::string dir = fs::path(tx.jpath).parent_path().string();
    (*g_kept)[dir] = KeptJournal{std::move(tx.jf), tx.jpath};
}

FileState& state_of(Tx& tx, File& f, std::string& abs) {
    abs = absolute(f.path());
    for (auto& s : tx.files)
        if (s.path == abs) return s;
    tx.files.push_back(FileState{abs, 0, {}});
    return tx.files.back();
}

void append_entry(Tx& tx, std::uint8_t kind, const std::string& path, std::uint64_t off, std::uint64_t len,
                  const char* data, std::size_t data_len) {
    std::vector<char> e(kEntryHead + path.size() + data_len + 8, 0);
    e[0] = static_cast<char>(kind);
    put32(&e[4], static_cast<std::uint32_t>(path.size()));
    put64(&e[8], off);
    put64(&e[16], len);
    std::memcpy(&e[kEntryHead], path.data(), path.size());
    if (data_len) std::memcpy(&e[kEntryHead + path.size()], data, data_len);
    put64(&e[e.size() - 8], checksum(tx.nonce, e.data(), e.size() - 8));
    tx.jf.write_at(tx.jsize, e.data(), e.size());
    tx.jsize += e.size();
    tx.unsynced = true;
}

void open_journal(Tx& tx, const std::string& first_file) {
    std::string dir = fs::path(first_file).parent_path().string();
    if (dir.empty()) dir = ".";
    if (auto it = g_kept->find(dir); it != g_kept->end()) {
        KeptJournal k = std::move(it->second);
        g_kept->erase(it);
        if (k.jf.names_this_file()) {
            tx.jf = std::move(k.jf);
            tx.jpath = k.path;
            write_header(tx);
            return;
        }
    }
    static unsigned seq = 0;
    std::random_device rd;
    tx.nonce = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    std::string tmp;
    File jf;
    for (int attempt = 0;; ++attempt) {
        const std::string stem = dir + "/" + kJournalPrefix + std::to_string(::getpid()) + "-" + std::to_string(++seq);
        tmp = stem + ".tmp";
        tx.jpath = stem + ".jrn";
        jf = File(tmp, File::Mode::CreateTruncate);
        jf.set_journaled(false);
        jf.lock(0, 1, true);
        // A start-up clean-up may have taken it for a leftover before we locked it.
        if (jf.names_this_file() || attempt >= 5) break;
    }
    char h[kHeader] = {};
    std::memcpy(h, kMagic, 8);
    put64(h + 8, tx.nonce);
    put64(h + 16, checksum(tx.nonce, h, 16));
    try {
        jf.write_at(0, h, kHeader);
        if (g_durable) jf.sync();
        // Visible under its own name only once its header is whole.
        if (::rename(tmp.c_str(), tx.jpath.c_str()) != 0)
            throw Error(ErrorKind::Io, "Gagal membuat jurnal " + tx.jpath + ": " + std::strerror(errno));
    } catch (...) {
        jf.close();
        ::unlink(tmp.c_str());
        throw;
    }
    jf.renamed(tx.jpath);
    if (g_durable) sync_dir(dir);
    tx.jf = std::move(jf);
    tx.jsize = kHeader;
    tx.unsynced = false;
}

// Journals the parts of [off, end) not saved yet and below the original size.
void protect(Tx& tx, File& f, std::uint64_t off, std::uint64_t n) {
    std::string abs;
    bool fresh = true;
    for (auto& s : tx.files)
        if (s.path == absolute(f.path())) fresh = false;
    FileState* st = &state_of(tx, f, abs);
    if (fresh) {
        st->orig_size = f.size();
        if (!tx.jf.is_open()) open_journal(tx, abs);
        append_entry(tx, kSize, abs, 0, st->orig_size, nullptr, 0);
    }
    std::uint64_t end = std::min(off + n, st->orig_size);
    if (off >= end) return;
    auto& sv = st->saved;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    std::uint64_t at = off;
    for (auto& [a, b] : sv) {
        if (b <= at) continue;
        if (a >= end) break;
        if (a > at) gaps.emplace_back(at, a);
        at = std::max(at, b);
        if (at >= end) break;
    }
    if (at < end) gaps.emplace_back(at, end);
    for (auto& [a, b] : gaps) {
        std::vector<char> orig(static_cast<std::size_t>(b - a));
        std::size_t got = f.read_at(a, orig.data(), orig.size());
        orig.resize(got);
        append_entry(tx, kRegion, abs, a, orig.size(), orig.data(), orig.size());
        sv.emplace_back(a, b);
    }
    if (!gaps.empty()) {
        std::sort(sv.begin(), sv.end());
        std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
        for (auto& r : sv) {
            if (!merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        }
        sv = std::move(merged);
    }
}

struct Entry {
    std::uint8_t kind;
    std::string path;
    std::uint64_t off, len;
    const char* data;
};

// The valid entries of a journal's bytes; false when the header is not valid.
bool parse(const std::vector<char>& j, std::vector<Entry>& out) {
    if (j.size() < kHeader || std::memcmp(j.data(), kMagic, 8) != 0) return false;
    const std::uint64_t nonce = get64(j.data() + 8);
    if (get64(j.data() + 16) != checksum(nonce, j.data(), 16)) return false;
    std::size_t at = kHeader;
    while (at + kEntryHead + 8 <= j.size()) {
        const char* e = j.data() + at;
        const std::uint8_t kind = static_cast<std::uint8_t>(e[0]);
        const std::uint64_t plen = get32(e + 4);
        const std::uint64_t len = get64(e + 16);
        const std::uint64_t dlen = kind == kRegion ? len : 0;
        if ((kind != kRegion && kind != kSize) || plen > 4096 || dlen > j.size()) break;
        const std::uint64_t total = kEntryHead + plen + dlen + 8;
        if (at + total > j.size()) break;
        if (get64(e + total - 8) != checksum(nonce, e, static_cast<std::size_t>(total - 8))) break;
        out.push_back(Entry{kind, std::string(e + kEntryHead, static_cast<std::size_t>(plen)), get64(e + 8), len,
                            e + kEntryHead + plen});
        at += static_cast<std::size_t>(total);
    }
    return true;
}

std::uint64_t read_counter(File& f) {
    if (f.size() < 1024) return 0;
    unsigned char lo[2], hi[4];
    if (f.read_at(2, lo, 2) != 2 || f.read_at(kNtxCounterHigh, hi, 4) != 4) return 0;
    std::uint64_t h = static_cast<std::uint64_t>(hi[0]) | (static_cast<std::uint64_t>(hi[1]) << 8) |
                      (static_cast<std::uint64_t>(hi[2]) << 16) | (static_cast<std::uint64_t>(hi[3]) << 24);
    return (h << 16) | static_cast<std::uint64_t>(lo[0] | (lo[1] << 8));
}

void write_counter(File& f, std::uint64_t c) {
    char lo[2] = {static_cast<char>(c), static_cast<char>(c >> 8)};
    char hi[4];
    put32(hi, static_cast<std::uint32_t>(c >> 16));
    f.write_at(2, lo, 2);
    f.write_at(kNtxCounterHigh, hi, 4);
}

// Puts the files back from the entries (last first), cuts grown files to their old
// size and moves every index counter past the values written meanwhile.
// With take_locks, each file is held under its writers' lock meanwhile.
void restore(const std::vector<Entry>& entries, bool take_locks) {
    struct Open {
        std::string path;
        File f;
        std::uint64_t orig_size = 0;
        std::uint64_t counter = 0;
    };
    std::vector<Open> files;
    for (const auto& e : entries) {
        if (e.kind != kSize) continue;
        bool seen = false;
        for (auto& o : files) seen = seen || o.path == e.path;
        if (seen) continue;
        Open o;
        o.path = e.path;
        o.orig_size = e.len;
        try {
            o.f = File(e.path, File::Mode::ReadWrite);
        } catch (const Error& err) {
            if (err.kind() == ErrorKind::NotFound) continue;  // replaced or removed since
            throw;
        }
        o.f.set_journaled(false);
        if (take_locks) {
            const bool ix = is_index(o.path);
            if ((ix || is_table(o.path)) &&
                !o.f.lock_within(ix ? kNtxLockOffset : kHeaderLockOffset, 1, true, g_tx_lock_wait_ms))
                throw Error(ErrorKind::Sharing, "File sedang dipakai: " + o.path);
        }
        if (is_index(o.path)) o.counter = read_counter(o.f);
        files.push_back(std::move(o));
    }
    auto find = [&](const std::string& p) -> File* {
        for (auto& o : files)
            if (o.path == p) return &o.f;
        return nullptr;
    };
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind != kRegion) continue;
        if (File* f = find(it->path)) f->write_at(it->off, it->data, static_cast<std::size_t>(it->len));
    }
    for (auto& o : files) {
        if (o.f.size() > o.orig_size) o.f.truncate(o.orig_size);
        if (is_index(o.path) && o.orig_size >= 1024) write_counter(o.f, std::max(o.counter, read_counter(o.f)) + 1);
        if (g_durable) o.f.sync();
    }
}

std::vector<char> slurp(File& f) {
    std::vector<char> b(static_cast<std::size_t>(f.size()));
    b.resize(f.read_at(0, b.data(), b.size()));
    return b;
}

void finish(Tx& tx, bool rolled_back) {
    tx.rolling = true;  // over: the members' releases are not deferred again
    auto members = tx.members;
    tx.members.clear();
    for (auto* m : members) {
        try {
            m->tx_finished(rolled_back);
        } catch (...) {
        }
    }
    tx.kept.clear();
}

// A forked child runs none of its parent's transaction: it must neither write to the
// parent's journal nor release the locks it shares with the parent.
void forget_in_child() {
    g_tx = nullptr;
    g_kept = new std::map<std::string, KeptJournal>();  // the parent's stay the parent's
}
struct AtFork {
    AtFork() { ::pthread_atfork(nullptr, nullptr, forget_in_child); }
} g_at_fork;

}  // namespace

void set_durable(bool on) { g_durable = on; }
bool durable() { return g_durable; }
bool in_transaction() { return g_tx != nullptr && !g_tx->rolling; }

Transaction::Transaction() {
    if (g_tx) {
        ++g_tx->depth;
        return;
    }
    g_tx = new Tx();
    g_tx->depth = 1;
    outer_ = true;
}

Transaction::~Transaction() {
    if (!outer_) {
        if (g_tx) --g_tx->depth;
        return;
    }
    if (!done_) rollback();
}

void Transaction::commit() {
    if (!outer_ || done_) return;
    Tx& tx = *g_tx;
    for (TxMember* m : std::vector<TxMember*>(tx.members)) m->tx_committing();
    if (tx.jf.is_open()) {
        if (g_durable) {
            for (auto& s : tx.files) {
                try {
                    File f(s.path, File::Mode::ReadWrite);
                    f.sync();
                } catch (const Error& e) {
                    if (e.kind() != ErrorKind::NotFound) throw;
                }
            }
        }
        invalidate_and_keep(tx);
    }
    done_ = true;
    finish(tx, false);
    delete g_tx;
    g_tx = nullptr;
}

void Transaction::rollback() {
    if (!outer_ || done_) return;
    done_ = true;
    Tx& tx = *g_tx;
    tx.rolling = true;
    if (tx.jf.is_open()) {
        try {
            std::vector<char> j = slurp(tx.jf);
            std::vector<Entry> entries;
            parse(j, entries);
            restore(entries, false);
            invalidate_and_keep(tx);
        } catch (...) {
            // Left hot: the next open in that directory finishes the rollback.
        }
        tx.jf.close();
    }
    finish(tx, true);
    delete g_tx;
    g_tx = nullptr;
}

void tx_join(TxMember* m) {
    if (!g_tx) return;
    if (std::find(g_tx->members.begin(), g_tx->members.end(), m) == g_tx->members.end()) g_tx->members.push_back(m);
}

void tx_leave(TxMember* m) {
    if (!g_tx) return;
    auto& v = g_tx->members;
    v.erase(std::remove(v.begin(), v.end(), m), v.end());
}

bool tx_holds(const File& f, std::uint64_t off) {
    if (!g_tx || g_tx->held.empty()) return false;
    const auto id = f.identity();
    return std::find(g_tx->held.begin(), g_tx->held.end(), std::make_tuple(id.first, id.second, off)) !=
           g_tx->held.end();
}

void tx_hold(const File& f, std::uint64_t off) {
    if (!g_tx) return;
    const auto id = f.identity();
    const auto k = std::make_tuple(id.first, id.second, off);
    if (std::find(g_tx->held.begin(), g_tx->held.end(), k) == g_tx->held.end()) g_tx->held.push_back(k);
}

void tx_keep_open(File&& f) {
    if (g_tx && f.is_open()) g_tx->kept.push_back(std::move(f));
}

int tx_lock_wait_ms() { return g_tx_lock_wait_ms; }
void set_tx_lock_wait_ms(int ms) { g_tx_lock_wait_ms = ms > 0 ? ms : 20000; }

void tx_before_write(File& f, std::uint64_t off, std::uint64_t n) {
    if (!g_tx || g_tx->rolling) return;
    protect(*g_tx, f, off, n);
    if (g_durable && g_tx->unsynced) {
        g_tx->jf.sync();
        g_tx->unsynced = false;
    }
}

void tx_protect(File& f, std::uint64_t off, std::uint64_t n) {
    if (!g_tx || g_tx->rolling || !f.journaled()) return;
    protect(*g_tx, f, off, n);
}

void tx_before_truncate(File& f, std::uint64_t size) {
    if (!g_tx || g_tx->rolling) return;
    const std::uint64_t cur = f.size();
    if (size < cur) tx_before_write(f, size, cur - size);
    else tx_before_write(f, cur, 0);
}

std::vector<std::string> finished_records(const std::string& dir, const std::string& prefix,
                                          const std::string& suffix) {
    std::error_code ec;
    std::vector<std::string> found;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        if (ends_with(name, suffix)) {
            found.push_back(it->path().string());
        } else if (ends_with(name, ".tmp")) {
            try {
                File t(it->path().string(), File::Mode::ReadWrite);
                if (t.try_lock(0, 1, true)) ::unlink(it->path().c_str());
            } catch (const Error&) {
            }
        }
    }
    return found;
}

namespace {

std::vector<std::pair<dev_t, ino_t>>& private_dirs() {
    static std::vector<std::pair<dev_t, ino_t>> v;
    return v;
}

}  // namespace

void set_private_directory(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return;
    auto& v = private_dirs();
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(v.begin(), v.end(), id) == v.end()) v.push_back(id);
}

bool is_private_directory(const std::string& dir) {
    const auto& v = private_dirs();
    if (v.empty()) return false;
    struct stat st {};
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
    return std::find(v.begin(), v.end(), std::pair<dev_t, ino_t>{st.st_dev, st.st_ino}) != v.end();
}

int recover_journals(const std::string& dir_in) {
    const std::string dir = dir_in.empty() ? std::string(".") : dir_in;
    // A ".tmp" journal is still being set up, or was left by a writer killed before its
    // first change: nothing to roll back.
    const std::vector<std::string> found = finished_records(dir, kJournalPrefix, ".jrn");
    int done = 0;
    for (const auto& path : found) {
        File jf;
        try {
            jf = File(path, File::Mode::ReadWrite);
        } catch (const Error&) {
            continue;  // finished meanwhile
        }
        jf.set_journaled(false);
        // Byte 1 is held by whoever is looking at the journal (and recovering it);
        // byte 0 by its writer.
        if (!jf.try_lock(1, 1, true)) jf.lock(1, 1, true);
        if (!jf.names_this_file()) continue;  // recovered by the one we waited for
        if (!jf.try_lock(0, 1, true)) continue;  // its writer is alive
        std::vector<char> j = slurp(jf);
        std::vector<Entry> entries;
        if (parse(j, entries)) {
            restore(entries, true);
            ++done;
        }
        ::unlink(path.c_str());
        if (g_durable) sync_dir(dir);
    }
    return done;
}

}  // namespace storage
