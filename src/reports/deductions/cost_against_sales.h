#pragma once
// Sales against the deductions that count as cost, per customer: the net sales of a
// period, the cost deductions of the period and the cost as a percentage of sales,
// in line-buffer pages (RPBP).
#include <string>

#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace reports::deductions {

struct RpbpParams {
    std::string customer;  // prefix
    Period period;
    long per_page = 50;    // customer lines a page (at least one)
};

// Opens RELASI, SETUP and the ledger in PIUTANG2 order.
bool rpbp_open();
void rpbp_lines(const RpbpParams& p, Sink& out);
void RPBP();

}  // namespace reports::deductions
