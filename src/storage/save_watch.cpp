#include "storage/journal_internal.h"
#include "storage/save_pass.h"

namespace storage {

namespace {

// The passes of this process holding the gate, since when (a forked child holds none:
// its copies belong to the generation before), and when they last looked for a save
// waiting at it.
std::vector<std::pair<const SaveWatch*, std::chrono::steady_clock::time_point>> g_held;

unsigned g_held_forks = 0;

std::chrono::steady_clock::time_point g_next_look{};

// The passes of this process between their begin() and their check after the fact:
// per directory, the groups watched and their counters at the begin.
struct Pass {
    const SaveWatch* watch;
    DirState* d;
    std::uint64_t groups;
    std::vector<std::uint64_t> seen;
    std::uint64_t lockless;  // the pass's number when it reads without locks, else 0
};
std::vector<Pass> g_passing;
std::uint64_t g_pass_numbers = 0;

void forget_held_in_child() {
    if (g_held_forks != g_forks) {
        g_held.clear();
        g_passing.clear();
    }
    g_held_forks = g_forks;
}

void end_pass(const SaveWatch* w) {
    g_passing.erase(std::remove_if(g_passing.begin(), g_passing.end(), [w](const Pass& p) { return p.watch == w; }),
                    g_passing.end());
}

}  // namespace

namespace jrn {

// Through the save gate (shared, by way of its intent byte) before writing data. A
// gathering holding it is asked to give way; one that does not within kGiveWayMs is
// written past (false): its pass sees the counters move and runs again.
bool pass_gate(DirState& d) {
    File& f = d.own;
    bool intent = f.try_lock(kIntentLock, 1, false);
    bool gate = intent && f.try_lock(kGateLock, 1, false);
    if (gate) {
        f.unlock(kIntentLock, 1);
        return true;
    }
    const bool asking = f.try_lock(kWaitLock, 1, false);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveWayMs);
    while (!gate && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        intent = intent || f.try_lock(kIntentLock, 1, false);
        gate = intent && f.try_lock(kGateLock, 1, false);
    }
    if (asking) f.unlock(kWaitLock, 1);
    if (intent) f.unlock(kIntentLock, 1);
    return gate;
}

// A held pass gives way to a waiting save: looked at (one lock test per held pass) at
// most every kGiveWayLook, before a read is trusted; never while unwinding.
void give_way_if_asked() {
    forget_held_in_child();
    if (g_held.empty() || std::uncaught_exceptions() > 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < g_next_look) return;
    g_next_look = now + kGiveWayLook;
    for (const auto& [w, since] : g_held)
        if (now - since >= kHoldAtLeast && w->save_waiting()) throw GiveWay{w};
}

}  // namespace jrn

// ---------------------------------------------------------------------------------
// Readers that see each save whole


SaveWatch::SaveWatch(const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
        DirState* d = dir_state_of(p);
        if (!d) continue;
        auto it = std::find_if(dirs_.begin(), dirs_.end(), [&](const Dir& x) { return x.d == d; });
        if (it == dirs_.end()) it = dirs_.insert(dirs_.end(), Dir{d, 0, {}, false});
        it->groups |= group_of(p);
    }
}

SaveWatch::~SaveWatch() { release(); }

bool SaveWatch::begin(int ms) {
    end_pass(this);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (Dir& x : dirs_) {
        DirState* d = own(x.d);
        for (;;) {
            // The whole state in one read: counters, flags and masks.
            std::vector<char> b(kStateSize);
            if (!state_read(*d, 0, b.data(), b.size()) || std::memcmp(b.data(), kStateMagic, 8) != 0) {
                valid_head(*d);  // rebuilt: read again
                state_read(*d, 0, b.data(), b.size());
            }
            x.seen.assign(kGroups, 0);
            for (std::size_t g = 0; g < kGroups; ++g) x.seen[g] = get64(b.data() + kCounterBase + 8 * g);
            bool busy = false, dead = false;
            for (std::size_t s = 0; s < kSlots; ++s) {
                if (static_cast<int>(s) == d->slot || b[kSlotBase + s] == 0) continue;
                if ((get64(b.data() + kMaskBase + 8 * s) & x.groups) == 0) continue;
                busy = true;
                dead = dead || !d->f.locked_elsewhere(kSlotLock + s, 1);
            }
            if (!busy) break;
            if (std::chrono::steady_clock::now() > until) return false;
            if (dead) {  // its journal rolled back first
                std::uint64_t g = dir_generation(d);
                dir_settle(d, g, {});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    forget_held_in_child();
    const std::uint64_t number = lockless_ ? ++g_pass_numbers : 0;
    for (const Dir& x : dirs_) g_passing.push_back(Pass{this, x.d, x.groups, x.seen, number});
    return true;
}

bool dir_group_watched(DirState* d, unsigned group, std::uint64_t counter) {
    forget_held_in_child();
    group %= kGroups;
    for (const Pass& p : g_passing)
        if (p.d == d && (p.groups >> group & 1) && p.seen[group] == counter) return true;
    return false;
}

std::uint64_t pass_lockless(DirState* d, unsigned group, std::uint64_t* seen) {
    if (!d) return 0;
    forget_held_in_child();
    group %= kGroups;
    for (const Pass& p : g_passing)
        if (p.lockless != 0 && p.d == d && (p.groups >> group & 1)) {
            if (seen) *seen = p.seen[group];
            return p.lockless;
        }
    return 0;
}

void pass_give_way() { give_way_if_asked(); }

bool SaveWatch::unchanged() const {
    end_pass(this);
    for (const Dir& x : dirs_) {
        char c[kGroups * 8];
        state_read(*x.d, kCounterBase, c, sizeof c);
        for (std::size_t g = 0; g < kGroups; ++g)
            if ((x.groups & (std::uint64_t{1} << g)) && get64(c + 8 * g) != x.seen[g]) return false;
    }
    return true;
}

bool SaveWatch::hold(int ms) {
    for (Dir& x : dirs_) {
        DirState* d = own(x.d);
        if (x.held) continue;
        if (!d->f.lock_within(kIntentLock, 1, true, ms)) {
            release();
            return false;
        }
        x.held = d->f.lock_within(kGateLock, 1, true, ms);
        d->f.unlock(kIntentLock, 1);
        if (!x.held) {
            release();
            return false;
        }
    }
    forget_held_in_child();
    const auto mine = [this](const auto& h) { return h.first == this; };
    if (std::none_of(g_held.begin(), g_held.end(), mine)) g_held.emplace_back(this, std::chrono::steady_clock::now());
    return true;
}

void SaveWatch::release() {
    end_pass(this);
    for (Dir& x : dirs_) {
        if (x.held) x.d->f.unlock(kGateLock, 1);
        x.held = false;
    }
    g_held.erase(std::remove_if(g_held.begin(), g_held.end(), [this](const auto& h) { return h.first == this; }),
                 g_held.end());
}

bool SaveWatch::save_waiting() const {
    for (const Dir& x : dirs_)
        if (x.held && x.d->f.locked_elsewhere(kWaitLock, 1)) return true;
    return false;
}

}  // namespace storage
