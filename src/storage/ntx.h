#pragma once
// The .ntx index file: a B-tree of 1024-byte pages (layout in README.md beside this file).
// Keys are fixed-width byte strings; equal keys are ordered by record number.
// Pages are read under a shared lock on the index file and changed under an
// exclusive one; the header's update counter tells a reader its cached pages are stale.
// The lock is on the byte at 0x7FFFFFF0 of the index file (beyond any page), held for
// the whole of each call; a step to a neighbour in the current leaf page takes neither
// the lock nor a read of the index: it reads the counter a writer raises in the
// directory's state before writing (journal.h; inside a report's pass, the pass's look
// at its end stands for it: save_pass.h; a gathering's pass reads with no lock at all, in
// large blocks). Every wait for the lock is bounded as a
// save's lock waits are; past it the index is busy (Error(Sharing)). Free pages are
// chained through their first 4 bytes.
// A descending index reverses the whole order (keys, then record numbers). A unique
// index keeps one entry per key: inserting a key already present changes nothing, and
// a build keeps the lowest record number of each key.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file.h"

namespace storage {

// Byte offset of the high 32 bits of an index's update counter in its header page
// (the format leaves the header's tail zero; the low 16 bits stay at offset 2).
inline constexpr std::uint64_t kNtxCounterHigh = 1020;
inline constexpr std::uint64_t kNtxLockOffset = 0x7FFFFFF0;

struct NtxHeader {
    std::uint16_t signature = 6;
    std::uint16_t version = 0;  // update counter
    std::uint32_t root = 0;
    std::uint32_t free_page = 0;
    std::uint16_t item_size = 0;
    std::uint16_t key_length = 0;
    std::uint16_t key_decimals = 0;
    std::uint16_t max_items = 0;
    std::uint16_t half_items = 0;
    std::string key_expr;
    bool unique = false;
    bool descending = false;
    std::string for_expr;
};

struct NtxEntry {
    std::string key;
    std::uint32_t recno = 0;
};

class NtxIndex {
public:
    // Creates (or overwrites, via a temporary file renamed into place) an index holding
    // the given entries, which need not be sorted (through NtxBuilder below).
    // Keys shorter than the key length are padded with blanks; longer ones (other than
    // by trailing blanks) and key lengths that leave no room for two items per page
    // give Error(Usage).
    static void build(const std::string& path, const NtxHeader& hdr, std::vector<NtxEntry> entries);
    // Opens an existing file; Error(NotFound) when missing, Error(Corrupt) naming the file
    // when its header or a page is not valid.
    static std::unique_ptr<NtxIndex> open(const std::string& path);

    const NtxHeader& header() const;
    const std::string& path() const;

    // Changes (each under the exclusive index lock, bumping the update counter).
    void insert(std::string_view key, std::uint32_t recno);
    // Removes the entry with this key and record number; false when absent.
    bool erase(std::string_view key, std::uint32_t recno);
    // Inside a transaction, before changing several indexes of one directory: their
    // exclusive locks taken for the rest of it, with one look at the directory's state
    // for them all (each lock is taken before that look) instead of one per lock.
    static void hold_for_transaction(const std::vector<NtxIndex*>& indexes);

    // Cursor. Positions are (key, recno) pairs; after a change by anyone, the cursor
    // re-finds its place by key and record number.
    // seek: first entry whose key starts with `value` (a shorter value is a prefix);
    // soft: the first entry at or after `value` when none matches. Returns true when
    // the entry found matches `value` (over its length). A failed hard seek leaves the
    // cursor at eof. `after_recno` (when not 0, and `value` covers the whole key) skips
    // the entries of that key up to and including that record number.
    bool seek(std::string_view value, bool soft, std::uint32_t after_recno = 0);
    bool first();
    bool last();
    // A step that lands on an entry not after (next) or before (prev) the one left, the
    // keys of a damaged page out of order, gives Error(Corrupt).
    bool next();  // false at the end (cursor then at eof)
    bool prev();  // false before the first (cursor then at bof)
    // Positions on the exact entry (key of that record, record number).
    bool go_to(std::string_view key, std::uint32_t recno);
    // eof lies after the last entry and bof before the first: next() from bof and
    // prev() from eof land on the first and last entry. At either, current() is empty
    // (key "", record 0). An empty index is at eof and bof at once after first/last.
    bool eof() const;
    bool bof() const;
    const NtxEntry& current() const;
    // The record numbers of the entries after (dir > 0) or before the current one in
    // its leaf page, nearest first: the records a walk reads next, as a hint for reading
    // ahead (the page as last read: changes by others since are not looked for). Empty
    // off a leaf and when this handle changed the tree since the cursor was placed.
    std::vector<std::uint32_t> leaf_ahead(int dir) const;

    // Walks every entry in order (for integrity checks and tests). Pages read here are
    // not kept in the cache.
    void walk(const std::function<void(const NtxEntry&)>& fn);
    // Checks the tree: keys in order, page item counts within bounds, every page
    // reachable once, free list sane. Returns a list of problems (empty when sound).
    // Every page but the root must hold at least half_items keys (the merge policy keeps
    // that), all leaves lie at one depth, and every page is in the tree or free.
    std::vector<std::string> check();

    ~NtxIndex();
    struct Impl;

private:
    explicit NtxIndex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Builds an index file from entries in any order with bounded memory: the entries are
// gathered into sorted runs of at most `run_bytes` (with the memory their sorting
// takes); when there is more than one run,
// each goes to a temporary file beside the index and the runs are merged while the file
// is written (bottom-up, pages packed, through a temporary file renamed into place).
// Keys are padded or refused as by NtxIndex::build; a unique index keeps the lowest
// record number of each key. The runs are removed when done or when the build fails.
// A run and the index file are written through a buffer of `write_bytes`, outside
// `run_bytes`; the runs are read back through buffers within `run_bytes`.
class NtxBuilder {
public:
    static constexpr std::size_t kRunBytes = std::size_t{16} << 20;
    static constexpr std::size_t kWriteBytes = std::size_t{256} << 10;
    NtxBuilder(const std::string& path, const NtxHeader& hdr, std::size_t run_bytes = kRunBytes,
               std::size_t write_bytes = kWriteBytes);
    ~NtxBuilder();
    NtxBuilder(const NtxBuilder&) = delete;
    NtxBuilder& operator=(const NtxBuilder&) = delete;

    void add(std::string_view key, std::uint32_t recno);
    // Adds `count` entries laid end to end, each the key (exactly the key length) and
    // then the record number (4 bytes, this machine's order).
    void add_entries(const char* entries, std::size_t count);
    // Writes the index file (once).
    void finish();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Puts the index file `built` (made aside by NtxBuilder for the same key) in place of
// the index file `live`, page by page under the running transaction: its rollback
// leaves the old pages, its commit the new ones. The exclusive index lock is held to
// the end of the transaction, and the live header's update counter moves past its
// value so that every page cached anywhere is read again. `built` is left as it is.
void adopt_index(const std::string& built, const std::string& live);

}  // namespace storage
