#pragma once
// Sales of the listed products in a period with the value of each sale and the state of
// payment of its invoice (P10).
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace reports::sales {

struct P10Params {
    std::string sales;       // salesman prefix, 4 (blank: all)
    Period period;  // sales period
    storage::Date paid;      // payments up to
    int lines = 50;          // sale lines per page
};

// Opens the tables of the branch letter (empty: the own branch); false when one fails
// (all closed).
// The tables the report reads, as p10_open opens them.
struct P10Tables {
    storage::WorkArea* ledger = nullptr;  // PIUTANG in PIUTANG3 order
    storage::WorkArea* settings = nullptr;
    storage::WorkArea* stock = nullptr;   // the branch's stock table, as "Stock"
    books::SalesAreas sales;              // the branch's documents
};
bool p10_open(P10Tables& t, const std::string& letter);
// The text pages over the open tables.
void p10_text(const P10Tables& t, const P10Params& p, Sink& out);

void P10();

}  // namespace reports::sales
