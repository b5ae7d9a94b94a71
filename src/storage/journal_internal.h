// What the journal's files share: private to src/storage/journal*.cpp, dir_state.cpp,
// recovery.cpp and save_watch.cpp.
#pragma once

#include "storage/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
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
#include <optional>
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
namespace jrn {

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

// A rollback waits this long for a lock before letting go of what it holds and trying
// again (the holder may be waiting for the rollback lock to roll back the same journal).
constexpr int kRecoverWaitMs = 200;

// Pending changes past this size are written out before the commit (journal first).
constexpr std::size_t kSpillBytes = std::size_t{16} << 20;

// The directory's state file, read and written with plain reads and writes (never
// mapped: machines sharing the directory over a network would not see each other's
// writes to a mapping). Header: "PTSTATE2", an epoch (random, new whenever the file is
// rebuilt), the rollback counter, a checksum of those 24 bytes, at kListingAt the listing
// mark (a new random value whenever a file an open must see is made, renamed or removed);
// then one flag byte per writer slot from kSlotBase. Locks: kRecoverLock while a rollback runs (or the file is
// rebuilt); kSlotLock + s by the writer owning slot s, for as long as it lives.
constexpr const char* kStateName = ".piutang-journal.state";

constexpr std::size_t kStateSize = 4096;

constexpr char kStateMagic[8] = {'P', 'T', 'S', 'T', 'A', 'T', 'E', '2'};

constexpr std::size_t kListingAt = 32;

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

inline void put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

inline void put64(char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

inline std::uint32_t get32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

inline std::uint64_t get64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

}  // namespace jrn

using namespace jrn;

// ---------------------------------------------------------------------------------
// The directory's shared state


struct DirState {
    std::uint64_t dev = 0, ino = 0;
    std::string dir;
    int dir_fd = -1;  // the directory itself (files are opened in it by name)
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
    bool fresh = false;    // ... and has not written it yet
    // Hot journals that had to be kept (a file they name is missing), and the directory
    // as it was when they were listed: tried again only once it changed.
    struct KeptHot {
        std::string journal, missing, missing_path;
        std::vector<std::string> names;  // the files it covers (refused meanwhile)
    };
    std::vector<KeptHot> kept;
    std::string kept_mark;
    // This process's last listing of the directory and the state it was made under: used
    // again while the epoch, the rollback counter and the listing mark stand and no
    // other writer's flag is up.
    struct Listing {
        bool valid = false;
        std::uint64_t epoch = 0, counter = 0, mark = 0;
        std::vector<std::string> names;
    };
    Listing listed;
};

namespace jrn {

// The header and the flags, in one read (with the group counters, kept in the DirState).
struct Head {
    bool valid = false;
    std::uint64_t epoch = 0, counter = 0;
    std::uint64_t listing = 0;  // the listing mark
    char flags[kSlots] = {};
    // What a handle compares to learn of a rollback: changes with the counter and with
    // every rebuild of the file.
    std::uint64_t stamp() const { return epoch ^ counter; }
};

using Extents = std::map<std::uint64_t, std::vector<char>>;

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// A file changed by the running transaction.
struct FileTx {
    std::uint64_t dev = 0, ino = 0;
    std::string dir, name;
    DirState* ds = nullptr;
    // For the writes at the commit: the descriptor of the open it was first changed
    // through, borrowed, or one of its own once that open closed (tx_closed).
    File f;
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
    // Its writer lock, covering the whole file, is held by this transaction (to its end):
    // nobody else writes it meanwhile, so each region is read from the file once, into
    // `clean`, dropped when this transaction writes the file.
    bool stable = false;
    Extents clean;
    // The file's change counter in this process when the transaction first touched it
    // (File::note_changes): what a commit kept of the file is its bytes only at that value.
    std::uint64_t changes = 0;
    // Not under a whole-file lock: the bytes this process's last commit wrote, good for
    // the journal while the group's counter stays at kept_counter.
    Extents kept;
    std::optional<std::uint64_t> kept_counter;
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
    // The directories' states by the path their files were opened under: looked up once
    // per transaction (a look-up stats the directory, a request to a network share).
    std::map<std::string, DirState*> dir_states;
    std::vector<File> kept;  // files of members gone early: their locks stay to the end
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> held;  // dev, inode, offset
};

// A journal outlives its transaction, invalidated (header zeroed) and still locked, for
// the next transaction in its directory: creating, renaming and deleting one per save
// costs more than the save. It goes when the process ends (the next open in the
// directory removes a journal nobody holds whose header is not valid).
struct KeptJournal {
    File jf;
    std::string path;
};

using KeptJournals = std::map<std::pair<std::uint64_t, std::uint64_t>, KeptJournal>;

struct Entry {
    std::uint8_t kind;
    std::string name;
    std::uint64_t off, len;
    const char* data;
};

extern int g_tx_lock_wait_ms;
extern std::atomic<std::uint64_t> g_syncs;
extern bool g_durable;
extern unsigned g_forks;

std::uint64_t checksum(std::uint64_t nonce, const char* p, std::size_t n);
std::string lower(std::string s);
bool ends_with(const std::string& s, const std::string& e);
int write_rank(const std::string& path);
// The file's kind has a writer lock that keeps other writers out of all of it: `lock`.
bool whole_file_lock(const std::string& path, std::uint64_t& lock);
void sync_file(File& f);
void sync_dir(const std::string& dir);
std::string dir_of(const std::string& path);
std::vector<DirState*>& dir_states();
DirState* own(DirState* d);
std::string state_path(const DirState& d);
void state_write(DirState& d, std::uint64_t off, const void* b, std::size_t n);
bool state_read(const DirState& d, std::uint64_t off, char* b, std::size_t n);
Head read_head(DirState& d);
Head valid_head(DirState& d, bool locked = false);
DirState* state_for_dir(const std::string& dir);
void set_flag(DirState& d, std::size_t s, bool on);
std::uint64_t group_of(const std::string& name);
bool pass_gate(DirState& d);
void begin_writing(DirState& d, std::uint64_t groups);
void mark_live(DirState* d);
void mark_done(DirState* d);
void abandon_slot(DirState* d);
void bump_generation(DirState* d);
bool hot_in(DirState& d, const Head& h);
std::string dir_mark(DirState& d);
bool kept_unchanged(DirState& d);
// The directory's names: this process's last listing while it is current, else a new one.
// `read`: the state just read (else read here).
std::vector<std::string> dir_names(DirState* d, const std::string& dir, const Head* read = nullptr);
void raise_listing(DirState& d);
void remove_made_state_files();
void header_bytes(const DirJournal& j, char* h);
void put_header(DirJournal& j);
void flush_journal(DirJournal& j);
void append_entry(DirJournal& j, std::uint8_t kind, const std::string& name, std::uint64_t off, std::uint64_t len);
File create_journal_file(const std::string& dir, const char* suffix, std::string& path);
std::string relative_to(const std::string& from, int from_fd, const std::string& to, int to_fd,
                        const std::string& file);
bool parse(const std::vector<char>& j, std::vector<Entry>& out, const char* magic = kMagic);
std::string resolve(const std::string& dir, const std::string& name);
void restore(const std::vector<Entry>& entries, const std::string& dir, bool take_locks);
std::vector<char> slurp(File& f);
int roll_back_dir(const std::string& dir, const std::string& opening, DirState* d, bool lock_taken, bool& stuck,
                  const std::bitset<kSlots>* dead = nullptr, bool* lingering = nullptr);
void roll_back_hot(DirState* d, const std::string& path);
void give_way_if_asked();
bool secure_lock(DirState& d, Head& h, const std::string& path, bool let_go);
bool secure_locks(DirState& d, Head& h, std::uint64_t groups, const std::string& path, bool let_go);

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

}  // namespace jrn
}  // namespace storage
