/*
 * Builds, steps and compares document numbers made of a prefix and a fixed count of digits, and
 * takes them from counter rows in the SETUP area. TAKE_NUMBER looks up the row by its padded key.
 * A missing row is appended under CounterCreateLock; an existing row is locked, read again, and
 * raised to the number taken. Numbers that in_use knows are skipped with NEXT_NUMBER. Messages go
 * through tell, so inside a save they are held as notes, and a NumberHold can keep the row locked
 * after the call.
 */
#include "data/counters.h"

#include <cctype>
#include <cstdint>
#include <exception>

#include "data/frame.h"
#include "data/setup.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/dbf.h"
#include "storage/error.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace data {

namespace {

// The digits part of a number read as VAL does: leading blanks skipped, then the digits
// up to the first other character (none: 0).
std::uint64_t digits_value(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::uint64_t v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        // The guard stops before v * 10 + 9 could overflow; any digits after it are ignored.
        if (v > UINT64_MAX / 10 - 10) break;  // far beyond any counter
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    return v;
}

std::string_view part(std::string_view s, std::size_t from, std::size_t len) {
    // Returns empty past the end instead of letting substr throw out_of_range.
    if (from >= s.size()) return {};
    return s.substr(from, len);
}

// 10 to the power of digits: with 6 digits the limit is 1000000, the first value that no longer
// fits.
std::uint64_t limit(NumberShape shape) {
    std::uint64_t l = 1;
    for (int i = 0; i < shape.digits; ++i) l *= 10;
    return l;
}

std::string zero_padded(std::uint64_t v, int digits) {
    std::string s = std::to_string(v);
    // 42 with 5 digits gives "00042"; a longer value is not cut.
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return s;
}

// The first number from `base` on that `in_use` does not know; nullopt when used up.
std::optional<std::string> first_free(std::string base, NumberShape shape,
                                      const std::function<bool(const std::string&)>& in_use) {
    // Without in_use the base is returned unchanged; otherwise each number in use is stepped past,
    // and nullopt comes back when the counter runs out.
    while (in_use && in_use(base)) {
        auto next = NEXT_NUMBER(base, shape);
        if (!next) return std::nullopt;
        base = *next;
    }
    return base;
}

}  // namespace

// A byte of the SETUP file, next to the use and header lock bytes and beyond any data.
constexpr std::uint64_t kCounterCreateLock = storage::kUseLockOffset - 1;

CounterCreateLock::CounterCreateLock(storage::WorkArea& a) : file_(a.table().file()) {
    // Inside a save the wait is the save's bounded one.
    if (!storage::in_transaction()) file_.lock(kCounterCreateLock, 1, true);
    else if (!file_.lock_within(kCounterCreateLock, 1, true, storage::tx_lock_wait_ms()))
        throw storage::Error(storage::ErrorKind::Sharing, "File sedang dipakai: " + file_.path());
}

CounterCreateLock::~CounterCreateLock() {
    // Unlock errors are swallowed, since a destructor must not throw.
    try {
        file_.unlock(kCounterCreateLock, 1);
    } catch (...) {
    }
}

// For example, branch "JKT" gives "NOTT" followed by "JKT" padded to 6.
std::string receipt_counter_key(std::string_view branch) { return "NOTT" + pad(branch, 6); }

std::string cash_counter_key(std::string_view kind, std::string_view branch) {
    return "NO" + pad(kind, 2) + pad(branch, 6);
}

std::optional<std::string> NEXT_NUMBER(std::string_view stored, NumberShape shape) {
    const std::size_t p = static_cast<std::size_t>(shape.prefix);
    std::string prefix = pad(part(stored, 0, p), p);
    // With kReceiptNumber {1, 6} and stored "A000123", the prefix is "A" and the digits 123 plus 1
    // give "A000124". "A999999" gives 1000000, which reaches the limit, so the result is nullopt.
    const std::uint64_t v = digits_value(part(stored, p, static_cast<std::size_t>(shape.digits))) + 1;
    if (v >= limit(shape)) return std::nullopt;
    return prefix + zero_padded(v, shape.digits);
}

std::string FIRST_NUMBER(NumberShape shape) {
    // kJournalNumber {2, 5} gives "00" followed by "00001".
    return std::string(static_cast<std::size_t>(shape.prefix), '0') + zero_padded(1, shape.digits);
}

std::optional<std::string> OFFER_NUMBER(const std::optional<std::string>& stored, NumberShape shape) {
    // A blank stored value counts as no row.
    if (!stored || trim(*stored).empty()) return FIRST_NUMBER(shape);
    return NEXT_NUMBER(*stored, shape);
}

bool NUMBER_ABOVE(std::string_view a, std::string_view b, NumberShape shape) {
    const std::string ta = trim(a), tb = trim(b);
    const std::size_t p = static_cast<std::size_t>(shape.prefix);
    const std::string_view pa = part(ta, 0, p), pb = part(tb, 0, p);
    // Prefixes compare as text first, so "DC00001" is above "DB99999"; within "DB", "DB00100" is
    // above "DB00099" because 100 > 99.
    if (pa != pb) return pa > pb;
    const std::string_view da = part(ta, p, std::string_view::npos), db = part(tb, p, std::string_view::npos);
    const std::uint64_t va = digits_value(da), vb = digits_value(db);
    if (va != vb) return va > vb;
    return da > db;  // equal values: the text decides ("0042" and "42" are one number)
}

bool IS_OFFERED(std::string_view number, std::string_view offered) {
    // A blank number is never treated as offered.
    const std::string n = trim(number);
    return !n.empty() && n == trim(offered);
}

std::string counter_full_message(std::string_view key) {
    return "Setup Nomerator " + trim(key) + " sudah habis, Hubungi Admin";
}

std::string number_moved_message(std::string_view offered, std::string_view used) {
    return "Nomor " + trim(offered) + " sudah dipakai, disimpan dengan nomor " + trim(used);
}

void NumberHold::release() {
    // After one release the members are reset, so a second release or the destructor does nothing.
    // Unlock errors are swallowed.
    if (!table_) return;
    try {
        table_->unlock_record(recno_);
    } catch (...) {
    }
    table_ = nullptr;
    recno_ = 0;
}

std::optional<std::string> TAKE_NUMBER(std::string_view key, std::string_view offered_text, NumberShape shape,
                                       const std::function<bool(const std::string&)>& in_use, bool typed,
                                       NumberHold* hold) {
    const std::string offered = trim(offered_text);
    // A typed number is kept only when in_use can check that it is free.
    const bool keep_typed = typed && in_use && !offered.empty();
    // The key is padded to the SETUP key width so that seek matches the stored key.
    const std::string k = pad(key, static_cast<std::size_t>(kSetupKeyWidth));
    std::optional<std::string> taken;
    bool full = false;
    // An earlier hold is let go first, so a hold keeps at most one row locked.
    if (hold) hold->release();
    // The counter row written, unlocked or kept locked for the hold.
    auto done = [hold](storage::WorkArea* a) {
        if (!hold) {
            a->unlock_record();
            return;
        }
        a->flush();
        hold->table_ = &a->table();
        hold->recno_ = a->recno();
    };
    {
        storage::WorkArea* a = ws().find(kSetupAlias);
        if (!a) return std::nullopt;
        try {
            for (;;) {
                // The create lock only while the row is missing: a save that appended a
                // counter row keeps the index locked, and another workstation holding the
                // create lock waits for that index.
                if (!a->seek(k)) {
                    CounterCreateLock create(*a);
                    // Checked again under the lock, since another workstation may have appended
                    // the row between the two seeks.
                    if (!a->seek(k)) {
                        // A new row starts from the offered number, or from the first number when
                        // none was offered.
                        taken = first_free(offered.empty() ? FIRST_NUMBER(shape) : offered, shape, in_use);
                        if (!taken) {
                            full = true;
                            break;
                        }
                        if (!APP_REC(*a)) return std::nullopt;
                        a->put("SETUP", k);
                        a->put("KET", *taken);
                        done(a);
                        break;
                    }
                }
                if (!LOCK_REC(*a)) return std::nullopt;
                // Locked and read again: still the counter row?
                if (a->deleted() || a->str("SETUP") != k) {
                    a->unlock_record();
                    continue;
                }
                const std::string stored = trim(a->str("KET"));
                std::optional<std::string> base;
                // Three cases: a typed number that is free is taken as typed. An offered number
                // above the stored one is the base. Otherwise the base is the next number after
                // the stored one. With stored "A000123", offering "A000130" gives base "A000130",
                // and offering "A000120" gives base "A000124".
                if (keep_typed && !in_use(offered)) taken = offered;
                else if (NUMBER_ABOVE(offered, stored, shape)) base = offered;
                else base = OFFER_NUMBER(stored, shape);
                if (base) taken = first_free(*base, shape, in_use);
                if (!taken) {
                    a->unlock_record();
                    full = true;
                    break;
                }
                // The row is raised only when the number taken lies above it or the row is blank,
                // so a typed number below the counter leaves it unchanged.
                if (NUMBER_ABOVE(*taken, stored, shape) || stored.empty()) a->put("KET", *taken);
                done(a);
                break;
            }
        } catch (const std::exception& e) {
            // Any exception while reading or writing the row ends the call with a message and
            // nullopt.
            tell(fault_message("Gagal menyimpan nomor " + trim(key), e));
            return std::nullopt;
        }
    }
    if (full) {
        tell(counter_full_message(key));
        return std::nullopt;
    }
    // tell_if_kept makes a message shown inside a save appear only when the save is committed.
    if (!offered.empty() && *taken != offered) tell_if_kept(number_moved_message(offered, *taken));
    return taken;
}

}  // namespace data
