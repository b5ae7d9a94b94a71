#pragma once
// The one file interface every table and index read and write goes through.
// Locks are open-file-description locks (F_OFD_SETLK): they belong to this open
// file, so closing another descriptor of the same file never drops them.
// Tests can make the Nth write fail or write only part of its bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "storage/error.h"

namespace storage {

class File {
public:
    enum class Mode { ReadWrite, CreateNew, CreateTruncate };

    File() = default;
    // Throws Error(NotFound) when missing (ReadWrite), Error(Io) on other failures.
    File(const std::string& path, Mode mode = Mode::ReadWrite);
    // The same, opened ReadWrite by its name in the directory open as `dir_fd` (a shared
    // one: journaled), without looking up the directory's own path again.
    File(int dir_fd, const std::string& path);
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    void close();
    // Writes to a file opened ReadWrite go through the running transaction's journal;
    // the journal's own files and recovery writes turn that off.
    void set_journaled(bool on) { journaled_ = on; }
    bool journaled() const { return journaled_; }
    // After this file was renamed (replace_file): the name it now has.
    void renamed(const std::string& new_path) { path_ = new_path; }
    // True when path() still names this open file (it was not replaced meanwhile).
    bool names_this_file() const;
    // The same, its name looked up in the directory open as `dir_fd` (-1: by the path).
    bool names_this_file(int dir_fd) const;
    // Another descriptor of the same open file (its locks are this one's), not journaled.
    File dup() const;
    // The same descriptor, not journaled and not closed by this File (no new descriptor:
    // its close would be a request to a network share). Valid while this File is open,
    // or after keep_open().
    File borrow() const;
    // A borrowed File takes a descriptor of its own (before the one it borrowed closes).
    void keep_open();
    bool borrowed() const { return borrowed_; }
    int native() const { return fd_; }

    // Reads exactly n bytes at off; returns the bytes read (less only at end of file).
    std::size_t read_at(std::uint64_t off, void* buf, std::size_t n) const;
    // As read_at, only when all n bytes are in the system's page cache: Yes (read), No
    // (the read would wait for the disk; nothing to rely on in buf), Unknown (the file
    // system cannot tell; nothing read).
    enum class Cached { Yes, No, Unknown };
    Cached read_cached_at(std::uint64_t off, void* buf, std::size_t n) const;
    // Tells the system these bytes are wanted soon: it starts reading them.
    void will_need(std::uint64_t off, std::uint64_t n) const;
    // Writes exactly n bytes at off or throws Error(Io).
    void write_at(std::uint64_t off, const void* buf, std::size_t n);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    void sync();

    // Byte-range locks. try_lock returns false on a conflict with another open
    // file description; lock waits, at most kLockWaitLimitMs, then throws Error(Sharing).
    bool try_lock(std::uint64_t off, std::uint64_t len, bool exclusive);
    void lock(std::uint64_t off, std::uint64_t len, bool exclusive);
    static constexpr int kLockWaitLimitMs = 120000;
    void unlock(std::uint64_t off, std::uint64_t len);
    // As lock, giving up after ms milliseconds (returns false then).
    bool lock_within(std::uint64_t off, std::uint64_t len, bool exclusive, int ms);
    // How many lock waits of this process gave up so far (a save that saw one roll back
    // whole); note_given_up counts one given up by a caller's own wait.
    static std::uint64_t waits_given_up();
    static void note_given_up();
    // True when another open of this file (any process) holds a lock on any byte of it
    // (len 0), or on the bytes given.
    bool locked_elsewhere(std::uint64_t off = 0, std::uint64_t len = 0) const;
    // Device and inode: the same for every open of one file (asked of the system once per
    // open: a stat is a request to a network share).
    std::pair<std::uint64_t, std::uint64_t> identity() const;

    // Changes of this file made in this process: one counter per file (by identity),
    // raised by every write and truncate through any open of it (a write kept pending in
    // a transaction counts when it is made; a rollback raises it for each file it
    // restores). note_changes() is the counter now; unchanged_elsewhere(seen) is true when
    // no open of the file but this one wrote it since the counter stood at `seen`.
    std::uint64_t note_changes() const;
    bool unchanged_elsewhere(std::uint64_t seen) const;
    // Raises the counter of the file with this identity (a rollback that restored it).
    static void note_changed(std::pair<std::uint64_t, std::uint64_t> id);
    // The counter of the file with this identity.
    static std::uint64_t changes_of(std::pair<std::uint64_t, std::uint64_t> id);
    // Writes through this open are not counted: a journal or state file nobody caches, or
    // a transaction's own open writing out changes counted when they were made.
    void set_counted(bool on) { counted_ = on; }

private:
    int fd_ = -1;
    std::string path_;
    bool journaled_ = false;
    mutable std::pair<std::uint64_t, std::uint64_t> id_{0, 0};  // identity(), once known
    bool borrowed_ = false;  // borrow(): the descriptor is another File's
    bool counted_ = true;
    // The counter values over which every change of the file was this open's own.
    mutable std::uint64_t own_from_ = 0, own_to_ = 0;
    void changed();
};

// Fault injection for tests: the hook sees every write (path, bytes asked) and returns
// how many bytes to really write; fewer than asked makes the write fail after writing
// that many (as a full disk would: ENOSPC). An empty hook (the default) writes everything.
using WriteFaultHook = std::function<std::size_t(const std::string& path, std::size_t n)>;
void set_write_fault_hook(WriteFaultHook hook);
// The same for locks: the hook sees every lock asked (path, first byte) and returns 0 to
// ask it, or the errno the lock call fails with (ENOLCK: a server whose lock service is
// down).
using LockFaultHook = std::function<int(const std::string& path, std::uint64_t off)>;
void set_lock_fault_hook(LockFaultHook hook);

// The failure of a system call on `path` just made (errno), its cause in Indonesian.
Error io_error(const std::string& action, const std::string& path, ErrorKind kind = ErrorKind::Io);

// Renames a finished file into place atomically (and syncs the directory).
void replace_file(const std::string& from, const std::string& to);

// Finds a file case-insensitively in its directory; returns the real path, or the
// path unchanged when nothing matches.
std::string find_case_insensitive(const std::string& path);

}  // namespace storage
