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

// A call of the caller's routine without std::function's costs (the routine must
// outlive the call).
template <class Sig>
class CallRef;
template <class R, class... A>
class CallRef<R(A...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, CallRef>)
    CallRef(F& f)
        : obj_(&f), call_([](void* o, A... a) -> R { return (*static_cast<F*>(o))(static_cast<A>(a)...); }) {}
    R operator()(A... a) const { return call_(obj_, static_cast<A>(a)...); }

private:
    void* obj_;
    R (*call_)(void*, A...);
};

// An invoice's accumulator as scan_invoice_sums handles it: bytes of a trivially
// copyable type, a fresh one and their adding up.
struct InvoiceSumsOps {
    std::size_t size, align;
    const void* zero;
    void (*add)(void* to, const void* from);  // to += from
};
using InvoiceRowFn = CallRef<void(LedgerRow&, void*, std::uint32_t)>;
using InvoiceDoneFn = CallRef<void(const InvoiceHead&, const void*)>;
// scan_invoices over accumulators as bytes (scan.cpp).
bool scan_invoice_sums(LedgerRow& l, const Prefix& customers, const InvoiceSumsOps& ops, const InvoiceRowFn& row,
                       const InvoiceDoneFn& done);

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
    static_assert(std::is_trivially_copyable_v<Acc>);
    const Acc zero{};
    const InvoiceSumsOps ops{sizeof(Acc), alignof(Acc), &zero, [](void* to, const void* from) {
                                 *static_cast<Acc*>(to) += *static_cast<const Acc*>(from);
                             }};
    auto each_row = [&row](LedgerRow& r, void* acc, std::uint32_t rec) {
        if constexpr (std::is_invocable_v<RowFn&, LedgerRow&, Acc&, std::uint32_t>) row(r, *static_cast<Acc*>(acc), rec);
        else row(r, *static_cast<Acc*>(acc));
    };
    auto each_done = [&done](const InvoiceHead& h, const void* acc) { done(h, *static_cast<const Acc*>(acc)); };
    return scan_invoice_sums(l, customers, ops, InvoiceRowFn(each_row), InvoiceDoneFn(each_done));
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
        r.place = DatedPlace(l.tanggal_raw(), rec);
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
            std::sort(b.refs.begin(), b.refs.end(), [](const Ref& x, const Ref& y) { return x.place < y.place; });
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
        DatedPlace place;  // DTOS(TANGGAL), the record number
        std::size_t at;    // the copy in the bucket's data
    };
    static_assert(sizeof DatedPlace::date == books::kDateWidth);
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
