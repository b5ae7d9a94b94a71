// A network share, simulated for the tests: a FUSE pass-through of one directory that
// caches nothing (direct I/O, no attribute or entry cache) and forwards byte-range locks
// to the backing files per open file, as a file server keeps them per client handle.
// Each open through the mount has a backing descriptor of its own, and its locks are
// open-file-description locks on it: two opens conflict whichever process made them,
// closing one never drops another's locks, and the last close of an open (a process
// that dies included) drops its locks with its descriptor. Mounting the same directory
// twice gives two "machines" that share nothing but the backing files.
// Built on the low-level interface: the high-level one keeps its own list of the locks
// granted and answers a lock test from it, and a lock of a process that died without
// unlocking stays in that list for ever (a file server forgets a dead client's locks).
//
// For the benchmarks it also plays the office network: every request that reaches it is
// counted (read the counts from the file ".share-requests" at the mount's root, which is
// not counted itself), and each request can be made to wait some microseconds first, as
// a round trip to a file server does: SHARE_FS_DELAY_US at the start, or a number
// written to ".share-requests" (a benchmark slows down only what it measures).
//   piutang_share_fs BACKING MOUNTPOINT [-o options]   (unmount: fusermount3 -u)

#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

namespace {

std::string backing;
std::mutex names_mutex;
std::map<fuse_ino_t, std::string> names;  // inode -> path below the backing directory ("" is the root)

// The requests served so far, by kind, and the delay each one pays. A lookup of a name
// counts as a stat: without an entry cache every path opened or stat'ed asks it.
enum Kind { kStat, kOpen, kRead, kWrite, kLock, kSync, kClose, kOther, kKinds };
const char* const kind_names[kKinds] = {"stat", "open", "read", "write", "lock", "sync", "close", "other"};
std::atomic<long> counts[kKinds];
std::atomic<long> delay_us{0};
const char kCountsName[] = ".share-requests";
const fuse_ino_t kCountsIno = ~static_cast<fuse_ino_t>(0) - 1;

void request(Kind k) {
    counts[k] += 1;
    const long d = delay_us.load();
    if (d > 0) usleep(static_cast<useconds_t>(d));
}

// The counts as text: one line per kind, then the total.
std::string counts_text() {
    std::string out;
    long total = 0;
    for (int k = 0; k < kKinds; ++k) {
        const long c = counts[k].load();
        total += c;
        out += std::string(kind_names[k]) + " " + std::to_string(c) + "\n";
    }
    return out + "total " + std::to_string(total) + "\n";
}

struct stat counts_attr() {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = kCountsIno;
    st.st_mode = S_IFREG | 0644;
    st.st_nlink = 1;
    st.st_size = 4096;
    return st;
}

std::string path_of(fuse_ino_t ino) {
    std::lock_guard<std::mutex> lk(names_mutex);
    auto it = names.find(ino);
    return it == names.end() ? std::string("/.missing-inode") : it->second;
}

std::string real(const std::string& rel) { return backing + rel; }

std::string child(fuse_ino_t parent, const char* name) { return path_of(parent) + "/" + name; }

// The entry of the backing file at `rel`, known from now on by its inode.
int entry_of(const std::string& rel, fuse_entry_param& e) {
    memset(&e, 0, sizeof e);
    if (lstat(real(rel).c_str(), &e.attr) != 0) return errno;
    e.ino = e.attr.st_ino;
    std::lock_guard<std::mutex> lk(names_mutex);
    names[e.ino] = rel;
    return 0;
}

void reply_entry_or_err(fuse_req_t req, const std::string& rel) {
    fuse_entry_param e;
    const int err = entry_of(rel, e);
    if (err) fuse_reply_err(req, err);
    else fuse_reply_entry(req, &e);
}

void reply_result(fuse_req_t req, int r) { fuse_reply_err(req, r == 0 ? 0 : errno); }

void sf_init(void*, fuse_conn_info* conn) { conn->want &= ~FUSE_CAP_WRITEBACK_CACHE; }

void sf_lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    if (parent == FUSE_ROOT_ID && strcmp(name, kCountsName) == 0) {
        fuse_entry_param e;
        memset(&e, 0, sizeof e);
        e.ino = kCountsIno;
        e.attr = counts_attr();
        return (void)fuse_reply_entry(req, &e);
    }
    request(kStat);
    reply_entry_or_err(req, child(parent, name));
}

void reply_attr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    struct stat st;
    if (ino == kCountsIno) {
        st = counts_attr();
        return (void)fuse_reply_attr(req, &st, 0.0);
    }
    const int r = fi ? fstat(static_cast<int>(fi->fh), &st) : lstat(real(path_of(ino)).c_str(), &st);
    if (r != 0) return (void)fuse_reply_err(req, errno);
    if (ino == FUSE_ROOT_ID) st.st_ino = FUSE_ROOT_ID;
    fuse_reply_attr(req, &st, 0.0);
}

void sf_getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    if (ino != kCountsIno) request(kStat);
    reply_attr(req, ino, fi);
}

void sf_setattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int to_set, fuse_file_info* fi) {
    if (ino == kCountsIno) return reply_attr(req, ino, fi);
    request((to_set & FUSE_SET_ATTR_SIZE) ? kWrite : kOther);
    const std::string p = real(path_of(ino));
    if (to_set & FUSE_SET_ATTR_MODE) {
        if (chmod(p.c_str(), attr->st_mode) != 0) return (void)fuse_reply_err(req, errno);
    }
    if (to_set & FUSE_SET_ATTR_SIZE) {
        const int r = fi ? ftruncate(static_cast<int>(fi->fh), attr->st_size) : truncate(p.c_str(), attr->st_size);
        if (r != 0) return (void)fuse_reply_err(req, errno);
    }
    if (to_set & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) {
        struct timespec tv[2];
        tv[0] = (to_set & FUSE_SET_ATTR_ATIME_NOW) ? timespec{0, UTIME_NOW}
                : (to_set & FUSE_SET_ATTR_ATIME)   ? attr->st_atim
                                                   : timespec{0, UTIME_OMIT};
        tv[1] = (to_set & FUSE_SET_ATTR_MTIME_NOW) ? timespec{0, UTIME_NOW}
                : (to_set & FUSE_SET_ATTR_MTIME)   ? attr->st_mtim
                                                   : timespec{0, UTIME_OMIT};
        if (utimensat(AT_FDCWD, p.c_str(), tv, AT_SYMLINK_NOFOLLOW) != 0) return (void)fuse_reply_err(req, errno);
    }
    reply_attr(req, ino, fi);
}

void sf_readdir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, fuse_file_info*) {
    request(kOther);
    DIR* d = opendir(real(path_of(ino)).c_str());
    if (!d) return (void)fuse_reply_err(req, errno);
    std::string buf(size, '\0');
    size_t used = 0;
    off_t at = 0;
    while (dirent* e = readdir(d)) {
        if (at++ < off) continue;
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = e->d_ino;
        st.st_mode = static_cast<mode_t>(e->d_type << 12);
        const size_t n = fuse_add_direntry(req, &buf[used], size - used, e->d_name, &st, at);
        if (n > size - used) break;
        used += n;
    }
    closedir(d);
    fuse_reply_buf(req, buf.data(), used);
}

void sf_open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    if (ino == kCountsIno) {
        fi->fh = ~static_cast<uint64_t>(0);
        fi->direct_io = 1;
        return (void)fuse_reply_open(req, fi);
    }
    request(kOpen);
    const int fd = open(real(path_of(ino)).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return (void)fuse_reply_err(req, errno);
    fi->fh = static_cast<uint64_t>(fd);
    fi->direct_io = 1;
    fuse_reply_open(req, fi);
}

void sf_create(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
    request(kOpen);
    const std::string rel = child(parent, name);
    const int fd = open(real(rel).c_str(), fi->flags | O_CREAT, mode);
    if (fd < 0) return (void)fuse_reply_err(req, errno);
    fuse_entry_param e;
    if (const int err = entry_of(rel, e)) {
        close(fd);
        return (void)fuse_reply_err(req, err);
    }
    fi->fh = static_cast<uint64_t>(fd);
    fi->direct_io = 1;
    fuse_reply_create(req, &e, fi);
}

void sf_read(fuse_req_t req, fuse_ino_t ino, size_t n, off_t off, fuse_file_info* fi) {
    if (ino == kCountsIno) {
        const std::string text = counts_text();
        const size_t at = static_cast<size_t>(off) < text.size() ? static_cast<size_t>(off) : text.size();
        return (void)fuse_reply_buf(req, text.data() + at, std::min(n, text.size() - at));
    }
    request(kRead);
    std::string buf(n, '\0');
    const ssize_t r = pread(static_cast<int>(fi->fh), &buf[0], n, off);
    if (r < 0) return (void)fuse_reply_err(req, errno);
    fuse_reply_buf(req, buf.data(), static_cast<size_t>(r));
}

void sf_write(fuse_req_t req, fuse_ino_t ino, const char* b, size_t n, off_t off, fuse_file_info* fi) {
    if (ino == kCountsIno) {
        delay_us.store(atol(std::string(b, std::min<size_t>(n, 31)).c_str()));
        return (void)fuse_reply_write(req, n);
    }
    request(kWrite);
    const ssize_t r = pwrite(static_cast<int>(fi->fh), b, n, off);
    if (r < 0) return (void)fuse_reply_err(req, errno);
    fuse_reply_write(req, static_cast<size_t>(r));
}

// Each close of a descriptor: nothing (the locks belong to the open file).
void sf_flush(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
    if (ino != kCountsIno) request(kClose);
    fuse_reply_err(req, 0);
}

// The last close of an open file: its backing descriptor goes, and its locks with it.
// With PIUTANG_SHARE_LATE_RELEASE (a file name and a number of milliseconds, "NAME:MS"),
// that file's are let go of that much later than the others, as a server may let go of
// a dead client's locks in any order.
void sf_release(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    if (ino == kCountsIno) return (void)fuse_reply_err(req, 0);
    static const char* late = getenv("PIUTANG_SHARE_LATE_RELEASE");
    if (late && strchr(late, ':')) {
        const std::string name(late, strchr(late, ':'));
        const std::string p = path_of(ino);
        if (p.size() >= name.size() + 1 && p.compare(p.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
            usleep(static_cast<useconds_t>(atoi(strchr(late, ':') + 1)) * 1000);
    }
    close(static_cast<int>(fi->fh));
    fuse_reply_err(req, 0);
}

void sf_fsync(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi) {
    request(kSync);
    const int fd = static_cast<int>(fi->fh);
    reply_result(req, datasync ? fdatasync(fd) : fsync(fd));
}

void sf_getlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, struct flock* lk) {
    request(kLock);
    lk->l_pid = 0;
    if (fcntl(static_cast<int>(fi->fh), F_OFD_GETLK, lk) != 0) return (void)fuse_reply_err(req, errno);
    fuse_reply_lock(req, lk);
}

void sf_setlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, struct flock* lk, int sleep) {
    request(kLock);
    lk->l_pid = 0;
    reply_result(req, fcntl(static_cast<int>(fi->fh), sleep ? F_OFD_SETLKW : F_OFD_SETLK, lk));
}

void sf_unlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
    request(kOther);
    reply_result(req, unlink(real(child(parent, name)).c_str()));
}

void sf_rmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
    request(kOther);
    reply_result(req, rmdir(real(child(parent, name)).c_str()));
}

void sf_mkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
    request(kOther);
    const std::string rel = child(parent, name);
    if (mkdir(real(rel).c_str(), mode) != 0) return (void)fuse_reply_err(req, errno);
    reply_entry_or_err(req, rel);
}

void sf_rename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newparent, const char* newname,
               unsigned int flags) {
    request(kOther);
    const std::string to = child(newparent, newname);
    const std::string a = real(child(parent, name)), b = real(to);
    const int r = flags ? renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), flags) : rename(a.c_str(), b.c_str());
    if (r != 0) return (void)fuse_reply_err(req, errno);
    fuse_entry_param e;
    entry_of(to, e);  // the file moved keeps its inode under its new name
    fuse_reply_err(req, 0);
}

void sf_statfs(fuse_req_t req, fuse_ino_t) {
    request(kOther);
    struct statvfs s;
    if (statvfs(backing.c_str(), &s) != 0) return (void)fuse_reply_err(req, errno);
    fuse_reply_statfs(req, &s);
}

fuse_lowlevel_ops make_ops() {
    fuse_lowlevel_ops o{};
    o.init = sf_init;
    o.lookup = sf_lookup;
    o.getattr = sf_getattr;
    o.setattr = sf_setattr;
    o.readdir = sf_readdir;
    o.open = sf_open;
    o.create = sf_create;
    o.read = sf_read;
    o.write = sf_write;
    o.flush = sf_flush;
    o.release = sf_release;
    o.fsync = sf_fsync;
    o.getlk = sf_getlk;
    o.setlk = sf_setlk;
    o.unlink = sf_unlink;
    o.rmdir = sf_rmdir;
    o.mkdir = sf_mkdir;
    o.rename = sf_rename;
    o.statfs = sf_statfs;
    return o;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    char b[PATH_MAX];
    if (!realpath(argv[1], b)) {
        perror(argv[1]);
        return 2;
    }
    backing = b;
    names[FUSE_ROOT_ID] = "";
    if (const char* delay = getenv("SHARE_FS_DELAY_US")) delay_us.store(atol(delay));
    const char* mountpoint = argv[2];
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, argv[0]);
    for (int i = 3; i < argc; ++i) fuse_opt_add_arg(&args, argv[i]);
    static const fuse_lowlevel_ops ops = make_ops();
    fuse_session* se = fuse_session_new(&args, &ops, sizeof ops, nullptr);
    if (!se) return 1;
    int rc = 1;
    if (fuse_set_signal_handlers(se) == 0) {
        if (fuse_session_mount(se, mountpoint) == 0) {
            fuse_daemonize(0);
            rc = fuse_session_loop_mt(se, nullptr);
            fuse_session_unmount(se);
        }
        fuse_remove_signal_handlers(se);
    }
    fuse_session_destroy(se);
    fuse_opt_free_args(&args);
    return rc ? 1 : 0;
}
