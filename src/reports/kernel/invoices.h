#pragma once
// One customer's invoices in PIUTANG1 order (RELASI+NOTA+DTOS(TANGGAL)): the customer
// code is matched whole, not as a prefix.
#include <string>
#include <string_view>

#include "reports/kernel/ledger.h"

namespace reports {

// For each invoice of the customer: `begin(head)`, then `row(ledger, head)` on each of
// its rows (the ledger positioned there), then `done(head)`. The area's controlling
// index must be PIUTANG1.
template <class BeginFn, class RowFn, class DoneFn>
void walk_customer_invoices(LedgerRow& l, std::string_view customer, BeginFn&& begin, RowFn&& row, DoneFn&& done) {
    const std::string key = pad(customer, 9);
    if (!l.area().seek(key)) return;
    InvoiceHead h;
    while (!l.eof() && l.relasi() == key) {
        h.take(l);
        begin(h);
        do {
            row(l, h);
            l.skip();
        } while (!l.eof() && h.same(l));
        done(h);
    }
}

}  // namespace reports
