#include "storage/ntx.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "storage/error.h"
#include "storage/journal.h"
#include "storage/replace.h"
#include "storage/save_pass.h"

namespace storage {

namespace {

constexpr std::uint32_t kPage = 1024;
// Readers hold a shared lock and writers an exclusive one on this byte of the index
// file for the whole of each operation. It lies far beyond any real page of an index.
constexpr std::uint64_t kLockOffset = 0x7FFFFFF0;
// No sound tree is this deep (half_items >= 1 gives a depth of at most log2 of the
// page count); deeper means a cycle of child pointers.
constexpr std::size_t kMaxDepth = 40;
// Pages kept between operations; the cache is dropped when it grows past this.
constexpr std::size_t kCacheMax = 2048;
constexpr std::size_t kMaxProblems = 100;
// Inside a report's lockless pass the file is read in blocks of this size, at most
// kPassBlocks of them kept for the pass.
constexpr std::uint32_t kPassBlock = 256 * 1024;
constexpr std::size_t kPassBlocks = 4;

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Takes an index's lock, waiting until `until` at most; then the file is busy.
void lock_index(File& f, bool excl, std::chrono::steady_clock::time_point until, const std::string& path) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!f.lock_within(kLockOffset, 1, excl, static_cast<int>(std::max<std::int64_t>(0, left.count()))))
        throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
}

// The largest even item count whose offset table and slots fit in a page.
unsigned max_items_for(unsigned key_len) {
    unsigned s = key_len + 8;
    unsigned slots = (kPage - 2) / (s + 2);  // m + 1
    if (slots < 1) return 0;
    unsigned m = slots - 1;
    return m & ~1u;
}

bool fits(unsigned m, unsigned item_size) { return 2 + 2 * (m + 1) + (m + 1) * item_size <= kPage; }

std::string cstr(const std::uint8_t* p, std::size_t max) {
    std::size_t n = 0;
    while (n < max && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

[[noreturn]] void corrupt(const std::string& path, const std::string& detail) {
    throw Error(ErrorKind::Corrupt, "File index rusak: " + path + " (" + detail + ")");
}

struct Page {
    std::uint32_t off = 0;
    std::array<std::uint8_t, kPage> b{};
};
using PagePtr = std::shared_ptr<Page>;

struct Item {
    std::uint32_t child = 0;
    std::uint32_t recno = 0;
    std::string key;
};

// One level of a path from the root: in the last step the index is the current key
// of that page; in the steps above it, the child the path went down.
struct Step {
    PagePtr p;
    int i = 0;
};

void header_page(std::uint8_t* b, const NtxHeader& h) {
    std::memset(b, 0, kPage);
    put16(b + 0, h.signature);
    put16(b + 2, h.version);
    put32(b + 4, h.root);
    put32(b + 8, h.free_page);
    put16(b + 12, h.item_size);
    put16(b + 14, h.key_length);
    put16(b + 16, h.key_decimals);
    put16(b + 18, h.max_items);
    put16(b + 20, h.half_items);
    std::memcpy(b + 22, h.key_expr.data(), std::min<std::size_t>(h.key_expr.size(), 255));
    b[278] = h.unique ? 1 : 0;
    b[280] = h.descending ? 1 : 0;
    std::memcpy(b + 282, h.for_expr.data(), std::min<std::size_t>(h.for_expr.size(), 255));
}

}  // namespace

// Free pages form a chain from the header's free-page offset: the first 4 bytes of a
// free page hold the offset of the next free page (0 ends the chain); the rest is zero.
struct NtxIndex::Impl final : TxMember {
    File f;
    std::string path;
    NtxHeader hdr;
    unsigned k = 0, s = 0, m = 0, half = 0, base = 0;
    std::uint64_t file_size = 0;
    bool synced = false;     // hdr's version/root/free match the file as last seen
    std::uint64_t gen = 0;   // bumped whenever the tree may have changed
    std::unordered_map<std::uint32_t, PagePtr> cache;
    std::vector<PagePtr> dirty;
    int lock_depth = 0;
    bool lock_excl = false;
    // The header page as last read or written. The update counter's high 32 bits live
    // in its zero tail (kNtxCounterHigh): 16 bits alone wrap into a false "unchanged".
    std::array<std::uint8_t, kPage> hpage{};
    std::uint32_t ver_high = 0;
    bool tx_held = false;  // the exclusive lock is kept to the end of the transaction
    DirState* ds = nullptr;  // the directory's rollbacks
    std::uint64_t seen = 0;
    // For a step inside the current leaf without the lock: the counter of the file's
    // group in the directory's state when the header was last read under the lock (a
    // writer raises it before writing), and the file's change counter in this process
    // then (File::note_changes). A private directory has no state: only this process
    // writes there.
    unsigned group = 0;
    std::uint64_t noted = 0, noted_local = 0;
    // The file's change counter as this handle last knew it (checked under the lock):
    // while no other open of this process wrote the file since (unchanged_elsewhere),
    // what this handle cached of it is its own.
    std::uint64_t local_mine = 0;
    bool own_dir = false;
    // A report's pass reading without the lock (save_pass.h): the call under way reads so
    // (loose), the pass the blocks of the file were read in, and whether pages were cached
    // from such a read (none is trusted once a save since shows).
    bool loose = false;
    bool loose_pages = false;
    std::uint64_t loose_pass = 0;
    struct Block {
        std::uint32_t at = 0;
        std::vector<std::uint8_t> b;
    };
    std::vector<Block> blocks;
    std::size_t block_next = 0;

    ~Impl() {
        if (tx_held) {
            tx_leave(this);
            tx_keep_open(std::move(f));
        }
    }
    void tx_finished(bool rolled_back) override {
        if (rolled_back) abandon();
        // Committed under the lock this transaction held: the cache is the file as saved,
        // and the group's counter as last read here (under the lock, raised by this save
        // when it wrote the group) stands for it. Nobody else writes the file before they
        // take the lock, and they raise the counter before they write.
        else if (tx_held && synced && f.is_open() && f.unchanged_elsewhere(local_mine)) {
            noted = dir_group_seen(ds, group);
            noted_local = local_mine = f.note_changes();
        }
        if (tx_held) {
            tx_held = false;
            if (lock_depth == 0 && f.is_open()) f.unlock(kLockOffset, 1);
        }
    }

    // Cursor.
    enum class Pos { None, At, Eof, Bof } pos = Pos::None;
    bool empty_both = false;  // first/last found no entry: eof and bof both hold
    NtxEntry cur;
    std::vector<Step> stack;
    std::uint64_t stack_gen = 0;
    // Pages entered since the cursor was last placed, walking one way. A sound tree
    // enters each page at most once on such a walk; a damaged one whose pages are
    // shared by several parents would repeat them practically for ever.
    std::uint64_t visits = 0;
    int walk_dir = 0;  // +1 forward, -1 backward, 0 just placed

    // ---- geometry and page access ----
    void set_geometry() {
        k = hdr.key_length;
        s = hdr.item_size;
        m = hdr.max_items;
        half = hdr.half_items;
        base = 2 + 2 * (m + 1);
    }
    static unsigned count(const Page& p) { return get16(p.b.data()); }
    static unsigned off(const Page& p, unsigned i) { return get16(p.b.data() + 2 + 2 * i); }
    static void set_off(Page& p, unsigned i, unsigned o) { put16(p.b.data() + 2 + 2 * i, o); }
    static std::uint32_t child(const Page& p, unsigned i) { return get32(p.b.data() + off(p, i)); }
    static void set_child(Page& p, unsigned i, std::uint32_t c) { put32(p.b.data() + off(p, i), c); }
    static std::uint32_t recno(const Page& p, unsigned i) { return get32(p.b.data() + off(p, i) + 4); }
    static const std::uint8_t* key(const Page& p, unsigned i) { return p.b.data() + off(p, i) + 8; }
    static bool leaf(const Page& p) { return child(p, 0) == 0; }

    [[noreturn]] void corrupt_page(std::uint32_t o, const std::string& what) const {
        corrupt(path, "halaman " + std::to_string(o) + ": " + what);
    }

    void fresh_page(Page& p) const {
        p.b.fill(0);
        for (unsigned i = 0; i <= m; ++i) set_off(p, i, base + i * s);
    }

    // A page is checked once when read: the count, the offset table (a permutation of
    // the slot positions; unused entries that are not are rebuilt) and child pointers.
    void validate(Page& p) const {
        unsigned n = count(p);
        if (n > m) corrupt_page(p.off, "jumlah kunci " + std::to_string(n) + " melebihi " + std::to_string(m));
        std::array<bool, kPage> used{};
        for (unsigned j = 0; j <= n; ++j) {
            unsigned o = off(p, j);
            if (o < base || (o - base) % s != 0 || (o - base) / s > m || used[(o - base) / s])
                corrupt_page(p.off, "tabel offset salah");
            used[(o - base) / s] = true;
        }
        bool ok = true;
        std::array<bool, kPage> used2 = used;
        for (unsigned j = n + 1; j <= m && ok; ++j) {
            unsigned o = off(p, j);
            if (o < base || (o - base) % s != 0 || (o - base) / s > m || used2[(o - base) / s]) ok = false;
            else used2[(o - base) / s] = true;
        }
        if (!ok) {
            unsigned j = n + 1;
            for (unsigned slot = 0; slot <= m; ++slot)
                if (!used[slot]) set_off(p, j++, base + slot * s);
        }
        bool is_leaf = child(p, 0) == 0;
        for (unsigned j = 0; j <= n; ++j) {
            std::uint32_t c = child(p, j);
            if (is_leaf) {
                if (c != 0) corrupt_page(p.off, "penunjuk halaman campur");
            } else if (c < kPage || c % kPage != 0 || c >= file_size) {
                corrupt_page(p.off, "penunjuk halaman " + std::to_string(c) + " di luar file");
            }
        }
    }

    void read_page(std::uint32_t o, Page& p) {
        if (o < kPage || o % kPage != 0 || o >= file_size) corrupt_page(o, "di luar file");
        p.off = o;
        if (loose) {
            std::memcpy(p.b.data(), block_page(o), kPage);
            loose_pages = true;
        } else if (f.read_at(o, p.b.data(), kPage) != kPage) {
            corrupt_page(o, "terpotong");
        }
        validate(p);
    }

    // The page at `o` from the pass's blocks, the block around it read when none holds it.
    const std::uint8_t* block_page(std::uint32_t o) {
        for (const Block& k : blocks)
            if (o >= k.at && o - k.at + kPage <= k.b.size()) return k.b.data() + (o - k.at);
        pass_give_way();
        const std::uint32_t at = o / kPassBlock * kPassBlock;
        Block& k = blocks.size() < kPassBlocks ? blocks.emplace_back() : blocks[block_next++ % kPassBlocks];
        k.at = at;
        k.b.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPassBlock, file_size - at)));
        k.b.resize(f.read_at(at, k.b.data(), k.b.size()));
        if (o - at + kPage > k.b.size()) corrupt_page(o, "terpotong");
        return k.b.data() + (o - at);
    }

    // The start of a call inside a lockless pass (number `pass`, the group's counter at
    // its begin `seen`): no lock, no look at the state. The header is read only when it
    // was last read at another counter, and the file's size only when the header moved.
    void enter_loose(std::uint64_t pass, std::uint64_t seen) {
        if (pass != loose_pass) {
            blocks.clear();
            loose_pass = pass;
        }
        if (cache.size() > kCacheMax) cache.clear();
        const std::uint64_t local = f.note_changes();
        if (synced && noted_local == local && noted == seen) return;
        read_header();
        noted = seen;
        noted_local = local;
    }

    PagePtr get(std::uint32_t o) {
        auto it = cache.find(o);
        if (it != cache.end()) return it->second;
        auto p = std::make_shared<Page>();
        read_page(o, *p);
        cache.emplace(o, p);
        return p;
    }

    // ---- locking and change detection ----
    // Hot journals of the directory rolled back first; after a rollback anywhere,
    // nothing cached is trusted.
    void settle() {
        if (dir_settle(ds, seen, path)) abandon();
    }

    // Under the lock: the state was last read here (by settle or dir_hot) with the lock held.
    void note_counter() {
        noted = dir_group_seen(ds, group);
        noted_local = f.note_changes();
    }

    void refresh() {
        blocks.clear();  // a lockless pass's: read again in the next one
        const std::uint64_t was = noted;
        note_counter();
        const bool mine = f.unchanged_elsewhere(local_mine);
        local_mine = noted_local;
        if (lock_depth == 1 && cache.size() > kCacheMax) cache.clear();
        // Nobody wrote the file since its header was last read under the lock (or this
        // handle committed it): the group's counter (a writer raises it before writing),
        // read with the look at the state just made, stands where it was, and no other
        // open of this process changed the file.
        if (synced && mine && dir_group_current(ds, group, was)) return;
        read_header();
    }

    // The header page, someone having written the group since it was last read: unless
    // its counter, root and free list are the ones known, nothing cached is the tree any
    // more and the file's size is asked again. Pages read without the lock are not kept
    // past such a write whatever the header says.
    void read_header() {
        if (loose_pages) {
            synced = false;
            loose_pages = false;
        }
        std::array<std::uint8_t, kPage> hb{};
        if (f.read_at(0, hb.data(), kPage) != kPage) corrupt(path, "header terpotong");
        const std::uint8_t* h = hb.data();
        std::uint16_t ver = get16(h + 2);
        std::uint32_t high = get32(h + kNtxCounterHigh);
        std::uint32_t root = get32(h + 4), fr = get32(h + 8);
        // The root and free list are compared as well, for writers that keep only the
        // low 16 bits of the counter.
        if (synced && ver == hdr.version && high == ver_high && root == hdr.root && fr == hdr.free_page) return;
        cache.clear();
        ++gen;
        synced = false;
        file_size = f.size();
        if (file_size % kPage != 0) corrupt(path, "ukuran file bukan kelipatan 1024");
        if (root < kPage || root % kPage != 0 || root >= file_size) corrupt(path, "akar di luar file");
        if (fr != 0 && (fr < kPage || fr % kPage != 0 || fr >= file_size)) corrupt(path, "halaman kosong di luar file");
        hdr.version = ver;
        ver_high = high;
        hdr.root = root;
        hdr.free_page = fr;
        hpage = hb;
        synced = true;
    }

    // True when nobody can have written the file since its header was last read under
    // the lock: no index of this process changed, and the group's counter (read now, from
    // the directory's state) is where it was noted. Inside a report's pass that found the
    // counter where it was noted, the pass's own check after the fact stands for the read
    // (a save meanwhile makes the pass run again), so a gathering's walk costs no request
    // per step.
    bool tree_unchanged() const {
        if (!synced || noted_local != f.note_changes()) return false;
        if (!ds) return own_dir;
        if (dir_group_watched(ds, group, noted)) return true;
        return dir_group_read(ds, group) == noted;
    }

    // A step to a neighbour in the current leaf. A writer raises the counter before it
    // writes, so while the counter stands the cached leaf (read under the lock) is the
    // tree as it stands: the step needs neither the lock nor a read of the index (one
    // read of the state instead of the lock, the header and the unlock). The
    // lock and the full check are paid when the walk leaves the leaf. False when that
    // does not apply.
    bool quick_step(int dir) {
        if (pos != Pos::At || stack_gen != gen || lock_depth != 0 || stack.empty()) return false;
        Step& top = stack.back();
        const Page& p = *top.p;
        const int ni = top.i + dir;
        if (!leaf(p) || ni < 0 || ni >= static_cast<int>(count(p))) return false;
        if (!tree_unchanged()) return false;
        walking(dir);
        top.i = ni;
        load_step(dir);
        return true;
    }

    // The header checked under the lock just had (refresh), the lock counted as held.
    void refresh_locked(bool excl) {
        lock_excl = excl;
        lock_depth = 1;
        try {
            refresh();
        } catch (...) {
            lock_depth = 0;
            throw;
        }
    }

    // The exclusive lock kept to the end of the running transaction.
    void hold_to_end() {
        tx_held = true;
        tx_join(this);
        tx_hold(f, kLockOffset);
        // Every page this handle allocated was written: its size is the file's.
        tx_size_known(f, file_size);
    }

    struct Guard {
        Impl& im;
        Guard(Impl& i, bool excl) : im(i) {
            if (im.lock_depth > 0) {
                if (excl && !im.lock_excl) throw Error(ErrorKind::Usage, "Index sedang dibaca: " + im.path);
                ++im.lock_depth;
                return;
            }
            // A read inside a report's pass that reads without locks: its end's look at
            // the counters stands for the lock (save_pass.h).
            std::uint64_t seen = 0;
            const std::uint64_t pass =
                !excl && !im.tx_held && !in_transaction() ? pass_lockless(im.ds, im.group, &seen) : 0;
            if (pass != 0) {
                pass_give_way();
                im.enter_loose(pass, seen);
                im.lock_excl = false;
                im.lock_depth = 1;
                im.loose = true;
                return;
            }
            // Held by this transaction, through this open or another of this process:
            // no lock to take, but another open here may have changed the pages. Held
            // through this open, the directory was looked at when the lock was taken, and
            // a rollback of the index by another process needs that lock: not asked again.
            const bool tx = in_transaction();
            if (im.tx_held || (tx && tx_holds(im.f, kLockOffset))) {
                if (!im.tx_held) im.settle();
                im.refresh_locked(true);
                return;
            }
            // A change inside a transaction keeps the lock to its end. Every wait for the
            // lock, all rounds together, is bounded as a transaction's lock waits are: two
            // workstations could hold what the other wants, and one stopped while holding
            // the lock is told as a busy file rather than waited for.
            const bool in_tx = excl && tx;
            // The state is looked at once, under the lock (dir_hot): a dead writer found
            // there is rolled back (settle) with the lock let go, a rollback anywhere since
            // the last look drops the cache, and a save since shows in the group's counter
            // or the header (refresh).
            pass_give_way();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tx_lock_wait_ms());
            for (int round = 0;; ++round) {
                lock_index(im.f, excl, until, im.path);
                // A writer that died while we waited: its rollback needs the lock. One
                // of this file's that is dying is waited for.
                const std::uint64_t seen = im.seen;
                if (!dir_hot(im.ds, im.path, round, &im.seen)) {
                    if (im.seen != seen) im.abandon();
                    break;
                }
                im.f.unlock(kLockOffset, 1);
                im.settle();
            }
            try {
                im.refresh_locked(excl);
            } catch (...) {
                im.f.unlock(kLockOffset, 1);
                throw;
            }
            if (in_tx) im.hold_to_end();
        }
        ~Guard() {
            if (--im.lock_depth != 0) return;
            if (im.loose) im.loose = false;
            else if (!im.tx_held) im.f.unlock(kLockOffset, 1);
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

    // A cursor operation that throws half way leaves the cursor unpositioned.
    struct Reset {
        Impl& im;
        int pending = std::uncaught_exceptions();
        explicit Reset(Impl& i) : im(i) {}
        ~Reset() {
            if (std::uncaught_exceptions() > pending) {
                im.stack.clear();
                im.pos = Pos::None;
                im.empty_both = false;
                im.cur = NtxEntry{};
            }
        }
        Reset(const Reset&) = delete;
        Reset& operator=(const Reset&) = delete;
    };

    // ---- comparison and search ----
    int cmp(const std::uint8_t* a, std::uint32_t ra, const char* b, std::uint32_t rb) const {
        int c = std::memcmp(a, b, k);
        if (c == 0) c = ra < rb ? -1 : (ra > rb ? 1 : 0);
        else c = c < 0 ? -1 : 1;
        return hdr.descending ? -c : c;
    }

    // First index in the page whose entry satisfies `ge` (a predicate monotone in key order).
    template <class Pred>
    static int bsearch(const Page& p, Pred& ge) {
        int lo = 0, hi = static_cast<int>(count(p));
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (ge(key(p, static_cast<unsigned>(mid)), recno(p, static_cast<unsigned>(mid)))) hi = mid;
            else lo = mid + 1;
        }
        return lo;
    }

    // Path from the root down to a leaf, at each level the first entry satisfying `ge`.
    template <class Pred>
    void descend_full(Pred& ge, std::vector<Step>& path) {
        placed();
        path.clear();
        std::uint32_t o = hdr.root;
        for (;;) {
            if (path.size() >= kMaxDepth) corrupt_page(o, "pohon terlalu dalam");
            PagePtr p = get(o);
            int i = bsearch(*p, ge);
            path.push_back({p, i});
            if (leaf(*p)) break;
            o = child(*p, static_cast<unsigned>(i));
        }
    }

    // Positions the path on the first entry satisfying `ge`; false when there is none.
    template <class Pred>
    bool lower(Pred& ge, std::vector<Step>& path) {
        descend_full(ge, path);
        while (!path.empty() && path.back().i >= static_cast<int>(count(*path.back().p))) path.pop_back();
        return !path.empty();
    }

    bool find_at_or_after(std::string_view kk, std::uint32_t r, std::vector<Step>& path) {
        auto ge = [&](const std::uint8_t* key, std::uint32_t rec) { return cmp(key, rec, kk.data(), r) >= 0; };
        return lower(ge, path);
    }

    bool is_exact(const std::vector<Step>& path, std::string_view kk, std::uint32_t r) const {
        if (path.empty()) return false;
        const Page& p = *path.back().p;
        unsigned i = static_cast<unsigned>(path.back().i);
        return recno(p, i) == r && std::memcmp(key(p, i), kk.data(), k) == 0;
    }

    std::string normalize(std::string_view kk) const {
        if (kk.size() > k) {
            std::size_t n = kk.size();
            while (n > k && kk[n - 1] == ' ') --n;
            if (n > k) throw Error(ErrorKind::Usage, "Kunci lebih panjang dari " + std::to_string(k) + ": " + path);
        }
        std::string r(kk.substr(0, std::min<std::size_t>(kk.size(), k)));
        r.resize(k, ' ');
        return r;
    }

    // ---- page changes ----
    void mark(const PagePtr& p) {
        for (auto& d : dirty)
            if (d == p) return;
        dirty.push_back(p);
    }

    void write_item(Page& p, unsigned o, std::uint32_t c, std::uint32_t r, const std::uint8_t* kk) const {
        put32(p.b.data() + o, c);
        put32(p.b.data() + o + 4, r);
        std::memcpy(p.b.data() + o + 8, kk, k);
    }

    // Inserts an item at i in a page with room; the slot comes from the unused end of the table.
    void insert_slot(Page& p, unsigned i, std::uint32_t c, std::uint32_t r, const std::uint8_t* kk) {
        unsigned n = count(p);
        unsigned fo = off(p, n + 1);
        for (unsigned j = n + 1; j > i; --j) set_off(p, j, off(p, j - 1));
        set_off(p, i, fo);
        write_item(p, fo, c, r, kk);
        put16(p.b.data(), n + 1);
    }

    // Removes item i; its slot goes to the unused end of the table.
    void remove_slot(Page& p, unsigned i) {
        unsigned n = count(p);
        unsigned fo = off(p, i);
        for (unsigned j = i; j < n; ++j) set_off(p, j, off(p, j + 1));
        set_off(p, n, fo);
        std::memset(p.b.data() + fo, 0, s);
        put16(p.b.data(), n - 1);
    }

    void decode(const Page& p, std::vector<Item>& items, std::uint32_t& right) const {
        unsigned n = count(p);
        items.clear();
        items.reserve(n + 2);
        for (unsigned i = 0; i < n; ++i)
            items.push_back({child(p, i), recno(p, i), std::string(reinterpret_cast<const char*>(key(p, i)), k)});
        right = child(p, n);
    }

    // Rewrites the page's items into its slots in table order (the slots stay put).
    void encode(Page& p, const std::vector<Item>& items, std::uint32_t right) const {
        unsigned n = static_cast<unsigned>(items.size());
        for (unsigned j = 0; j <= m; ++j) std::memset(p.b.data() + off(p, j), 0, s);
        for (unsigned j = 0; j < n; ++j)
            write_item(p, off(p, j), items[j].child, items[j].recno,
                       reinterpret_cast<const std::uint8_t*>(items[j].key.data()));
        put32(p.b.data() + off(p, n), right);
        put16(p.b.data(), n);
    }

    PagePtr alloc_page() {
        auto p = std::make_shared<Page>();
        if (hdr.free_page != 0) {
            std::uint32_t o = hdr.free_page;
            std::uint8_t nb[4];
            if (f.read_at(o, nb, 4) != 4) corrupt_page(o, "terpotong");
            std::uint32_t next = get32(nb);
            if (next != 0 && (next < kPage || next % kPage != 0 || next >= file_size))
                corrupt_page(o, "rantai halaman kosong salah");
            hdr.free_page = next;
            p->off = o;
        } else {
            if (file_size + kPage > 0xFFFFFFFFull) throw Error(ErrorKind::Io, "File index terlalu besar: " + path);
            p->off = static_cast<std::uint32_t>(file_size);
            file_size += kPage;
        }
        fresh_page(*p);
        cache[p->off] = p;
        mark(p);
        return p;
    }

    void free_page(const PagePtr& p) {
        p->b.fill(0);
        put32(p->b.data(), hdr.free_page);
        hdr.free_page = p->off;
        cache.erase(p->off);
        mark(p);
    }

    void commit() {
        if (hdr.version == 0xFFFF) ++ver_high;
        hdr.version = static_cast<std::uint16_t>(hdr.version + 1);
        try {
            for (auto& p : dirty) f.write_at(p->off, p->b.data(), kPage);
        } catch (...) {
            // Some pages may be written: at least tell other readers their caches are stale.
            std::uint8_t v[2];
            put16(v, hdr.version);
            try {
                f.write_at(2, v, sizeof v);
            } catch (...) {
            }
            throw;
        }
        dirty.clear();
        put16(hpage.data() + 2, hdr.version);
        put32(hpage.data() + 4, hdr.root);
        put32(hpage.data() + 8, hdr.free_page);
        put32(hpage.data() + kNtxCounterHigh, ver_high);
        f.write_at(0, hpage.data(), kPage);
        ++gen;
    }

    // After a failed change nothing cached can be trusted.
    void abandon() {
        dirty.clear();
        cache.clear();
        synced = false;
        ++gen;
    }

    void do_insert(const std::string& kk, std::uint32_t r) {
        const auto* kb = reinterpret_cast<const std::uint8_t*>(kk.data());
        std::vector<Step> path;
        if (hdr.unique) {
            auto ge = [&](const std::uint8_t* key, std::uint32_t) {
                int c = std::memcmp(key, kk.data(), k);
                return hdr.descending ? c <= 0 : c >= 0;
            };
            if (lower(ge, path) && std::memcmp(key(*path.back().p, static_cast<unsigned>(path.back().i)), kb, k) == 0)
                return;
        }
        auto gt = [&](const std::uint8_t* key, std::uint32_t rec) { return cmp(key, rec, kk.data(), r) > 0; };
        descend_full(gt, path);

        // Item to insert at each level: (c, up) at index i, and child i+1 becomes rc.
        Item up{0, r, kk};
        std::uint32_t rc = 0;
        for (std::size_t lvl = path.size(); lvl-- > 0;) {
            Page& p = *path[lvl].p;
            unsigned i = static_cast<unsigned>(path[lvl].i);
            mark(path[lvl].p);
            if (count(p) < m) {
                insert_slot(p, i, up.child, up.recno, reinterpret_cast<const std::uint8_t*>(up.key.data()));
                if (rc) set_child(p, i + 1, rc);
                return;
            }
            std::vector<Item> items;
            std::uint32_t right;
            decode(p, items, right);
            items.insert(items.begin() + i, up);
            if (rc) {
                if (i + 1 < items.size()) items[i + 1].child = rc;
                else right = rc;
            }
            unsigned h = m / 2;
            Item median = items[h];
            std::vector<Item> rightItems(items.begin() + h + 1, items.end());
            items.resize(h);
            PagePtr np = alloc_page();
            encode(p, items, median.child);
            encode(*np, rightItems, right);
            up = Item{p.off, median.recno, std::move(median.key)};
            rc = np->off;
        }
        PagePtr root = alloc_page();
        encode(*root, {up}, rc);
        hdr.root = root->off;
    }

    bool do_erase(const std::string& kk, std::uint32_t r) {
        std::vector<Step> path;
        auto ge = [&](const std::uint8_t* key, std::uint32_t rec) { return cmp(key, rec, kk.data(), r) >= 0; };
        std::uint32_t o = hdr.root;
        for (;;) {
            if (path.size() >= kMaxDepth) corrupt_page(o, "pohon terlalu dalam");
            PagePtr p = get(o);
            int i = bsearch(*p, ge);
            path.push_back({p, i});
            if (i < static_cast<int>(count(*p)) && is_exact(path, kk, r)) break;
            if (leaf(*p)) return false;
            o = child(*p, static_cast<unsigned>(i));
        }
        PagePtr found = path.back().p;
        unsigned fi = static_cast<unsigned>(path.back().i);
        mark(found);
        if (!leaf(*found)) {
            // Replace by the in-order predecessor, the last entry of the left subtree.
            std::uint32_t c = child(*found, fi);
            PagePtr p;
            for (;;) {
                if (path.size() >= kMaxDepth) corrupt_page(c, "pohon terlalu dalam");
                p = get(c);
                unsigned n = count(*p);
                path.push_back({p, static_cast<int>(n)});
                if (leaf(*p)) break;
                c = child(*p, n);
            }
            unsigned n = count(*p);
            if (n == 0) corrupt_page(p->off, "halaman daun kosong");
            path.back().i = static_cast<int>(n - 1);
            Page& fp = *found;
            put32(fp.b.data() + off(fp, fi) + 4, recno(*p, n - 1));
            std::memcpy(fp.b.data() + off(fp, fi) + 8, key(*p, n - 1), k);
        }
        PagePtr lp = path.back().p;
        mark(lp);
        remove_slot(*lp, static_cast<unsigned>(path.back().i));

        // Rebalance upward: a non-root page keeps at least half_items.
        for (std::size_t lvl = path.size() - 1; lvl > 0; --lvl) {
            PagePtr p = path[lvl].p;
            if (count(*p) >= half) break;
            PagePtr q = path[lvl - 1].p;
            unsigned j = static_cast<unsigned>(path[lvl - 1].i);
            mark(q);
            PagePtr ls, rs;
            if (j > 0) {
                ls = get(child(*q, j - 1));
                if (count(*ls) > half) {  // borrow the left sibling's last entry
                    mark(ls);
                    mark(p);
                    unsigned ln = count(*ls);
                    insert_slot(*p, 0, child(*ls, ln), recno(*q, j - 1), key(*q, j - 1));
                    write_item(*q, off(*q, j - 1), ls->off, recno(*ls, ln - 1), key(*ls, ln - 1));
                    std::uint32_t lc = child(*ls, ln - 1);
                    remove_slot(*ls, ln - 1);
                    set_child(*ls, ln - 1, lc);
                    break;
                }
            }
            if (j < count(*q)) {
                rs = get(child(*q, j + 1));
                if (count(*rs) > half) {  // borrow the right sibling's first entry
                    mark(rs);
                    mark(p);
                    unsigned pn = count(*p);
                    std::uint32_t pr = child(*p, pn);
                    insert_slot(*p, pn, pr, recno(*q, j), key(*q, j));
                    set_child(*p, pn + 1, child(*rs, 0));
                    write_item(*q, off(*q, j), p->off, recno(*rs, 0), key(*rs, 0));
                    remove_slot(*rs, 0);
                    break;
                }
            }
            // Merge with a sibling through their separator.
            PagePtr a = ls ? ls : p, b = ls ? p : rs;
            if (!b) corrupt_page(q->off, "halaman tanpa saudara");
            unsigned sep = ls ? j - 1 : j;
            std::vector<Item> ai, bi;
            std::uint32_t ar, br;
            decode(*a, ai, ar);
            decode(*b, bi, br);
            if (ai.size() + 1 + bi.size() > m) corrupt_page(q->off, "jumlah kunci salah");
            ai.push_back({ar, recno(*q, sep), std::string(reinterpret_cast<const char*>(key(*q, sep)), k)});
            ai.insert(ai.end(), bi.begin(), bi.end());
            mark(a);
            encode(*a, ai, br);
            remove_slot(*q, sep);
            set_child(*q, sep, a->off);
            free_page(b);
        }
        PagePtr root = path[0].p;
        if (count(*root) == 0 && !leaf(*root)) {
            hdr.root = child(*root, 0);
            free_page(root);
        }
        return true;
    }

    // ---- cursor ----
    void set_eof() {
        pos = Pos::Eof;
        stack.clear();
        cur = NtxEntry{};
    }
    void set_bof() {
        pos = Pos::Bof;
        stack.clear();
        cur = NtxEntry{};
    }
    void load_current() {
        const Page& p = *stack.back().p;
        unsigned i = static_cast<unsigned>(stack.back().i);
        cur.key.assign(reinterpret_cast<const char*>(key(p, i)), k);
        cur.recno = recno(p, i);
        pos = Pos::At;
        empty_both = false;
        stack_gen = gen;
    }
    // A step of a walk: the entry it lands on must follow (dir > 0) or precede the one
    // the cursor held, else the page's keys are out of order and the walk would skip
    // or repeat rows.
    void load_step(int dir) {
        const Page& p = *stack.back().p;
        const unsigned i = static_cast<unsigned>(stack.back().i);
        const int c = cmp(key(p, i), recno(p, i), cur.key.data(), cur.recno);
        if (dir > 0 ? c <= 0 : c >= 0) corrupt_page(p.off, "kunci tidak urut");
        load_current();
    }
    bool land(bool any) {
        empty_both = false;
        if (!any) {
            set_eof();
            return false;
        }
        load_current();
        return true;
    }

    void placed() {
        visits = 0;
        walk_dir = 0;
    }
    void walking(int dir) {
        if (walk_dir != dir) placed();
        walk_dir = dir;
    }

    void push_down(std::uint32_t o, bool rightmost) {
        for (;;) {
            if (stack.size() >= kMaxDepth) corrupt_page(o, "pohon terlalu dalam");
            if (++visits > file_size / kPage + kMaxDepth) corrupt_page(o, "dipakai dua kali");
            PagePtr c = get(o);
            int i = rightmost ? static_cast<int>(count(*c)) : 0;
            stack.push_back({c, i});
            if (leaf(*c)) return;
            o = child(*c, static_cast<unsigned>(i));
        }
    }

    bool step_next() {
        Step& top = stack.back();
        ++top.i;
        if (!leaf(*top.p)) push_down(child(*top.p, static_cast<unsigned>(top.i)), false);
        while (!stack.empty() && stack.back().i >= static_cast<int>(count(*stack.back().p))) stack.pop_back();
        return !stack.empty();
    }

    bool step_prev() {
        Step& top = stack.back();
        if (!leaf(*top.p)) push_down(child(*top.p, static_cast<unsigned>(top.i)), true);
        --stack.back().i;
        while (!stack.empty() && stack.back().i < 0) {
            stack.pop_back();
            if (!stack.empty()) --stack.back().i;
        }
        return !stack.empty();
    }

    bool do_first() {
        placed();
        stack.clear();
        push_down(hdr.root, false);
        while (!stack.empty() && stack.back().i >= static_cast<int>(count(*stack.back().p))) stack.pop_back();
        if (stack.empty()) {
            set_eof();
            empty_both = true;
            return false;
        }
        load_current();
        return true;
    }

    bool do_last() {
        placed();
        stack.clear();
        push_down(hdr.root, true);
        --stack.back().i;
        while (!stack.empty() && stack.back().i < 0) {
            stack.pop_back();
            if (!stack.empty()) --stack.back().i;
        }
        if (stack.empty()) {
            set_eof();
            empty_both = true;
            return false;
        }
        load_current();
        return true;
    }

    // ---- whole-tree traversal (not cached) ----
    void walk_page(std::uint32_t o, std::size_t depth, std::vector<bool>& seen, NtxEntry& e,
                   const std::function<void(const NtxEntry&)>& fn) {
        if (depth >= kMaxDepth) corrupt_page(o, "pohon terlalu dalam");
        Page p;
        read_page(o, p);
        if (seen[o / kPage]) corrupt_page(o, "dipakai dua kali");
        seen[o / kPage] = true;
        unsigned n = count(p);
        bool lf = leaf(p);
        for (unsigned i = 0; i <= n; ++i) {
            if (!lf) walk_page(child(p, i), depth + 1, seen, e, fn);
            if (i < n) {
                e.key.assign(reinterpret_cast<const char*>(key(p, i)), k);
                e.recno = recno(p, i);
                fn(e);
            }
        }
    }

    struct CheckState {
        std::vector<std::uint8_t> state;  // 1 in the tree, 2 free
        std::vector<std::string> problems;
        int leaf_depth = -1;
        bool have_prev = false;
        std::string prev_key;
        std::uint32_t prev_rec = 0;
        void add(std::string s) {
            if (problems.size() < kMaxProblems) problems.push_back(std::move(s));
        }
    };

    void check_page(std::uint32_t o, int depth, bool is_root, CheckState& cs) {
        std::string where = "halaman " + std::to_string(o) + ": ";
        if (o < kPage || o % kPage != 0 || o >= file_size) {
            cs.add(where + "di luar file");
            return;
        }
        if (depth >= static_cast<int>(kMaxDepth)) {
            cs.add(where + "pohon terlalu dalam");
            return;
        }
        if (cs.state[o / kPage] != 0) {
            cs.add(where + "dipakai dua kali");
            return;
        }
        cs.state[o / kPage] = 1;
        Page p;
        try {
            read_page(o, p);
        } catch (const Error& e) {
            cs.add(e.what());
            return;
        }
        unsigned n = count(p);
        bool lf = leaf(p);
        if (!is_root && n < half) cs.add(where + "hanya " + std::to_string(n) + " kunci");
        if (is_root && !lf && n == 0) cs.add(where + "akar tanpa kunci");
        if (lf) {
            if (cs.leaf_depth < 0) cs.leaf_depth = depth;
            else if (cs.leaf_depth != depth) cs.add(where + "kedalaman daun berbeda");
        }
        for (unsigned i = 0; i <= n; ++i) {
            if (!lf) check_page(child(p, i), depth + 1, false, cs);
            if (i == n) break;
            const auto* kp = key(p, i);
            std::uint32_t r = recno(p, i);
            if (cs.have_prev) {
                int c = cmp(reinterpret_cast<const std::uint8_t*>(cs.prev_key.data()), cs.prev_rec,
                             reinterpret_cast<const char*>(kp), r);
                if (c > 0) cs.add(where + "kunci tidak urut pada posisi " + std::to_string(i));
                else if (hdr.unique && std::memcmp(cs.prev_key.data(), kp, k) == 0)
                    cs.add(where + "kunci ganda pada index unik");
            }
            cs.have_prev = true;
            cs.prev_key.assign(reinterpret_cast<const char*>(kp), k);
            cs.prev_rec = r;
        }
    }
};

NtxIndex::NtxIndex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NtxIndex::~NtxIndex() = default;

const NtxHeader& NtxIndex::header() const { return impl_->hdr; }
const std::string& NtxIndex::path() const { return impl_->path; }

namespace {

// Entries in index order, one at a time: the key (key_length bytes) and record number;
// false at the end.
using Feed = std::function<bool(const char*& key, std::uint32_t& recno)>;

// Fills in the page geometry of a header for an index being written.
NtxHeader build_header(const std::string& path, const NtxHeader& hdr_in) {
    NtxHeader h = hdr_in;
    const unsigned k = h.key_length;
    const unsigned m = k ? max_items_for(k) : 0;
    if (k == 0 || m < 2) throw Error(ErrorKind::Usage, "Panjang kunci index salah: " + path);
    h.signature = h.signature == 3 ? 3 : 6;
    h.item_size = static_cast<std::uint16_t>(k + 8);
    h.max_items = static_cast<std::uint16_t>(m);
    h.half_items = static_cast<std::uint16_t>(m / 2);
    h.free_page = 0;
    return h;
}

// Writes the tree of n entries fed in index order, bottom-up with pages packed, to a
// temporary file renamed into place, through a buffer of about `flush` bytes.
void write_tree(const std::string& path, NtxHeader h, std::size_t n_entries, const Feed& next, std::size_t flush) {
    const unsigned k = h.key_length, m = h.max_items;
    const unsigned s = k + 8, base = 2 + 2 * (m + 1);

    // Page sizes per level, bottom up: full pages, the last two of a level sharing the
    // remainder so that both keep at least half. Each page but the last of a level is
    // followed by one separator, which goes up a level.
    std::vector<std::vector<std::uint16_t>> sizes;
    for (std::size_t n = n_entries;;) {
        if (n <= m) {
            sizes.push_back({static_cast<std::uint16_t>(n)});
            break;
        }
        std::size_t pages = (n + 1 + m) / (m + 1);
        std::size_t items = n - (pages - 1);
        std::vector<std::uint16_t> v(pages, static_cast<std::uint16_t>(m));
        std::size_t rest = items - (pages - 2) * m;
        v[pages - 2] = static_cast<std::uint16_t>((rest + 1) / 2);
        v[pages - 1] = static_cast<std::uint16_t>(rest / 2);
        sizes.push_back(std::move(v));
        n = pages - 1;
    }

    std::array<std::uint8_t, kPage> blank{};
    for (unsigned i = 0; i <= m; ++i) put16(blank.data() + 2 + 2 * i, base + i * s);
    struct Level {
        std::array<std::uint8_t, kPage> b;
        std::size_t page = 0;
        unsigned count = 0;
    };
    std::vector<Level> levels(sizes.size());
    for (auto& l : levels) l.b = blank;

    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    File out(tmp, File::Mode::CreateTruncate);
    out.lock(0, 1, true);  // live while this build runs (start-up clean-up leaves it)
    try {
        std::size_t pages = 0;
        for (const auto& v : sizes) pages += v.size();
        const std::size_t flush_at = std::min(std::max<std::size_t>(flush, kPage), pages * kPage);
        std::vector<std::uint8_t> obuf;
        obuf.reserve(flush_at + kPage);
        std::uint64_t flushed = kPage;
        std::uint32_t next_off = kPage;
        auto finalize = [&](std::size_t lv, std::uint32_t right) -> std::uint32_t {
            Level& L = levels[lv];
            std::uint8_t* b = L.b.data();
            put32(b + base + L.count * s, right);
            put16(b, L.count);
            obuf.insert(obuf.end(), L.b.begin(), L.b.end());
            if (obuf.size() >= flush_at) {
                out.write_at(flushed, obuf.data(), obuf.size());
                flushed += obuf.size();
                obuf.clear();
            }
            L.b = blank;
            ++L.page;
            L.count = 0;
            std::uint32_t o = next_off;
            next_off += kPage;
            return o;
        };
        const char* key = nullptr;
        std::uint32_t recno = 0;
        for (std::size_t done = 0; done < n_entries; ++done) {
            if (!next(key, recno)) throw std::logic_error("ntx build: fewer entries than counted");
            std::uint32_t ch = 0;
            for (std::size_t lv = 0;; ++lv) {
                if (lv >= levels.size()) throw std::logic_error("ntx build: level overflow");
                Level& L = levels[lv];
                if (L.count < sizes[lv][L.page]) {
                    std::uint8_t* it = L.b.data() + base + L.count * s;
                    put32(it, ch);
                    put32(it + 4, recno);
                    std::memcpy(it + 8, key, k);
                    ++L.count;
                    break;
                }
                ch = finalize(lv, ch);
            }
        }
        std::uint32_t ch = 0;
        for (std::size_t lv = 0; lv < levels.size(); ++lv) {
            if (levels[lv].page != sizes[lv].size() - 1 || levels[lv].count != sizes[lv].back())
                throw std::logic_error("ntx build: shape mismatch");
            ch = finalize(lv, ch);
        }
        if (!obuf.empty()) out.write_at(flushed, obuf.data(), obuf.size());
        h.root = ch;
        std::array<std::uint8_t, kPage> hb;
        header_page(hb.data(), h);
        out.write_at(0, hb.data(), kPage);
        out.sync();
        out.close();
        replace_file(tmp, path);
    } catch (...) {
        out.close();
        ::unlink(tmp.c_str());
        throw;
    }
}

// A sorted run in a temporary file, read back through a buffer (the run's own handle:
// one open file per run).
struct RunReader {
    const File* f = nullptr;
    std::size_t rec = 0;
    std::uint64_t left = 0;  // records not yet read from the file
    std::uint64_t off = 0;
    std::vector<char> buf;
    std::size_t pos = 0, len = 0;  // in records
    bool fill() {
        if (left == 0) return false;
        std::size_t n = std::min<std::uint64_t>(left, buf.size() / rec);
        if (f->read_at(off, buf.data(), n * rec) != n * rec) throw Error(ErrorKind::Io, "File sementara index terpotong: " + f->path());
        off += n * rec;
        left -= n;
        pos = 0;
        len = n;
        return true;
    }
    const char* cur() const { return buf.data() + pos * rec; }
    bool advance() { return ++pos < len || fill(); }
};

}  // namespace

struct NtxBuilder::Impl {
    std::string path;
    NtxHeader h;
    unsigned k = 0;
    std::size_t rec = 0;        // a gathered entry: key, then the record number (4 bytes)
    std::size_t run_entries = 0;
    std::size_t write_bytes = 0;  // of the buffer a run or the file is written through
    std::vector<char> buf;
    std::vector<std::uint32_t> order;
    std::vector<std::string> runs;
    std::vector<File> run_locks;  // each run held while it exists (start-up clean-up leaves it)
    std::vector<std::uint64_t> run_counts;
    bool done = false;

    std::uint32_t recno_at(const char* p) const {
        std::uint32_t r;
        std::memcpy(&r, p + k, 4);
        return r;
    }
    // Key bytes compared eight at a time, from byte `from`: <0, 0, >0.
    static std::uint64_t big_endian(const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return __builtin_bswap64(v);
    }
    int compare_keys(const char* a, const char* b, std::size_t from) const {
        std::size_t i = from;
        for (; i + 8 <= k; i += 8) {
            const std::uint64_t x = big_endian(a + i), y = big_endian(b + i);
            if (x != y) return x < y ? -1 : 1;
        }
        for (; i < k; ++i)
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
        return 0;
    }
    // Index order: keys, then record numbers; all reversed for a descending index.
    bool less(const char* a, const char* b) const {
        int c = compare_keys(a, b, 0);
        if (c == 0) {
            std::uint32_t ra = recno_at(a), rb = recno_at(b);
            c = ra < rb ? -1 : (ra > rb ? 1 : 0);
        }
        return h.descending ? c > 0 : c < 0;
    }
    // Eight key bytes from `at` as one number (their byte order), blanks past the key's end.
    std::uint64_t head_at(const char* e, std::size_t at) const {
        if (at + 8 <= k) return big_endian(e + at);
        std::uint64_t v = 0;
        for (std::size_t j = at; j < at + 8; ++j) v = v << 8 | (j < k ? static_cast<unsigned char>(e[j]) : 0u);
        return v;
    }
    // An entry while it is sorted: sixteen key bytes (from the first byte where the
    // keys of the run differ) as two numbers, where it lies in buf, its record number.
    struct SortItem {
        std::uint64_t head, next;
        std::uint32_t at, recno;
    };
    // Byte d (0..15) of the sixteen an item carries.
    static unsigned digit(const SortItem& x, unsigned d) {
        return static_cast<unsigned>((d < 8 ? x.head >> (56 - 8 * d) : x.next >> (56 - 8 * (d - 8))) & 0xFF);
    }
    // Ascending index order of items whose sixteen bytes agree before byte d: a radix
    // pass per byte that tells them apart (bytes all share are passed over), then the
    // rest of the key and the record number where the sixteen bytes are equal.
    void sort_items(SortItem* a, std::size_t n, unsigned d, std::size_t rest) const {
        const char* b = buf.data();
        auto before = [&](const SortItem& x, const SortItem& y) {
            if (x.head != y.head) return x.head < y.head;
            if (x.next != y.next) return x.next < y.next;
            const int c = rest < k ? compare_keys(b + std::size_t{x.at} * rec, b + std::size_t{y.at} * rec, rest) : 0;
            if (c != 0) return c < 0;
            return x.recno < y.recno;
        };
        for (;;) {
            if (n < 2) return;
            if (n <= 48 || d >= 16) {
                std::sort(a, a + n, before);
                return;
            }
            std::array<std::size_t, 257> start{};
            for (std::size_t i = 0; i < n; ++i) ++start[digit(a[i], d) + 1];
            bool one = false;
            for (unsigned v = 1; v <= 256; ++v)
                if (start[v] == n) one = true;
            if (one) {
                ++d;
                continue;
            }
            for (unsigned v = 1; v <= 256; ++v) start[v] += start[v - 1];
            // In place: each item swapped straight into its byte's part.
            std::array<std::size_t, 256> fill;
            std::copy(start.begin(), start.end() - 1, fill.begin());
            for (unsigned v = 0; v < 256; ++v) {
                while (fill[v] < start[v + 1]) {
                    SortItem x = a[fill[v]];
                    unsigned dv = digit(x, d);
                    while (dv != v) {
                        std::swap(x, a[fill[dv]++]);
                        dv = digit(x, d);
                    }
                    a[fill[v]++] = x;
                }
            }
            for (unsigned v = 0; v < 256; ++v) sort_items(a + start[v], start[v + 1] - start[v], d + 1, rest);
            return;
        }
    }
    void sort_buf() {
        const std::size_t n = buf.size() / rec;
        const char* b = buf.data();
        // The beginning all keys share (a branch code, a year) is left out of the
        // sixteen bytes each entry carries while it is sorted.
        std::size_t skip = k;
        for (std::size_t i = 1; i < n && skip > 0; ++i)
            while (skip > 0 && std::memcmp(b, b + i * rec, skip) != 0) --skip;
        std::vector<SortItem> items(n);
        for (std::size_t i = 0; i < n; ++i) {
            const char* e = b + i * rec;
            items[i] = {head_at(e, skip), head_at(e, skip + 8), static_cast<std::uint32_t>(i), recno_at(e)};
        }
        sort_items(items.data(), n, 0, std::min<std::size_t>(k, skip + 16));
        // A descending index is the whole order reversed (no two entries are equal).
        order.resize(n);
        for (std::size_t i = 0; i < n; ++i) order[h.descending ? n - 1 - i : i] = items[i].at;
    }

    void spill() {
        sort_buf();
        std::string name = path + ".run" + std::to_string(runs.size()) + "." + std::to_string(::getpid()) + ".tmp";
        runs.push_back(name);
        File f(name, File::Mode::CreateTruncate);
        f.lock(0, 1, true);
        std::vector<char> out;
        const std::size_t flush = std::max(write_bytes, rec);
        out.reserve(std::min(buf.size(), flush) + rec);
        std::uint64_t off = 0;
        for (std::uint32_t i : order) {
            out.insert(out.end(), buf.data() + i * rec, buf.data() + (i + 1) * rec);
            if (out.size() >= flush) {
                f.write_at(off, out.data(), out.size());
                off += out.size();
                out.clear();
            }
        }
        if (!out.empty()) f.write_at(off, out.data(), out.size());
        run_locks.push_back(std::move(f));
        run_counts.push_back(order.size());
        buf.clear();
        order.clear();
        order.shrink_to_fit();
    }
    void remove_runs() {
        for (const auto& r : runs) ::unlink(r.c_str());
        runs.clear();
        run_locks.clear();
    }

    // Feeds every gathered entry in index order (from memory, or merging the runs).
    Feed sorted_feed(std::vector<RunReader>& readers, std::size_t& at) {
        if (runs.empty()) {
            at = 0;
            return [this, &at](const char*& key, std::uint32_t& recno) {
                if (at >= order.size()) return false;
                key = buf.data() + order[at++] * rec;
                recno = recno_at(key);
                return true;
            };
        }
        readers.clear();
        readers.resize(runs.size());
        // The runs are read back through buffers that share what gathering a run took
        // (at most 256 KB each): smaller runs, more of them, no more memory.
        const std::size_t per = std::max<std::size_t>(
            std::max<std::size_t>(1, (16u << 10) / rec),
            std::min<std::size_t>((256u << 10) / rec, run_entries / runs.size()));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            RunReader& r = readers[i];
            r.f = &run_locks[i];
            r.rec = rec;
            r.left = run_counts[i];
            r.buf.resize(per * rec);
            r.fill();
        }
        // A heap of the runs by their current entry, the least on top. The entry handed
        // out stays in its run's buffer until the next call, which moves that run on and
        // lets it sink to its place: one pass down the heap per entry.
        struct Merge {
            std::vector<std::size_t> heap;
            bool handed = false;
        };
        auto m = std::make_shared<Merge>();
        auto greater = [this, &readers](std::size_t a, std::size_t b) { return less(readers[b].cur(), readers[a].cur()); };
        for (std::size_t i = 0; i < readers.size(); ++i)
            if (readers[i].len > 0) m->heap.push_back(i);
        std::make_heap(m->heap.begin(), m->heap.end(), greater);
        return [this, &readers, m](const char*& key, std::uint32_t& recno) {
            std::vector<std::size_t>& hp = m->heap;
            if (m->handed) {
                m->handed = false;
                if (!readers[hp[0]].advance()) {
                    hp[0] = hp.back();
                    hp.pop_back();
                }
                const std::size_t n = hp.size(), x = n ? hp[0] : 0;
                std::size_t i = 0;
                for (std::size_t c = 1; c < n; c = 2 * i + 1) {
                    if (c + 1 < n && less(readers[hp[c + 1]].cur(), readers[hp[c]].cur())) ++c;
                    if (!less(readers[hp[c]].cur(), readers[x].cur())) break;
                    hp[i] = hp[c];
                    i = c;
                }
                if (n) hp[i] = x;
            }
            if (hp.empty()) return false;
            key = readers[hp[0]].cur();
            recno = recno_at(key);
            m->handed = true;
            return true;
        };
    }

    // A unique index keeps one entry per key, the lowest record number.
    static Feed unique_feed(Feed in, unsigned k) {
        struct State {
            std::string pending, cur, out;
            bool have = false;
        };
        auto st = std::make_shared<State>();
        return [in = std::move(in), k, st](const char*& key, std::uint32_t& recno) {
            const char* p;
            std::uint32_t r;
            if (!st->have) {
                if (!in(p, r)) return false;
                st->pending.assign(p, k);
                st->pending.append(reinterpret_cast<const char*>(&r), 4);
                st->have = true;
            }
            std::uint32_t best;
            std::memcpy(&best, st->pending.data() + k, 4);
            st->have = false;
            while (in(p, r)) {
                if (std::memcmp(p, st->pending.data(), k) != 0) {
                    st->cur.assign(p, k);
                    st->cur.append(reinterpret_cast<const char*>(&r), 4);
                    st->have = true;
                    break;
                }
                best = std::min(best, r);
            }
            st->out.assign(st->pending, 0, k);
            if (st->have) std::swap(st->pending, st->cur);
            key = st->out.data();
            recno = best;
            return true;
        };
    }
};

NtxBuilder::NtxBuilder(const std::string& path, const NtxHeader& hdr, std::size_t run_bytes, std::size_t write_bytes)
    : impl_(std::make_unique<Impl>()) {
    Impl& im = *impl_;
    im.path = path;
    im.write_bytes = write_bytes;
    im.h = build_header(path, hdr);
    im.k = im.h.key_length;
    im.rec = im.k + 4;
    // A run's entries and what sorting them takes (an item each and its place) stay
    // within run_bytes.
    im.run_entries = std::max<std::size_t>(2, run_bytes / (im.rec + sizeof(Impl::SortItem) + sizeof(std::uint32_t)));
}

NtxBuilder::~NtxBuilder() {
    if (impl_) impl_->remove_runs();
}

void NtxBuilder::add(std::string_view key, std::uint32_t recno) {
    Impl& im = *impl_;
    if (im.done) throw std::logic_error("ntx build: add after finish");
    if (key.size() > im.k) {
        std::size_t n = key.size();
        while (n > im.k && key[n - 1] == ' ') --n;
        if (n > im.k) throw Error(ErrorKind::Usage, "Kunci lebih panjang dari " + std::to_string(im.k) + ": " + im.path);
        key = key.substr(0, im.k);
    }
    if (im.buf.capacity() == 0) im.buf.reserve(im.run_entries * im.rec);  // touched only as it fills
    im.buf.insert(im.buf.end(), key.begin(), key.end());
    im.buf.insert(im.buf.end(), im.k - key.size(), ' ');
    char r[4];
    std::memcpy(r, &recno, 4);
    im.buf.insert(im.buf.end(), r, r + 4);
    if (im.buf.size() / im.rec >= im.run_entries) im.spill();
}

void NtxBuilder::add_entries(const char* entries, std::size_t count) {
    Impl& im = *impl_;
    if (im.done) throw std::logic_error("ntx build: add after finish");
    if (im.buf.capacity() == 0) im.buf.reserve(im.run_entries * im.rec);
    while (count > 0) {
        const std::size_t room = im.run_entries - im.buf.size() / im.rec;
        const std::size_t take = std::min(room, count);
        im.buf.insert(im.buf.end(), entries, entries + take * im.rec);
        entries += take * im.rec;
        count -= take;
        if (im.buf.size() / im.rec >= im.run_entries) im.spill();
    }
}

void NtxBuilder::finish() {
    Impl& im = *impl_;
    if (im.done) throw std::logic_error("ntx build: finished twice");
    im.done = true;
    try {
        if (im.runs.empty()) {
            im.sort_buf();
        } else {
            if (!im.buf.empty()) im.spill();
            // The runs are merged from their files: the gathering memory goes first.
            std::vector<char>().swap(im.buf);
            std::vector<std::uint32_t>().swap(im.order);
        }
        std::vector<RunReader> readers;
        std::size_t at = 0;
        std::size_t n = 0;
        if (!im.h.unique) {
            for (auto c : im.run_counts) n += c;
            if (im.runs.empty()) n = im.order.size();
            write_tree(im.path, im.h, n, im.sorted_feed(readers, at), im.write_bytes);
        } else {
            // Counted first: the page layout depends on the number of entries.
            Feed count = Impl::unique_feed(im.sorted_feed(readers, at), im.k);
            const char* key;
            std::uint32_t recno;
            while (count(key, recno)) ++n;
            write_tree(im.path, im.h, n, Impl::unique_feed(im.sorted_feed(readers, at), im.k), im.write_bytes);
        }
    } catch (...) {
        im.remove_runs();
        throw;
    }
    im.remove_runs();
    im.buf.clear();
    im.buf.shrink_to_fit();
    im.order.clear();
    im.order.shrink_to_fit();
}

void NtxIndex::build(const std::string& path, const NtxHeader& hdr, std::vector<NtxEntry> entries) {
    NtxBuilder b(path, hdr);
    for (const auto& e : entries) b.add(e.key, e.recno);
    entries.clear();
    entries.shrink_to_fit();
    b.finish();
}

std::unique_ptr<NtxIndex> NtxIndex::open(const std::string& want) {
    // The file as the directory's listing names it (looked for again when gone).
    OpenLook look = look_before_open(want);
    auto im = std::make_unique<Impl>();
    const auto open = [&] {
        const std::string p = look.path.empty() ? want : look.path;
        im->f = look.dir_fd >= 0 ? File(look.dir_fd, p) : File(p);
    };
    try {
        open();
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::NotFound) throw;
        look = look_before_open(want, true);
        open();
    }
    const std::string path = look.path.empty() ? want : look.path;
    im->path = path;
    std::array<std::uint8_t, kPage> b{};
    std::size_t got;
    {
        lock_index(im->f, false, std::chrono::steady_clock::now() + std::chrono::milliseconds(tx_lock_wait_ms()), path);
        try {
            got = im->f.read_at(0, b.data(), kPage);
            im->file_size = im->f.size();
        } catch (...) {
            im->f.unlock(kLockOffset, 1);
            throw;
        }
        im->f.unlock(kLockOffset, 1);
    }
    if (got < kPage) corrupt(path, "header terpotong");
    if (im->file_size % kPage != 0) corrupt(path, "ukuran file bukan kelipatan 1024");
    NtxHeader& h = im->hdr;
    const std::uint8_t* p = b.data();
    h.signature = get16(p);
    h.version = get16(p + 2);
    h.root = get32(p + 4);
    h.free_page = get32(p + 8);
    h.item_size = get16(p + 12);
    h.key_length = get16(p + 14);
    h.key_decimals = get16(p + 16);
    h.max_items = get16(p + 18);
    h.half_items = get16(p + 20);
    h.key_expr = cstr(p + 22, 256);
    h.unique = p[278] != 0;
    h.descending = p[280] != 0;
    h.for_expr = cstr(p + 282, 256);
    im->hpage = b;
    im->ver_high = get32(p + kNtxCounterHigh);
    if (h.signature != 6 && h.signature != 3) corrupt(path, "tanda file salah");
    if (h.key_length == 0 || h.item_size != h.key_length + 8) corrupt(path, "panjang kunci salah");
    if (h.max_items < 2 || h.max_items % 2 != 0 || !fits(h.max_items, h.item_size) || h.half_items != h.max_items / 2)
        corrupt(path, "jumlah kunci per halaman salah");
    if (h.root < kPage || h.root % kPage != 0 || h.root >= im->file_size) corrupt(path, "akar di luar file");
    if (h.free_page != 0 && (h.free_page < kPage || h.free_page % kPage != 0 || h.free_page >= im->file_size))
        corrupt(path, "halaman kosong di luar file");
    im->set_geometry();
    im->synced = true;
    im->ds = look.d ? look.d : dir_state_of(path);
    im->seen = look.stamped ? look.stamp : dir_generation(im->ds);
    im->group = file_group(path);
    im->own_dir = !im->ds && is_private_directory(std::filesystem::path(path).parent_path().string());
    return std::unique_ptr<NtxIndex>(new NtxIndex(std::move(im)));
}

void NtxIndex::hold_for_transaction(const std::vector<NtxIndex*>& indexes) {
    if (!in_transaction()) return;
    std::vector<Impl*> todo;
    for (NtxIndex* x : indexes) {
        Impl& im = *x->impl_;
        if (im.tx_held || im.lock_depth > 0 || !im.ds || (!todo.empty() && todo.front()->ds != im.ds) ||
            tx_holds(im.f, kLockOffset))
            continue;
        todo.push_back(&im);
    }
    if (todo.size() < 2) return;  // one takes its lock as it changes
    std::vector<std::string> paths;
    for (Impl* im : todo) paths.push_back(im->path);
    const auto unlock_from = [&](std::size_t i, std::size_t n) {
        for (; i < n; ++i) todo[i]->f.unlock(kLockOffset, 1);
    };
    // As a change's own lock (Impl::Guard), all rounds bounded together: a dead writer
    // found by the look is rolled back with the locks let go.
    pass_give_way();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(tx_lock_wait_ms());
    for (int round = 0;; ++round) {
        std::size_t taken = 0;
        try {
            for (; taken < todo.size(); ++taken) lock_index(todo[taken]->f, true, until, todo[taken]->path);
        } catch (...) {
            unlock_from(0, taken);
            throw;
        }
        std::uint64_t stamp = 0;
        if (!dir_hot(todo.front()->ds, paths, round, &stamp)) {
            for (Impl* im : todo)
                if (im->seen != stamp) {
                    im->seen = stamp;
                    im->abandon();
                }
            break;
        }
        unlock_from(0, todo.size());
        for (Impl* im : todo) im->settle();
    }
    for (std::size_t i = 0; i < todo.size(); ++i) {
        try {
            todo[i]->refresh_locked(true);
        } catch (...) {
            unlock_from(i, todo.size());
            throw;
        }
        todo[i]->lock_depth = 0;
        todo[i]->hold_to_end();
    }
}

void NtxIndex::insert(std::string_view key, std::uint32_t recno) {
    Impl& im = *impl_;
    std::string kk = im.normalize(key);
    atomically([&] {
        Impl::Guard g(im, true);
        try {
            im.do_insert(kk, recno);
            if (!im.dirty.empty()) im.commit();
        } catch (...) {
            im.abandon();
            throw;
        }
    });
}

bool NtxIndex::erase(std::string_view key, std::uint32_t recno) {
    Impl& im = *impl_;
    std::string kk = im.normalize(key);
    return atomically([&] {
        Impl::Guard g(im, true);
        try {
            bool done = im.do_erase(kk, recno);
            if (done) im.commit();
            else im.dirty.clear();
            return done;
        } catch (...) {
            im.abandon();
            throw;
        }
    });
}

bool NtxIndex::seek(std::string_view value, bool soft, std::uint32_t after_recno) {
    Impl& im = *impl_;
    Impl::Guard g(im, false);
    std::string_view v = value;
    while (v.size() > im.k && v.back() == ' ') v.remove_suffix(1);
    const bool longer = v.size() > im.k;
    const std::size_t vl = std::min<std::size_t>(v.size(), im.k);
    const bool desc = im.hdr.descending;
    auto ge = [&](const std::uint8_t* key, std::uint32_t rec) {
        int c = std::memcmp(key, v.data(), vl);
        if (c != 0) return desc ? c < 0 : c > 0;
        if (longer) return desc;  // the key is a proper prefix of the value
        if (vl == im.k && after_recno != 0) return desc ? rec < after_recno : rec > after_recno;
        return true;
    };
    Impl::Reset reset(im);
    bool any = im.lower(ge, im.stack);
    bool match = false;
    if (any && !longer) {
        const Page& p = *im.stack.back().p;
        match = std::memcmp(Impl::key(p, static_cast<unsigned>(im.stack.back().i)), v.data(), vl) == 0;
    }
    if (!match && !soft) any = false;
    im.land(any);
    return match;
}

bool NtxIndex::first() {
    Impl::Guard g(*impl_, false);
    Impl::Reset reset(*impl_);
    return impl_->do_first();
}

bool NtxIndex::last() {
    Impl::Guard g(*impl_, false);
    Impl::Reset reset(*impl_);
    return impl_->do_last();
}

bool NtxIndex::next() {
    Impl& im = *impl_;
    if (im.quick_step(1)) return true;
    Impl::Guard g(im, false);
    Impl::Reset reset(im);

    if (im.pos == Impl::Pos::None || im.pos == Impl::Pos::Bof) return im.do_first();
    if (im.pos == Impl::Pos::Eof) return false;
    if (im.stack_gen != im.gen) {
        // The tree changed: find the place again; when the current entry is gone, the
        // entry after it is the next one.
        if (!im.find_at_or_after(im.cur.key, im.cur.recno, im.stack)) return im.land(false);
        if (!im.is_exact(im.stack, im.cur.key, im.cur.recno)) return im.land(true);
    }
    im.walking(1);
    if (!im.step_next()) return im.land(false);
    im.load_step(1);
    return true;
}

bool NtxIndex::prev() {
    Impl& im = *impl_;
    if (im.quick_step(-1)) return true;
    Impl::Guard g(im, false);
    Impl::Reset reset(im);
    if (im.pos == Impl::Pos::None || im.pos == Impl::Pos::Eof) return im.do_last();
    if (im.pos == Impl::Pos::Bof) return false;
    if (im.stack_gen != im.gen) {
        if (!im.find_at_or_after(im.cur.key, im.cur.recno, im.stack)) return im.do_last();
    }
    im.walking(-1);
    if (im.step_prev()) {
        im.load_step(-1);
        return true;
    }
    im.set_bof();
    return false;
}

bool NtxIndex::go_to(std::string_view key, std::uint32_t recno) {
    Impl& im = *impl_;
    std::string kk = im.normalize(key);
    Impl::Guard g(im, false);
    Impl::Reset reset(im);
    bool any = im.find_at_or_after(kk, recno, im.stack);
    return im.land(any && im.is_exact(im.stack, kk, recno));
}

bool NtxIndex::eof() const { return impl_->pos == Impl::Pos::Eof; }
bool NtxIndex::bof() const { return impl_->pos == Impl::Pos::Bof || impl_->empty_both; }
const NtxEntry& NtxIndex::current() const { return impl_->cur; }

std::vector<std::uint32_t> NtxIndex::leaf_ahead(int dir) const {
    const Impl& im = *impl_;
    std::vector<std::uint32_t> out;
    if (im.pos != Impl::Pos::At || im.stack_gen != im.gen || im.stack.empty()) return out;
    const Page& p = *im.stack.back().p;
    if (!Impl::leaf(p)) return out;
    const int n = static_cast<int>(Impl::count(p));
    for (int i = im.stack.back().i + (dir > 0 ? 1 : -1); i >= 0 && i < n; i += dir > 0 ? 1 : -1)
        out.push_back(Impl::recno(p, static_cast<unsigned>(i)));
    return out;
}

void NtxIndex::walk(const std::function<void(const NtxEntry&)>& fn) {
    Impl& im = *impl_;
    Impl::Guard g(im, false);
    std::vector<bool> seen(static_cast<std::size_t>(im.file_size / kPage), false);
    NtxEntry e;
    im.walk_page(im.hdr.root, 0, seen, e, fn);
}

std::vector<std::string> NtxIndex::check() {
    Impl& im = *impl_;
    Impl::Guard g(im, false);
    Impl::CheckState cs;
    cs.state.assign(static_cast<std::size_t>(im.file_size / kPage), 0);
    im.check_page(im.hdr.root, 0, true, cs);
    std::uint32_t o = im.hdr.free_page;
    while (o != 0) {
        std::string where = "halaman kosong " + std::to_string(o) + ": ";
        if (o < kPage || o % kPage != 0 || o >= im.file_size) {
            cs.add(where + "di luar file");
            break;
        }
        if (cs.state[o / kPage] == 1) cs.add(where + "juga dipakai dalam pohon");
        if (cs.state[o / kPage] == 2) {
            cs.add(where + "rantai berputar");
            break;
        }
        cs.state[o / kPage] = 2;
        std::uint8_t nb[4];
        if (im.f.read_at(o, nb, 4) != 4) {
            cs.add(where + "terpotong");
            break;
        }
        o = get32(nb);
    }
    for (std::size_t i = 1; i < cs.state.size(); ++i)
        if (cs.state[i] == 0) cs.add("halaman " + std::to_string(i * kPage) + ": tidak terpakai dan tidak kosong");
    return cs.problems;
}

namespace {

// The update counter in an index's header page (0 without one).
std::uint64_t stored_counter(File& f) {
    std::uint8_t lo[2], hi[4];
    if (f.size() < kPage || f.read_at(2, lo, 2) != 2 || f.read_at(kNtxCounterHigh, hi, 4) != 4) return 0;
    return (std::uint64_t{get32(hi)} << 16) | get16(lo);
}

// A rollback holds an index's lock while putting it back, then moves its update counter
// past every value written meanwhile, so that nobody trusts pages cached during the save.
[[maybe_unused]] const bool g_rollback_redo = [] {
    RestoreHook h;
    h.writer_lock = kLockOffset;
    h.lock_covers_file = true;
    h.before = stored_counter;
    h.after = [](File& f, std::uint64_t before) {
        if (f.size() < kPage) return;  // made by the save: cut back to nothing
        const std::uint64_t c = std::max(before, stored_counter(f)) + 1;
        std::uint8_t lo[2], hi[4];
        put16(lo, static_cast<std::uint32_t>(c));
        put32(hi, static_cast<std::uint32_t>(c >> 16));
        f.write_at(2, lo, 2);
        f.write_at(kNtxCounterHigh, hi, 4);
    };
    register_restore_hook(".ntx", std::move(h));
    return true;
}();

}  // namespace

}  // namespace storage
