#pragma once
// dBASE III tables (.dbf): a 32-byte header, 32-byte field descriptors, a 0x0D
// terminator, fixed-width records with a leading delete flag (' ' or '*') and 0x1A
// at the end. Types C, N, D, L (other letters are read as raw text). Character
// fields longer than 255 keep the high byte of their length in the decimals byte.
//
// Sharing between processes uses OFD byte locks on the table file, far beyond any
// real file size (locks are advisory, so they never touch the data):
//   kUseLockOffset          one byte: shared lock = shared use, exclusive = exclusive use
//   kHeaderLockOffset       one byte: held exclusively while appending (count update)
//   kRecordLockBase + recno one byte per record: the record lock
// An append takes the header lock, re-reads the record count, writes the record and
// the 0x1A, then the new count, leaves the new record locked and drops the header lock.
// Inside a transaction the records and the count reach the file only when it commits
// (journal.h; this process's opens see them at once), records before the count, so that
// a reader, which re-reads the count when it moves past the records it knows, sees a
// save's rows together or none.
// Inside a transaction the header lock and every record lock released meanwhile are
// kept to its end, so that nobody builds on rows a rollback may take back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "storage/value.h"

namespace storage {

inline constexpr std::uint64_t kUseLockOffset = 0x3FFFFFFEull;
inline constexpr std::uint64_t kHeaderLockOffset = 0x3FFFFFFFull;
inline constexpr std::uint64_t kRecordLockBase = 0x40000000ull;

struct FieldDef {
    std::string name;  // up to 10 characters, stored upper case
    char type = 'C';   // 'C', 'N', 'D', 'L'
    int length = 0;
    int decimals = 0;
};

class Table final : public TxMember {
public:
    // Creates a new empty table (file name upper-cased, ".DBF" added when there is
    // no extension); an existing table of that name is replaced, which needs it to be
    // in use by nobody (else Error(Sharing)). Returns the path written.
    static std::string create(const std::string& path, const std::vector<FieldDef>& fields);
    // Opens an existing table (name matched case-insensitively, ".dbf" added when
    // there is no extension). Error(NotFound), Error(Sharing) when another open
    // conflicts, Error(Corrupt) naming the file when its header is not valid.
    static std::unique_ptr<Table> open(const std::string& path, bool exclusive);

    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }  // file stem, upper case
    bool exclusive() const { return exclusive_; }
    const std::vector<FieldDef>& fields() const { return fields_; }
    int field_count() const { return static_cast<int>(fields_.size()); }
    // Case-insensitive; -1 when there is no such field.
    int field_index(std::string_view name) const;
    // As field_index, but Error(Usage) naming table and field when unknown.
    int field_at(std::string_view name) const;
    int record_length() const { return rec_len_; }
    int header_length() const { return hdr_len_; }

    // Record count: as last known, or re-read from the header.
    std::uint32_t known_count() const { return count_; }
    std::uint32_t refresh_count();

    // The current-record buffer.
    // Loads a record; `sequential` allows a read-ahead block for forward scans.
    // Returns false (and loads a blank record) when recno is not in the table.
    bool read(std::uint32_t recno, bool sequential = false);
    void blank();  // blank buffer, no record (eof)
    // The read-ahead blocks are not used again: a new pass reads the records afresh.
    void forget_read_ahead() {
        block_n_ = 0;
        pass_blocks_.clear();
    }
    // True, once, when the last read of a single record had to wait for the disk.
    bool take_waited() {
        bool w = waited_;
        waited_ = false;
        return w;
    }
    // Asks the system to start reading these records (any order; those past the
    // count are left out), in record order, neighbours in one request.
    void will_need(std::vector<std::uint32_t> recnos) const;
    std::uint32_t recno() const { return recno_; }
    bool deleted() const { return rec_[0] == '*'; }
    bool dirty() const { return dirty_; }
    // The buffer's bytes.
    const std::vector<char>& buffer() const { return rec_; }

    std::string_view raw(int fi) const { return raw_in(rec_.data(), fi); }
    std::string_view raw_in(const char* rec, int fi) const {
        return std::string_view(rec + offsets_[static_cast<std::size_t>(fi)],
                                static_cast<std::size_t>(fields_[static_cast<std::size_t>(fi)].length));
    }
    std::string str(int fi) const { return std::string(raw(fi)); }
    Decimal num(int fi) const { return num_in(rec_.data(), fi); }
    Date date(int fi) const { return date_in(rec_.data(), fi); }
    bool logical(int fi) const { return logical_in(rec_.data(), fi); }
    Value value(int fi) const { return value_in(rec_.data(), fi); }
    // The same, read from a copy of a record of this table (`rec`, record_length() bytes).
    Decimal num_in(const char* rec, int fi) const;
    Date date_in(const char* rec, int fi) const;
    bool logical_in(const char* rec, int fi) const;
    Value value_in(const char* rec, int fi) const;

    // Field writes change the buffer; write() stores it. Text is cut or padded to the
    // width; a number too wide for its field is Error(Usage) naming table and field.
    void put(int fi, std::string_view text);
    void put(int fi, const char* text) { put(fi, std::string_view(text)); }
    void put(int fi, const std::string& text) { put(fi, std::string_view(text)); }
    void put(int fi, Decimal v);
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>, int> = 0>
    void put(int fi, I v) {
        put(fi, Decimal::from_int(static_cast<std::int64_t>(v)));
    }
    void put(int fi, double v) = delete;  // money is exact: pass a Decimal
    void put(int fi, Date v);
    void put(int fi, bool v);
    void put(int fi, const Value& v);
    void set_deleted(bool del);
    // Writes the buffer to its record when it changed.
    void write();

    // Appends a blank record under the header lock; it becomes the buffer, is left
    // locked (shared use) and its number is returned.
    std::uint32_t append_blank();

    // Record locks (no-ops under exclusive use). try_lock does not wait.
    bool try_lock_record(std::uint32_t recno);
    void lock_record(std::uint32_t recno);
    void unlock_record(std::uint32_t recno);
    void unlock_all();
    bool is_locked(std::uint32_t recno) const;
    const std::vector<std::uint32_t>& locked_records() const { return locks_; }

    // Whole-table operations: exclusive use only (else Error(Usage)); the new contents
    // are written to a new file that is renamed into place, or, when `aside` names a
    // file, written there (locked while written) and this table left unchanged: the
    // first half of a replacement whose swap is done with other files' (its indexes).
    void zap(const std::string& aside = {});
    void pack(const std::string& aside = {});
    // Appends every record of `source` (deleted ones only when include_deleted, and
    // those stay deleted),
    // fields matched by name or by position. Under exclusive use the table is
    // rewritten (renamed into place, or written to `aside`); under shared use the
    // rows are appended one by one. Returns the first record number added (0 when none).
    std::uint32_t append_from(const std::string& source, bool by_position, bool include_deleted = false,
                              const std::string& aside = {});
    // Exchanges everything read from the file (the file itself, header, count, buffer,
    // locks) with another open table of the same fields; the names stay.
    void swap_contents(Table& other);
    // Creates an empty table with this one's fields.
    std::string copy_structure(const std::string& to_path) const;

    // Converts a value of one field into another field's raw bytes (append-from).
    void put_converted(int fi, const FieldDef& from, std::string_view raw_from);

    std::uint64_t data_offset(std::uint32_t recno) const {
        return static_cast<std::uint64_t>(hdr_len_) + static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(rec_len_);
    }
    File& file() { return file_; }

private:
    Table() = default;
    void parse_header();
    // Hot journals of the directory rolled back first; after a rollback anywhere, the
    // count, the read-ahead and the record buffer (unless changed) are read again.
    // `holding`: the header lock was just taken for an append. A record lock just taken
    // counts the same (locked_since_settle_): a dying writer that may have held it is
    // rolled back before anything under it is read or written.
    void settle(bool holding = false);
    std::uint32_t append_in_tx();
    void write_count(std::uint32_t n);
    void tx_finished(bool rolled_back) override;
    void copy_live(File& nf, std::uint64_t& off, std::uint32_t& n);
    void require_exclusive(const char* what) const;
    [[noreturn]] void too_wide(int fi) const;
    // Writes a new file holding the header and the given records and renames it into
    // place, keeping exclusive use across the swap (or leaves it at `aside`).
    void rewrite(const std::function<void(File&, std::uint64_t& off, std::uint32_t& n)>& fill,
                 const std::string& aside = {});

    File file_;
    std::pair<std::uint64_t, std::uint64_t> id_;  // the file's device and inode
    std::string path_;
    std::string name_;
    bool exclusive_ = false;
    std::vector<FieldDef> fields_;
    std::vector<int> offsets_;
    std::vector<char> header_;  // raw header bytes (for rewrites)
    int hdr_len_ = 0;
    int rec_len_ = 0;
    std::uint32_t count_ = 0;

    std::vector<char> rec_;
    std::uint32_t recno_ = 0;
    bool dirty_ = false;

    std::vector<char> block_;  // read-ahead for forward scans
    std::uint32_t block_first_ = 0;
    std::uint32_t block_n_ = 0;

    bool probe_cache_ = true;  // the file system tells whether a read would wait
    bool waited_ = false;

    // The records locked, in the order taken, and a bit per record number for asking
    // whether one is: a long transaction keeps every record it touched locked.
    std::vector<std::uint32_t> locks_;
    std::vector<bool> lock_bits_;
    DirState* ds_ = nullptr;  // the directory's rollbacks
    std::uint64_t seen_ = 0;
    bool locked_since_settle_ = false;  // a record lock taken since the last settle
    bool tx_header_ = false;                 // header lock held to the end of the transaction
    bool settled_under_header_ = false;      // settled since tx_header_ was taken
    // The group's counter when this open's last commit under the header lock left the
    // count (none: read the count again), and the file's change counter in this process
    // when this open last read the count (File::note_changes): while no other open here
    // wrote the file since, the count is this open's.
    std::optional<std::uint64_t> count_noted_;
    std::uint64_t changes_seen_ = 0;
    std::vector<std::uint32_t> tx_unlocks_;  // record unlocks waiting for its end
    std::vector<bool> unasked_bits_;         // records locked in memory only (append_in_tx)
    std::vector<bool> tx_unlock_bits_;

    void note_locked(std::uint32_t recno);

    // Inside a report's pass that reads without locks (save_pass.h): records come from a
    // few large blocks kept for that pass only, with no look at the directory's state.
    struct PassBlock {
        std::uint32_t first = 0, n = 0;
        std::vector<char> bytes;
    };
    std::vector<PassBlock> pass_blocks_;
    std::uint64_t pass_number_ = 0;  // the pass the blocks were read in
    std::size_t pass_next_ = 0;      // the block to read over next
    unsigned group_ = 0;             // the file's group in the directory's state
    // The lockless pass reading this table now (0: none); blocks of another are dropped.
    std::uint64_t in_pass();
    void read_in_pass(std::uint32_t recno, bool sequential);
};

// Upper-cases the file name part of a path (the directory stays as it is).
std::string upper_file_name(const std::string& path);
// Adds ext (".DBF", ".NTX") when the file name has no extension.
std::string with_extension(const std::string& path, const std::string& ext);

}  // namespace storage
