#pragma once
// One change over any number of tables and indexes, whole or not at all: a rollback
// journal beside the data.
//
// While a Transaction runs in this process, writes to table and index files are kept
// in memory (reads here see them; other processes see the files as they were). At the
// commit, per directory: the original bytes of every region about to be overwritten and
// each file's size to cut back to go to the directory's journal
// (".piutang-journal-<host>-<random>.jrn", created exclusively, naming the files relative
// to it), the journal is synced once, the data is written and the files synced together,
// then the journal's header is zeroed (the commit point). A failure on the way puts every file back from the journal at once.
// A change made when no transaction runs is one of its own (autocommit).
//
// A transaction writing to several directories has one commit point for them all: a
// super-journal (".piutang-journal-<host>-<random>.sjr" in the first directory) names every
// directory journal, each journal names it back, and zeroing its header commits the
// lot. A hot journal whose super-journal is no longer valid belongs to a committed save
// and is removed without a rollback.
//
// A journal whose writer died is hot. Each directory has a small shared state file
// (".piutang-journal.state", read and written with plain reads and writes, checked and
// written anew when damaged): a rollback counter and one flag per writer whose journal
// is live, each flag backed by a lock its writer holds (never a process number). Before a handle trusts what it cached
// (a record count, an index page) or writes, it looks at the flags: a flag whose lock
// nobody holds means a dead writer, and the directory's hot journals are rolled back
// first, under the writers' locks of the files they name. A rollback raises the counter,
// and every handle in every process that sees it changed drops its caches.
//
// What a rollback must redo for a kind of file beyond its bytes (an index's update
// counter moved past every value written meanwhile, so that no cached page is trusted)
// is registered by the module owning that format: this file knows no format but its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace storage {

class File;
// Something holding a lock or a cache that must be released or re-read when the
// running transaction ends (tables holding the append lock, indexes holding theirs).
class TxMember {
public:
    virtual void tx_finished(bool rolled_back) = 0;

protected:
    ~TxMember() = default;
};

// Begins a transaction, or joins the one this process is already running (a joined
// one commits and rolls back nothing: the outermost decides).
class Transaction {
public:
    Transaction();
    ~Transaction();  // rolls back unless committed
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes the changes permanent (fsync first when durable) and removes the journal.
    void commit();
    // Puts every file back as it was; the members drop their caches.
    void rollback();
    bool outermost() const { return outer_; }

private:
    bool outer_ = false;
    bool done_ = false;
};

bool in_transaction();
// Called with a lock taken for the rest of the transaction; tx_finished follows once.
void tx_join(TxMember* m);
// A member going away before the end (it must no longer be called).
void tx_leave(TxMember* m);

// Locks the running transaction holds on a file, through whichever of this process's
// opens of it took them: another open here then goes on without the lock instead of
// waiting for itself.
bool tx_holds(const File& f, std::uint64_t off);
void tx_hold(const File& f, std::uint64_t off);

// A member's file whose lock must outlast the member: kept open to the end.
void tx_keep_open(File&& f);
// How long a lock taken inside a transaction is waited for before giving up.
int tx_lock_wait_ms();
void set_tx_lock_wait_ms(int ms);  // 0: the default again (tests)
// From the file interface, for a journaled file while a transaction runs: the write,
// truncation, read or size goes through the transaction's pending changes (false: the
// file is not kept by the transaction, e.g. in a private directory; do it directly).
bool tx_write(File& f, std::uint64_t off, const void* buf, std::size_t n);
bool tx_truncate(File& f, std::uint64_t size);
bool tx_read(const File& f, std::uint64_t off, void* buf, std::size_t n, std::size_t& got);
bool tx_size(const File& f, std::uint64_t& size);
// The file's pending bytes from `from` on go to the file now, the original bytes of every
// pending change to the journal first (synced): a write that fails fails here, and the
// commit then needs no second journal sync. The rest waits for the commit.
void tx_write_out(File& f, std::uint64_t from);
// A shared table changed without its header lock: others may append to it meanwhile, so
// the running transaction never cuts it back (unless it takes that lock later).
void tx_unlocked_growth(File& f);
// The lock that keeps others from growing the file is held to the end of the running
// transaction: a rollback cuts the file back to the size it has now, never further.
void tx_growth_locked(File& f);
// The size of a file its holder knows under the lock it just took for this transaction,
// covering the whole file (an index whose header shows nobody changed it since it was
// last measured): the transaction's change of it starts from there, not asking the file.
void tx_size_known(File& f, std::uint64_t size);
// The running transaction's pending changes written out now (journal first), as when
// they pass its limit: bulk work keeps its memory small with it.
void tx_write_out();
// A descriptor closed: its number may come back for another file.
void tx_closed(int fd);
// Before a file is renamed or removed as a whole (a file built aside taking a table's
// name, an old one going): the running transaction's pending writes go to the files
// first, and its journal stops answering for that name.
void tx_replacing(const std::string& path);

// Runs fn in the running transaction, or in one of its own committed at its end.
template <class F>
decltype(auto) atomically(F&& fn);

// Bulk work (generated data, imports): the appends made while it lives are committed in
// transactions of about `rows` appends each, so that neither every row pays a commit
// nor one transaction holds everything.
class Batch {
public:
    explicit Batch(std::uint32_t rows = 4000);
    ~Batch();  // commits what is left (rolls it back when leaving by an exception)
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void commit();

private:
    friend void batch_step();
    friend void batch_flush();
    std::unique_ptr<Transaction> tx_;
    std::uint32_t rows_;
    int unwinding_;
};
// Called before each append: commits the running Batch's transaction when it is due.
void batch_step();
// Called when a table closes: the running Batch's transaction commits now, so that the
// table's locks go with it (a later exclusive open here would otherwise wait for them).
void batch_flush();

// Power-loss safety (fsync of journal and data at commit). On by default.
void set_durable(bool on);
bool durable();

// Rolls back every hot journal in the directory (waits while another process does).
// Returns how many were rolled back. A journal naming a file that cannot be found is
// kept; Error(Corrupt) naming it when `opening` (a path, may be empty) is one of its files.
int recover_journals(const std::string& dir, const std::string& opening = {});

// The shared state of a file's directory (null for a private directory or one where it
// cannot be kept). Handles keep it from their open.
struct DirState;
DirState* dir_state_of(const std::string& file_path);
std::uint64_t dir_generation(DirState* d);
// Before trusting a cache of `path` or writing it: hot journals of its directory are
// rolled back first. True when a rollback happened since `seen` (then updated): the
// caller drops what it cached. `holding`: the caller has just taken a lock on data of
// `path` (a record, the header for an append): a writer that may have held it and is
// dying (its locks let go one by one) is waited for and rolled back first. Costs nothing
// more while no other writer's flag is up.
bool dir_settle(DirState* d, std::uint64_t& seen, const std::string& path, bool holding = false);
// The cheap part, for a caller that has just taken the lock of the index `path`: true
// when it must let go of it and settle before trusting the file (a dead writer to roll
// back; `round` 0: any in the directory, later: one of the file's group only); a dying
// writer of the group is waited for; true also for a journal kept for a missing file
// (settling refuses the file when it names it). With `seen`, false comes with *seen set
// to the directory's stamp (a change since means a rollback: the caller drops its caches).
bool dir_hot(DirState* d, const std::string& path, int round, std::uint64_t* seen = nullptr);
// The same once for the locks of several indexes of the directory, just taken together.
bool dir_hot(DirState* d, const std::vector<std::string>& paths, int round, std::uint64_t* seen = nullptr);

// A writer raises the counter of a file's group (a hash of its name) in the directory's
// state before it writes the file's data; while the counter stands where a handle noted
// it under the file's lock, nobody wrote the file since. Every look at the state
// (dir_settle, dir_hot) reads the counters too: dir_group_seen gives one as this process
// last read it, without a request; dir_group_read reads it now (one read).
unsigned file_group(const std::string& path);
std::uint64_t dir_group_seen(DirState* d, unsigned group);
std::uint64_t dir_group_read(DirState* d, unsigned group);

// A reader's pass that must see every save of other processes on some files whole or
// not at all (a report gathering rows). Cheap when nobody saves: a few reads of the
// directory's shared state.
class SaveWatch {
public:
    explicit SaveWatch(const std::vector<std::string>& paths);  // the files the pass reads
    ~SaveWatch();  // releases the hold
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    // Before a pass: notes where the saves stand, waiting up to ms while one is writing
    // the files (false when one still is).
    bool begin(int ms);
    // After the pass: true when no save began writing the files since begin().
    bool unchanged() const;
    // Savers in the files' directories wait before writing data until release() (a
    // pass that must not be overtaken); up to ms for those writing now to end. The hold
    // gives way: a save that finds it waits (holding the gate's wait byte), and once the
    // hold is a quarter second old the next look at a directory's state by this process
    // (before each read it trusts, at most every 50 ms) throws GiveWay; the pass lets go
    // and runs again. A pass that does not answer within a second (stopped, or away from
    // its reads) is written past, and its unchanged() says so: a report never makes a
    // save fail.
    bool hold(int ms);
    void release();
    // True when a save waits for this hold.
    bool save_waiting() const;
    // The passes from the next begin() on read the files without their locks, in large
    // blocks (save_pass.h): a save meanwhile, or a read torn by one, makes unchanged()
    // false. Such a read can meet bytes that are no table or index at all
    // (Error(Corrupt)): the caller then asks unchanged(), and when nobody saved, reads
    // the files under their locks again (read_locked()) to tell a damaged file from a
    // torn read.
    void read_lockless() { lockless_ = true; }
    void read_locked() { lockless_ = false; }
    bool lockless() const { return lockless_; }

private:
    struct Dir {
        DirState* d;
        std::uint64_t groups;
        std::vector<std::uint64_t> seen;
        bool held;
    };
    std::vector<Dir> dirs_;
    bool lockless_ = false;
};

// Thrown to a held pass (from a look at a directory's state) when a save waits for it.
struct GiveWay {
    const SaveWatch* watch;
};

// Sync counts, for the benchmarks: fdatasync calls made by commits and rollbacks.
std::uint64_t sync_count();
// Looks through a directory's journals for hot ones (listing it), in this process.
std::uint64_t recovery_attempts();

// A directory only this process writes (a report's own work directory, held by its
// lock): opening a table or index there does not look for other processes' unfinished
// saves and swaps, which would read the whole directory at every page of a long report.
namespace jrn {
// A random 64-bit number, not repeated by a forked child: names journals and intent records.
std::uint64_t next_nonce();
}  // namespace jrn

void set_private_directory(const std::string& dir);
bool is_private_directory(const std::string& dir);

// Opening files lists their directory once: this process keeps its last listing of each
// directory and uses it again while the directory's shared state says that nobody made,
// renamed or removed a file an open must see since (its listing mark, its rollback
// counter and epoch as they were, no other writer's flag up). Whatever does so holds a
// ListingChange meanwhile (its flag up, the mark moved first).
//
// The path of the file with its name's letters as the directory's listing gives them (the
// smallest in name order when it lists several), or "" when it lists no such file (a
// directory is not listed). A file found so but gone when opened, or not found:
// forget_listing, and look again. `verify` false: the last listing as it is, unchecked
// (for a search whose hit is then opened, which checks it).
std::string find_file_listed(const std::string& path, bool verify = true);
void forget_listing(const std::string& dir);
// True when the directory's listing is current and holds no journal or intent record:
// an open has nothing to roll back or finish there (one read of its state).
bool listing_settled(const std::string& dir);
// Before a table or index file `want` is opened: its directory settled (unfinished
// replacements finished, hot journals rolled back) unless the listing shows nothing left
// there, and the file looked up in the listing (`fresh`: listed anew).
struct OpenLook {
    std::string path;  // as listed; "" when not listed
    DirState* d = nullptr;  // null: a directory without a state kept (a private one)
    int dir_fd = -1;  // the directory, open (-1: none), for File(dir_fd, path)
    std::uint64_t stamp = 0;  // the rollback stamp read, when `stamped`
    bool stamped = false;
};
OpenLook look_before_open(const std::string& want, bool fresh = false);
// Files opened together (an opener's table and its indexes): while one lives, this
// thread finds each directory's state by the path it last found it under, without
// looking the directory up again.
class OpenBatch {
public:
    OpenBatch();
    ~OpenBatch();
    OpenBatch(const OpenBatch&) = delete;
    OpenBatch& operator=(const OpenBatch&) = delete;
};
class ListingChange {
public:
    // `needed` false: nothing is done. A directory without a state file is left so
    // when `make_state` is false.
    explicit ListingChange(const std::string& dir, bool needed = true, bool make_state = false);
    ~ListingChange();
    ListingChange(const ListingChange&) = delete;
    ListingChange& operator=(const ListingChange&) = delete;

private:
    DirState* d_ = nullptr;
};
// For tests: false leaves the listing mark where it stands.
void set_listing_raise(bool on);

// The paths of the directory's files named prefix...suffix; a prefix...".tmp" file never
// finished being set up is removed on the way when nobody holds it.
std::vector<std::string> finished_records(const std::string& dir, const std::string& prefix,
                                          const std::string& suffix);

// The journal file-name prefix (for listings).
inline constexpr const char* kJournalPrefix = ".piutang-journal-";

// What the journal must know of one kind of file, registered (once, at start-up) by the
// module owning its format, for the files whose names end in `suffix` (any case).
struct RestoreHook {
    // The lock its writers take to change it: a rollback holds it while putting the file
    // back (0: none).
    std::uint64_t writer_lock = 0;
    // At a commit, files are written by rank, lowest first (tables before indexes, so that
    // no key another process reads names a record not yet counted).
    int write_rank = 1;
    // Read from the file before a rollback puts its bytes back, and handed to `after`,
    // which runs once they are back and the file is cut to its old size.
    std::function<std::uint64_t(File&)> before;
    std::function<void(File&, std::uint64_t before)> after;
    // The writer lock keeps every other writer out of the whole file (an index's): while
    // a transaction holds it, what it read of the file stays as read.
    bool lock_covers_file = false;
};
void register_restore_hook(const std::string& suffix, RestoreHook hook);

template <class F>
decltype(auto) atomically(F&& fn) {
    if (in_transaction()) return fn();
    Transaction tx;
    if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        tx.commit();
    } else {
        auto r = fn();
        tx.commit();
        return r;
    }
}

}  // namespace storage
