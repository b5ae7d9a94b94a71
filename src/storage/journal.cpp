#include "storage/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "storage/error.h"
#include "storage/file.h"

namespace storage {

namespace {

namespace fs = std::filesystem;

// Journal layout (little-endian):
//   header, 32 bytes: "PTJRNL01", nonce (8), checksum of the first 16 bytes (8), the
//   writer's slot plus one (4), zero
//   entries, each: kind (1: original bytes, 2: original size), 3 zero bytes, name
//   length (4), offset (8), length or size (8), the file's name (relative to the
//   journal's directory), the bytes (kind 1 only), checksum of all that (8).
// Checksums are FNV-1a 64 seeded with the nonce, new for every transaction: a torn entry,
// or one left from an earlier transaction in a journal kept for reuse, ends the list.
constexpr char kMagic[8] = {'P', 'T', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::size_t kHeader = 32;
constexpr std::size_t kEntryHead = 24;
constexpr std::uint8_t kRegion = 1;
constexpr std::uint8_t kSize = 2;
constexpr std::uint8_t kGone = 3;  // the name was renamed or removed by the transaction itself
// A size entry's size for a file the transaction never cuts (a shared table it changed
// without appending: others' committed appends stay).
constexpr std::uint64_t kNoCut = ~std::uint64_t{0};
// A transaction writing to several directories has one commit point for them all: a
// super-journal (same layout, its own magic) in the first directory, naming each
// directory journal (kMember: the journal's path relative to the super-journal's
// directory); each directory journal names it back (kSuper: its path relative to the
// journal's directory, its nonce in the offset field). Zeroing its header is the commit.
constexpr char kSuperMagic[8] = {'P', 'T', 'S', 'U', 'P', 'E', 'R', '1'};
constexpr const char* kSuperSuffix = ".sjr";
constexpr std::uint8_t kSuper = 4;
constexpr std::uint8_t kMember = 5;
// How long a change waits for another workstation's lock inside a transaction before
// giving up (locks held to the end of a transaction could otherwise wait on each other).
// Tests shorten it to see a give-up quickly.
int g_tx_lock_wait_ms = 20000;
// A rollback waits this long for a lock before letting go of what it holds and trying
// again (the holder may be waiting for the rollback lock to roll back the same journal).
constexpr int kRecoverWaitMs = 200;
// Pending changes past this size are written out before the commit (journal first).
constexpr std::size_t kSpillBytes = std::size_t{16} << 20;

// The directory's state file, read and written with plain reads and writes (never
// mapped: machines sharing the directory over a network would not see each other's
// writes to a mapping). Header: "PTSTATE2", an epoch (random, new whenever the file is
// rebuilt), the rollback counter, a checksum of those 24 bytes; then one flag byte per
// writer slot from kSlotBase. Locks: kRecoverLock while a rollback runs (or the file is
// rebuilt); kSlotLock + s by the writer owning slot s, for as long as it lives.
constexpr const char* kStateName = ".piutang-journal.state";
constexpr std::size_t kStateSize = 4096;
constexpr char kStateMagic[8] = {'P', 'T', 'S', 'T', 'A', 'T', 'E', '2'};
constexpr std::size_t kSlotBase = 64;
constexpr std::size_t kSlots = 256;
constexpr std::uint64_t kRecoverLock = std::uint64_t{1} << 20;
constexpr std::uint64_t kSlotLock = (std::uint64_t{1} << 20) + 16;
// Readers that must see each save whole: a counter per group of files (64 groups, by the
// file's name), raised by a writer before it writes their data, and per writer slot the
// groups it is writing (kept until its commit point). Savers hold kGateLock shared while
// they write data; a reader that must not be overtaken holds it exclusively, having first
// taken kIntentLock, which savers pass through shared on their way to the gate (so that a
// stream of saves cannot keep the reader out).
constexpr std::size_t kCounterBase = 1024;
constexpr std::size_t kGroups = 64;
constexpr std::size_t kMaskBase = 2048;
constexpr std::uint64_t kGateLock = kRecoverLock + 8;
constexpr std::uint64_t kIntentLock = kRecoverLock + 9;
constexpr std::uint64_t kCountLock = kRecoverLock + 10;
// A saver that finds the gate held holds kWaitLock shared while it waits: the holder, a
// gathering, gives way once it has held the gate kHoldAtLeast (a short pass ends first,
// however many saves come); it looks every kGiveWayLook. A holder that does not give way
// within kGiveWayMs (stopped, or away from its reads) is written past.
constexpr std::uint64_t kWaitLock = kRecoverLock + 11;
constexpr int kGiveWayMs = 1000;
constexpr std::chrono::milliseconds kHoldAtLeast{250};
constexpr std::chrono::milliseconds kGiveWayLook{50};
// The header, the flags and the counters: what every look at the state reads, at once.
constexpr std::size_t kLookBytes = kCounterBase + 8 * kGroups;
// Held shared by every process with the state file open: a clean end removes the file it
// created only when it gets this byte alone.
constexpr std::uint64_t kUseLock = kRecoverLock + 12;

std::atomic<std::uint64_t> g_syncs{0};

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

int write_rank(const std::string& path) {
    const RestoreHook* h = hook_of(path);
    return h ? h->write_rank : 1;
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

bool g_durable = true;

}  // namespace

// ---------------------------------------------------------------------------------
// The directory's shared state

struct DirState {
    std::uint64_t dev = 0, ino = 0;
    std::string dir;
    File f;    // the flags, the counter, the rollback lock
    File own;  // this process's slot lock, on a description of its own
    int slot = -1;
    int live = 0;  // journals of this process live in the directory (flag set)
    bool gate = false;        // this process holds the gate shared (writing data)
    std::uint64_t groups = 0;  // the file groups it is writing (its slot's mask)
    unsigned forks = 0;  // the process generation its descriptors belong to
    std::uint64_t counters[kGroups] = {};  // the group counters as this process last read them
    // Dead writers whose flags the last rollback here had to leave up (a journal naming a
    // file that cannot be found), while the header still reads `stuck_at`.
    std::bitset<kSlots> stuck;
    std::uint64_t stuck_at = 0;
    bool created = false;  // this process made the state file
    // Hot journals that had to be kept (a file they name is missing), and the directory
    // as it was when they were listed: tried again only once it changed.
    struct KeptHot {
        std::string journal, missing, missing_path;
        std::vector<std::string> names;  // the files it covers (refused meanwhile)
    };
    std::vector<KeptHot> kept;
    std::string kept_mark;
};

namespace {

unsigned g_forks = 0;  // raised in a forked child: inherited descriptors share their locks
std::uint64_t next_nonce();

// The state file opened and its use byte held shared (`created`: this open made it). A
// file removed by another's clean end between the open and the lock is opened again.
File open_state(const std::string& path, bool& created) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        File f;
        created = false;
        try {
            f = File(path, File::Mode::ReadWrite);
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::NotFound) throw;
            try {
                f = File(path, File::Mode::CreateNew);
                created = true;
            } catch (const Error&) {
                continue;
            }
        }
        f.set_journaled(false);
        if (f.try_lock(kUseLock, 1, false) && f.names_this_file()) return f;
    }
    throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
}

std::vector<DirState*>& dir_states() {
    static auto* v = new std::vector<DirState*>();  // kept to the end: handles point here
    return *v;
}

// A descriptor of the state file opened by a parent process shares its locks with the
// parent: a forked child opens its own before using it.
DirState* own(DirState* d) {
    if (d && d->forks != g_forks) {
        d->forks = g_forks;
        d->slot = -1;
        d->live = 0;
        d->gate = false;
        d->groups = 0;
        d->kept.clear();
        d->own.close();  // the parent's slot lock stays the parent's
        try {
            bool created = false;
            d->f = open_state(d->dir + "/" + kStateName, created);
        } catch (const Error&) {
        }
    }
    return d;
}

std::string state_path(const DirState& d) { return d.dir + "/" + kStateName; }

// The state file's bytes are the locking protocol's, not data: written directly.
void state_write(DirState& d, std::uint64_t off, const void* b, std::size_t n) {
    if (::pwrite(d.f.native(), b, n, static_cast<off_t>(off)) != static_cast<ssize_t>(n))
        throw io_error("Gagal menulis", state_path(d));
}

// Bytes of the state file; a part past its end reads as zeros (false).
bool state_read(const DirState& d, std::uint64_t off, char* b, std::size_t n) {
    const std::size_t got = d.f.read_at(off, b, n);
    if (got == n) return true;
    std::memset(b + got, 0, n - got);
    return false;
}

// The header and the flags, in one read (with the group counters, kept in the DirState).
struct Head {
    bool valid = false;
    std::uint64_t epoch = 0, counter = 0;
    char flags[kSlots] = {};
    // What a handle compares to learn of a rollback: changes with the counter and with
    // every rebuild of the file.
    std::uint64_t stamp() const { return epoch ^ counter; }
};

void head_bytes(char* b, std::uint64_t epoch, std::uint64_t counter) {
    std::memset(b, 0, kSlotBase);
    std::memcpy(b, kStateMagic, 8);
    put64(b + 8, epoch);
    put64(b + 16, counter);
    put64(b + 24, checksum(epoch, b, 24));
}

Head read_head(DirState& d) {
    Head h;
    char b[kLookBytes];
    if (!state_read(d, 0, b, sizeof b) || std::memcmp(b, kStateMagic, 8) != 0) return h;
    h.epoch = get64(b + 8);
    h.counter = get64(b + 16);
    if (get64(b + 24) != checksum(h.epoch, b, 24)) return h;
    std::memcpy(h.flags, b + kSlotBase, kSlots);
    h.valid = true;
    for (std::size_t g = 0; g < kGroups; ++g) d.counters[g] = get64(b + kCounterBase + 8 * g);
    return h;
}

// A state file found short, zeroed or garbled is written anew, under the rollback lock
// (`locked`: the caller holds it) and the counters' lock: a new epoch (every handle drops
// its caches and every reader's pass runs again), a flag up for every slot whose lock a
// writer holds, the group counters moved to values nobody saw.
void rebuild(DirState& d, bool locked);

int roll_back_dir(const std::string& dir, const std::string& opening, DirState* d, bool lock_taken, bool& stuck,
                  const std::bitset<kSlots>* dead = nullptr, bool* lingering = nullptr);

Head valid_head(DirState& d, bool locked = false) {
    Head h = read_head(d);
    if (h.valid) return h;
    rebuild(d, locked);
    // The flags of dead writers went with the damage: their journals are found by listing.
    if (!locked) {
        bool stuck = false;
        roll_back_dir(d.dir, {}, &d, false, stuck);
    }
    h = read_head(d);
    if (!h.valid) throw Error(ErrorKind::Io, "File " + state_path(d) + " rusak dan tidak dapat dibuat ulang");
    return h;
}

void rebuild(DirState& d, bool locked) {
    const auto busy = [&] { return Error(ErrorKind::Sharing, "File sedang dipakai: " + state_path(d)); };
    if (!locked && !d.f.lock_within(kRecoverLock, 1, true, g_tx_lock_wait_ms)) throw busy();
    const bool counted = d.f.lock_within(kCountLock, 1, true, g_tx_lock_wait_ms);
    try {
        if (!counted) throw busy();
        if (read_head(d).valid && d.f.size() >= kStateSize) {
            d.f.unlock(kCountLock, 1);
            if (!locked) d.f.unlock(kRecoverLock, 1);
            return;  // rebuilt by another meanwhile
        }
        std::vector<char> b(kStateSize, 0);
        const std::uint64_t epoch = next_nonce();
        head_bytes(b.data(), epoch, 0);
        for (std::size_t s = 0; s < kSlots; ++s)
            b[kSlotBase + s] = d.f.locked_elsewhere(kSlotLock + s, 1) ? 1 : 0;
        for (std::size_t g = 0; g < kGroups; ++g) put64(b.data() + kCounterBase + 8 * g, epoch);
        state_write(d, 0, b.data(), b.size());
        if (d.f.size() > kStateSize) d.f.truncate(kStateSize);
    } catch (...) {
        if (counted) d.f.unlock(kCountLock, 1);
        if (!locked) d.f.unlock(kRecoverLock, 1);
        throw;
    }
    d.f.unlock(kCountLock, 1);
    if (!locked) d.f.unlock(kRecoverLock, 1);
}

DirState* state_for_dir(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return nullptr;
    for (auto* d : dir_states())
        if (d->dev == st.st_dev && d->ino == st.st_ino) return own(d);
    if (is_private_directory(dir)) return nullptr;
    const std::string path = dir + "/" + kStateName;
    File f;
    bool created = false;
    try {
        f = open_state(path, created);
    } catch (const Error&) {
        return nullptr;
    }
    auto d = std::make_unique<DirState>();
    d->created = created;
    d->dev = st.st_dev;
    d->ino = st.st_ino;
    d->dir = dir;
    d->f = std::move(f);
    d->forks = g_forks;
    try {
        valid_head(*d);  // a new file is written here by its first user
    } catch (const Error&) {
        return nullptr;
    }
    dir_states().push_back(d.get());
    return d.release();
}

void set_flag(DirState& d, std::size_t s, bool on) {
    const char b = on ? 1 : 0;
    state_write(d, kSlotBase + s, &b, 1);
}

unsigned group_index(const std::string& name) {
    const std::string n = lower(fs::path(name).filename().string());
    return static_cast<unsigned>(checksum(0, n.data(), n.size()) % kGroups);
}

std::uint64_t group_of(const std::string& name) { return std::uint64_t{1} << group_index(name); }

void set_mask(DirState& d, std::uint64_t groups) {
    char b[8];
    put64(b, groups);
    state_write(d, kMaskBase + 8 * static_cast<std::uint64_t>(d.slot), b, 8);
}

// Through the save gate (shared, by way of its intent byte) before writing data. A
// gathering holding it is asked to give way; one that does not within kGiveWayMs is
// written past (false): its pass sees the counters move and runs again.
bool pass_gate(DirState& d) {
    File& f = d.own;
    bool intent = f.try_lock(kIntentLock, 1, false);
    bool gate = intent && f.try_lock(kGateLock, 1, false);
    if (gate) {
        f.unlock(kIntentLock, 1);
        return true;
    }
    const bool asking = f.try_lock(kWaitLock, 1, false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveWayMs);
    while (!gate && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        intent = intent || f.try_lock(kIntentLock, 1, false);
        gate = intent && f.try_lock(kGateLock, 1, false);
    }
    if (asking) f.unlock(kWaitLock, 1);
    if (intent) f.unlock(kIntentLock, 1);
    return gate;
}

// Before this process writes data of the file groups (its flag is up): through the gate,
// its slot's mask, and the groups' counters raised.
void begin_writing(DirState& d, std::uint64_t groups) {
    if (d.slot < 0 || groups == 0) return;
    const auto busy = [&] { return Error(ErrorKind::Sharing, "File sedang dipakai: " + state_path(d)); };
    if (!d.gate) d.gate = pass_gate(d);
    if ((d.groups | groups) != d.groups) {
        d.groups |= groups;
        set_mask(d, d.groups);
    }
    if (!d.own.lock_within(kCountLock, 1, true, g_tx_lock_wait_ms)) throw busy();
    char c[kGroups * 8];
    state_read(d, kCounterBase, c, sizeof c);
    for (std::size_t g = 0; g < kGroups; ++g)
        if (groups & (std::uint64_t{1} << g)) put64(c + 8 * g, get64(c + 8 * g) + 1);
    try {
        state_write(d, kCounterBase, c, sizeof c);
    } catch (...) {
        d.own.unlock(kCountLock, 1);
        throw;
    }
    d.own.unlock(kCountLock, 1);
}

// After the commit point (or the rollback): the mask down, the gate let go.
void end_writing(DirState& d) {
    if (d.groups != 0 && d.slot >= 0) set_mask(d, 0);
    d.groups = 0;
    if (d.gate) d.own.unlock(kGateLock, 1);
    d.gate = false;
}

// This process's flag goes up before its first journal here becomes valid.
void mark_live(DirState* d) {
    if (!own(d)) return;
    if (d->live++ > 0) return;
    if (d->slot < 0) {
        try {
            if (!d->own.is_open()) {
                d->own = File(state_path(*d), File::Mode::ReadWrite);
                d->own.set_journaled(false);
            }
            // A flag still up belongs to a dead writer not rolled back yet: left to the rollback.
            const Head h = valid_head(*d);
            for (std::size_t s = 0; s < kSlots && d->slot < 0; ++s)
                if (h.flags[s] == 0 && d->own.try_lock(kSlotLock + s, 1, true)) {
                    if (read_head(*d).flags[s] == 0) d->slot = static_cast<int>(s);
                    else d->own.unlock(kSlotLock + s, 1);
                }
        } catch (...) {
            --d->live;
            throw;
        }
        if (d->slot < 0) {
            --d->live;
            throw Error(ErrorKind::Sharing, "Terlalu banyak penyimpanan bersamaan di " + d->dir);
        }
    }
    try {
        set_flag(*d, static_cast<std::size_t>(d->slot), true);
    } catch (...) {
        --d->live;
        throw;
    }
}

void mark_done(DirState* d) {
    if (!d || d->live == 0) return;
    if (--d->live > 0 || d->slot < 0) return;
    try {
        end_writing(*d);
        set_flag(*d, static_cast<std::size_t>(d->slot), false);
    } catch (...) {
    }
}

// A journal this process could not put back: the flag stays up and its lock goes, so
// that the others see a dead writer and roll it back.
void abandon_slot(DirState* d) {
    if (!d || d->slot < 0) return;
    if (d->gate) d->own.unlock(kGateLock, 1);
    d->gate = false;
    d->groups = 0;  // its mask stays up until the rollback
    d->own.unlock(kSlotLock + static_cast<std::uint64_t>(d->slot), 1);
    d->slot = -1;
    d->live = 0;
}

// Under the rollback lock: the counter raised (a damaged header is rebuilt instead,
// which changes every handle's stamp as well).
void bump_generation(DirState* d) {
    if (!d) return;
    const Head h = read_head(*d);
    if (!h.valid) {
        rebuild(*d, true);
        return;
    }
    char b[kSlotBase];
    head_bytes(b, h.epoch, h.counter + 1);
    state_write(*d, 0, b, 32);
}

// A flag up (not this process's) whose writer is dead, or a rollback at work.
bool hot_in(DirState& d, const Head& h) {
    bool any = false;
    for (std::size_t s = 0; s < kSlots; ++s) {
        if (h.flags[s] == 0 || static_cast<int>(s) == d.slot) continue;
        any = true;
        if (!d.f.locked_elsewhere(kSlotLock + s, 1)) return true;
    }
    // Every flag's writer alive, or a rollback holding their locks: one at work shows.
    return any && d.f.locked_elsewhere(kRecoverLock, 1);
}

std::atomic<std::uint64_t> g_attempts{0};

// What changes with the directory: the state file's stamp and flags, the directory's time.
std::string dir_mark(DirState& d) {
    const Head h = read_head(d);
    struct stat st {};
    ::stat(d.dir.c_str(), &st);
    return std::to_string(h.stamp()) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::string(h.flags, kSlots);
}

// The directory is as it was when its hot journals had to be kept and none of the files
// they miss came back: another attempt would find the same.
bool kept_unchanged(DirState& d) {
    if (d.kept.empty() || dir_mark(d) != d.kept_mark) return false;
    struct stat st {};
    return std::none_of(d.kept.begin(), d.kept.end(),
                        [&](const DirState::KeptHot& k) { return ::stat(k.missing_path.c_str(), &st) == 0; });
}

}  // namespace

DirState* dir_state_of(const std::string& file_path) { return state_for_dir(dir_of(file_path)); }

std::uint64_t dir_generation(DirState* d) {
    if (!own(d) || !d->f.is_open()) return 0;
    return valid_head(*d).stamp();
}

unsigned file_group(const std::string& path) { return group_index(path); }

std::uint64_t dir_group_seen(DirState* d, unsigned group) {
    if (!own(d) || !d->f.is_open()) return 0;
    return d->counters[group % kGroups];
}

std::uint64_t dir_group_read(DirState* d, unsigned group) {
    char b[8] = {};
    if (own(d) && d->f.is_open()) state_read(*d, kCounterBase + 8 * (group % kGroups), b, sizeof b);
    return get64(b);
}

// ---------------------------------------------------------------------------------
// Transactions

namespace {

using Extents = std::map<std::uint64_t, std::vector<char>>;
using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Puts bytes into the extents, merging what they overlap or touch.
void put_extent(Extents& e, std::uint64_t off, const char* p, std::size_t n) {
    const std::uint64_t end = off + n;
    auto it = e.upper_bound(off);
    if (it != e.begin()) {
        auto pv = std::prev(it);
        if (pv->first + pv->second.size() >= off) it = pv;
    }
    // The common cases: inside one extent, or growing it at its end.
    if (it != e.end() && it->first <= off) {
        auto nx = std::next(it);
        if (nx == e.end() || nx->first > end) {
            auto& v = it->second;
            const std::size_t at = static_cast<std::size_t>(off - it->first);
            if (at + n > v.size()) v.resize(at + n);
            std::memcpy(v.data() + at, p, n);
            return;
        }
    }
    auto first = it;
    std::uint64_t from = off, to = end;
    for (; it != e.end() && it->first <= end; ++it) {
        from = std::min(from, it->first);
        to = std::max<std::uint64_t>(to, it->first + it->second.size());
    }
    std::vector<char> merged(static_cast<std::size_t>(to - from), 0);
    for (auto j = first; j != it; ++j)
        std::memcpy(merged.data() + (j->first - from), j->second.data(), j->second.size());
    std::memcpy(merged.data() + (off - from), p, n);
    e.erase(first, it);
    e.emplace(from, std::move(merged));
}

// Drops everything at or past size.
void cut_extents(Extents& e, std::uint64_t size) {
    auto it = e.lower_bound(size);
    e.erase(it, e.end());
    if (!e.empty()) {
        auto& last = *std::prev(e.end());
        if (last.first + last.second.size() > size) last.second.resize(static_cast<std::size_t>(size - last.first));
    }
}

// The first of the sorted, merged ranges that ends at or past a.
Ranges::const_iterator first_reaching(const Ranges& r, std::uint64_t a) {
    return std::lower_bound(r.begin(), r.end(), a,
                            [](const std::pair<std::uint64_t, std::uint64_t>& x, std::uint64_t v) { return x.second < v; });
}

// [a, b) minus the sorted, merged ranges.
Ranges gaps_of(const Ranges& saved, std::uint64_t a, std::uint64_t b) {
    Ranges gaps;
    std::uint64_t at = a;
    for (auto it = first_reaching(saved, a); it != saved.end(); ++it) {
        const auto& [x, y] = *it;
        if (x >= b) break;
        if (x > at) gaps.emplace_back(at, x);
        at = std::max(at, y);
        if (at >= b) break;
    }
    if (at < b) gaps.emplace_back(at, b);
    return gaps;
}

// Adds [a, b) to the sorted ranges, merging what it overlaps or touches.
void add_range(Ranges& r, std::uint64_t a, std::uint64_t b) {
    auto first = r.begin() + (first_reaching(r, a) - r.cbegin());
    auto last = first;
    for (; last != r.end() && last->first <= b; ++last) {
        a = std::min(a, last->first);
        b = std::max(b, last->second);
    }
    r.insert(r.erase(first, last), {a, b});
}

// A file changed by the running transaction.
struct FileTx {
    std::uint64_t dev = 0, ino = 0;
    std::string dir, name;
    DirState* ds = nullptr;
    File f;                // a descriptor of its own, for the writes at the commit
    bool through = false;  // private directory: written at once, not journaled
    // The size a rollback cuts the file back to: its size when this transaction took the
    // lock that keeps others from growing it (an index's, a table's header lock for its
    // append). A shared table changed without that lock grows under others' appends
    // meanwhile: `cut` stays false, nothing is ever cut, and its size is read again.
    std::uint64_t orig = 0;
    bool cut = true;
    bool size_locked = false;  // the growth lock is held: `cut` stays true from here on
    std::uint64_t logged_orig = 0;  // the size entry in the journal (kNoCut: never cut)
    std::uint64_t disk = 0;   // size on disk now
    std::uint64_t floor = 0;  // lowest size cut to since the last write-out
    std::uint64_t size = 0;   // size as this process sees it
    Extents pend;
    Ranges saved;  // regions whose original bytes are in the journal
    bool logged = false;  // a size entry is in the journal (as logged_orig)
    bool written = false;  // some of it reached the disk: synced at the commit
};

struct DirJournal {
    std::uint64_t dev = 0, ino = 0;
    std::string dir;
    DirState* ds = nullptr;
    File jf;
    std::string jpath;
    std::uint64_t jsize = 0;
    std::uint64_t nonce = 0;
    bool live = false;  // its header is valid (or about to be: the flag is up)
    bool unsynced = false;
    bool in_super = false;  // named by the transaction's super-journal, and naming it
    const char* magic = kMagic;
    std::vector<char> buf;    // header and entries not written yet
    std::uint64_t buf_at = 0;  // where they go
};

struct Tx {
    int depth = 0;
    bool rolling = false;
    bool spilled = false;
    std::size_t pend_bytes = 0;
    std::vector<std::unique_ptr<FileTx>> files;
    // By descriptor number: the file's changes, or null when looked up and not changed here.
    struct FdSlot {
        FileTx* ft = nullptr;
        bool known = false;
    };
    std::vector<FdSlot> by_fd;
    FdSlot& slot(int fd) {
        if (static_cast<std::size_t>(fd) >= by_fd.size()) by_fd.resize(static_cast<std::size_t>(fd) + 16);
        return by_fd[static_cast<std::size_t>(fd)];
    }
    std::vector<DirJournal> journals;
    std::unique_ptr<DirJournal> super;  // once the transaction writes to two directories
    std::vector<TxMember*> members;
    std::vector<File> kept;  // files of members gone early: their locks stay to the end
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> held;  // dev, inode, offset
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
using KeptJournals = std::map<std::pair<std::uint64_t, std::uint64_t>, KeptJournal>;
KeptJournals* g_kept = new KeptJournals();
// The same for super-journals, by the directory they live in.
KeptJournals* g_kept_super = new KeptJournals();

FileTx* lookup(Tx& tx, const File& f, bool create) {
    const int fd = f.native();
    if (static_cast<std::size_t>(fd) < tx.by_fd.size()) {
        const Tx::FdSlot& known = tx.by_fd[static_cast<std::size_t>(fd)];
        if (known.known && (known.ft || !create)) return known.ft;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw io_error("Gagal membaca", f.path());
    for (auto& ft : tx.files)
        if (ft->dev == static_cast<std::uint64_t>(st.st_dev) && ft->ino == static_cast<std::uint64_t>(st.st_ino)) {
            tx.slot(fd) = {ft.get(), true};
            return ft.get();
        }
    if (!create) {
        tx.slot(fd) = {nullptr, true};
        return nullptr;
    }
    auto ft = std::make_unique<FileTx>();
    ft->dev = static_cast<std::uint64_t>(st.st_dev);
    ft->ino = static_cast<std::uint64_t>(st.st_ino);
    ft->dir = dir_of(f.path());
    ft->name = fs::path(f.path()).filename().string();
    ft->through = is_private_directory(ft->dir);
    if (!ft->through) {
        ft->ds = state_for_dir(ft->dir);
        ft->f = f.dup();
    }
    ft->orig = ft->disk = ft->floor = ft->size = static_cast<std::uint64_t>(st.st_size);
    // Other descriptors of this file looked up before now find it.
    for (auto& k : tx.by_fd)
        if (!k.ft) k.known = false;
    tx.files.push_back(std::move(ft));
    tx.slot(fd) = {tx.files.back().get(), true};
    return tx.files.back().get();
}

// A file others may grow meanwhile (not cut by this transaction): their committed
// appends are read from the file, past the size noted when the transaction began.
void grown_meanwhile(FileTx& ft) {
    struct stat st {};
    if (::fstat(ft.f.native(), &st) != 0) return;
    const auto real = static_cast<std::uint64_t>(st.st_size);
    if (real <= ft.disk) return;
    if (ft.floor == ft.disk) ft.floor = real;
    ft.disk = real;
    ft.size = std::max(ft.size, real);
}

// A new nonce per transaction: entries left from an earlier one never pass for this one's.
std::uint64_t next_nonce() {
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

// Adds an entry to the journal's buffer; `fill` puts its data_len bytes in place and
// returns how many it really has (fewer: the entry is cut to them).
template <class Fill>
void append_entry_with(DirJournal& j, std::uint8_t kind, const std::string& name, std::uint64_t off, std::uint64_t len,
                       std::size_t data_len, Fill&& fill) {
    const std::size_t at = j.buf.size();
    j.buf.resize(at + kEntryHead + name.size() + data_len + 8);
    char* e = j.buf.data() + at;
    std::memset(e, 0, kEntryHead);
    std::memcpy(&e[kEntryHead], name.data(), name.size());
    std::size_t got = 0;
    try {
        if (data_len) got = fill(&e[kEntryHead + name.size()]);
    } catch (...) {
        j.buf.resize(at);
        throw;
    }
    if (got < data_len) {
        j.buf.resize(at + kEntryHead + name.size() + got + 8);
        e = j.buf.data() + at;
        if (kind == kRegion) len = got;
    }
    e[0] = static_cast<char>(kind);
    put32(&e[4], static_cast<std::uint32_t>(name.size()));
    put64(&e[8], off);
    put64(&e[16], len);
    const std::size_t size = j.buf.size() - at;
    put64(&e[size - 8], checksum(j.nonce, e, size - 8));
    j.jsize += size;
}

void append_entry(DirJournal& j, std::uint8_t kind, const std::string& name, std::uint64_t off, std::uint64_t len) {
    append_entry_with(j, kind, name, off, len, 0, [](char*) { return std::size_t{0}; });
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
        jf.lock(0, 1, true);
        // Created empty (not valid): the header comes with the first entries. A clean-up
        // may have taken it for a leftover before we locked it: then another name.
        if (jf.names_this_file()) break;
        if (attempt >= 8) throw Error(ErrorKind::Io, "Gagal membuat jurnal " + path);
    }
    if (g_durable) sync_dir(dir);
    return jf;
}

// The journal of the file's directory, valid (header written, flag up) from here on.
DirJournal& journal_for(Tx& tx, const FileTx& ft) {
    std::pair<std::uint64_t, std::uint64_t> id{0, 0};
    if (ft.ds) {
        id = {ft.ds->dev, ft.ds->ino};
    } else {
        struct stat st {};
        if (::stat(ft.dir.c_str(), &st) != 0)
            throw io_error("Gagal membuka direktori", ft.dir);
        id = {st.st_dev, st.st_ino};
    }
    for (auto& j : tx.journals)
        if (j.dev == id.first && j.ino == id.second) return j;
    DirJournal j;
    j.dev = id.first;
    j.ino = id.second;
    j.dir = ft.dir;
    j.ds = ft.ds;
    if (auto it = g_kept->find(id); it != g_kept->end()) {
        // Locked by us all along: nobody takes it for a leftover.
        j.jf = std::move(it->second.jf);
        j.jpath = it->second.path;
        g_kept->erase(it);
    }
    if (!j.jf.is_open()) j.jf = create_journal_file(ft.dir, ".jrn", j.jpath);
    j.nonce = next_nonce();
    mark_live(j.ds);
    tx.journals.push_back(std::move(j));
    DirJournal& nj = tx.journals.back();
    nj.buf.resize(kHeader);
    header_bytes(nj, nj.buf.data());
    nj.buf_at = 0;
    nj.jsize = kHeader;
    nj.live = true;  // from here on a failure rolls back through it
    return nj;
}

std::string canonical_dir(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::canonical(dir, ec);
    if (ec) p = fs::absolute(dir, ec).lexically_normal();
    return p.string();
}

// The path of `file` (a file of directory `to`) as seen from directory `from`.
std::string relative_to(const std::string& from, const std::string& to, const std::string& file) {
    return (fs::path(canonical_dir(to)) / fs::path(file).filename()).lexically_relative(canonical_dir(from)).string();
}

// Before the journals are written: once the transaction writes to two directories, the
// super-journal names every journal not named yet and is synced, and only then does each
// of those journals name the super-journal (the name goes out with its entries, before
// any data byte of it). A transaction in one directory has none.
void ensure_super(Tx& tx) {
    std::size_t live = 0;
    bool fresh = false;
    for (const auto& j : tx.journals)
        if (j.live) {
            ++live;
            fresh = fresh || !j.in_super;
        }
    if (live < 2 || !fresh) return;
    if (!tx.super) {
        const DirJournal& first = tx.journals.front();
        auto sj = std::make_unique<DirJournal>();
        sj->dev = first.dev;
        sj->ino = first.ino;
        sj->dir = first.dir;
        sj->magic = kSuperMagic;
        if (auto it = g_kept_super->find({first.dev, first.ino}); it != g_kept_super->end()) {
            if (it->second.jf.names_this_file()) {
                sj->jf = std::move(it->second.jf);
                sj->jpath = it->second.path;
            }
            g_kept_super->erase(it);
        }
        if (!sj->jf.is_open()) sj->jf = create_journal_file(first.dir, kSuperSuffix, sj->jpath);
        sj->nonce = next_nonce();
        sj->buf.resize(kHeader);
        header_bytes(*sj, sj->buf.data());
        sj->buf_at = 0;
        sj->jsize = kHeader;
        sj->live = true;
        tx.super = std::move(sj);
    }
    DirJournal& sj = *tx.super;
    for (const auto& j : tx.journals)
        if (j.live && !j.in_super) append_entry(sj, kMember, relative_to(sj.dir, j.dir, j.jpath), 0, 0);
    flush_journal(sj);
    if (g_durable) sync_file(sj.jf);
    sj.unsynced = false;
    for (auto& j : tx.journals)
        if (j.live && !j.in_super) {
            append_entry(j, kSuper, relative_to(j.dir, sj.dir, sj.jpath), sj.nonce, 0);
            j.in_super = true;
        }
}

// Writes the pending changes out: the original bytes of what they overwrite to the
// journals, the journals synced, then the data (each file from its end, so that a
// reader never finds a count before its records). With `only`, every pending change is
// journaled but only that file's bytes from `from` on are written; the rest waits.
void spill(Tx& tx, const FileTx* only = nullptr, std::uint64_t from = 0) {
    for (auto& fp : tx.files) {
        FileTx& ft = *fp;
        if (ft.through || (ft.pend.empty() && ft.floor >= ft.disk)) continue;
        DirJournal& j = journal_for(tx, ft);
        // Bytes past the cut need no entry: cutting undoes them. A file never cut keeps
        // every byte there now, whoever appended it.
        if (!ft.cut) grown_meanwhile(ft);
        const std::uint64_t keep = ft.cut ? ft.orig : ft.disk;
        const std::uint64_t logged = ft.cut ? ft.orig : kNoCut;
        if (!ft.logged || ft.logged_orig != logged) {
            append_entry(j, kSize, ft.name, 0, logged);
            ft.logged = true;
            ft.logged_orig = logged;
        }
        Ranges need;
        for (const auto& [off, v] : ft.pend) {
            const std::uint64_t end = std::min<std::uint64_t>(off + v.size(), keep);
            if (off < end) need.emplace_back(off, end);
        }
        if (ft.floor < std::min(ft.disk, keep)) need.emplace_back(ft.floor, std::min(ft.disk, keep));
        for (const auto& [a, b] : need) {
            for (const auto& [x, y] : gaps_of(ft.saved, a, b)) {
                const std::uint64_t at = x;  // a lambda may not capture a structured binding everywhere
                const std::size_t n = static_cast<std::size_t>(y - at);
                append_entry_with(j, kRegion, ft.name, at, n, n, [&](char* p) { return ft.f.read_at(at, p, n); });
                add_range(ft.saved, at, y);
            }
        }
    }
    // The groups show in this writer's mask before its journal naming them is valid: one
    // that takes a lock this process held, should it die and its locks go before its
    // slot's, waits for the rollback rather than build on bytes it puts back (secure_lock).
    std::vector<std::pair<DirState*, std::uint64_t>> writing;
    for (auto& fp : tx.files) {
        FileTx& ft = *fp;
        if (ft.through || !ft.ds || (ft.pend.empty() && ft.floor >= ft.disk) || (only && &ft != only)) continue;
        auto w = std::find_if(writing.begin(), writing.end(), [&](const auto& x) { return x.first == ft.ds; });
        if (w == writing.end()) w = writing.insert(writing.end(), {ft.ds, 0});
        w->second |= group_of(ft.name);
    }
    for (auto& [d, groups] : writing) begin_writing(*d, groups);
    ensure_super(tx);
    for (auto& j : tx.journals) flush_journal(j);
    for (auto& j : tx.journals)
        if (j.unsynced) {
            if (g_durable) sync_file(j.jf);
            j.unsynced = false;
        }
    tx.spilled = true;
    // By the kinds' ranks (tables before indexes: a key another process reads then names
    // a record already counted), whatever order the save touched the files in.
    std::vector<FileTx*> order;
    for (auto& fp : tx.files) order.push_back(&*fp);
    std::stable_sort(order.begin(), order.end(),
                     [](const FileTx* a, const FileTx* b) { return write_rank(a->name) < write_rank(b->name); });
    for (FileTx* fp : order) {
        FileTx& ft = *fp;
        if (ft.through || (ft.pend.empty() && ft.floor >= ft.disk) || (only && fp != only)) continue;
        ft.written = true;
        if (ft.floor < ft.disk) {
            ft.f.truncate(ft.floor);
            ft.disk = ft.floor;
        }
        for (auto it = ft.pend.rbegin(); it != ft.pend.rend() && it->first + it->second.size() > from; ++it) {
            // An extent across `from`: its tail now, the whole of it again at the commit.
            const std::uint64_t at = std::max(it->first, from);
            const auto n = static_cast<std::size_t>(it->first + it->second.size() - at);
            ft.f.write_at(at, it->second.data() + (at - it->first), n);
            ft.disk = std::max<std::uint64_t>(ft.disk, it->first + it->second.size());
        }
        if (ft.disk > ft.size) {
            ft.f.truncate(ft.size);
            ft.disk = ft.size;
        }
        ft.pend.erase(ft.pend.lower_bound(from), ft.pend.end());
        ft.floor = ft.disk;
    }
    if (!only) tx.pend_bytes = 0;
}

// Threads kept for the data files' syncs of every commit: all of a commit's syncs reach
// the system together (the file system joins them into one flush), and no thread is
// started per save. A forked child starts its own (the parent's do not exist there).
class SyncPool {
public:
    // Syncs every file (this thread takes a share); the first failure is rethrown.
    void run(const std::vector<File*>& files) {
        grow(std::min(files.size() - 1, kMaxThreads));
        std::unique_lock<std::mutex> lk(m_);
        files_ = &files;
        next_ = 0;
        left_ = files.size();
        err_ = nullptr;
        ++round_;
        lk.unlock();
        wake_.notify_all();
        work();
        lk.lock();
        done_.wait(lk, [&] { return left_ == 0; });
        files_ = nullptr;
        if (err_) std::rethrow_exception(err_);
    }

private:
    static constexpr std::size_t kMaxThreads = 31;  // more files share them
    // A thread that cannot be started leaves its share to the others (and this one).
    void grow(std::size_t n) {
        try {
            while (threads_ < n) {
                std::thread([this] { loop(); }).detach();
                ++threads_;
            }
        } catch (const std::system_error&) {
        }
    }
    void loop() {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lk(m_);
        for (;;) {
            wake_.wait(lk, [&] { return round_ != seen; });
            seen = round_;
            lk.unlock();
            work();
            lk.lock();
        }
    }
    // Takes files until none is left.
    void work() {
        for (;;) {
            File* f = nullptr;
            {
                std::lock_guard<std::mutex> lk(m_);
                if (!files_ || next_ >= files_->size()) return;
                f = (*files_)[next_++];
            }
            std::exception_ptr e;
            try {
                sync_file(*f);
            } catch (...) {
                e = std::current_exception();
            }
            std::lock_guard<std::mutex> lk(m_);
            if (e && !err_) err_ = e;
            if (--left_ == 0) done_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::vector<File*>* files_ = nullptr;
    std::size_t next_ = 0, left_ = 0, threads_ = 0;
    std::uint64_t round_ = 0;
    std::exception_ptr err_;
};

SyncPool* g_sync_pool = nullptr;  // never deleted: its threads wait in it to the end

// The files written, synced at once.
void sync_written(Tx& tx) {
    std::vector<File*> todo;
    for (auto& fp : tx.files)
        if (fp->written && fp->f.is_open()) todo.push_back(&fp->f);
    if (todo.empty()) return;
    if (todo.size() == 1) {
        sync_file(*todo[0]);
        return;
    }
    if (!g_sync_pool) g_sync_pool = new SyncPool();
    g_sync_pool->run(todo);
}

// The commit point (or the end of a rollback): the journal no longer counts. Kept open
// and locked for the next transaction (`sync`: synced first when durable).
void invalidate_and_keep(DirJournal& j, KeptJournals& kept = *g_kept, bool sync = true) {
    const char zero[kHeader] = {};
    try {
        j.jf.write_at(0, zero, kHeader);
        if (sync && g_durable) sync_file(j.jf);
    } catch (...) {
        // Still the journal of this transaction: a rollback (here or by another
        // process) must find it whole.
        try {
            put_header(j);
        } catch (...) {
        }
        throw;
    }
    j.live = false;
    mark_done(j.ds);
    if (j.jsize > (std::uint64_t{1} << 20)) j.jf.truncate(kHeader);
    kept[{j.dev, j.ino}] = KeptJournal{std::move(j.jf), j.jpath};
}

// A directory journal after its super-journal's commit point: it names a super-journal
// that is no longer valid, so it no longer counts whatever its own header says. It is
// left as it is (a write here could fail after the save is committed) and kept for the
// next transaction, which writes a new header over it; a later process finding it
// unheld retires it.
void keep_committed(DirJournal& j) {
    j.live = false;
    mark_done(j.ds);
    (*g_kept)[{j.dev, j.ino}] = KeptJournal{std::move(j.jf), j.jpath};
}

struct Entry {
    std::uint8_t kind;
    std::string name;
    std::uint64_t off, len;
    const char* data;
};

// The valid entries of a journal's bytes (a super-journal's with kSuperMagic); false when
// the header is not valid.
bool parse(const std::vector<char>& j, std::vector<Entry>& out, const char* magic = kMagic) {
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

// Puts back what the transaction wrote out. False when a journal could not be used
// (it is left hot for another process, and this process's flag left to it).
bool roll_back_written(Tx& tx) {
    bool ok = true;
    for (auto& j : tx.journals) {
        if (!j.live) continue;
        try {
            std::vector<char> b = slurp(j.jf);
            std::vector<Entry> entries;
            // Only this transaction's entries: a journal kept after a save over several
            // directories still holds that save's, valid, until this one's header is out.
            if (parse(b, entries) && get64(b.data() + 8) == j.nonce) restore(entries, j.dir, false);
            invalidate_and_keep(j);
        } catch (...) {
            ok = false;
            j.jf.close();  // its lock goes: the journal is hot
            abandon_slot(j.ds);
        }
    }
    if (tx.super && tx.super->live) {
        DirJournal& sj = *tx.super;
        // Every journal put back: the super-journal names none that counts. Otherwise it
        // stays valid, for the rollback of the ones left hot, and its lock goes.
        bool kept = false;
        if (ok) {
            try {
                invalidate_and_keep(sj, *g_kept_super, false);
                kept = true;
            } catch (...) {
            }
        }
        if (!kept) {
            sj.live = false;
            sj.jf.close();
        }
    }
    return ok;
}

// A forked child runs none of its parent's transaction: it must neither write to the
// parent's journal nor release the locks it shares with the parent.
void forget_in_child() {
    g_tx = nullptr;
    g_sync_pool = nullptr;  // its threads stayed in the parent
    g_kept = new KeptJournals();  // the parent's stay the parent's
    g_kept_super = new KeptJournals();
    ++g_forks;
}
struct AtFork {
    AtFork() { ::pthread_atfork(nullptr, nullptr, forget_in_child); }
} g_at_fork;

// A clean end of the program: the journals it kept for its next save (no longer valid,
// locked by it) and the state files it made are removed, so that no file of ours stays in
// a folder it only wrote (an export folder that travels).
void remove_kept_journals() {
    for (KeptJournals* kept : {g_kept, g_kept_super}) {
        for (auto& [id, k] : *kept)
            if (k.jf.is_open() && k.jf.names_this_file()) ::unlink(k.path.c_str());
        kept->clear();
    }
    // The state files it made, once nobody else has them open and no writer's flag is up.
    for (DirState* d : dir_states()) {
        if (!d->created || d->forks != g_forks || !d->f.is_open() || !d->f.try_lock(kRecoverLock, 1, true)) continue;
        if (d->f.try_lock(kUseLock, 1, true)) {
            const Head h = read_head(*d);
            if (h.valid && std::all_of(h.flags, h.flags + kSlots, [](char c) { return c == 0; }) &&
                d->f.names_this_file())
                ::unlink(state_path(*d).c_str());
        }
        d->f.unlock(kRecoverLock, 1);
    }
}
struct AtExit {
    AtExit() { std::atexit(remove_kept_journals); }
} g_at_exit;

Batch* g_batch = nullptr;

void end_tx() {
    Tx* t = g_tx;
    g_tx = nullptr;  // its files close without looking for it
    delete t;
}

}  // namespace

void register_restore_hook(const std::string& suffix, RestoreHook hook) {
    restore_hooks().emplace_back(lower(suffix), std::move(hook));
}

void set_durable(bool on) { g_durable = on; }
bool durable() { return g_durable; }
bool in_transaction() { return g_tx != nullptr && !g_tx->rolling; }
std::uint64_t sync_count() { return g_syncs.load(); }
std::uint64_t recovery_attempts() { return g_attempts.load(); }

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
    bool any = tx.spilled;
    for (auto& f : tx.files) any = any || !f->pend.empty() || f->floor < f->disk;
    if (any) {
        spill(tx);
        if (g_durable) sync_written(tx);
        if (tx.super && tx.super->live) {
            // One commit point for every directory: the super-journal zeroed (and synced).
            invalidate_and_keep(*tx.super, *g_kept_super);
            for (auto& j : tx.journals)
                if (j.live) keep_committed(j);
        } else {
            for (auto& j : tx.journals)
                if (j.live) invalidate_and_keep(j);
        }
    }
    done_ = true;
    finish(tx, false);
    end_tx();
}

void Transaction::rollback() {
    if (!outer_ || done_) return;
    done_ = true;
    Tx& tx = *g_tx;
    tx.rolling = true;
    roll_back_written(tx);
    finish(tx, true);
    end_tx();
}

Batch::Batch(std::uint32_t rows) : rows_(rows), unwinding_(std::uncaught_exceptions()) {
    if (g_batch || in_transaction()) return;  // the running one decides
    tx_ = std::make_unique<Transaction>();
    g_batch = this;
}

Batch::~Batch() {
    if (g_batch != this) return;
    g_batch = nullptr;
    if (std::uncaught_exceptions() > unwinding_) return;  // tx_ rolls back
    try {
        tx_->commit();
    } catch (...) {
    }
}

void Batch::commit() {
    if (!tx_) return;
    tx_->commit();
    tx_.reset();
    tx_ = std::make_unique<Transaction>();
}

void batch_step() {
    static std::uint32_t n = 0;
    if (!g_batch || !g_batch->tx_ || !g_tx || g_tx->depth != 1 || g_tx->rolling) return;
    if (++n < g_batch->rows_) return;
    n = 0;
    g_batch->commit();
}

void batch_flush() {
    if (!g_batch || !g_batch->tx_ || !g_tx || g_tx->depth != 1 || g_tx->rolling) return;
    g_batch->commit();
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
    return g_tx->held.count(std::make_tuple(id.first, id.second, off)) != 0;
}

void tx_hold(const File& f, std::uint64_t off) {
    if (!g_tx) return;
    const auto id = f.identity();
    const auto k = std::make_tuple(id.first, id.second, off);
    g_tx->held.insert(k);
}

void tx_keep_open(File&& f) {
    if (g_tx && f.is_open()) g_tx->kept.push_back(std::move(f));
}

int tx_lock_wait_ms() { return g_tx_lock_wait_ms; }
void set_tx_lock_wait_ms(int ms) { g_tx_lock_wait_ms = ms > 0 ? ms : 20000; }

bool tx_write(File& f, std::uint64_t off, const void* buf, std::size_t n) {
    Tx& tx = *g_tx;
    FileTx* ft = lookup(tx, f, true);
    if (ft->through) return false;
    put_extent(ft->pend, off, static_cast<const char*>(buf), n);
    ft->size = std::max<std::uint64_t>(ft->size, off + n);
    tx.pend_bytes += n;
    if (tx.pend_bytes > kSpillBytes) spill(tx);
    return true;
}

void tx_write_out() {
    if (g_tx && !g_tx->rolling) spill(*g_tx);
}

void tx_write_out(File& f, std::uint64_t from) {
    if (!g_tx || g_tx->rolling || !f.journaled()) return;
    FileTx* ft = lookup(*g_tx, f, false);
    if (ft && !ft->through) spill(*g_tx, ft, from);
}

void tx_unlocked_growth(File& f) {
    if (!g_tx || g_tx->rolling || !f.journaled()) return;
    FileTx* ft = lookup(*g_tx, f, true);
    if (!ft->size_locked) ft->cut = false;
}

void tx_growth_locked(File& f) {
    if (!g_tx || g_tx->rolling || !f.journaled()) return;
    FileTx* ft = lookup(*g_tx, f, true);
    if (ft->size_locked) return;
    ft->size_locked = true;
    if (ft->cut) return;  // noted when first changed, under this lock or exclusive use
    grown_meanwhile(*ft);
    ft->cut = true;
    ft->orig = ft->disk;
}

bool tx_truncate(File& f, std::uint64_t size) {
    FileTx* ft = lookup(*g_tx, f, true);
    if (ft->through) return false;
    if (!ft->cut) tx_growth_locked(f);
    cut_extents(ft->pend, size);
    ft->floor = std::min(ft->floor, size);
    ft->size = size;
    return true;
}

bool tx_read(const File& f, std::uint64_t off, void* buf, std::size_t n, std::size_t& got) {
    FileTx* ft = lookup(*g_tx, f, false);
    if (!ft || ft->through) return false;
    if (!ft->cut && off + n > ft->size) grown_meanwhile(*ft);
    auto* out = static_cast<char*>(buf);
    const std::size_t want = off >= ft->size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, ft->size - off));
    std::memset(out, 0, want);
    const std::uint64_t on_disk = std::min(ft->disk, ft->floor);
    if (off < on_disk) ft->f.read_at(off, out, static_cast<std::size_t>(std::min<std::uint64_t>(want, on_disk - off)));
    const std::uint64_t end = off + want;
    auto it = ft->pend.upper_bound(off);
    if (it != ft->pend.begin()) --it;
    for (; it != ft->pend.end() && it->first < end; ++it) {
        const std::uint64_t a = std::max(off, it->first);
        const std::uint64_t b = std::min<std::uint64_t>(end, it->first + it->second.size());
        if (a < b) std::memcpy(out + (a - off), it->second.data() + (a - it->first), static_cast<std::size_t>(b - a));
    }
    got = want;
    return true;
}

bool tx_size(const File& f, std::uint64_t& size) {
    FileTx* ft = lookup(*g_tx, f, false);
    if (!ft || ft->through) return false;
    if (!ft->cut) grown_meanwhile(*ft);
    size = ft->size;
    return true;
}

void tx_closed(int fd) {
    if (g_tx && fd >= 0 && static_cast<std::size_t>(fd) < g_tx->by_fd.size())
        g_tx->by_fd[static_cast<std::size_t>(fd)] = {};
}

void tx_replacing(const std::string& path) {
    if (!g_tx || g_tx->rolling) return;
    Tx& tx = *g_tx;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    FileTx* ft = nullptr;
    for (auto& f : tx.files)
        if (f->dev == static_cast<std::uint64_t>(st.st_dev) && f->ino == static_cast<std::uint64_t>(st.st_ino))
            ft = f.get();
    if (!ft || ft->through) return;
    spill(tx);
    if (g_durable && ft->written) sync_file(ft->f);
    DirJournal& j = journal_for(tx, *ft);
    append_entry(j, kGone, ft->name, 0, 0);
    ensure_super(tx);
    flush_journal(j);
    if (g_durable) sync_file(j.jf);
    j.unsynced = false;
    // Its writes are out and its journal entries no longer apply: it is not this
    // transaction's file any more (a rollback leaves it as it is).
    ft->through = true;
}

namespace {

// As finished_records, for several suffixes in one pass: the paths found, by suffix.
std::vector<std::vector<std::string>> records_by_suffix(const std::string& dir, const std::string& prefix,
                                                        const std::vector<std::string>& suffixes) {
    std::error_code ec;
    std::vector<std::vector<std::string>> found(suffixes.size());
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const auto sx = std::find_if(suffixes.begin(), suffixes.end(), [&](const std::string& x) { return ends_with(name, x); });
        if (sx != suffixes.end()) {
            found[static_cast<std::size_t>(sx - suffixes.begin())].push_back(it->path().string());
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

}  // namespace

std::vector<std::string> finished_records(const std::string& dir, const std::string& prefix,
                                          const std::string& suffix) {
    return records_by_suffix(dir, prefix, {suffix})[0];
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

namespace {

// The rollback lock of the directory, held while a rollback runs (after it, the counter
// is raised and the dead writers' flags lowered).
class RecoverLock {
public:
    explicit RecoverLock(DirState* d) : d_(d) {
        if (d_ && !d_->f.lock_within(kRecoverLock, 1, true, kRecoverWaitMs))
            throw Error(ErrorKind::Sharing, "File sedang dipakai: " + d_->dir);
    }
    ~RecoverLock() {
        if (d_) d_->f.unlock(kRecoverLock, 1);
    }
    RecoverLock(const RecoverLock&) = delete;
    RecoverLock& operator=(const RecoverLock&) = delete;

private:
    DirState* d_;
};

bool same_file(const std::string& a, const std::string& b) {
    return lower(fs::path(a).filename().string()) == lower(fs::path(b).filename().string());
}

// A kept hot journal covering `opening`: that file is refused, with the cause.
void refuse_kept(const std::vector<DirState::KeptHot>& kept, const std::string& opening) {
    for (const auto& k : kept)
        for (const auto& n : k.names)
            if (!opening.empty() && same_file(n, opening))
                throw Error(ErrorKind::Corrupt, "File " + fs::path(opening).filename().string() +
                                                    " tidak dapat dibuka: jurnal " + k.journal +
                                                    " belum dapat dikembalikan karena file " + k.missing +
                                                    " tidak ditemukan");
}

// Where a hot journal's super-journal stands.
enum class SuperIs {
    Valid,        // there, and naming the journal: its transaction never reached its commit point
    Gone,         // removed, zeroed or another transaction's: committed, nothing to put back
    Unreachable,  // its directory cannot be found (not mounted here): nothing can be decided
};

// The super-journal `sup` (an entry of the journal open as jf, in dir) names; when it is
// there, it is left open as sf with its recovery lock (byte 1) held, so that the
// recoveries of its journals run one after the other.
SuperIs super_of(const std::string& dir, const Entry& sup, const File& jf, File& sf) {
    const std::string spath = resolve(dir, sup.name);
    const std::string sdir = dir_of(spath);
    struct stat st {};
    if (::stat(sdir.c_str(), &st) != 0) return SuperIs::Unreachable;
    try {
        sf = File(spath, File::Mode::ReadWrite);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound) return SuperIs::Gone;
        throw;
    }
    sf.set_journaled(false);
    if (!sf.lock_within(1, 1, true, kRecoverWaitMs)) throw Error(ErrorKind::Sharing, "File sedang dipakai: " + spath);
    if (!sf.names_this_file()) {
        sf.close();
        return SuperIs::Gone;
    }
    const std::vector<char> b = slurp(sf);
    std::vector<Entry> members;
    if (!parse(b, members, kSuperMagic) || get64(b.data() + 8) != sup.off) return SuperIs::Gone;
    const auto id = jf.identity();
    for (const auto& m : members) {
        struct stat ms {};
        if (m.kind == kMember && ::stat(resolve(sdir, m.name).c_str(), &ms) == 0 &&
            static_cast<std::uint64_t>(ms.st_dev) == id.first && static_cast<std::uint64_t>(ms.st_ino) == id.second)
            return SuperIs::Valid;
    }
    return SuperIs::Gone;
}

// True unless the journal at path is gone or does not name the super-journal of `nonce`.
bool names_super(const std::string& path, std::uint64_t nonce) {
    File f;
    try {
        f = File(path, File::Mode::ReadWrite);
    } catch (const Error& e) {
        return e.kind() != ErrorKind::NotFound;  // unreadable: kept, to be safe
    }
    f.set_journaled(false);
    std::vector<Entry> es;
    const std::vector<char> b = slurp(f);
    if (!parse(b, es)) return false;
    return std::any_of(es.begin(), es.end(), [&](const Entry& e) { return e.kind == kSuper && e.off == nonce; });
}

// A super-journal (open as sf, its recovery lock held) whose writer is gone and that no
// journal names any more is removed.
void drop_if_unnamed(File& sf) {
    if (!sf.try_lock(0, 1, true)) return;  // its writer is alive
    const std::vector<char> b = slurp(sf);
    std::vector<Entry> members;
    const std::string sdir = dir_of(sf.path());
    if (parse(b, members, kSuperMagic)) {
        const std::uint64_t nonce = get64(b.data() + 8);
        for (const auto& m : members)
            if (m.kind == kMember && names_super(resolve(sdir, m.name), nonce)) return;
    }
    ::unlink(sf.path().c_str());
    if (g_durable) sync_dir(sdir);
}

// A journal its writer still holds. When its header names one of the `dead` writers'
// slots, the file server has not let go of all that writer's locks yet: `lingering` is
// set, so that its flag stays up until the journal can be rolled back.
void note_held(const File& jf, const std::bitset<kSlots>* dead, bool* lingering) {
    char h[kHeader];
    if (!dead || jf.read_at(0, h, kHeader) != kHeader || std::memcmp(h, kMagic, 8) != 0) return;
    if (get64(h + 16) != checksum(get64(h + 8), h, 16)) return;
    const std::uint32_t s = get32(h + 24);
    if (s > 0 && s <= kSlots && dead->test(s - 1)) *lingering = true;
}

// Rolls back the directory's hot journals; `lock_taken`: the caller holds the rollback
// lock. `stuck` tells whether one had to be kept; `lingering` whether a journal of one of
// the `dead` writers' slots is still held (note_held).
int roll_back_dir(const std::string& dir, const std::string& opening, DirState* d, bool lock_taken, bool& stuck,
                  const std::bitset<kSlots>* dead, bool* lingering) {
    // A ".tmp" journal is still being set up, or was left by a writer killed before its
    // first change: nothing to roll back.
    ++g_attempts;
    const std::string mark = d ? dir_mark(*d) : std::string();
    std::vector<DirState::KeptHot> kept;
    const auto records = records_by_suffix(dir, kJournalPrefix, {".jrn", kSuperSuffix});
    const std::vector<std::string>& found = records[0];
    std::unique_ptr<RecoverLock> rl;
    int done = 0;
    for (const auto& path : found) {
        File jf;
        try {
            jf = File(path, File::Mode::ReadWrite);
        } catch (const Error&) {
            continue;  // finished meanwhile
        }
        jf.set_journaled(false);
        if (jf.locked_elsewhere(0, 1)) {  // its writer is alive, or not let go of yet
            note_held(jf, dead, lingering);
            continue;
        }
        if (!lock_taken && !rl) rl = std::make_unique<RecoverLock>(d);
        // Byte 1 is held by whoever is looking at the journal (and recovering it);
        // byte 0 by its writer.
        if (!jf.try_lock(1, 1, true)) jf.lock(1, 1, true);
        if (!jf.names_this_file()) continue;  // recovered by the one we waited for
        if (!jf.try_lock(0, 1, true)) {  // its writer is alive
            note_held(jf, dead, lingering);
            continue;
        }
        std::vector<char> j = slurp(jf);
        std::vector<Entry> entries;
        File sf;  // its super-journal, if it names one
        if (parse(j, entries)) {
            // Part of a transaction over several directories: put back only while its
            // super-journal still stands for it.
            const auto sup = std::find_if(entries.rbegin(), entries.rend(), [](const Entry& x) { return x.kind == kSuper; });
            const SuperIs super = sup == entries.rend() ? SuperIs::Valid : super_of(dir, *sup, jf, sf);
            if (super == SuperIs::Gone) {
                ::unlink(path.c_str());
                if (g_durable) sync_dir(dir);
                if (sf.is_open()) drop_if_unnamed(sf);
                continue;
            }
            // Every file it names must be there, or nothing is put back.
            DirState::KeptHot k{fs::path(path).filename().string(), {}, {}, {}};
            if (super == SuperIs::Unreachable) {
                k.missing = sup->name;
                k.missing_path = dir_of(resolve(dir, sup->name));
            }
            std::vector<std::string> gone;
            for (const auto& e : entries)
                if (e.kind == kGone) gone.push_back(e.name);
            for (const auto& e : entries) {
                if (e.kind != kSize || std::find(gone.begin(), gone.end(), e.name) != gone.end()) continue;
                k.names.push_back(e.name);
                struct stat st {};
                if (k.missing.empty() && ::stat(resolve(dir, e.name).c_str(), &st) != 0) {
                    k.missing = e.name;
                    k.missing_path = resolve(dir, e.name);
                }
            }
            if (!k.missing.empty()) {
                kept.push_back(std::move(k));
                continue;
            }
            restore(entries, dir, true);
            ++done;
        }
        ::unlink(path.c_str());
        if (g_durable) sync_dir(dir);
        if (sf.is_open()) drop_if_unnamed(sf);
    }
    // Super-journals whose writer is gone, once no journal names them.
    for (const auto& path : records[1]) {
        File sf;
        try {
            sf = File(path, File::Mode::ReadWrite);
        } catch (const Error&) {
            continue;
        }
        sf.set_journaled(false);
        if (sf.locked_elsewhere(0, 1)) continue;  // its writer is alive
        if (!sf.try_lock(1, 1, true)) continue;   // a recovery of one of its journals has it
        if (sf.names_this_file()) drop_if_unnamed(sf);
    }
    if (done > 0) bump_generation(d);
    stuck = !kept.empty();
    if (d) {
        d->kept = kept;
        d->kept_mark = mark;
    }
    refuse_kept(kept, opening);
    return done;
}

}  // namespace

namespace {

void roll_back_hot(DirState* d, const std::string& path) {
    {
        RecoverLock rl(d);
        // The dead writers' flags: their locks taken so that no new writer takes the
        // slot before the flag is lowered.
        const Head h = valid_head(*d, true);
        std::vector<std::size_t> dead;
        std::bitset<kSlots> dead_set;
        for (std::size_t s = 0; s < kSlots; ++s)
            if (h.flags[s] != 0 && static_cast<int>(s) != d->slot && d->f.try_lock(kSlotLock + s, 1, true)) {
                dead.push_back(s);
                dead_set.set(s);
            }
        bool stuck = false, lingering = false;
        try {
            roll_back_dir(d->dir, path, d, true, stuck, &dead_set, &lingering);
        } catch (...) {
            for (auto s : dead) d->f.unlock(kSlotLock + s, 1);
            throw;
        }
        for (auto s : dead) {
            if (!stuck && !lingering) {
                const char zero[8] = {};
                state_write(*d, kMaskBase + 8 * s, zero, 8);
                set_flag(*d, s, false);
            }
            d->f.unlock(kSlotLock + s, 1);
        }
        // A lingering journal is rolled back at a later try; a stuck one is left.
        d->stuck = stuck && !lingering ? dead_set : std::bitset<kSlots>();
        d->stuck_at = read_head(*d).stamp();
    }
}

// Runs a rollback again while it finds a lock held (its holder may need the rollback
// lock this one holds), up to the usual wait.
template <class F>
auto retried(F&& f) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_tx_lock_wait_ms);
    for (;;) {
        try {
            return f();
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::Sharing || std::chrono::steady_clock::now() > until) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + std::rand() % 20));
    }
}

}  // namespace

int recover_journals(const std::string& dir_in, const std::string& opening) {
    const std::string dir = dir_in.empty() ? std::string(".") : dir_in;
    DirState* d = state_for_dir(dir);
    if (d && kept_unchanged(*d)) {
        refuse_kept(d->kept, opening);
        return 0;
    }
    return retried([&] {
        bool stuck = false;
        return roll_back_dir(dir, opening, d, false, stuck);
    });
}

namespace {

// The passes of this process holding the gate, since when (a forked child holds none:
// its copies belong to the generation before), and when they last looked for a save
// waiting at it.
std::vector<std::pair<const SaveWatch*, std::chrono::steady_clock::time_point>> g_held;
unsigned g_held_forks = 0;
std::chrono::steady_clock::time_point g_next_look{};

void forget_held_in_child() {
    if (g_held_forks != g_forks) g_held.clear();
    g_held_forks = g_forks;
}

// A held pass gives way to a waiting save: looked at (one lock test per held pass) at
// most every kGiveWayLook, before a read is trusted; never while unwinding.
void give_way_if_asked() {
    forget_held_in_child();
    if (g_held.empty() || std::uncaught_exceptions() > 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < g_next_look) return;
    g_next_look = now + kGiveWayLook;
    for (const auto& [w, since] : g_held)
        if (now - since >= kHoldAtLeast && w->save_waiting()) throw GiveWay{w};
}

// Other writers whose mask names `group`: `dying` if one still holds its slot, `dead` if
// one does not (and is not left stuck by the last rollback here).
struct GroupWriters {
    bool dying = false, dead = false;
};
GroupWriters group_writers(DirState& d, const Head& h, std::uint64_t group) {
    GroupWriters w;
    bool foreign = false;
    for (std::size_t s = 0; s < kSlots && !foreign; ++s) foreign = h.flags[s] != 0 && static_cast<int>(s) != d.slot;
    if (!foreign) return w;  // the common case: nothing more read
    char m[kSlots * 8];
    state_read(d, kMaskBase, m, sizeof m);
    const bool known = d.stuck_at == h.stamp();
    for (std::size_t s = 0; s < kSlots; ++s) {
        if (h.flags[s] == 0 || static_cast<int>(s) == d.slot || (get64(m + 8 * s) & group) == 0) continue;
        if (d.f.locked_elsewhere(kSlotLock + s, 1)) w.dying = true;
        else if (!(known && d.stuck.test(s))) w.dead = true;
    }
    return w;
}

// Called holding a lock just taken on data of `path` (a record, a table's header for an
// append, an index): no other writer may still put bytes back under it. A writer whose
// mask names the file's group and whose slot is still held either writes other data of
// the group (a live writer lowers its mask before it lets go of any lock), or is dying,
// the file server letting go of its locks one file at a time, its slot's maybe last.
// Either way what is read here now may be put back by its rollback, and a save made on
// it overwritten: wait until it is done, and roll back one that is dead. `let_go`: the
// caller's lock keeps a rollback out (an index's), so instead of rolling back (or
// waiting while another process's rollback is at work) true is returned, and the caller
// lets go, settles and comes again. `h` is read again meanwhile.
bool secure_lock(DirState& d, Head& h, const std::string& path, bool let_go) {
    const std::uint64_t group = group_of(path);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_tx_lock_wait_ms);
    for (;;) {
        const GroupWriters w = group_writers(d, h, group);
        if (!w.dying && !w.dead) return false;
        if (let_go && (w.dead || d.f.locked_elsewhere(kRecoverLock, 1))) return true;
        if (w.dead) retried([&] { roll_back_hot(&d, path); });
        if (std::chrono::steady_clock::now() > until) throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h = valid_head(d);
    }
}

}  // namespace

bool dir_hot(DirState* d, const std::string& path, int round) {
    if (!own(d) || !d->f.is_open()) return false;
    Head h = valid_head(*d);
    if (!path.empty() && secure_lock(*d, h, path, true)) return true;
    return round == 0 && hot_in(*d, h) && !kept_unchanged(*d);
}

bool dir_settle(DirState* d, std::uint64_t& seen, const std::string& path, bool holding) {
    give_way_if_asked();
    if (!own(d) || !d->f.is_open()) return false;
    // The common case: one read of the header and the flags, nobody's flag up.
    Head h = valid_head(*d);
    if (holding) secure_lock(*d, h, path, false);
    if (hot_in(*d, h)) {
        // A journal kept for a missing file is tried again only once the directory changed.
        if (kept_unchanged(*d)) refuse_kept(d->kept, path);
        else retried([&] { roll_back_hot(d, path); });
        h = valid_head(*d);
    }
    const std::uint64_t g = h.stamp();
    if (g == seen) return false;
    seen = g;
    return true;
}

// ---------------------------------------------------------------------------------
// Readers that see each save whole

SaveWatch::SaveWatch(const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
        DirState* d = dir_state_of(p);
        if (!d) continue;
        auto it = std::find_if(dirs_.begin(), dirs_.end(), [&](const Dir& x) { return x.d == d; });
        if (it == dirs_.end()) it = dirs_.insert(dirs_.end(), Dir{d, 0, {}, false});
        it->groups |= group_of(p);
    }
}

SaveWatch::~SaveWatch() { release(); }

bool SaveWatch::begin(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (Dir& x : dirs_) {
        DirState* d = own(x.d);
        for (;;) {
            // The whole state in one read: counters, flags and masks.
            std::vector<char> b(kStateSize);
            if (!state_read(*d, 0, b.data(), b.size()) || std::memcmp(b.data(), kStateMagic, 8) != 0) {
                valid_head(*d);  // rebuilt: read again
                state_read(*d, 0, b.data(), b.size());
            }
            x.seen.assign(kGroups, 0);
            for (std::size_t g = 0; g < kGroups; ++g) x.seen[g] = get64(b.data() + kCounterBase + 8 * g);
            bool busy = false, dead = false;
            for (std::size_t s = 0; s < kSlots; ++s) {
                if (static_cast<int>(s) == d->slot || b[kSlotBase + s] == 0) continue;
                if ((get64(b.data() + kMaskBase + 8 * s) & x.groups) == 0) continue;
                busy = true;
                dead = dead || !d->f.locked_elsewhere(kSlotLock + s, 1);
            }
            if (!busy) break;
            if (std::chrono::steady_clock::now() > until) return false;
            if (dead) {  // its journal rolled back first
                std::uint64_t g = dir_generation(d);
                dir_settle(d, g, {});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool SaveWatch::unchanged() const {
    for (const Dir& x : dirs_) {
        char c[kGroups * 8];
        state_read(*x.d, kCounterBase, c, sizeof c);
        for (std::size_t g = 0; g < kGroups; ++g)
            if ((x.groups & (std::uint64_t{1} << g)) && get64(c + 8 * g) != x.seen[g]) return false;
    }
    return true;
}

bool SaveWatch::hold(int ms) {
    for (Dir& x : dirs_) {
        DirState* d = own(x.d);
        if (x.held) continue;
        if (!d->f.lock_within(kIntentLock, 1, true, ms)) {
            release();
            return false;
        }
        x.held = d->f.lock_within(kGateLock, 1, true, ms);
        d->f.unlock(kIntentLock, 1);
        if (!x.held) {
            release();
            return false;
        }
    }
    forget_held_in_child();
    const auto mine = [this](const auto& h) { return h.first == this; };
    if (std::none_of(g_held.begin(), g_held.end(), mine)) g_held.emplace_back(this, std::chrono::steady_clock::now());
    return true;
}

void SaveWatch::release() {
    for (Dir& x : dirs_) {
        if (x.held) x.d->f.unlock(kGateLock, 1);
        x.held = false;
    }
    g_held.erase(std::remove_if(g_held.begin(), g_held.end(), [this](const auto& h) { return h.first == this; }),
                 g_held.end());
}

bool SaveWatch::save_waiting() const {
    for (const Dir& x : dirs_)
        if (x.held && x.d->f.locked_elsewhere(kWaitLock, 1)) return true;
    return false;
}

}  // namespace storage
