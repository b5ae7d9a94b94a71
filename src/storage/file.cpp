#include "storage/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <chrono>
#include <cctype>
#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

#include "storage/error.h"
#include "storage/journal.h"
#include "os/cause.h"

namespace storage {

namespace {
// The fault hooks are asked under one lock, so that a hook counting writes sees each
// write once when several threads write (a build's indexes, tables rebuilt side by
// side); without a hook a write costs one atomic load.
struct FaultHooks {
    std::recursive_mutex m;
    WriteFaultHook write;
    LockFaultHook lock;
    std::atomic<bool> any{false};
};
FaultHooks& hooks() {
    static FaultHooks h;
    return h;
}
void hooks_changed(FaultHooks& h) { h.any.store(h.write || h.lock, std::memory_order_release); }

// The change counter of each file written in this process, by identity (File::note_changes).
struct ChangeCounters {
    std::mutex m;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> n;
};
ChangeCounters& change_counters() {
    static ChangeCounters* c = new ChangeCounters();  // outlives the files closed at exit
    return *c;
}
}  // namespace

Error io_error(const std::string& action, const std::string& path, ErrorKind kind) {
    return Error(kind, action, path, os::cause_text(errno));
}

void set_write_fault_hook(WriteFaultHook h) {
    FaultHooks& f = hooks();
    const std::lock_guard<std::recursive_mutex> lock(f.m);
    f.write = std::move(h);
    hooks_changed(f);
}

void set_lock_fault_hook(LockFaultHook h) {
    FaultHooks& f = hooks();
    const std::lock_guard<std::recursive_mutex> lock(f.m);
    f.lock = std::move(h);
    hooks_changed(f);
}

File::File(const std::string& path, Mode mode) : path_(path) {
    int flags = O_RDWR | O_CLOEXEC;
    if (mode == Mode::CreateNew) flags |= O_CREAT | O_EXCL;
    if (mode == Mode::CreateTruncate) flags |= O_CREAT | O_TRUNC;
    // A file of a private directory is written at once in a transaction too: deciding
    // that here spares every write the transaction's look-up of the file.
    journaled_ = mode == Mode::ReadWrite && !is_private_directory(std::filesystem::path(path).parent_path().string());
    fd_ = ::open(path.c_str(), flags, 0666);
    if (fd_ < 0) {
        if (errno == ENOENT && mode == Mode::ReadWrite) throw Error(ErrorKind::NotFound, "File tidak ada: " + path);
        throw io_error("Tidak dapat membuka", path);
    }
}

File::File(int dir_fd, const std::string& path) : path_(path) {
    journaled_ = true;
    fd_ = ::openat(dir_fd, std::filesystem::path(path).filename().c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT) throw Error(ErrorKind::NotFound, "File tidak ada: " + path);
        throw io_error("Tidak dapat membuka", path);
    }
}

bool File::names_this_file(int dir_fd) const {
    if (dir_fd < 0) return names_this_file();
    struct stat a{}, b{};
    if (::fstat(fd_, &a) != 0 || ::fstatat(dir_fd, std::filesystem::path(path_).filename().c_str(), &b, 0) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

File::File(File&& o) noexcept
    : fd_(o.fd_),
      path_(std::move(o.path_)),
      journaled_(o.journaled_),
      id_(o.id_),
      borrowed_(o.borrowed_),
      counted_(o.counted_),
      own_from_(o.own_from_),
      own_to_(o.own_to_) {
    o.fd_ = -1;
    o.id_ = {0, 0};
    o.borrowed_ = false;
}

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        path_ = std::move(o.path_);
        journaled_ = o.journaled_;
        id_ = o.id_;
        borrowed_ = o.borrowed_;
        counted_ = o.counted_;
        own_from_ = o.own_from_;
        own_to_ = o.own_to_;
        o.fd_ = -1;
        o.id_ = {0, 0};
        o.borrowed_ = false;
    }
    return *this;
}

File::~File() { close(); }

void File::close() {
    if (fd_ >= 0 && !borrowed_) {
        tx_closed(fd_);
        ::close(fd_);
    }
    fd_ = -1;
    id_ = {0, 0};
    borrowed_ = false;
}

File File::dup() const {
    File d;
    d.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (d.fd_ < 0) throw io_error("Tidak dapat membuka", path_);
    d.path_ = path_;
    d.journaled_ = false;
    d.id_ = id_;
    return d;
}

File File::borrow() const {
    File d;
    d.fd_ = fd_;
    d.path_ = path_;
    d.journaled_ = false;
    d.id_ = id_;
    d.borrowed_ = fd_ >= 0;
    d.counted_ = false;
    return d;
}

void File::keep_open() {
    if (!borrowed_) return;
    borrowed_ = false;
    fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);  // a failure leaves it closed: its writes fail
}

bool File::names_this_file() const {
    struct stat a{}, b{};
    if (::fstat(fd_, &a) != 0 || ::stat(path_.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

File::Cached File::read_cached_at(std::uint64_t off, void* buf, std::size_t n) const {
    if (std::size_t got = 0; journaled_ && in_transaction() && tx_read(*this, off, buf, n, got))
        return got == n ? Cached::Yes : Cached::No;
    iovec v{buf, n};
    for (;;) {
        ssize_t r = ::preadv2(fd_, &v, 1, static_cast<off_t>(off), RWF_NOWAIT);
        if (r >= 0) return static_cast<std::size_t>(r) == n ? Cached::Yes : Cached::No;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return Cached::No;
        return Cached::Unknown;
    }
}

void File::will_need(std::uint64_t off, std::uint64_t n) const {
    ::posix_fadvise(fd_, static_cast<off_t>(off), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
}

std::size_t File::read_at(std::uint64_t off, void* buf, std::size_t n) const {
    std::size_t done = 0;
    if (journaled_ && in_transaction() && tx_read(*this, off, buf, n, done)) return done;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw io_error("Gagal membaca", path_);
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void File::write_at(std::uint64_t off, const void* buf, std::size_t n) {
    // A pending write is counted once the transaction has it (after its first look-up
    // of the file noted the counter); a write to the file, before its bytes go out.
    if (journaled_ && in_transaction() && tx_write(*this, off, buf, n)) {
        changed();
        return;
    }
    changed();
    std::size_t allowed = n;
    if (FaultHooks& f = hooks(); f.any.load(std::memory_order_acquire)) {
        const std::lock_guard<std::recursive_mutex> lock(f.m);
        if (f.write) allowed = std::min(n, f.write(path_, n));
    }
    std::size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < allowed) {
        ssize_t r = ::pwrite(fd_, p + done, allowed - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw io_error("Gagal menulis", path_);
        }
        done += static_cast<std::size_t>(r);
    }
    if (allowed < n) {
        errno = ENOSPC;
        throw io_error("Gagal menulis", path_);
    }
}

std::uint64_t File::size() const {
    if (std::uint64_t s = 0; journaled_ && in_transaction() && tx_size(*this, s)) return s;
    struct stat st{};
    if (::fstat(fd_, &st) != 0) throw io_error("Gagal membaca", path_);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t size) {
    if (journaled_ && in_transaction() && tx_truncate(*this, size)) {
        changed();
        return;
    }
    changed();
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw io_error("Gagal menulis", path_);
}

void File::sync() {
    if (::fdatasync(fd_) != 0) throw io_error("Gagal menulis", path_);
}

bool File::try_lock(std::uint64_t off, std::uint64_t len, bool exclusive) {
    struct flock fl{};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    if (FaultHooks& f = hooks(); f.any.load(std::memory_order_acquire)) {
        int e = 0;
        {
            const std::lock_guard<std::recursive_mutex> lock(f.m);
            if (f.lock) e = f.lock(path_, off);
        }
        if (e) {
            errno = e;
            throw io_error("Gagal mengunci", path_);
        }
    }
    for (;;) {
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        throw io_error("Gagal mengunci", path_);
    }
}

// Open-file-description locks know no deadlocks, so no wait here is without end: a lock
// is polled, and one still held elsewhere after kLockWaitLimitMs is given up with an
// Error(Sharing). A live workstation holds no lock that long (a save gives up its own
// waits sooner and rolls back), so only a stopped process makes that happen.
void File::lock(std::uint64_t off, std::uint64_t len, bool exclusive) {
    if (!lock_within(off, len, exclusive, kLockWaitLimitMs))
        throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path_);
}

bool File::lock_within(std::uint64_t off, std::uint64_t len, bool exclusive, int ms) {
    if (try_lock(off, len, exclusive)) return true;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (try_lock(off, len, exclusive)) return true;
    }
    note_given_up();
    return false;
}

namespace {
std::atomic<std::uint64_t> g_given_up{0};
}

std::uint64_t File::waits_given_up() { return g_given_up.load(); }
void File::note_given_up() { ++g_given_up; }

std::pair<std::uint64_t, std::uint64_t> File::identity() const {
    if (id_.second != 0) return id_;  // an open file stays the same file
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return {0, 0};
    id_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return id_;
}

// Raised before the bytes go out: another open that looks at the counter after this
// write began never takes what it cached for current.
void File::changed() {
    if (!counted_ || fd_ < 0) return;
    const auto id = identity();
    if (id.second == 0) return;
    ChangeCounters& c = change_counters();
    const std::lock_guard<std::mutex> lock(c.m);
    std::uint64_t& n = c.n[id];
    if (n != own_to_) own_from_ = n;  // another open changed it meanwhile
    own_to_ = ++n;
}

std::uint64_t File::note_changes() const { return changes_of(identity()); }

std::uint64_t File::changes_of(std::pair<std::uint64_t, std::uint64_t> id) {
    ChangeCounters& c = change_counters();
    const std::lock_guard<std::mutex> lock(c.m);
    const auto it = c.n.find(id);
    return it == c.n.end() ? 0 : it->second;
}

bool File::unchanged_elsewhere(std::uint64_t seen) const {
    const std::uint64_t now = note_changes();
    return now == seen || (own_to_ == now && own_from_ <= seen && seen <= now);
}

void File::note_changed(std::pair<std::uint64_t, std::uint64_t> id) {
    if (id.second == 0) return;
    ChangeCounters& c = change_counters();
    const std::lock_guard<std::mutex> lock(c.m);
    ++c.n[id];
}

bool File::locked_elsewhere(std::uint64_t off, std::uint64_t len) const {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return true;  // in doubt: live
    return fl.l_type != F_UNLCK;
}

void File::unlock(std::uint64_t off, std::uint64_t len) {
    struct flock fl{};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(off);
    fl.l_len = static_cast<off_t>(len);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

void replace_file(const std::string& from, const std::string& to) {
    tx_replacing(from);
    tx_replacing(to);
    // A file replaced under its name (zap, pack, append from, a rebuilt index): others'
    // listings are not used again. A new name needs nothing: an open looks again for a
    // name its listing lacks.
    std::error_code ec;
    const ListingChange changing(std::filesystem::path(to).parent_path().string(),
                                 std::filesystem::exists(to, ec));
    {
        int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    if (::rename(from.c_str(), to.c_str()) != 0) throw io_error("Gagal mengganti", to);
    std::string dir = std::filesystem::path(to).parent_path().string();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::string find_case_insensitive(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    fs::path p(path);
    fs::path dir = p.parent_path();
    std::string want = p.filename().string();
    auto lower = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string lw = lower(want);
    for (auto it = fs::directory_iterator(dir.empty() ? fs::path(".") : dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (lower(it->path().filename().string()) == lw) return (dir / it->path().filename()).string();
    }
    return path;
}

}  // namespace storage
