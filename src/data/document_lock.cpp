#include "data/document_lock.h"

#include <cstdint>

#include "storage/dbf.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "storage/workarea.h"

namespace data {

namespace {

// The lock bytes of documents lie below the table's own (use, header, records) and the
// counter-row byte of SETUP.
constexpr std::uint64_t kDocumentLocks = 0x3F000000ull;
constexpr std::uint64_t kDocumentSlots = 0x00F00000ull;

std::uint64_t slot(std::string_view key) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return kDocumentLocks + h % kDocumentSlots;
}

// Lets the byte go when the save ends, committed or rolled back.
class Held final : public storage::TxMember {
public:
    Held(storage::File& f, std::uint64_t off) : f_(f), off_(off) {}
    void tx_finished(bool) override {
        try {
            f_.unlock(off_, 1);
        } catch (...) {
        }
        delete this;
    }

private:
    ~Held() = default;
    storage::File& f_;
    std::uint64_t off_;
};

}  // namespace

bool HOLD_DOCUMENT(storage::WorkArea& area, std::string_view key) {
    if (!storage::in_transaction()) return false;
    if (area.table().exclusive()) return true;
    storage::File& f = area.table().file();
    const std::uint64_t off = slot(key);
    if (storage::tx_holds(f, off)) return true;
    if (!f.lock_within(off, 1, true, storage::tx_lock_wait_ms())) return false;
    storage::tx_join(new Held(f, off));
    storage::tx_hold(f, off);
    return true;
}

}  // namespace data
