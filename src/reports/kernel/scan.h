#pragma once
// Whole-ledger passes in record order. Reading the table front to back goes block by
// block, where a walk in index order reads each record on its own; reports over all
// (or most) customers gather their sums this way and then list them in key order.
// Row routines see the rows in record order: what they add up must not depend on it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "books/ledger.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/keyed.h"
#include "reports/kernel/ledger.h"
#include "reports/kernel/spill.h"

namespace reports {

// A ledger row's place in PIUTANG1 order as bytes that sort in that order: RELASI,
// NOTA, DTOS(TANGGAL) and the record number, written from `to` on (for copies of rows
// sorted into invoice order).
constexpr std::size_t kInvoicePlace = books::kRelasiWidth + books::kNotaWidth + 8 + 4;
inline void put_invoice_place(char* to, const LedgerRow& l, std::uint32_t rec) {
    put_key(to, l.relasi(), books::kRelasiWidth);
    put_key(to + books::kRelasiWidth, l.nota(), books::kNotaWidth);
    put_key(to + books::kRelasiWidth + books::kNotaWidth, l.tanggal_raw(), 8);
    put_recno(to + books::kRelasiWidth + books::kNotaWidth + 8, rec);
}

// Every visible row of the ledger in record order; the area's order is put back after
// (its position is not).
template <class RowFn>
void scan_rows(LedgerRow& l, RowFn&& row) {
    storage::WorkArea& a = l.area();
    const int order = a.order();
    a.set_order(0);
    for (a.go_top(); !a.eof() && keep_going(); a.skip(1)) row(l);
    a.set_order(order);
}

// The invoice units of the customers beginning with the prefix, as walk_invoices gives
// them (in PIUTANG1 order, RELASI+NOTA, with the head from the invoice's first row in
// that order: the earliest date, then the lowest record number), gathered in one pass
// in record order. `row(ledger, acc)` adds a row into the invoice's accumulator (given
// the record number too when it takes one: `row(ledger, acc, recno)`);
// `done(head, acc)` is called per invoice in key order. False when no row begins with
// the prefix. The invoices are kept flat (key and head inline, an open-addressing table
// of their numbers) so that a large ledger costs few cache misses per row. They are
// held within a fixed budget: past it the invoices so far are sorted and written as a
// run to the work directory and the table starts empty again; the runs are merged at
// the end, the parts of an invoice added together (Acc: plain bytes with +=).
template <class Acc, class RowFn, class DoneFn>
bool scan_invoices(LedgerRow& l, const Prefix& customers, RowFn&& row, DoneFn&& done) {
    constexpr std::size_t kKey = 32;
    constexpr std::size_t kBudget = std::size_t(32) << 20;
    struct Entry {
        char key[kKey];  // RELASI + NOTA, blank-padded
        char sales[4], tipe[2], kdcb[6], code_id[4];
        char head_date[8];
        std::uint32_t head_rec;
        std::int32_t tanggal, tempo;
        Acc acc;
    };
    const std::size_t rel_len = std::min<std::size_t>(l.relasi().size(), kKey);
    const std::size_t key_len = std::min<std::size_t>(rel_len + l.nota().size(), kKey);
    auto hash_of = [key_len](const char* k) { return std::hash<std::string_view>{}(std::string_view(k, key_len)); };

    // Key order: the first 24 bytes of the key as three big-endian numbers, the whole
    // key when they tie (the same order as the bytes of the whole key).
    struct Order {
        std::uint64_t a, b, c;
        std::uint32_t n;
    };
    // What an invoice takes: its entry, its share of the slots (at most four per entry
    // with the table's doubling) and its place in the sort.
    const std::size_t budget = gathering_budget(kBudget);
    constexpr int kBatch = 32;
    const std::size_t most =
        std::max<std::size_t>(budget / (sizeof(Entry) + 4 * sizeof(std::uint64_t) + sizeof(Order)), 2 * kBatch);

    // Sized for about two rows per invoice; slots hold the entry number + 1 in the low
    // half and a tag of the hash in the high half.
    std::vector<Entry> entries;
    const std::size_t guess = std::min(most, std::max<std::size_t>(512, l.area().reccount() / 2));
    entries.reserve(guess);
    std::size_t cap = 1024;
    while (cap < guess * 2) cap *= 2;
    std::vector<std::uint64_t> slots(cap, 0);
    std::size_t mask = cap - 1;
    auto place = [&](std::uint64_t h, std::uint32_t n) {
        std::size_t j = h & mask;
        while (slots[j] != 0) j = (j + 1) & mask;
        slots[j] = (h & 0xFFFFFFFF00000000ull) | n;
    };

    auto put = [](char* to, std::string_view v, std::size_t n) {
        const std::size_t k = std::min(n, v.size());
        std::memcpy(to, v.data(), k);
        std::memset(to + k, ' ', n - k);
    };
    auto take_head = [&](Entry& e, LedgerRow& r, std::string_view d, std::uint32_t rec) {
        put(e.sales, r.sales(), sizeof e.sales);
        put(e.tipe, r.tipe(), sizeof e.tipe);
        put(e.kdcb, r.kdcb(), sizeof e.kdcb);
        put(e.code_id, r.code_id(), sizeof e.code_id);
        put(e.head_date, d, 8);
        e.head_rec = rec;
        e.tanggal = raw_date(d).days();
        e.tempo = r.tempo().days();
    };
    // Rows are taken in batches: first their keys (and a prefetch of their slots), then
    // their slots (and a prefetch of the invoices found), then the rows themselves, so
    // that the memory waits of a batch overlap. The records come from the table's
    // read-ahead blocks.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Pending {
        std::uint32_t rec;
        std::uint32_t entry;
        std::uint64_t hash;
        char key[kKey];
    };
    Pending batch[kBatch];
    storage::WorkArea& area = l.area();
    storage::Table& table = area.table();
    const bool hide = area.workspace().hide_deleted();
    std::uint32_t count = 0;
    auto find = [&](Pending& p) {
        const std::uint64_t tag = p.hash & 0xFFFFFFFF00000000ull;
        std::size_t i = p.hash & mask;
        for (; slots[i] != 0; i = (i + 1) & mask) {
            if ((slots[i] & 0xFFFFFFFF00000000ull) != tag) continue;
            const std::uint32_t n = static_cast<std::uint32_t>(slots[i] & 0xFFFFFFFFu) - 1;
            if (std::memcmp(entries[n].key, p.key, key_len) == 0) return n;
        }
        // A new invoice: its head is taken from its rows below.
        Entry& e = entries.emplace_back();
        std::memcpy(e.key, p.key, kKey);
        std::memset(e.head_date, 0xFF, 8);
        e.head_rec = kNone;
        e.acc = Acc{};
        slots[i] = tag | static_cast<std::uint32_t>(entries.size());
        if (entries.size() * 2 > slots.size()) {
            slots.assign(slots.size() * 2, 0);
            mask = slots.size() - 1;
            for (std::size_t n = 0; n < entries.size(); ++n)
                place(hash_of(entries[n].key), static_cast<std::uint32_t>(n + 1));
        }
        return static_cast<std::uint32_t>(entries.size() - 1);
    };
    auto be = [](const char* p) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
        return v;
    };
    auto sorted = [&] {
        std::vector<Order> order(entries.size());
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const char* k = entries[n].key;
            order[n] = {be(k), be(k + 8), be(k + 16), static_cast<std::uint32_t>(n)};
        }
        std::sort(order.begin(), order.end(), [&](const Order& x, const Order& y) {
            if (x.a != y.a) return x.a < y.a;
            if (x.b != y.b) return x.b < y.b;
            if (x.c != y.c) return x.c < y.c;
            return std::memcmp(entries[x.n].key, entries[y.n].key, key_len) < 0;
        });
        return order;
    };
    // The invoices so far as a sorted run; the table starts empty again.
    static_assert(std::is_trivially_copyable_v<Entry>);
    std::unique_ptr<SortedSpill> spill;
    auto to_run = [&] {
        if (!spill) spill = std::make_unique<SortedSpill>(sizeof(Entry), kKey, 0);
        std::vector<const char*> run;
        {
            const std::vector<Order> order = sorted();
            run.reserve(order.size());
            for (const Order& o : order) run.push_back(reinterpret_cast<const char*>(&entries[o.n]));
        }
        spill->add_run(run);
        entries.clear();
        std::fill(slots.begin(), slots.end(), 0);
    };
    // The gathering, run again when another workstation's save came in between.
    const bool whole = gather_whole({&area}, [&] {
        entries.clear();
        std::fill(slots.begin(), slots.end(), 0);
        spill.reset();
        count = table.refresh_count();
        for (std::uint32_t first = 1; first <= count; first += kBatch) {
            if (!keep_going()) break;
            if (entries.size() + kBatch > most) to_run();
            int m = 0;
            for (std::uint32_t rec = first; rec < first + kBatch && rec <= count; ++rec) {
                if (!table.read(rec, true)) break;
                if (hide && table.deleted()) continue;
                std::string_view rel = l.relasi();
                if (!customers.match(rel)) continue;
                Pending& p = batch[m++];
                p.rec = rec;
                put(p.key, rel, rel_len);
                put(p.key + rel_len, l.nota(), key_len - rel_len);
                std::memset(p.key + key_len, ' ', kKey - key_len);
                p.hash = hash_of(p.key);
                __builtin_prefetch(&slots[p.hash & mask]);
            }
            for (int k = 0; k < m; ++k) {
                // The first slot of a matching tag points at the likely invoice.
                const std::uint64_t tag = batch[k].hash & 0xFFFFFFFF00000000ull;
                for (std::size_t i = batch[k].hash & mask; slots[i] != 0; i = (i + 1) & mask) {
                    if ((slots[i] & 0xFFFFFFFF00000000ull) == tag) {
                        __builtin_prefetch(&entries[(slots[i] & 0xFFFFFFFFu) - 1]);
                        break;
                    }
                }
            }
            for (int k = 0; k < m; ++k) batch[k].entry = find(batch[k]);
            for (int k = 0; k < m; ++k) {
                table.read(batch[k].rec, true);
                Entry& e = entries[batch[k].entry];
                std::string_view d = l.tanggal_raw();
                const int c = std::memcmp(d.data(), e.head_date, 8);
                if (e.head_rec == kNone || c < 0 || (c == 0 && batch[k].rec < e.head_rec)) take_head(e, l, d, batch[k].rec);
                if constexpr (std::is_invocable_v<RowFn&, LedgerRow&, Acc&, std::uint32_t>) row(l, e.acc, batch[k].rec);
                else row(l, e.acc);
            }
        }
    });
    // The area is left at the top of its order.
    area.go_top();
    if (!whole) return false;
    InvoiceHead head;
    auto hand_over = [&](const Entry& e) {
        head.relasi.assign(e.key, rel_len);
        head.nota.assign(e.key + rel_len, key_len - rel_len);
        head.sales.assign(e.sales, sizeof e.sales);
        head.tipe.assign(e.tipe, sizeof e.tipe);
        head.kdcb.assign(e.kdcb, sizeof e.kdcb);
        head.code_id.assign(e.code_id, sizeof e.code_id);
        head.tanggal = storage::Date::from_days(e.tanggal);
        head.tempo = storage::Date::from_days(e.tempo);
        done(head, e.acc);
    };
    if (spill) {
        if (!entries.empty()) to_run();
        std::vector<Entry>().swap(entries);
        std::vector<std::uint64_t>().swap(slots);
        spill->finish();
        if (!all_written({spill.get()})) return true;
        // The parts of an invoice come together: their sums added, the head of the
        // earliest row kept.
        Entry cur;
        bool have = false;
        while (const char* r = spill->next()) {
            if (have && std::memcmp(r, cur.key, kKey) == 0) {
                Entry part;
                std::memcpy(&part, r, sizeof part);
                const int c = std::memcmp(part.head_date, cur.head_date, 8);
                if (c < 0 || (c == 0 && part.head_rec < cur.head_rec)) {
                    const Acc acc = cur.acc;
                    cur = part;
                    cur.acc = acc;
                }
                cur.acc += part.acc;
                continue;
            }
            if (have) hand_over(cur);
            std::memcpy(&cur, r, sizeof cur);
            have = true;
        }
        if (have) hand_over(cur);
        return true;
    }
    if (entries.empty()) return false;
    const std::vector<Order> order = sorted();
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 8 < order.size()) __builtin_prefetch(&entries[order[i + 8].n]);
        hand_over(entries[order[i].n]);
    }
    return true;
}
// Rows gathered in a pass in record order and listed per customer in PIUTANG2 order
// (RELASI+DTOS(TANGGAL), then record number). Each row's fields are copied next to the
// customer's other rows, so that listing them reads no table and stays in one place.
class CustomerRows {
public:
    // The ledger's current row.
    void add(const LedgerRow& l, std::uint32_t rec) {
        Bucket& b = buckets_[l.relasi()];
        Ref r;
        const std::string_view d = l.tanggal_raw();
        std::memset(r.date, ' ', sizeof r.date);
        std::memcpy(r.date, d.data(), std::min<std::size_t>(d.size(), 8));
        r.rec = rec;
        r.at = b.data.size();
        b.data.resize(b.data.size() + l.copy_size());
        l.copy_row(b.data.data() + r.at);
        b.refs.push_back(r);
        bytes_ += l.copy_size() + sizeof(Ref);
    }
    // What the copies take (without the containers' spare room).
    std::size_t bytes() const { return bytes_; }
    void clear() {
        buckets_ = CodeMap<Bucket>{};
        bytes_ = 0;
    }
    void sort() {
        buckets_.each([](Bucket& b) {
            std::sort(b.refs.begin(), b.refs.end(), [](const Ref& x, const Ref& y) {
                const int c = std::memcmp(x.date, y.date, sizeof x.date);
                return c < 0 || (c == 0 && x.rec < y.rec);
            });
        });
    }
    // The customer's rows in order, each as the ledger's current row; a routine
    // returning false ends the walk.
    template <class RowFn>
    void each(LedgerRow& l, std::string_view customer, RowFn&& row) {
        const Bucket* b = buckets_.find(customer);
        if (!b) return;
        for (const Ref& r : b->refs) {
            l.use_copy(b->data.data() + r.at);
            const bool go_on = visit(row, l);
            l.use_copy(nullptr);
            if (!go_on) return;
        }
    }

private:
    struct Ref {
        char date[8];
        std::uint32_t rec;
        std::size_t at;  // the copy in the bucket's data
    };
    struct Bucket {
        std::vector<Ref> refs;
        std::vector<char> data;
    };
    CodeMap<Bucket> buckets_;
    std::size_t bytes_ = 0;
};

// Sums per customer over the ledger's rows, gathered in one pass in record order (walking
// the customer index reads every record on its own) and taken whole against other
// workstations' saves; the customers are then listed in code order.
template <class Acc>
class CustomerSums {
public:
    struct Customer {
        std::string code;
        Acc sums;
    };
    // `add(row, *this)` for every row; a run starts again from no customers when another
    // workstation's save came in between. False when the gathering was given up.
    template <class Add>
    bool gather(LedgerRow& l, std::size_t expected, Add&& add) {
        return gather_whole({&l.area()}, [&] {
            map_ = CodeMap<Customer>{};
            map_.reserve(expected);
            scan_rows(l, [&](LedgerRow& r) { add(r, *this); });
        });
    }
    // The customer's sums (its code kept when first seen).
    Acc& operator[](std::string_view code) {
        const std::size_t known = map_.size();
        Customer& c = map_[code];
        if (map_.size() != known) c.code.assign(code);
        return c.sums;
    }
    // The customers whose sums `shown` keeps, in code order.
    template <class Shown>
    std::vector<const Customer*> listed(Shown&& shown) const {
        std::vector<const Customer*> out;
        map_.each([&](const Customer& c) {
            if (shown(c.sums)) out.push_back(&c);
        });
        std::sort(out.begin(), out.end(), [](const Customer* a, const Customer* b) { return a->code < b->code; });
        return out;
    }

private:
    CodeMap<Customer> map_;
};

}  // namespace reports
