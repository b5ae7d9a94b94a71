#pragma once
// Walks over the receivable ledger PIUTANG through its row view (books/ledger_row.h):
// the walks the reports share (the invoice unit in PIUTANG1 order, a customer's rows
// in PIUTANG2 order, a date range in PIUTANG6 order, a receipt in PIUTANG4 order, a
// salesman in PIUTANG5 order, the members of customer groups and the customers in no
// group).
#include <functional>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "books/ledger_row.h"
#include "reports/kernel/progress.h"
#include "reports/kernel/filter.h"
#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace reports {

std::string pad(std::string_view s, std::size_t width);

// "YYYYMMDD" of a date (eight blanks when empty), as key parts and raw fields hold it.
std::string dtos(storage::Date d);

// The ledger's row view and raw dates are the books'.
using books::LedgerRow;
using books::raw_date;

// The head of an invoice: the values of its first row in PIUTANG1 order.
struct InvoiceHead {
    std::string relasi, nota, sales, tipe, kdcb, code_id;
    storage::Date tanggal, tempo;
    void take(const LedgerRow& l);
    bool same(const LedgerRow& l) const { return l.relasi() == relasi && l.nota() == nota; }
};

// The invoices of the customers whose code begins with the prefix, in PIUTANG1 order
// (the area's controlling index must be PIUTANG1). For each invoice `row` is called
// on each of its rows (the ledger positioned there) and then `done` with its head.
// False when no row begins with the prefix.
template <class RowFn, class DoneFn>
bool walk_invoices(LedgerRow& l, const Prefix& customers, RowFn&& row, DoneFn&& done) {
    if (!l.area().seek(customers.text())) return false;
    InvoiceHead h;
    while (!l.eof() && customers.match(l.relasi())) {
        if (!keep_going()) break;
        h.take(l);
        do {
            row(l, h);
            l.skip();
        } while (!l.eof() && h.same(l));
        done(h);
    }
    return true;
}

// Calls a row routine; one that returns bool ends the walk by returning false. A build
// stopped with Esc ends it too.
template <class RowFn>
bool visit(RowFn& row, LedgerRow& l) {
    if (!keep_going()) return false;
    if constexpr (std::is_same_v<std::invoke_result_t<RowFn&, LedgerRow&>, bool>) {
        return row(l);
    } else {
        row(l);
        return true;
    }
}

// One customer's rows in PIUTANG2 order (RELASI+DTOS(TANGGAL)), from the first row
// dated on or after `from` (empty: from the first) while the row is the customer's.
template <class RowFn>
void walk_customer(LedgerRow& l, std::string_view customer, storage::Date from, RowFn&& row) {
    const std::string code = pad(customer, 9);
    if (!l.area().seek(from.empty() ? code : code + dtos(from), true)) {
        if (l.eof()) return;
    }
    while (!l.eof() && l.relasi() == code) {
        if (!visit(row, l)) return;
        l.skip();
    }
}

// The rows dated from `from` to `to` in PIUTANG6 order (Dtos(Tanggal)+NOTA), from the
// first row on or after `from`.
template <class RowFn>
void walk_dates(LedgerRow& l, storage::Date from, storage::Date to, RowFn&& row) {
    l.area().seek(dtos(from), true);
    const std::string last = dtos(to);
    while (!l.eof() && l.tanggal_raw() <= last) {
        if (!visit(row, l)) return;
        l.skip();
    }
}

// The codes of a table walked in its controlling order over a range (the table of
// customers, salesmen, ...): from the first code beginning with the lower bound while
// the code is not above the upper bound. `each` may move the area: the walk goes on
// after the code it was given.
bool walk_range(storage::WorkArea& a, int field, const Range& r, const std::function<void(std::string_view)>& each);

// Customer groups: every group of OTL_GRP (controlling index on KODE) whose code
// begins with the group prefix, and within it every member of OTL_MBR (controlling
// index on KODE) whose code begins with the member prefix. A customer in two groups
// comes twice.
struct GroupMember {
    std::string group, group_name, member;
};
void walk_groups(storage::WorkArea& groups, storage::WorkArea& members, const Prefix& group_prefix,
                 const Prefix& member_prefix, const std::function<void(const GroupMember&)>& each);
// Every customer code that is a member of some group.
std::unordered_set<std::string> grouped_customers(storage::WorkArea& members);
// The "not in any group" pass: the distinct customers of the ledger (PIUTANG1 or
// PIUTANG2 order) beginning with the prefix that are no member of any group.
void walk_ungrouped(LedgerRow& l, const Prefix& customers, const std::unordered_set<std::string>& grouped,
                    const std::function<void(std::string_view)>& each);

}  // namespace reports
