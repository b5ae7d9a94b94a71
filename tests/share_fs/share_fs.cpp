// A network share, simulated for the tests: a FUSE pass-through of one directory that
// caches nothing (direct I/O, no attribute or entry cache) and forwards byte-range locks
// to the backing files per open file, as a file server keeps them per client handle.
// Each open through the mount has a backing descriptor of its own, and its locks are
// open-file-description locks on it: two opens conflict whichever process made them,
// and closing one never drops another's locks. Mounting the same directory twice gives
// two "machines" that share nothing but the backing files.
//   piutang_share_fs BACKING MOUNTPOINT [-o options]   (unmount: fusermount3 -u)

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

static char backing[PATH_MAX];

static void real(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", backing, path); }

static void* sf_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->use_ino = 1;
    cfg->hard_remove = 1;
    return NULL;
}

static int sf_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    char p[PATH_MAX];
    real(p, path);
    int r = fi ? fstat((int)fi->fh, st) : lstat(p, st);
    return r == 0 ? 0 : -errno;
}

static int sf_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info* fi,
                      enum fuse_readdir_flags flags) {
    (void)off;
    (void)fi;
    (void)flags;
    char p[PATH_MAX];
    real(p, path);
    DIR* d = opendir(p);
    if (!d) return -errno;
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = e->d_ino;
        st.st_mode = (mode_t)(e->d_type << 12);
        if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
    }
    closedir(d);
    return 0;
}

static int sf_open(const char* path, struct fuse_file_info* fi) {
    char p[PATH_MAX];
    real(p, path);
    int fd = open(p, fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1;
    return 0;
}

static int sf_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    char p[PATH_MAX];
    real(p, path);
    int fd = open(p, fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1;
    return 0;
}

static int sf_read(const char* path, char* buf, size_t n, off_t off, struct fuse_file_info* fi) {
    (void)path;
    ssize_t r = pread((int)fi->fh, buf, n, off);
    return r < 0 ? -errno : (int)r;
}

static int sf_write(const char* path, const char* buf, size_t n, off_t off, struct fuse_file_info* fi) {
    (void)path;
    ssize_t r = pwrite((int)fi->fh, buf, n, off);
    return r < 0 ? -errno : (int)r;
}

static int sf_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    char p[PATH_MAX];
    real(p, path);
    int r = fi ? ftruncate((int)fi->fh, size) : truncate(p, size);
    return r == 0 ? 0 : -errno;
}

// Each close of a descriptor: nothing to do (the locks belong to the open file).
static int sf_flush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    return 0;
}

// The last close of an open file: its backing descriptor goes, and its locks with it.
static int sf_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int sf_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    int r = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
    return r == 0 ? 0 : -errno;
}

static int sf_lock(const char* path, struct fuse_file_info* fi, int cmd, struct flock* lk) {
    (void)path;
    int ofd = cmd == F_GETLK ? F_OFD_GETLK : cmd == F_SETLKW ? F_OFD_SETLKW : F_OFD_SETLK;
    lk->l_pid = 0;
    int r = fcntl((int)fi->fh, ofd, lk);
    return r == 0 ? 0 : -errno;
}

static int sf_unlink(const char* path) {
    char p[PATH_MAX];
    real(p, path);
    return unlink(p) == 0 ? 0 : -errno;
}

static int sf_rename(const char* from, const char* to, unsigned int flags) {
    char a[PATH_MAX], b[PATH_MAX];
    real(a, from);
    real(b, to);
    int r = flags ? renameat2(AT_FDCWD, a, AT_FDCWD, b, flags) : rename(a, b);
    return r == 0 ? 0 : -errno;
}

static int sf_mkdir(const char* path, mode_t mode) {
    char p[PATH_MAX];
    real(p, path);
    return mkdir(p, mode) == 0 ? 0 : -errno;
}

static int sf_rmdir(const char* path) {
    char p[PATH_MAX];
    real(p, path);
    return rmdir(p) == 0 ? 0 : -errno;
}

static int sf_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    (void)fi;
    char p[PATH_MAX];
    real(p, path);
    return chmod(p, mode) == 0 ? 0 : -errno;
}

static int sf_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
    (void)fi;
    char p[PATH_MAX];
    real(p, path);
    return utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static fuse_operations make_ops() {
    fuse_operations o{};
    o.getattr = sf_getattr;
    o.mkdir = sf_mkdir;
    o.unlink = sf_unlink;
    o.rmdir = sf_rmdir;
    o.rename = sf_rename;
    o.chmod = sf_chmod;
    o.truncate = sf_truncate;
    o.open = sf_open;
    o.read = sf_read;
    o.write = sf_write;
    o.flush = sf_flush;
    o.release = sf_release;
    o.fsync = sf_fsync;
    o.readdir = sf_readdir;
    o.init = sf_init;
    o.create = sf_create;
    o.lock = sf_lock;
    o.utimens = sf_utimens;
    return o;
}

int main(int argc, char* argv[]) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    if (!realpath(argv[1], backing)) {
        perror(argv[1]);
        return 2;
    }
    // fuse_main gets the mount point and the options; the backing directory is ours.
    argv[1] = argv[0];
    static const fuse_operations ops = make_ops();
    return fuse_main(argc - 1, argv + 1, &ops, NULL);
}
