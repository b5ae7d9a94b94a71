#include "storage/journal_internal.h"

namespace storage {

namespace {

std::atomic<std::uint64_t> g_attempts{0};

// As finished_records, for several suffixes in one pass: the paths found, by suffix.
std::vector<std::vector<std::string>> records_by_suffix(DirState* d, const std::string& dir, const std::string& prefix,
                                                        const std::vector<std::string>& suffixes) {
    std::vector<std::vector<std::string>> found(suffixes.size());
    for (const std::string& name : dir_names(d, dir)) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string path = (fs::path(dir) / name).string();
        const auto sx = std::find_if(suffixes.begin(), suffixes.end(), [&](const std::string& x) { return ends_with(name, x); });
        if (sx != suffixes.end()) {
            found[static_cast<std::size_t>(sx - suffixes.begin())].push_back(path);
        } else if (ends_with(name, ".tmp")) {
            try {
                File t(path, File::Mode::ReadWrite);
                if (t.try_lock(0, 1, true)) ::unlink(path.c_str());
            } catch (const Error&) {
            }
        }
    }
    return found;
}

// The rollback lock of the directory, held while a rollback runs (after it, the counter
// is raised and the dead writers' flags lowered).
class RecoverLock {
public:
    explicit RecoverLock(DirState* d) : d_(d) {
        if (d_ && !d_->f.lock_within(kRecoverLock, 1, true, kRecoverWaitMs))
            throw Error(ErrorKind::Sharing, "File sedang dipakai: " + d_->dir);
    }
    ~RecoverLock() {
        if (d_) d_->f.unlock(kRecoverLock, 1);
    }
    RecoverLock(const RecoverLock&) = delete;
    RecoverLock& operator=(const RecoverLock&) = delete;

private:
    DirState* d_;
};

bool same_file(const std::string& a, const std::string& b) {
    return lower(fs::path(a).filename().string()) == lower(fs::path(b).filename().string());
}

// A kept hot journal covering `opening`: that file is refused, with the cause.
void refuse_kept(const std::vector<DirState::KeptHot>& kept, const std::string& opening) {
    for (const auto& k : kept)
        for (const auto& n : k.names)
            if (!opening.empty() && same_file(n, opening))
                throw Error(ErrorKind::Corrupt, "File " + fs::path(opening).filename().string() +
                                                    " tidak dapat dibuka: jurnal " + k.journal +
                                                    " belum dapat dikembalikan karena file " + k.missing +
                                                    " tidak ditemukan");
}

// Where a hot journal's super-journal stands.
enum class SuperIs {
    Valid,        // there, and naming the journal: its transaction never reached its commit point
    Gone,         // removed, zeroed or another transaction's: committed, nothing to put back
    Unreachable,  // its directory cannot be found (not mounted here): nothing can be decided
};

// The super-journal `sup` (an entry of the journal open as jf, in dir) names; when it is
// there, it is left open as sf with its recovery lock (byte 1) held, so that the
// recoveries of its journals run one after the other.
SuperIs super_of(const std::string& dir, const Entry& sup, const File& jf, File& sf) {
    const std::string spath = resolve(dir, sup.name);
    const std::string sdir = dir_of(spath);
    struct stat st {};
    if (::stat(sdir.c_str(), &st) != 0) return SuperIs::Unreachable;
    try {
        sf = File(spath, File::Mode::ReadWrite);
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound) return SuperIs::Gone;
        throw;
    }
    sf.set_journaled(false);
    sf.set_counted(false);
    if (!sf.lock_within(1, 1, true, kRecoverWaitMs)) throw Error(ErrorKind::Sharing, "File sedang dipakai: " + spath);
    if (!sf.names_this_file()) {
        sf.close();
        return SuperIs::Gone;
    }
    const std::vector<char> b = slurp(sf);
    std::vector<Entry> members;
    if (!parse(b, members, kSuperMagic) || get64(b.data() + 8) != sup.off) return SuperIs::Gone;
    const auto id = jf.identity();
    for (const auto& m : members) {
        struct stat ms {};
        if (m.kind == kMember && ::stat(resolve(sdir, m.name).c_str(), &ms) == 0 &&
            static_cast<std::uint64_t>(ms.st_dev) == id.first && static_cast<std::uint64_t>(ms.st_ino) == id.second)
            return SuperIs::Valid;
    }
    return SuperIs::Gone;
}

// True unless the journal at path is gone or does not name the super-journal of `nonce`.
bool names_super(const std::string& path, std::uint64_t nonce) {
    File f;
    try {
        f = File(path, File::Mode::ReadWrite);
    } catch (const Error& e) {
        return e.kind() != ErrorKind::NotFound;  // unreadable: kept, to be safe
    }
    f.set_journaled(false);
    std::vector<Entry> es;
    const std::vector<char> b = slurp(f);
    if (!parse(b, es)) return false;
    return std::any_of(es.begin(), es.end(), [&](const Entry& e) { return e.kind == kSuper && e.off == nonce; });
}

// A super-journal (open as sf, its recovery lock held) whose writer is gone and that no
// journal names any more is removed.
void drop_if_unnamed(File& sf) {
    if (!sf.try_lock(0, 1, true)) return;  // its writer is alive
    const std::vector<char> b = slurp(sf);
    std::vector<Entry> members;
    const std::string sdir = dir_of(sf.path());
    if (parse(b, members, kSuperMagic)) {
        const std::uint64_t nonce = get64(b.data() + 8);
        for (const auto& m : members)
            if (m.kind == kMember && names_super(resolve(sdir, m.name), nonce)) return;
    }
    ::unlink(sf.path().c_str());
    if (g_durable) sync_dir(sdir);
}

// A journal its writer still holds. When its header names one of the `dead` writers'
// slots, the file server has not let go of all that writer's locks yet: `lingering` is
// set, so that its flag stays up until the journal can be rolled back.
void note_held(const File& jf, const std::bitset<kSlots>* dead, bool* lingering) {
    char h[kHeader];
    if (!dead || jf.read_at(0, h, kHeader) != kHeader || std::memcmp(h, kMagic, 8) != 0) return;
    if (get64(h + 16) != checksum(get64(h + 8), h, 16)) return;
    const std::uint32_t s = get32(h + 24);
    if (s > 0 && s <= kSlots && dead->test(s - 1)) *lingering = true;
}

}  // namespace

namespace jrn {

// Rolls back the directory's hot journals; `lock_taken`: the caller holds the rollback
// lock. `stuck` tells whether one had to be kept; `lingering` whether a journal of one of
// the `dead` writers' slots is still held (note_held).
int roll_back_dir(const std::string& dir, const std::string& opening, DirState* d, bool lock_taken, bool& stuck,
                  const std::bitset<kSlots>* dead, bool* lingering) {
    // A ".tmp" journal is still being set up, or was left by a writer killed before its
    // first change: nothing to roll back.
    ++g_attempts;
    const std::string mark = d ? dir_mark(*d) : std::string();
    std::vector<DirState::KeptHot> kept;
    const auto records = records_by_suffix(d, dir, kJournalPrefix, {".jrn", kSuperSuffix});
    const std::vector<std::string>& found = records[0];
    std::unique_ptr<RecoverLock> rl;
    int done = 0;
    for (const auto& path : found) {
        File jf;
        try {
            jf = File(path, File::Mode::ReadWrite);
        } catch (const Error&) {
            continue;  // finished meanwhile
        }
        jf.set_journaled(false);
        jf.set_counted(false);
        if (jf.locked_elsewhere(0, 1)) {  // its writer is alive, or not let go of yet
            note_held(jf, dead, lingering);
            continue;
        }
        if (!lock_taken && !rl) rl = std::make_unique<RecoverLock>(d);
        // Byte 1 is held by whoever is looking at the journal (and recovering it);
        // byte 0 by its writer.
        if (!jf.try_lock(1, 1, true)) jf.lock(1, 1, true);
        if (!jf.names_this_file()) continue;  // recovered by the one we waited for
        if (!jf.try_lock(0, 1, true)) {  // its writer is alive
            note_held(jf, dead, lingering);
            continue;
        }
        std::vector<char> j = slurp(jf);
        std::vector<Entry> entries;
        File sf;  // its super-journal, if it names one
        if (parse(j, entries)) {
            // Part of a transaction over several directories: put back only while its
            // super-journal still stands for it.
            const auto sup = std::find_if(entries.rbegin(), entries.rend(), [](const Entry& x) { return x.kind == kSuper; });
            const SuperIs super = sup == entries.rend() ? SuperIs::Valid : super_of(dir, *sup, jf, sf);
            if (super == SuperIs::Gone) {
                ::unlink(path.c_str());
                if (g_durable) sync_dir(dir);
                if (sf.is_open()) drop_if_unnamed(sf);
                continue;
            }
            // Every file it names must be there, or nothing is put back.
            DirState::KeptHot k{fs::path(path).filename().string(), {}, {}, {}};
            if (super == SuperIs::Unreachable) {
                k.missing = sup->name;
                k.missing_path = dir_of(resolve(dir, sup->name));
            }
            std::vector<std::string> gone;
            for (const auto& e : entries)
                if (e.kind == kGone) gone.push_back(e.name);
            for (const auto& e : entries) {
                if (e.kind != kSize || std::find(gone.begin(), gone.end(), e.name) != gone.end()) continue;
                k.names.push_back(e.name);
                struct stat st {};
                if (k.missing.empty() && ::stat(resolve(dir, e.name).c_str(), &st) != 0) {
                    k.missing = e.name;
                    k.missing_path = resolve(dir, e.name);
                }
            }
            if (!k.missing.empty()) {
                kept.push_back(std::move(k));
                continue;
            }
            restore(entries, dir, true);
            ++done;
        }
        ::unlink(path.c_str());
        if (g_durable) sync_dir(dir);
        if (sf.is_open()) drop_if_unnamed(sf);
    }
    // Super-journals whose writer is gone, once no journal names them.
    for (const auto& path : records[1]) {
        File sf;
        try {
            sf = File(path, File::Mode::ReadWrite);
        } catch (const Error&) {
            continue;
        }
        sf.set_journaled(false);
        sf.set_counted(false);
        if (sf.locked_elsewhere(0, 1)) continue;  // its writer is alive
        if (!sf.try_lock(1, 1, true)) continue;   // a recovery of one of its journals has it
        if (sf.names_this_file()) drop_if_unnamed(sf);
    }
    if (done > 0) bump_generation(d);
    stuck = !kept.empty();
    if (d) {
        d->kept = kept;
        d->kept_mark = mark;
    }
    refuse_kept(kept, opening);
    return done;
}

void roll_back_hot(DirState* d, const std::string& path) {
    {
        RecoverLock rl(d);
        // The dead writers' flags: their locks taken so that no new writer takes the
        // slot before the flag is lowered.
        const Head h = valid_head(*d, true);
        std::vector<std::size_t> dead;
        std::bitset<kSlots> dead_set;
        for (std::size_t s = 0; s < kSlots; ++s)
            if (h.flags[s] != 0 && static_cast<int>(s) != d->slot && d->f.try_lock(kSlotLock + s, 1, true)) {
                dead.push_back(s);
                dead_set.set(s);
            }
        bool stuck = false, lingering = false;
        try {
            roll_back_dir(d->dir, path, d, true, stuck, &dead_set, &lingering);
        } catch (...) {
            for (auto s : dead) d->f.unlock(kSlotLock + s, 1);
            throw;
        }
        for (auto s : dead) {
            if (!stuck && !lingering) {
                const char zero[8] = {};
                state_write(*d, kMaskBase + 8 * s, zero, 8);
                set_flag(*d, s, false);
            }
            d->f.unlock(kSlotLock + s, 1);
        }
        // A lingering journal is rolled back at a later try; a stuck one is left.
        d->stuck = stuck && !lingering ? dead_set : std::bitset<kSlots>();
        d->stuck_at = read_head(*d).stamp();
    }
}

}  // namespace jrn

std::uint64_t recovery_attempts() { return g_attempts.load(); }

std::vector<std::string> finished_records(const std::string& dir, const std::string& prefix,
                                          const std::string& suffix) {
    return records_by_suffix(state_for_dir(dir.empty() ? std::string(".") : dir), dir, prefix, {suffix})[0];
}

int recover_journals(const std::string& dir_in, const std::string& opening) {
    const std::string dir = dir_in.empty() ? std::string(".") : dir_in;
    DirState* d = state_for_dir(dir);
    if (d && kept_unchanged(*d)) {
        refuse_kept(d->kept, opening);
        return 0;
    }
    return retried([&] {
        bool stuck = false;
        return roll_back_dir(dir, opening, d, false, stuck);
    });
}

bool dir_settle(DirState* d, std::uint64_t& seen, const std::string& path, bool holding) {
    give_way_if_asked();
    if (!own(d) || !d->f.is_open()) return false;
    // The common case: one read of the header and the flags, nobody's flag up.
    Head h = valid_head(*d);
    if (holding) secure_lock(*d, h, path, false);
    if (hot_in(*d, h)) {
        // A journal kept for a missing file is tried again only once the directory changed.
        if (kept_unchanged(*d)) refuse_kept(d->kept, path);
        else retried([&] { roll_back_hot(d, path); });
        h = valid_head(*d);
    }
    const std::uint64_t g = h.stamp();
    if (g == seen) return false;
    seen = g;
    return true;
}

}  // namespace storage
