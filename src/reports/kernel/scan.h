#pragma once
// Whole-ledger passes in record order. Reading the table front to back goes block by
// block, where a walk in index order reads each record on its own; reports over all
// (or most) customers gather their sums this way and then list them in key order.
// Row routines see the rows in record order: what they add up must not depend on it.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reports/kernel/keyed.h"
#include "reports/kernel/ledger.h"

namespace reports {

// Every visible row of the ledger in record order; the area's order is put back after
// (its position is not).
template <class RowFn>
void scan_rows(Ledger& l, RowFn&& row) {
    storage::WorkArea& a = l.area();
    const int order = a.order();
    a.set_order(0);
    for (a.go_top(); !a.eof(); a.skip(1)) row(l);
    a.set_order(order);
}

// The invoice units of the customers beginning with the prefix, as walk_invoices gives
// them (in PIUTANG1 order, RELASI+NOTA, with the head from the invoice's first row in
// that order: the earliest date, then the lowest record number), gathered in one pass
// in record order. `row(ledger, acc)` adds a row into the invoice's accumulator;
// `done(head, acc)` is called per invoice in key order. False when no row begins with
// the prefix.
template <class Acc, class RowFn, class DoneFn>
bool scan_invoices(Ledger& l, const Prefix& customers, RowFn&& row, DoneFn&& done) {
    struct Entry {
        std::string key;  // RELASI + NOTA
        InvoiceHead head;
        char head_date[8];
        std::uint32_t head_rec;
        Acc acc{};
    };
    std::deque<Entry> entries;
    std::unordered_map<std::string_view, Entry*> index;
    std::string key;
    scan_rows(l, [&](Ledger& r) {
        std::string_view rel = r.relasi();
        if (!customers.match(rel)) return;
        key.assign(rel).append(r.nota());
        auto it = index.find(key);
        Entry* e;
        std::string_view d = r.tanggal_raw();
        const std::uint32_t rec = r.area().recno();
        if (it == index.end()) {
            e = &entries.emplace_back();
            e->key = key;
            index.emplace(std::string_view(e->key), e);
            e->head.take(r);
            std::memcpy(e->head_date, d.data(), 8);
            e->head_rec = rec;
        } else {
            e = it->second;
            const int c = d.compare(std::string_view(e->head_date, 8));
            if (c < 0 || (c == 0 && rec < e->head_rec)) {
                e->head.take(r);
                std::memcpy(e->head_date, d.data(), 8);
                e->head_rec = rec;
            }
        }
        row(r, e->acc);
    });
    if (entries.empty()) return false;
    std::vector<Entry*> sorted;
    sorted.reserve(entries.size());
    for (Entry& e : entries) sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->key < b->key; });
    for (Entry* e : sorted) done(e->head, e->acc);
    return true;
}

}  // namespace reports
