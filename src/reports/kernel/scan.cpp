#include "reports/kernel/scan.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/spill.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports {

namespace {

// The key of an invoice: RELASI and NOTA, blank-padded (to 32 bytes, of which the first
// 24 sort as three numbers).
struct InvoiceKey {
    char relasi[books::kRelasiWidth];
    char nota[books::kNotaWidth];
    char blank[32 - books::kRelasiWidth - books::kNotaWidth];
};
constexpr std::size_t kKey = sizeof(InvoiceKey);
static_assert(kKey == 32 && std::is_trivially_copyable_v<InvoiceKey>);
constexpr std::size_t kBudget = std::size_t(32) << 20;
constexpr int kBatch = 32;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint64_t kTagMask = 0xFFFFFFFF00000000ull;

// An invoice's key and head (its first row's fields), its accumulator after it.
struct Head {
    InvoiceKey key;
    char sales[books::kSalesWidth], tipe[books::kTipeWidth], kdcb[books::kKdcbWidth], code_id[books::kCodeIdWidth];
    char head_date[books::kDateWidth];  // the first row's place: its date and record number
    std::uint32_t head_rec;
    std::int32_t tanggal, tempo;
};
static_assert(offsetof(Head, key) == 0 && std::is_trivially_copyable_v<Head>);

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// The widths of the ledger's key fields in the table at hand, checked against the room
// the head keeps for them (a wider field would be cut, merging invoices that differ).
struct KeyWidths {
    std::size_t relasi, nota;
};
bool key_widths(storage::WorkArea& a, KeyWidths& w) {
    const auto width = [&a](std::string_view name) {
        return static_cast<std::size_t>(a.table().fields()[static_cast<std::size_t>(a.field(name))].length);
    };
    w.relasi = width("RELASI");
    w.nota = width("NOTA");
    if (w.relasi <= sizeof InvoiceKey::relasi && w.nota <= sizeof InvoiceKey::nota &&
        width("SALES") <= sizeof Head::sales && width("TIPE") <= sizeof Head::tipe &&
        width("KDCB") <= sizeof Head::kdcb && width("CODE_ID") <= sizeof Head::code_id)
        return true;
    shell::PESAN(data::fit_row("Struktur file PIUTANG tidak sesuai: field RELASI, NOTA atau kepala nota terlalu lebar"));
    return false;
}

// The invoices gathered so far: flat entries (head and accumulator) and an
// open-addressing table of their numbers, sized for about two rows per invoice; a slot
// holds the entry number + 1 in its low half and a tag of the hash in its high half.
class InvoiceTable {
public:
    InvoiceTable(const InvoiceSumsOps& ops, std::size_t guess)
        : ops_(ops), acc_at_(round_up(sizeof(Head), ops.align)),
          stride_(round_up(acc_at_ + ops.size, std::max(alignof(Head), ops.align))) {
        store_.reserve(guess * stride_);
        std::size_t cap = 1024;
        while (cap < guess * 2) cap *= 2;
        slots_.assign(cap, 0);
        mask_ = cap - 1;
    }
    std::size_t stride() const { return stride_; }
    std::size_t acc_at() const { return acc_at_; }
    std::size_t size() const { return store_.size() / stride_; }
    bool empty() const { return store_.empty(); }
    char* entry(std::uint32_t n) { return store_.data() + std::size_t(n) * stride_; }
    Head& head(std::uint32_t n) { return *std::launder(reinterpret_cast<Head*>(entry(n))); }
    void* acc(std::uint32_t n) { return entry(n) + acc_at_; }
    static std::uint64_t hash(const InvoiceKey& key) {
        return std::hash<std::string_view>{}(std::string_view(key.relasi, sizeof key));
    }
    // The slot the hash starts at, and the entry its first matching tag points at (to
    // fetch them early).
    void prefetch_slot(std::uint64_t h) const { __builtin_prefetch(&slots_[h & mask_]); }
    void prefetch_entry(std::uint64_t h) const {
        const std::uint64_t tag = h & kTagMask;
        for (std::size_t i = h & mask_; slots_[i] != 0; i = (i + 1) & mask_) {
            if ((slots_[i] & kTagMask) == tag) {
                __builtin_prefetch(store_.data() + ((slots_[i] & 0xFFFFFFFFu) - 1) * stride_);
                return;
            }
        }
    }
    // The invoice of the key, a new one (with no head yet) when it is not there.
    std::uint32_t find(const InvoiceKey& key, std::uint64_t h);
    // The entries in key order.
    std::vector<std::uint32_t> sorted();
    void clear() {
        store_.clear();
        std::fill(slots_.begin(), slots_.end(), 0);
    }
    void release() {
        std::vector<char>().swap(store_);
        std::vector<std::uint64_t>().swap(slots_);
    }

private:
    void place(std::uint64_t h, std::uint32_t n) {
        std::size_t j = h & mask_;
        while (slots_[j] != 0) j = (j + 1) & mask_;
        slots_[j] = (h & kTagMask) | n;
    }
    const InvoiceSumsOps& ops_;
    std::size_t acc_at_, stride_;
    std::vector<char> store_;  // the entries, stride_ bytes each
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
};

std::uint32_t InvoiceTable::find(const InvoiceKey& key, std::uint64_t h) {
    const std::uint64_t tag = h & kTagMask;
    std::size_t i = h & mask_;
    for (; slots_[i] != 0; i = (i + 1) & mask_) {
        if ((slots_[i] & kTagMask) != tag) continue;
        const std::uint32_t n = static_cast<std::uint32_t>(slots_[i] & 0xFFFFFFFFu) - 1;
        if (std::memcmp(&head(n).key, &key, kKey) == 0) return n;
    }
    const auto n = static_cast<std::uint32_t>(size());
    store_.resize(store_.size() + stride_);
    Head& e = *new (entry(n)) Head{};
    e.key = key;
    std::memset(e.head_date, 0xFF, sizeof e.head_date);
    e.head_rec = kNone;
    std::memcpy(acc(n), ops_.zero, ops_.size);
    slots_[i] = tag | (n + 1);
    if (size() * 2 > slots_.size()) {
        slots_.assign(slots_.size() * 2, 0);
        mask_ = slots_.size() - 1;
        for (std::uint32_t m = 0; m <= n; ++m) place(hash(head(m).key), m + 1);
    }
    return n;
}

std::uint64_t big_endian(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::vector<std::uint32_t> InvoiceTable::sorted() {
    // The first 24 bytes of the key as three numbers, the whole key when they tie.
    struct Order {
        std::uint64_t a, b, c;
        std::uint32_t n;
    };
    std::vector<Order> order(size());
    for (std::uint32_t n = 0; n < order.size(); ++n) {
        const char* k = entry(n);
        order[n] = {big_endian(k), big_endian(k + 8), big_endian(k + 16), n};
    }
    std::sort(order.begin(), order.end(), [&](const Order& x, const Order& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        if (x.c != y.c) return x.c < y.c;
        return std::memcmp(entry(x.n), entry(y.n), kKey) < 0;
    });
    std::vector<std::uint32_t> out(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) out[i] = order[i].n;
    return out;
}

// What an invoice takes of the budget: its entry, its share of the slots (at most four
// per entry with the table's doubling) and its place in the sort.
std::size_t most_invoices(std::size_t stride) {
    return std::max<std::size_t>(gathering_budget(kBudget) / (stride + 4 * sizeof(std::uint64_t) + 32),
                                 2 * kBatch);
}

// The head of an invoice from the row (its date `d`, record `rec`).
void take_head(Head& e, LedgerRow& r, std::string_view d, std::uint32_t rec) {
    put_key(e.sales, r.sales(), sizeof e.sales);
    put_key(e.tipe, r.tipe(), sizeof e.tipe);
    put_key(e.kdcb, r.kdcb(), sizeof e.kdcb);
    put_key(e.code_id, r.code_id(), sizeof e.code_id);
    put_key(e.head_date, d, sizeof e.head_date);
    e.head_rec = rec;
    e.tanggal = raw_date(d).days();
    e.tempo = r.tempo().days();
}

// The gathering in record order. Rows are taken in batches: first their keys (and a
// prefetch of their slots), then their slots (and a prefetch of the invoices found),
// then the rows themselves, so that the memory waits of a batch overlap. The records
// come from the table's read-ahead blocks. Past the budget the invoices so far go to a
// sorted run (`to_run`).
class Batches {
public:
    Batches(LedgerRow& l, const Prefix& customers, InvoiceTable& t, const InvoiceRowFn& row)
        : l_(l), customers_(customers), t_(t), row_(row) {}
    template <class ToRun>
    void gather(ToRun&& to_run) {
        storage::Table& table = l_.area().table();
        const std::uint32_t count = table.refresh_count();
        const std::size_t most = most_invoices(t_.stride());
        for (std::uint32_t first = 1; first <= count; first += kBatch) {
            if (!keep_going()) break;
            if (t_.size() + kBatch > most) to_run();
            const int m = keys(first, count);
            for (int k = 0; k < m; ++k) t_.prefetch_entry(batch_[k].hash);
            for (int k = 0; k < m; ++k) batch_[k].entry = t_.find(batch_[k].key, batch_[k].hash);
            for (int k = 0; k < m; ++k) add(batch_[k]);
        }
    }

private:
    struct Pending {
        std::uint32_t rec;
        std::uint32_t entry;
        std::uint64_t hash;
        InvoiceKey key;
    };
    // The keys of the batch's rows of the customers; how many.
    int keys(std::uint32_t first, std::uint32_t count) {
        storage::Table& table = l_.area().table();
        const bool hide = l_.area().workspace().hide_deleted();
        int m = 0;
        for (std::uint32_t rec = first; rec < first + kBatch && rec <= count; ++rec) {
            if (!table.read(rec, true)) break;
            if (hide && table.deleted()) continue;
            const std::string_view rel = l_.relasi();
            if (!customers_.match(rel)) continue;
            Pending& p = batch_[m++];
            p.rec = rec;
            put_key(p.key.relasi, rel, sizeof p.key.relasi);
            put_key(p.key.nota, l_.nota(), sizeof p.key.nota);
            put_key(p.key.blank, {}, sizeof p.key.blank);
            p.hash = t_.hash(p.key);
            t_.prefetch_slot(p.hash);
        }
        return m;
    }
    // The row into its invoice (its head when it is the invoice's first row so far).
    void add(const Pending& p) {
        l_.area().table().read(p.rec, true);
        Head& e = t_.head(p.entry);
        const std::string_view d = l_.tanggal_raw();
        const int c = std::memcmp(d.data(), e.head_date, sizeof e.head_date);
        if (e.head_rec == kNone || c < 0 || (c == 0 && p.rec < e.head_rec)) take_head(e, l_, d, p.rec);
        row_(l_, t_.acc(p.entry), p.rec);
    }
    LedgerRow& l_;
    const Prefix& customers_;
    InvoiceTable& t_;
    const InvoiceRowFn& row_;
    Pending batch_[kBatch];
};

// An invoice handed to the caller: its head as the walk in index order gives it.
class HandOver {
public:
    HandOver(const KeyWidths& w, std::size_t acc_at, const InvoiceDoneFn& done) : w_(w), acc_at_(acc_at), done_(done) {}
    void operator()(const char* entry) {
        const Head& e = *std::launder(reinterpret_cast<const Head*>(entry));
        head_.relasi.assign(e.key.relasi, w_.relasi);
        head_.nota.assign(e.key.nota, w_.nota);
        head_.sales.assign(e.sales, sizeof e.sales);
        head_.tipe.assign(e.tipe, sizeof e.tipe);
        head_.kdcb.assign(e.kdcb, sizeof e.kdcb);
        head_.code_id.assign(e.code_id, sizeof e.code_id);
        head_.tanggal = storage::Date::from_days(e.tanggal);
        head_.tempo = storage::Date::from_days(e.tempo);
        done_(head_, entry + acc_at_);
    }

private:
    const KeyWidths& w_;
    std::size_t acc_at_;
    const InvoiceDoneFn& done_;
    InvoiceHead head_;
};

// The runs merged: the parts of an invoice come together, their sums added and the
// head of the earliest row kept.
void merge_runs(SortedSpill& spill, InvoiceTable& t, const InvoiceSumsOps& ops, HandOver& hand_over) {
    const std::size_t stride = t.stride(), acc_at = t.acc_at();
    t.release();
    // Two entries' room, aligned: the invoice so far and the part read.
    std::vector<std::max_align_t> room(2 * ((stride + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
    char* cur = reinterpret_cast<char*>(room.data());
    char* part = cur + room.size() / 2 * sizeof(std::max_align_t);
    Head& c = *reinterpret_cast<Head*>(cur);
    const Head& p = *reinterpret_cast<const Head*>(part);
    bool have = false;
    while (const char* r = spill.next()) {
        if (have && std::memcmp(r, &c.key, kKey) == 0) {
            std::memcpy(part, r, stride);
            const int order = std::memcmp(p.head_date, c.head_date, sizeof c.head_date);
            if (order < 0 || (order == 0 && p.head_rec < c.head_rec)) std::memcpy(cur, part, sizeof(Head));
            ops.add(cur + acc_at, part + acc_at);
            continue;
        }
        if (have) hand_over(cur);
        std::memcpy(cur, r, stride);
        have = true;
    }
    if (have) hand_over(cur);
}

}  // namespace

bool scan_invoice_sums(LedgerRow& l, const Prefix& customers, const InvoiceSumsOps& ops, const InvoiceRowFn& row,
                       const InvoiceDoneFn& done) {
    storage::WorkArea& area = l.area();
    KeyWidths w{};
    if (!key_widths(area, w)) return false;
    const std::size_t stride = round_up(round_up(sizeof(Head), ops.align) + ops.size, std::max(alignof(Head), ops.align));
    const std::size_t guess = std::min(most_invoices(stride), std::max<std::size_t>(512, area.reccount() / 2));
    InvoiceTable table(ops, guess);
    std::unique_ptr<SortedSpill> spill;
    // The invoices so far as a sorted run; the table starts empty again.
    auto to_run = [&] {
        if (!spill) spill = std::make_unique<SortedSpill>(table.stride(), kKey, 0);
        std::vector<const char*> run;
        {
            const std::vector<std::uint32_t> order = table.sorted();
            run.reserve(order.size());
            for (std::uint32_t n : order) run.push_back(table.entry(n));
        }
        spill->add_run(run);
        table.clear();
    };
    Batches batches(l, customers, table, row);
    // The gathering, run again when another workstation's save came in between.
    const bool whole = gather_whole({&area}, [&] {
        table.clear();
        spill.reset();
        batches.gather(to_run);
    });
    // The area is left at the top of its order.
    area.go_top();
    if (!whole) return false;
    HandOver hand_over(w, table.acc_at(), done);
    if (spill) {
        if (!table.empty()) to_run();
        spill->finish();
        if (!all_written({spill.get()})) return true;
        merge_runs(*spill, table, ops, hand_over);
        return true;
    }
    if (table.empty()) return false;
    const std::vector<std::uint32_t> order = table.sorted();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 8 < order.size()) __builtin_prefetch(table.entry(order[i + 8]));
        hand_over(table.entry(order[i]));
    }
    return true;
}

}  // namespace reports
