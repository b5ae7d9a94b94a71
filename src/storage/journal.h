#pragma once
// One change over any number of tables and indexes, whole or not at all: a rollback
// journal beside the data.
//
// While a Transaction is running in this process, every in-place overwrite of an
// existing table or index file first saves the region's original bytes to the
// journal (".piutang-journal-<pid>-<n>.jrn" in the directory of the first file
// changed), and the first change of a file records its original size. The journal's
// writer holds a lock on it for the whole transaction. Commit removes the journal;
// a failure rolls every file back from it at once. A journal whose writer died (no
// lock held) is hot: whoever opens a table or index in that directory rolls it back
// first, under the writers' locks of the files it names.
//
// Index headers restored by a rollback get an update counter past every value
// written meanwhile, so that no cached page is trusted.
#include <cstdint>
#include <string>
#include <vector>

namespace storage {

class File;

// Something holding a lock or a cache that must be released or re-read when the
// running transaction ends (tables holding the append lock, indexes holding theirs).
class TxMember {
public:
    // Before the commit's syncs: the member's last writes (a table's record count).
    virtual void tx_committing() {}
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
// Journals a region now, without writing it (a batch of pages then costs one sync).
void tx_protect(File& f, std::uint64_t off, std::uint64_t n);

// From the file interface: before writing n bytes at off / truncating.
void tx_before_write(File& f, std::uint64_t off, std::uint64_t n);
void tx_before_truncate(File& f, std::uint64_t size);

// Power-loss safety (fsync of journal and data at commit). On by default.
void set_durable(bool on);
bool durable();

// Rolls back every hot journal in the directory (waits while another process does).
// Returns how many were rolled back.
int recover_journals(const std::string& dir);

// A directory only this process writes (a report's own work directory, held by its
// lock): opening a table or index there does not look for other processes' unfinished
// saves and swaps, which would read the whole directory at every page of a long report.
void set_private_directory(const std::string& dir);
bool is_private_directory(const std::string& dir);

// The paths of the directory's files named prefix...suffix; a prefix...".tmp" file never
// finished being set up is removed on the way when nobody holds it.
std::vector<std::string> finished_records(const std::string& dir, const std::string& prefix,
                                          const std::string& suffix);

// The journal file-name prefix (for listings).
inline constexpr const char* kJournalPrefix = ".piutang-journal-";

// Byte offset of the high 32 bits of an index's update counter in its header page
// (the format leaves the header's tail zero; the low 16 bits stay at offset 2).
inline constexpr std::uint64_t kNtxCounterHigh = 1020;
inline constexpr std::uint64_t kNtxLockOffset = 0x7FFFFFF0;

}  // namespace storage
