#pragma once
// Sales against the deductions that count as cost, per customer: the net sales of a
// period, the cost deductions of the period and the cost as a percentage of sales,
// in line-buffer pages (RPBP).
#include <string>

#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace storage {
class WorkArea;
}

namespace reports::deductions {

struct RpbpParams {
    std::string customer;  // prefix
    Period period;
    long per_page = 50;    // customer lines a page (at least one)
};

// Opens RELASI, SETUP and the ledger in PIUTANG2 order.
// The tables the report reads, as rpbp_open opens them.
struct RpbpTables {
    storage::WorkArea* ledger = nullptr;  // PIUTANG in PIUTANG2 order
    storage::WorkArea* customers = nullptr;
    storage::WorkArea* settings = nullptr;
};
bool rpbp_open(RpbpTables& t);
void rpbp_lines(const RpbpTables& t, const RpbpParams& p, Sink& out);
void RPBP();

}  // namespace reports::deductions
