#include "reports/kernel/spill.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "os/files.h"
#include "os/paths.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports {

namespace {

// An unnamed file in the report work directory: gone when closed, even after a crash.
int unnamed_file() {
    const std::string dir = os::to_local(data::report_dir());
    os::make_dirs(data::report_dir());
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string path = dir + "/SORTXXXXXX";
    fd = ::mkstemp(path.data());
    if (fd >= 0) ::unlink(path.c_str());
    return fd;
}

// Up to eight bytes as a number, the first most significant (missing bytes as zeros),
// so that numbers compare as the bytes do.
std::uint64_t word(const char* p, std::size_t n) {
    if (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
    unsigned char b[8] = {};
    std::memcpy(b, p, std::min<std::size_t>(n, 8));
    std::uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    return v;
}

}  // namespace

// A run on file, read back through a buffer of whole records.
struct SortedSpill::Run {
    int fd = -1;
    off_t at = 0, end = 0;
    std::vector<char> buf;
    std::size_t pos = 0, len = 0;
    ~Run() {
        if (fd >= 0) ::close(fd);
    }
    // The current record, nullptr at the end.
    const char* current(std::size_t record) {
        if (pos + record <= len) return buf.data() + pos;
        if (at >= end) return nullptr;
        const std::size_t want = std::min<std::size_t>(buf.size() / record * record, static_cast<std::size_t>(end - at));
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, buf.data() + got, want - got, at + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        at += static_cast<off_t>(got);
        pos = 0;
        len = got - got % record;
        if (len < record) {
            at = end;
            return nullptr;
        }
        return buf.data();
    }
};

SortedSpill::SortedSpill(std::size_t record, std::size_t key, std::size_t budget)
    : record_(std::max<std::size_t>(record, 1)), key_(key),
      per_batch_(std::max<std::size_t>(budget / (record_ + sizeof(Ref)), 1)) {}

SortedSpill::~SortedSpill() = default;

char* SortedSpill::add() {
    if (in_batch_ == per_batch_) spill();
    // The whole batch is reserved at once (untouched memory costs nothing): growing it
    // by copies would hold the old and the new block at once, past the budget.
    if (batch_.capacity() < per_batch_ * record_) batch_.reserve(per_batch_ * record_);
    if (batch_.size() < (in_batch_ + 1) * record_)
        batch_.resize(std::min(per_batch_, std::max<std::size_t>(in_batch_ * 2, 1024)) * record_);
    ++count_;
    return batch_.data() + record_ * in_batch_++;
}

void SortedSpill::sort_batch() {
    order_.reserve(per_batch_);
    order_.resize(in_batch_);
    const std::size_t k = key_, head = std::min<std::size_t>(k, 8), next = k > 8 ? std::min<std::size_t>(k - 8, 8) : 0;
    for (std::size_t i = 0; i < in_batch_; ++i) {
        const char* r = batch_.data() + i * record_;
        order_[i] = {word(r, head), next ? word(r + 8, next) : 0, r};
    }
    // The first sixteen bytes of a key are compared as two numbers held beside the
    // record, the rest of the key only when they tie. Rows read in record order often
    // come in key order already: then nothing is moved.
    const auto less = [k](const Ref& x, const Ref& y) {
        if (x.head != y.head) return x.head < y.head;
        if (x.next != y.next) return x.next < y.next;
        return k > 16 && std::memcmp(x.at + 16, y.at + 16, k - 16) < 0;
    };
    if (!std::is_sorted(order_.begin(), order_.end(), less)) std::sort(order_.begin(), order_.end(), less);
}

void SortedSpill::spill() {
    sort_batch();
    write_run(order_.size(), [this](std::size_t i) { return order_[i].at; });
    in_batch_ = 0;
    order_.clear();
}

void SortedSpill::add_run(const std::vector<const char*>& sorted) {
    if (sorted.empty()) return;
    write_run(sorted.size(), [&](std::size_t i) { return sorted[i]; });
    count_ += sorted.size();
}

void SortedSpill::write_run(std::size_t n, const std::function<const char*(std::size_t)>& nth) {
    auto run = std::make_unique<Run>();
    run->fd = unnamed_file();
    if (run->fd < 0) {
        if (error_.empty()) error_ = std::string("File sementara tidak bisa dibuat: ") + std::strerror(errno);
        return;
    }
    // Written in large pieces: the sorted records gathered into one block at a time.
    std::vector<char> out;
    out.reserve(std::min<std::size_t>(n * record_, std::size_t(1) << 20));
    off_t at = 0;
    auto flush = [&] {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pwrite(run->fd, out.data() + done, out.size() - done, at + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (error_.empty()) error_ = std::string("Gagal menulis file sementara: ") + std::strerror(errno);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        at += static_cast<off_t>(done);
        out.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char* r = nth(i);
        out.insert(out.end(), r, r + record_);
        if (out.size() >= (std::size_t(1) << 20)) flush();
    }
    flush();
    run->end = at;
    runs_.push_back(std::move(run));
}

void SortedSpill::finish() {
    if (runs_.empty()) {
        sort_batch();
        pos_ = 0;
        return;
    }
    if (in_batch_ > 0) spill();
    // The memory of the batch is given back; the merge reads through the runs' buffers.
    std::vector<char>().swap(batch_);
    std::vector<Ref>().swap(order_);
    // The runs share a fixed read budget (at most 256 KB each): a merge of many runs takes
    // no more memory than one of a few.
    constexpr std::size_t kMergeBudget = std::size_t(4) << 20, kMostPerRun = std::size_t(256) << 10;
    const std::size_t each = std::min(kMergeBudget / runs_.size(), kMostPerRun);
    for (auto& run : runs_) run->buf.resize(std::max(record_, each / record_ * record_));
    merging_ = true;
    pos_ = 0;
    const std::size_t k = runs_.size();
    current_.assign(k, nullptr);
    heads_.assign(k, 0);
    for (std::size_t i = 0; i < k; ++i) advance_to(i, runs_[i]->current(record_));
    // Leaves k to 2k - 1 are the runs, node n plays its children 2n and 2n + 1; built
    // from the bottom, each node keeps its loser and passes its winner up.
    losers_.assign(k, 0);
    std::vector<std::size_t> won(2 * k);
    for (std::size_t i = 0; i < k; ++i) won[k + i] = i;
    for (std::size_t n = k; n-- > 1;) {
        const std::size_t a = won[2 * n], b = won[2 * n + 1];
        const bool a_first = before(a, b);
        won[n] = a_first ? a : b;
        losers_[n] = a_first ? b : a;
    }
    winner_ = k > 1 ? won[1] : 0;
}

void SortedSpill::advance_to(std::size_t x, const char* record) {
    current_[x] = record;
    heads_[x] = record ? word(record, std::min<std::size_t>(key_, 8)) : 0;
}

bool SortedSpill::before(std::size_t x, std::size_t y) const {
    const char* p = current_[x];
    const char* q = current_[y];
    if (!q) return p || x < y;  // an ended run comes after every record
    if (!p) return false;
    if (heads_[x] != heads_[y]) return heads_[x] < heads_[y];
    if (key_ > 8)
        if (const int c = std::memcmp(p + 8, q + 8, key_ - 8); c != 0) return c < 0;
    return x < y;
}

void SortedSpill::advance(std::size_t x) {
    Run& run = *runs_[x];
    run.pos += record_;
    advance_to(x, run.current(record_));
    // Up from the run's leaf: at each node the loser stays, the winner goes on.
    const std::size_t k = runs_.size();
    for (std::size_t n = (k + x) / 2; n >= 1; n /= 2)
        if (before(losers_[n], x)) std::swap(losers_[n], x);
    winner_ = x;
}

const char* SortedSpill::next() {
    if (!merging_) {
        if (pos_ >= order_.size()) return nullptr;
        // Records handed out in key order lie anywhere in the batch: the ones a few
        // places on are fetched while the caller works on this one.
        constexpr std::size_t kAhead = 8;
        if (pos_ + kAhead < order_.size()) {
            const char* ahead = order_[pos_ + kAhead].at;
            __builtin_prefetch(ahead);
            if (record_ > 64) __builtin_prefetch(ahead + record_ - 1);
        }
        return order_[pos_++].at;
    }
    // The run handed out last moves on first.
    if (pos_ != 0) advance(winner_);
    pos_ = 1;
    return current_[winner_];
}

ZeroedBlock::~ZeroedBlock() { release(); }

void ZeroedBlock::release() {
    if (map_) ::munmap(map_, mapped_);
    map_ = nullptr;
    mapped_ = 0;
    p_ = nullptr;
    std::vector<char>().swap(small_);
}

void ZeroedBlock::reset(std::size_t n) {
    release();
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (n >= 2 * kHuge) {
        // Mapped with a huge page's room to spare, the block starts on a huge page's
        // boundary; a fresh mapping is zeros already.
        const std::size_t size = n + kHuge;
        void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) {
            map_ = m;
            mapped_ = size;
            const auto at = reinterpret_cast<std::uintptr_t>(m);
            p_ = static_cast<char*>(m) + ((kHuge - at % kHuge) % kHuge);
            ::madvise(p_, n / kHuge * kHuge, MADV_HUGEPAGE);
            return;
        }
    }
    small_.assign(n, 0);
    p_ = small_.data();
}

SortedLookup::SortedLookup(const LookupRows& rows, std::size_t budget)
    : key_(rows.key), value_at_(rows.value_at), value_(rows.record - rows.value_at),
      needs_(std::make_unique<SortedSpill>(key_ + 4, key_ + 4, std::max<std::size_t>(budget / 2, 1))),
      table_(std::make_unique<SortedSpill>(rows.record, rows.order_end, std::max<std::size_t>(budget / 2, 1))) {}

std::uint32_t SortedLookup::need(std::string_view key) {
    char* r = needs_->add();
    put_key(r, key, key_);
    put_recno(r + key_, count_);
    return count_++;
}

bool SortedLookup::finish() {
    needs_->finish();
    table_->finish();
    values_.reset(std::size_t(count_) * value_);
    // Both in key order: each row's key meets the first table row with it, if any.
    const char* t = table_->next();
    while (const char* r = needs_->next()) {
        while (t && std::memcmp(t, r, key_) < 0) t = table_->next();
        if (t && std::memcmp(t, r, key_) == 0)
            std::memcpy(values_.data() + std::size_t(recno_at(r + key_)) * value_, t + value_at_, value_);
    }
    const bool ok = all_written({needs_.get(), table_.get()});
    needs_.reset();
    table_.reset();
    return ok;
}

bool all_written(std::initializer_list<const SortedSpill*> spills) {
    for (const SortedSpill* s : spills)
        if (!s->ok()) {
            shell::PESAN(data::fit_row(s->error()));
            return false;
        }
    return true;
}

}  // namespace reports
