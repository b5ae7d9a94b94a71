#pragma once
// Due receivables per salesman ("Piutang JT/Sales"): the open invoices of one salesman
// whose due date falls in a range, with per-customer subtotals, page sums and running
// totals by due month.
#include <string>

#include "reports/kernel/open.h"
#include "storage/date.h"
#include "reports/kernel/period.h"

namespace reports {
class Sink;
}  // namespace reports

namespace reports::due {

struct Hp30Params {
    std::string company, customer, branch, sales;  // as typed
    Period period;                     // due dates
    bool pajak = false;
    int lines = 45;
};

// Over the open PIUTANG (PIUTANG5), Relasi and Setup: false when no row begins with the
// salesman and the customer.
bool hp30_text(const LedgerTables& t, const Hp30Params& p, Sink& out);

// Laporan > "Piutang JT/Sales".
void HP30();

}  // namespace reports::due
