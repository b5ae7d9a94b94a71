#include "storage/journal_internal.h"
#include "storage/replace.h"
#include "storage/save_pass.h"

namespace storage {

namespace {

// The state file opened and its use byte held shared (`created`: this open made it). A
// file removed by another's clean end between the open and the lock is opened again.
File open_state(const std::string& path, bool& created) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        File f;
        created = false;
        try {
            f = File(path, File::Mode::ReadWrite);
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::NotFound) throw;
            try {
                f = File(path, File::Mode::CreateNew);
                created = true;
            } catch (const Error&) {
                continue;
            }
        }
        f.set_journaled(false);
        f.set_counted(false);
        if (f.try_lock(kUseLock, 1, false) && f.names_this_file()) return f;
    }
    throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
}

void head_bytes(char* b, std::uint64_t epoch, std::uint64_t counter) {
    std::memset(b, 0, kSlotBase);
    std::memcpy(b, kStateMagic, 8);
    put64(b + 8, epoch);
    put64(b + 16, counter);
    put64(b + 24, checksum(epoch, b, 24));
}

// A state file found short, zeroed or garbled is written anew, under the rollback lock
// (`locked`: the caller holds it) and the counters' lock: a new epoch (every handle drops
// its caches and every reader's pass runs again), a flag up for every slot whose lock a
// writer holds, the group counters moved to values nobody saw.
void rebuild(DirState& d, bool locked);

void rebuild(DirState& d, bool locked) {
    const auto busy = [&] { return Error(ErrorKind::Sharing, "File sedang dipakai: " + state_path(d)); };
    if (!locked && !d.f.lock_within(kRecoverLock, 1, true, g_tx_lock_wait_ms)) throw busy();
    const bool counted = d.f.lock_within(kCountLock, 1, true, g_tx_lock_wait_ms);
    try {
        if (!counted) throw busy();
        if (read_head(d).valid && d.f.size() >= kStateSize) {
            d.f.unlock(kCountLock, 1);
            if (!locked) d.f.unlock(kRecoverLock, 1);
            return;  // rebuilt by another meanwhile
        }
        std::vector<char> b(kStateSize, 0);
        const std::uint64_t epoch = next_nonce();
        head_bytes(b.data(), epoch, 0);
        // A file this process has just made holds nobody's slot yet: no lock to test.
        for (std::size_t s = 0; s < kSlots && !d.fresh; ++s)
            b[kSlotBase + s] = d.f.locked_elsewhere(kSlotLock + s, 1) ? 1 : 0;
        for (std::size_t g = 0; g < kGroups; ++g) put64(b.data() + kCounterBase + 8 * g, epoch);
        state_write(d, 0, b.data(), b.size());
        if (d.f.size() > kStateSize) d.f.truncate(kStateSize);
    } catch (...) {
        if (counted) d.f.unlock(kCountLock, 1);
        if (!locked) d.f.unlock(kRecoverLock, 1);
        throw;
    }
    d.f.unlock(kCountLock, 1);
    if (!locked) d.f.unlock(kRecoverLock, 1);
}

unsigned group_index(const std::string& name) {
    const std::string n = lower(fs::path(name).filename().string());
    return static_cast<unsigned>(checksum(0, n.data(), n.size()) % kGroups);
}

void set_mask(DirState& d, std::uint64_t groups) {
    char b[8];
    put64(b, groups);
    state_write(d, kMaskBase + 8 * static_cast<std::uint64_t>(d.slot), b, 8);
}

// After the commit point (or the rollback): the mask down, the gate let go.
void end_writing(DirState& d) {
    if (d.groups != 0 && d.slot >= 0) set_mask(d, 0);
    d.groups = 0;
    if (d.gate) d.own.unlock(kGateLock, 1);
    d.gate = false;
}

std::vector<std::pair<dev_t, ino_t>>& private_dirs() {
    static std::vector<std::pair<dev_t, ino_t>> v;
    return v;
}

bool g_raise_listing = true;

thread_local int g_batch_depth = 0;
thread_local std::vector<std::pair<std::string, DirState*>> g_batch_dirs;

// A flag up that is not this process's own.
bool foreign_flag(const DirState& d, const Head& h) {
    for (std::size_t s = 0; s < kSlots; ++s)
        if (h.flags[s] != 0 && static_cast<int>(s) != d.slot) return true;
    return false;
}

bool listing_current(const DirState& d, const Head& h) {
    const DirState::Listing& l = d.listed;
    return h.valid && l.valid && l.epoch == h.epoch && l.counter == h.counter && l.mark == h.listing &&
           !foreign_flag(d, h);
}

std::vector<std::string> list_names(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir.empty() ? std::string(".") : dir, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        if (std::error_code e2; !it->is_directory(e2)) out.push_back(it->path().filename().string());
    return out;
}

// Other writers whose mask names `group`: `dying` if one still holds its slot, `dead` if
// one does not (and is not left stuck by the last rollback here).
struct GroupWriters {
    bool dying = false, dead = false;
};

GroupWriters group_writers(DirState& d, const Head& h, std::uint64_t group) {
    GroupWriters w;
    bool foreign = false;
    for (std::size_t s = 0; s < kSlots && !foreign; ++s) foreign = h.flags[s] != 0 && static_cast<int>(s) != d.slot;
    if (!foreign) return w;  // the common case: nothing more read
    char m[kSlots * 8];
    state_read(d, kMaskBase, m, sizeof m);
    const bool known = d.stuck_at == h.stamp();
    for (std::size_t s = 0; s < kSlots; ++s) {
        if (h.flags[s] == 0 || static_cast<int>(s) == d.slot || (get64(m + 8 * s) & group) == 0) continue;
        if (d.f.locked_elsewhere(kSlotLock + s, 1)) w.dying = true;
        else if (!(known && d.stuck.test(s))) w.dead = true;
    }
    return w;
}

}  // namespace

namespace jrn {

unsigned g_forks = 0;  // raised in a forked child: inherited descriptors share their locks

std::vector<DirState*>& dir_states() {
    static auto* v = new std::vector<DirState*>();  // kept to the end: handles point here
    return *v;
}

// A descriptor of the state file opened by a parent process shares its locks with the
// parent: a forked child opens its own before using it.
DirState* own(DirState* d) {
    if (d && d->forks != g_forks) {
        d->forks = g_forks;
        d->slot = -1;
        d->live = 0;
        d->gate = false;
        d->groups = 0;
        d->kept.clear();
        d->own.close();  // the parent's slot lock stays the parent's
        try {
            bool created = false;
            d->f = open_state(d->dir + "/" + kStateName, created);
        } catch (const Error&) {
        }
    }
    return d;
}

std::string state_path(const DirState& d) { return d.dir + "/" + kStateName; }

// The state file's bytes are the locking protocol's, not data: written directly.
void state_write(DirState& d, std::uint64_t off, const void* b, std::size_t n) {
    if (::pwrite(d.f.native(), b, n, static_cast<off_t>(off)) != static_cast<ssize_t>(n))
        throw io_error("Gagal menulis", state_path(d));
}

// Bytes of the state file; a part past its end reads as zeros (false).
bool state_read(const DirState& d, std::uint64_t off, char* b, std::size_t n) {
    const std::size_t got = d.f.read_at(off, b, n);
    if (got == n) return true;
    std::memset(b + got, 0, n - got);
    return false;
}

Head read_head(DirState& d) {
    Head h;
    char b[kLookBytes];
    if (!state_read(d, 0, b, sizeof b) || std::memcmp(b, kStateMagic, 8) != 0) return h;
    h.epoch = get64(b + 8);
    h.counter = get64(b + 16);
    if (get64(b + 24) != checksum(h.epoch, b, 24)) return h;
    h.listing = get64(b + kListingAt);
    std::memcpy(h.flags, b + kSlotBase, kSlots);
    h.valid = true;
    for (std::size_t g = 0; g < kGroups; ++g) d.counters[g] = get64(b + kCounterBase + 8 * g);
    return h;
}

Head valid_head(DirState& d, bool locked) {
    Head h = read_head(d);
    if (h.valid) return h;
    rebuild(d, locked);
    // The flags of dead writers went with the damage: their journals are found by listing.
    if (!locked) {
        bool stuck = false;
        roll_back_dir(d.dir, {}, &d, false, stuck);
    }
    h = read_head(d);
    if (!h.valid) throw Error(ErrorKind::Io, "File " + state_path(d) + " rusak dan tidak dapat dibuat ulang");
    return h;
}

DirState* state_for_dir(const std::string& dir) {
    if (g_batch_depth > 0)
        for (const auto& [path, d] : g_batch_dirs)
            if (path == dir) return own(d);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return nullptr;
    for (auto* d : dir_states())
        if (d->dev == st.st_dev && d->ino == st.st_ino) {
            if (g_batch_depth > 0) g_batch_dirs.emplace_back(dir, d);
            return own(d);
        }
    if (is_private_directory(dir)) return nullptr;
    const std::string path = dir + "/" + kStateName;
    File f;
    bool created = false;
    try {
        f = open_state(path, created);
    } catch (const Error&) {
        return nullptr;
    }
    auto d = std::make_unique<DirState>();
    d->created = created;
    d->dev = st.st_dev;
    d->ino = st.st_ino;
    d->dir = dir;
    d->f = std::move(f);
    d->forks = g_forks;
    d->fresh = created;
    try {
        valid_head(*d);  // a new file is written here by its first user
    } catch (const Error&) {
        return nullptr;
    }
    d->fresh = false;
    d->dir_fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    dir_states().push_back(d.get());
    if (g_batch_depth > 0) g_batch_dirs.emplace_back(dir, d.get());
    return d.release();
}

void set_flag(DirState& d, std::size_t s, bool on) {
    const char b = on ? 1 : 0;
    state_write(d, kSlotBase + s, &b, 1);
}

std::uint64_t group_of(const std::string& name) { return std::uint64_t{1} << group_index(name); }

// Before this process writes data of the file groups (its flag is up): through the gate,
// its slot's mask, and the groups' counters raised.
void begin_writing(DirState& d, std::uint64_t groups) {
    if (d.slot < 0 || groups == 0) return;
    const auto busy = [&] { return Error(ErrorKind::Sharing, "File sedang dipakai: " + state_path(d)); };
    if (!d.gate) d.gate = pass_gate(d);
    if ((d.groups | groups) != d.groups) {
        d.groups |= groups;
        set_mask(d, d.groups);
    }
    if (!d.own.lock_within(kCountLock, 1, true, g_tx_lock_wait_ms)) throw busy();
    char c[kGroups * 8];
    state_read(d, kCounterBase, c, sizeof c);
    for (std::size_t g = 0; g < kGroups; ++g)
        if (groups & (std::uint64_t{1} << g)) put64(c + 8 * g, get64(c + 8 * g) + 1);
    try {
        state_write(d, kCounterBase, c, sizeof c);
    } catch (...) {
        d.own.unlock(kCountLock, 1);
        throw;
    }
    d.own.unlock(kCountLock, 1);
    // As read and raised here: a file of ours whose whole-file lock this process holds
    // is, once its save is committed, what this process cached of it while the counter
    // stays at the value noted now.
    for (std::size_t g = 0; g < kGroups; ++g) d.counters[g] = get64(c + 8 * g);
}

// This process's flag goes up before its first journal here becomes valid.
void mark_live(DirState* d) {
    if (!own(d)) return;
    if (d->live++ > 0) return;
    if (d->slot < 0) {
        try {
            if (!d->own.is_open()) {
                d->own = File(state_path(*d), File::Mode::ReadWrite);
                d->own.set_journaled(false);
                d->own.set_counted(false);
            }
            // A flag still up belongs to a dead writer not rolled back yet: left to the rollback.
            const Head h = valid_head(*d);
            for (std::size_t s = 0; s < kSlots && d->slot < 0; ++s)
                if (h.flags[s] == 0 && d->own.try_lock(kSlotLock + s, 1, true)) {
                    if (read_head(*d).flags[s] == 0) d->slot = static_cast<int>(s);
                    else d->own.unlock(kSlotLock + s, 1);
                }
        } catch (...) {
            --d->live;
            throw;
        }
        if (d->slot < 0) {
            --d->live;
            throw Error(ErrorKind::Sharing, "Terlalu banyak penyimpanan bersamaan di " + d->dir);
        }
    }
    try {
        set_flag(*d, static_cast<std::size_t>(d->slot), true);
    } catch (...) {
        --d->live;
        throw;
    }
}

void mark_done(DirState* d) {
    if (!d || d->live == 0) return;
    if (--d->live > 0 || d->slot < 0) return;
    try {
        end_writing(*d);
        set_flag(*d, static_cast<std::size_t>(d->slot), false);
    } catch (...) {
    }
}

// A journal this process could not put back: the flag stays up and its lock goes, so
// that the others see a dead writer and roll it back.
void abandon_slot(DirState* d) {
    if (!d || d->slot < 0) return;
    if (d->gate) d->own.unlock(kGateLock, 1);
    d->gate = false;
    d->groups = 0;  // its mask stays up until the rollback
    d->own.unlock(kSlotLock + static_cast<std::uint64_t>(d->slot), 1);
    d->slot = -1;
    d->live = 0;
}

// Before this process makes, renames or removes a file that an open must see, its flag
// already up: the listing mark moved to a value nobody saw, so that no listing made
// before is used again.
void raise_listing(DirState& d) {
    if (!g_raise_listing) return;
    char b[8];
    put64(b, next_nonce());
    state_write(d, kListingAt, b, sizeof b);
}

// The state is read before the listing: whatever changes the names after that read
// moves the mark (or holds its flag up) before it does.
std::vector<std::string> dir_names(DirState* d, const std::string& dir, const Head* read) {
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    if (!own(d) || !d->f.is_open()) return list_names(dir);
    const Head h = read ? *read : read_head(*d);
    if (listing_current(*d, h)) return d->listed.names;
    std::vector<std::string> names = list_names(dir);
    // Not kept while a flag is up, this process's own included: a change of its own may
    // be under way (the mark moved, the file not there yet).
    d->listed.valid = h.valid && std::all_of(h.flags, h.flags + kSlots, [](char c) { return c == 0; });
    d->listed.epoch = h.epoch;
    d->listed.counter = h.counter;
    d->listed.mark = h.listing;
    d->listed.names = names;
    return names;
}

// Under the rollback lock: the counter raised (a damaged header is rebuilt instead,
// which changes every handle's stamp as well).
void bump_generation(DirState* d) {
    if (!d) return;
    const Head h = read_head(*d);
    if (!h.valid) {
        rebuild(*d, true);
        return;
    }
    char b[kSlotBase];
    head_bytes(b, h.epoch, h.counter + 1);
    state_write(*d, 0, b, 32);
}

// A flag up (not this process's) whose writer is dead, or a rollback at work.
bool hot_in(DirState& d, const Head& h) {
    bool any = false;
    for (std::size_t s = 0; s < kSlots; ++s) {
        if (h.flags[s] == 0 || static_cast<int>(s) == d.slot) continue;
        any = true;
        if (!d.f.locked_elsewhere(kSlotLock + s, 1)) return true;
    }
    // Every flag's writer alive, or a rollback holding their locks: one at work shows.
    return any && d.f.locked_elsewhere(kRecoverLock, 1);
}

// What changes with the directory: the state file's stamp and flags, the directory's time.
std::string dir_mark(DirState& d) {
    const Head h = read_head(d);
    struct stat st {};
    ::stat(d.dir.c_str(), &st);
    return std::to_string(h.stamp()) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::string(h.flags, kSlots);
}

// The directory is as it was when its hot journals had to be kept and none of the files
// they miss came back: another attempt would find the same.
bool kept_unchanged(DirState& d) {
    if (d.kept.empty() || dir_mark(d) != d.kept_mark) return false;
    struct stat st {};
    return std::none_of(d.kept.begin(), d.kept.end(),
                        [&](const DirState::KeptHot& k) { return ::stat(k.missing_path.c_str(), &st) == 0; });
}

// Called holding a lock just taken on data of `path` (a record, a table's header for an
// append, an index): no other writer may still put bytes back under it. A writer whose
// mask names the file's group and whose slot is still held either writes other data of
// the group (a live writer lowers its mask before it lets go of any lock), or is dying,
// the file server letting go of its locks one file at a time, its slot's maybe last.
// Either way what is read here now may be put back by its rollback, and a save made on
// it overwritten: wait until it is done, and roll back one that is dead. `let_go`: the
// caller's lock keeps a rollback out (an index's), so instead of rolling back (or
// waiting while another process's rollback is at work) true is returned, and the caller
// lets go, settles and comes again. `h` is read again meanwhile.
bool secure_lock(DirState& d, Head& h, const std::string& path, bool let_go) {
    return secure_locks(d, h, group_of(path), path, let_go);
}

// The same for locks just taken on files of several groups (`path` names one of them).
bool secure_locks(DirState& d, Head& h, std::uint64_t group, const std::string& path, bool let_go) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_tx_lock_wait_ms);
    for (;;) {
        const GroupWriters w = group_writers(d, h, group);
        if (!w.dying && !w.dead) return false;
        if (let_go && (w.dead || d.f.locked_elsewhere(kRecoverLock, 1))) return true;
        if (w.dead) retried([&] { roll_back_hot(&d, path); });
        if (std::chrono::steady_clock::now() > until) throw Error(ErrorKind::Sharing, "File sedang dipakai: " + path);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h = valid_head(d);
    }
}

// At a clean end of the program: the state files it made, once nobody else has them open
// and no writer's flag is up.
void remove_made_state_files() {
    for (DirState* d : dir_states()) {
        if (!d->created || d->forks != g_forks || !d->f.is_open() || !d->f.try_lock(kRecoverLock, 1, true)) continue;
        if (d->f.try_lock(kUseLock, 1, true)) {
            const Head h = read_head(*d);
            if (h.valid && std::all_of(h.flags, h.flags + kSlots, [](char c) { return c == 0; }) &&
                d->f.names_this_file())
                ::unlink(state_path(*d).c_str());
        }
        d->f.unlock(kRecoverLock, 1);
    }
}

}  // namespace jrn

DirState* dir_state_of(const std::string& file_path) { return state_for_dir(dir_of(file_path)); }

std::uint64_t dir_generation(DirState* d) {
    if (!own(d) || !d->f.is_open()) return 0;
    return valid_head(*d).stamp();
}

unsigned file_group(const std::string& path) { return group_index(path); }

std::uint64_t dir_group_seen(DirState* d, unsigned group) {
    if (!own(d) || !d->f.is_open()) return 0;
    return d->counters[group % kGroups];
}

std::uint64_t dir_group_read(DirState* d, unsigned group) {
    char b[8] = {};
    if (own(d) && d->f.is_open()) state_read(*d, kCounterBase + 8 * (group % kGroups), b, sizeof b);
    return get64(b);
}

void set_private_directory(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return;
    auto& v = private_dirs();
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(v.begin(), v.end(), id) == v.end()) v.push_back(id);
}

bool is_private_directory(const std::string& dir) {
    const auto& v = private_dirs();
    if (v.empty()) return false;
    struct stat st {};
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
    return std::find(v.begin(), v.end(), std::pair<dev_t, ino_t>{st.st_dev, st.st_ino}) != v.end();
}

// The index's only look at the state for a lock it takes: a journal kept for a missing
// file sends it to dir_settle too, which refuses the files that journal names. `seen`,
// when given, takes the rollback stamp read.
bool dir_hot(DirState* d, const std::string& path, int round, std::uint64_t* seen) {
    return dir_hot(d, std::vector<std::string>{path}, round, seen);
}

bool dir_hot(DirState* d, const std::vector<std::string>& paths, int round, std::uint64_t* seen) {
    if (!own(d) || !d->f.is_open()) return false;
    Head h = valid_head(*d);
    std::uint64_t groups = 0;
    for (const auto& p : paths)
        if (!p.empty()) groups |= group_of(p);
    if (groups != 0 && secure_locks(*d, h, groups, paths.front(), true)) return true;
    if (round == 0 && hot_in(*d, h)) return true;
    if (seen) *seen = h.stamp();
    return false;
}

bool dir_group_current(DirState* d, unsigned group, std::uint64_t counter) {
    return own(d) && d->f.is_open() && d->counters[group % kGroups] == counter;
}

namespace {

// The listing is current and holds no journal or intent record: nothing to settle.
bool settled(const DirState& d, const Head& h) {
    if (!d.kept.empty() || !listing_current(d, h)) return false;
    return std::none_of(d.listed.names.begin(), d.listed.names.end(), [](const std::string& n) {
        return n.rfind(kJournalPrefix, 0) == 0 || n.rfind(kIntentPrefix, 0) == 0;
    });
}

// The path of `path`'s file with its name as `names` lists it ("" when they list none).
std::string listed_path(const std::string& path, const std::vector<std::string>& names) {
    const fs::path p(path);
    const std::string want = p.filename().string(), lw = lower(want);
    std::string hit;
    for (const std::string& n : names) {
        if (n == want) return path;
        if (lower(n) == lw && (hit.empty() || n < hit)) hit = n;
    }
    return hit.empty() ? hit : (p.parent_path() / hit).string();
}

// Without a shared state: the file's name looked up in the directory itself.
std::string existing_case(const std::string& path) {
    const std::string found = find_case_insensitive(path);
    std::error_code ec;
    return fs::exists(found, ec) ? found : std::string();
}

}  // namespace

std::string find_file_listed(const std::string& path, bool verify) {
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    const fs::path p(path);
    const std::string dir = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    DirState* d = state_for_dir(dir);
    if (!d) return existing_case(path);
    const bool kept = !verify && own(d) && d->listed.valid;
    return listed_path(path, kept ? d->listed.names : dir_names(d, dir));
}

void forget_listing(const std::string& dir) {
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    if (DirState* d = state_for_dir(dir.empty() ? std::string(".") : dir)) d->listed.valid = false;
}


bool listing_settled(const std::string& dir) {
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    DirState* d = state_for_dir(dir.empty() ? std::string(".") : dir);
    return own(d) && d->f.is_open() && settled(*d, read_head(*d));
}

OpenLook look_before_open(const std::string& want, bool fresh) {
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    const fs::path p(want);
    const std::string dir = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    OpenLook look;
    DirState* d = is_private_directory(dir) ? nullptr : state_for_dir(dir);
    if (!own(d) || !d->f.is_open()) {
        if (!is_private_directory(dir)) {
            finish_replacements(dir, want);
            recover_journals(dir, want);
        }
        look.path = existing_case(want);
        return look;
    }
    if (fresh) d->listed.valid = false;
    Head h = read_head(*d);
    if (!settled(*d, h)) {
        finish_replacements(dir, want);
        recover_journals(dir, want);
        h = read_head(*d);
    }
    look.path = listed_path(want, dir_names(d, dir, &h));
    look.d = d;
    look.dir_fd = d->dir_fd;
    look.stamp = h.stamp();
    look.stamped = h.valid;
    return look;
}

ListingChange::ListingChange(const std::string& dir_in, bool needed, bool make_state) {
    if (!needed) return;
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    const std::string dir = dir_in.empty() ? std::string(".") : dir_in;
    struct stat st {};
    if (!make_state && ::stat((dir + "/" + kStateName).c_str(), &st) != 0) return;  // nobody has it open
    d_ = state_for_dir(dir);
    if (!d_) return;
    mark_live(d_);
    try {
        raise_listing(*d_);
    } catch (...) {
        mark_done(d_);
        throw;
    }
}

ListingChange::~ListingChange() {
    const std::lock_guard<std::recursive_mutex> lk(shared_state_lock());
    mark_done(d_);
}

void set_listing_raise(bool on) { g_raise_listing = on; }

OpenBatch::OpenBatch() { ++g_batch_depth; }

OpenBatch::~OpenBatch() {
    if (--g_batch_depth == 0) g_batch_dirs.clear();
}

}  // namespace storage
