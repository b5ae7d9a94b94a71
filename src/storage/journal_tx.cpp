#include "storage/journal_internal.h"

namespace storage {

namespace jrn {

// How long a change waits for another workstation's lock inside a transaction before
// giving up (locks held to the end of a transaction could otherwise wait on each other).
// Tests shorten it to see a give-up quickly.
int g_tx_lock_wait_ms = 20000;

bool g_durable = true;

}  // namespace jrn

namespace {

// ---------------------------------------------------------------------------------
// Transactions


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

Tx* g_tx = nullptr;

// What this process's last commit left of the files it held the growth lock of, by
// identity, for its next save of them: for a file under a whole-file lock the bytes
// read and written (FileTx::clean), for one under its growth lock only (a table's
// header lock) the bytes written and the size. Still the file while the descriptor it
// was written through stays open (no other file takes the identity) and the counter of
// the file's group stands where the commit left it (whoever writes the file later
// raises it first), and no open of this process wrote the file since (its change
// counter, File::note_changes, stands where the commit left it).
struct CleanKept {
    int fd = -1;
    unsigned forks = 0;
    DirState* ds = nullptr;
    std::uint64_t counter = 0;
    std::uint64_t changes = 0;
    Extents bytes;
    bool whole = false;  // under a whole-file lock: `bytes` holds what was read too
    std::uint64_t size = 0;
};

std::map<std::pair<std::uint64_t, std::uint64_t>, CleanKept>* g_clean =
    new std::map<std::pair<std::uint64_t, std::uint64_t>, CleanKept>();

// A file's kept bytes past this are not kept (a rebuild or a bulk change).
constexpr std::size_t kCleanKeptMax = std::size_t{256} << 10;

unsigned group_number(const std::string& name) {
    return static_cast<unsigned>(std::countr_zero(group_of(name)));
}

// The counter of the file's group as this process last read it (under every lock it
// took since: each is followed by a look at the state) is where `counter` was noted.
bool group_unmoved(const FileTx& ft, std::uint64_t counter) {
    return ft.ds && ft.ds->counters[group_number(ft.name)] == counter;
}

// What the last commit of this process left of the file through this descriptor.
CleanKept* kept_for(const FileTx& ft) {
    auto it = g_clean->find({ft.dev, ft.ino});
    if (it == g_clean->end()) return nullptr;
    CleanKept& k = it->second;
    return k.fd == ft.f.native() && k.forks == g_forks && ft.ds && k.ds == ft.ds && k.changes == ft.changes ? &k
                                                                                                         : nullptr;
}

// The file just found under its whole-file lock: what the last commit left of it, when
// still the file.
void adopt_clean(FileTx& ft) {
    CleanKept* k = kept_for(ft);
    if (k && k->whole && group_unmoved(ft, k->counter)) ft.clean = std::move(k->bytes);
    g_clean->erase({ft.dev, ft.ino});
}

// After the commit point: the bytes of the files under a whole-file lock kept for the
// next save (the locks are still held and nothing is pending).
void keep_clean(Tx& tx) {
    for (auto& fp : tx.files) {
        FileTx& ft = *fp;
        g_clean->erase({ft.dev, ft.ino});
        const bool grown = ft.cut && ft.size_locked;  // nobody else grew it meanwhile
        if (!(ft.stable || grown) || ft.through || !ft.ds || !ft.f.is_open() || !ft.f.borrowed() || !ft.pend.empty())
            continue;
        std::size_t n = 0;
        for (const auto& [off, v] : ft.clean) n += v.size();
        if (n > kCleanKeptMax) continue;
        CleanKept k;
        k.fd = ft.f.native();
        k.forks = g_forks;
        k.ds = ft.ds;
        k.counter = ft.ds->counters[group_number(ft.name)];
        k.changes = File::changes_of({ft.dev, ft.ino});
        k.bytes = std::move(ft.clean);
        k.whole = ft.stable;
        k.size = ft.size;
        (*g_clean)[{ft.dev, ft.ino}] = std::move(k);
    }
}

KeptJournals* g_kept = new KeptJournals();

// The same for super-journals, by the directory they live in.
KeptJournals* g_kept_super = new KeptJournals();

DirState* tx_dir_state(Tx& tx, const std::string& dir) {
    auto it = tx.dir_states.find(dir);
    if (it == tx.dir_states.end()) it = tx.dir_states.emplace(dir, state_for_dir(dir)).first;
    return it->second;
}

// The directory's state found for a file an earlier transaction changed through this
// descriptor. While the descriptor stays open its file is that file, in the directory it
// was found in (a data file is never moved to another directory), so the directory's
// path need not be asked of the server again each transaction.
struct DirKnown {
    std::uint64_t dev = 0, ino = 0;
    std::string dir;
    DirState* ds = nullptr;
    unsigned forks = 0;
};
std::map<int, DirKnown>* g_dir_known = new std::map<int, DirKnown>();

void dir_known(Tx& tx, int fd, std::pair<std::uint64_t, std::uint64_t> id, const std::string& dir) {
    if (tx.dir_states.count(dir)) return;
    auto it = g_dir_known->find(fd);
    if (it == g_dir_known->end()) return;
    const DirKnown& k = it->second;
    if (k.dev == id.first && k.ino == id.second && k.dir == dir && k.forks == g_forks && k.ds)
        tx.dir_states.emplace(dir, k.ds);
}

FileTx* lookup(Tx& tx, const File& f, bool create, const std::uint64_t* known_size = nullptr) {
    const int fd = f.native();
    if (static_cast<std::size_t>(fd) < tx.by_fd.size()) {
        const Tx::FdSlot& known = tx.by_fd[static_cast<std::size_t>(fd)];
        if (known.known && (known.ft || !create)) return known.ft;
    }
    // The file's identity is known once per open (File::identity); a file this
    // transaction starts to change is stat'ed for its size, unless its holder knows it
    // or this process left it at its last commit and nobody grew it since.
    std::uint64_t kept_size = 0;
    if (create && !known_size && f.identity().second != 0) {
        auto it = g_clean->find(f.identity());
        const std::string dir = dir_of(f.path());
        dir_known(tx, fd, f.identity(), dir);
        if (it != g_clean->end() && !it->second.whole && it->second.fd == fd && it->second.forks == g_forks &&
            it->second.ds && it->second.ds == tx_dir_state(tx, dir) &&
            it->second.changes == File::changes_of(f.identity()) &&
            it->second.ds->counters[group_number(f.path())] == it->second.counter) {
            kept_size = it->second.size;
            known_size = &kept_size;
        }
    }
    const bool ask = create && !known_size;
    struct stat st {};
    if (ask && ::fstat(fd, &st) != 0) throw io_error("Gagal membaca", f.path());
    const auto id = ask ? std::make_pair(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino))
                        : f.identity();
    if (id.second == 0) throw io_error("Gagal membaca", f.path());
    for (auto& ft : tx.files)
        if (ft->dev == id.first && ft->ino == id.second) {
            tx.slot(fd) = {ft.get(), true};
            return ft.get();
        }
    if (!create) {
        tx.slot(fd) = {nullptr, true};
        return nullptr;
    }
    auto ft = std::make_unique<FileTx>();
    ft->dev = id.first;
    ft->ino = id.second;
    ft->dir = dir_of(f.path());
    ft->name = fs::path(f.path()).filename().string();
    ft->through = is_private_directory(ft->dir);
    if (!ft->through) {
        dir_known(tx, fd, id, ft->dir);
        ft->ds = tx_dir_state(tx, ft->dir);
        ft->f = f.borrow();
        if (ft->ds) (*g_dir_known)[fd] = DirKnown{id.first, id.second, ft->dir, ft->ds, g_forks};
    }
    ft->orig = ft->disk = ft->floor = ft->size = known_size ? *known_size : static_cast<std::uint64_t>(st.st_size);
    ft->changes = File::changes_of(id);  // the write being made is counted after this
    if (CleanKept* k = ft->through ? nullptr : kept_for(*ft); k && !k->whole) {
        ft->kept = std::move(k->bytes);
        ft->kept_counter = k->counter;
        g_clean->erase({ft->dev, ft->ino});
    }
    // Other descriptors of this file looked up before now find it.
    for (auto& k : tx.by_fd)
        if (!k.ft) k.known = false;
    tx.files.push_back(std::move(ft));
    tx.slot(fd) = {tx.files.back().get(), true};
    return tx.files.back().get();
}

// The extent of e holding all of [off, off + n), or null.
const std::vector<char>* covering(const Extents& e, std::uint64_t off, std::size_t n, std::uint64_t& from) {
    auto it = e.upper_bound(off);
    if (it == e.begin()) return nullptr;
    --it;
    if (it->first + it->second.size() < off + n) return nullptr;
    from = it->first;
    return &it->second;
}

// Bytes as they are in the file; a file under a whole-file lock of this transaction's is
// read once (FileTx::clean).
std::size_t read_disk(Tx& tx, FileTx& ft, std::uint64_t off, char* out, std::size_t n, bool journal = false) {
    if (!ft.stable) {
        std::uint64_t lock = 0;
        ft.stable = whole_file_lock(ft.name, lock) && tx.held.count(std::make_tuple(ft.dev, ft.ino, lock)) != 0;
        if (!ft.stable) {
            // Original bytes for the journal: those this process wrote at its last commit,
            // while nobody wrote the file since (whatever it overwrites now is under a
            // lock it took, after which the counter was read).
            std::uint64_t from = 0;
            if (const auto* v = journal && ft.kept_counter ? covering(ft.kept, off, n, from) : nullptr;
                v && group_unmoved(ft, *ft.kept_counter)) {
                std::memcpy(out, v->data() + (off - from), n);
                return n;
            }
            return ft.f.read_at(off, out, n);
        }
        adopt_clean(ft);
    }
    std::uint64_t from = 0;
    if (const auto* v = covering(ft.clean, off, n, from)) {
        std::memcpy(out, v->data() + (off - from), n);
        return n;
    }
    const std::size_t got = ft.f.read_at(off, out, n);
    if (got == n) put_extent(ft.clean, off, out, n);
    return got;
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
            if (it->second.jf.names_this_file(first.ds ? first.ds->dir_fd : -1)) {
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
    // The directories' descriptors, held open since their state was found.
    const auto dir_fd = [&](std::uint64_t dev, std::uint64_t ino) {
        for (const auto& j : tx.journals)
            if (j.dev == dev && j.ino == ino && j.ds) return j.ds->dir_fd;
        return -1;
    };
    const int sj_fd = dir_fd(sj.dev, sj.ino);
    for (const auto& j : tx.journals)
        if (j.live && !j.in_super)
            append_entry(sj, kMember, relative_to(sj.dir, sj_fd, j.dir, dir_fd(j.dev, j.ino), j.jpath), 0, 0);
    flush_journal(sj);
    if (g_durable) sync_file(sj.jf);
    sj.unsynced = false;
    for (auto& j : tx.journals)
        if (j.live && !j.in_super) {
            append_entry(j, kSuper, relative_to(j.dir, dir_fd(j.dev, j.ino), sj.dir, sj_fd, sj.jpath), sj.nonce, 0);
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
                append_entry_with(j, kRegion, ft.name, at, n, n, [&](char* p) { return read_disk(tx, ft, at, p, n, true); });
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
        // What is written is the file from here on (a failure rolls back, and drops it):
        // for a file under its whole-file lock with what was read of it, for another
        // with nothing more.
        if (!ft.stable) ft.clean.clear();
        if (ft.floor < ft.disk) {
            ft.f.truncate(ft.floor);
            ft.disk = ft.floor;
            cut_extents(ft.clean, ft.floor);
        }
        for (auto it = ft.pend.rbegin(); it != ft.pend.rend() && it->first + it->second.size() > from; ++it) {
            // An extent across `from`: its tail now, the whole of it again at the commit.
            const std::uint64_t at = std::max(it->first, from);
            const auto n = static_cast<std::size_t>(it->first + it->second.size() - at);
            ft.f.write_at(at, it->second.data() + (at - it->first), n);
            put_extent(ft.clean, at, it->second.data() + (at - it->first), n);
            ft.disk = std::max<std::uint64_t>(ft.disk, it->first + it->second.size());
        }
        if (ft.disk > ft.size) {
            ft.f.truncate(ft.size);
            ft.disk = ft.size;
            cut_extents(ft.clean, ft.size);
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
    for (auto& fp : tx.files) {  // the files are put back
        File::note_changed({fp->dev, fp->ino});
        fp->clean.clear();
        fp->kept.clear();
        fp->kept_counter.reset();
        g_clean->erase({fp->dev, fp->ino});
    }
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
    g_clean = new std::map<std::pair<std::uint64_t, std::uint64_t>, CleanKept>();  // the parent's bytes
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
    remove_made_state_files();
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

void set_durable(bool on) { g_durable = on; }

bool durable() { return g_durable; }

bool in_transaction() { return g_tx != nullptr && !g_tx->rolling; }

std::uint64_t sync_count() { return g_syncs.load(); }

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
        keep_clean(tx);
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

void tx_size_known(File& f, std::uint64_t size) {
    if (g_tx && !g_tx->rolling && f.journaled()) lookup(*g_tx, f, true, &size);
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
    std::uint64_t from = 0;
    if (const auto* v = want > 0 ? covering(ft->pend, off, want, from) : nullptr) {  // all of it pending
        std::memcpy(out, v->data() + (off - from), want);
        got = want;
        return true;
    }
    std::memset(out, 0, want);
    const std::uint64_t on_disk = std::min(ft->disk, ft->floor);
    if (off < on_disk)
        read_disk(*g_tx, *ft, off, out, static_cast<std::size_t>(std::min<std::uint64_t>(want, on_disk - off)));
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
    for (auto it = g_clean->begin(); it != g_clean->end();)
        it = it->second.fd == fd ? g_clean->erase(it) : std::next(it);
    g_dir_known->erase(fd);
    if (!g_tx || fd < 0) return;
    if (static_cast<std::size_t>(fd) < g_tx->by_fd.size()) g_tx->by_fd[static_cast<std::size_t>(fd)] = {};
    for (auto& ft : g_tx->files)
        if (ft->f.borrowed() && ft->f.native() == fd) ft->f.keep_open();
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

}  // namespace storage
