// An index file built aside taking the place of a live one inside a transaction.
#include <array>
#include <cstring>
#include <vector>

#include "storage/error.h"
#include "storage/file.h"
#include "storage/journal.h"
#include "storage/ntx.h"

namespace storage {

void adopt_index(const std::string& built, const std::string& live) {
    constexpr std::size_t kPageBytes = 1024;
    if (!in_transaction()) throw Error(ErrorKind::Usage, "Indeks baru dipasang di luar transaksi: " + live);
    File dst(live, File::Mode::ReadWrite);
    if (!tx_holds(dst, kNtxLockOffset)) {
        if (!dst.lock_within(kNtxLockOffset, 1, true, tx_lock_wait_ms()))
            throw Error(ErrorKind::Sharing, "File sedang dipakai: " + live);
        tx_hold(dst, kNtxLockOffset);
    }
    std::array<char, kPageBytes> old{}, head{};
    if (dst.read_at(0, old.data(), kPageBytes) != kPageBytes) throw Error(ErrorKind::Corrupt, "Header index terpotong: " + live);
    File src(built, File::Mode::ReadWrite);
    src.set_journaled(false);
    const std::uint64_t size = src.size();
    if (size < kPageBytes || size % kPageBytes != 0 || src.read_at(0, head.data(), kPageBytes) != kPageBytes)
        throw Error(ErrorKind::Corrupt, "Index baru tidak utuh: " + built);
    // The pages first, the header last (the journal puts every page back either way),
    // written out every few MB so that the transaction holds little of them.
    std::vector<char> buf(std::size_t{1} << 20);
    for (std::uint64_t off = kPageBytes; off < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - off));
        if (src.read_at(off, buf.data(), n) != n) throw Error(ErrorKind::Io, "File index baru terpotong: " + built);
        dst.write_at(off, buf.data(), n);
        off += n;
        if (off % (std::uint64_t{4} << 20) < n) tx_write_out();
    }
    // The update counter: 16 bits at 2, their high 32 bits in the header's tail.
    std::uint16_t low;
    std::uint32_t high;
    std::memcpy(&low, old.data() + 2, 2);
    std::memcpy(&high, old.data() + kNtxCounterHigh, 4);
    const std::uint64_t counter = ((static_cast<std::uint64_t>(high) << 16) | low) + 1;
    low = static_cast<std::uint16_t>(counter);
    high = static_cast<std::uint32_t>(counter >> 16);
    std::memcpy(head.data() + 2, &low, 2);
    std::memcpy(head.data() + kNtxCounterHigh, &high, 4);
    dst.write_at(0, head.data(), kPageBytes);
    if (dst.size() > size) dst.truncate(size);
    // Its lock lasts to the end of the transaction.
    tx_keep_open(std::move(dst));
}

}  // namespace storage
