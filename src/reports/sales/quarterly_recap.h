#pragma once
// Quarterly receivable recap per customer: opening balance, each month's sales and
// settlements with their ratio, the quarter's, and the closing balance.
#include <string>
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace reports::sales {

struct Hp3cParams {
    std::string company, customer, branch, tipe;
    storage::Date date;  // a date in the quarter's last month
    bool pajak = false;
    int lines = 50;
};

// The ends of the quarter's three months and of the month before it.
struct QuarterEnds {
    storage::Date e0, e1, e2, e3;
};
QuarterEnds quarter_ends(storage::Date in_last_month);

void hp3c_text(const LedgerTables& t, const Hp3cParams& p, Sink& out);

void HP3C();

}  // namespace reports::sales
