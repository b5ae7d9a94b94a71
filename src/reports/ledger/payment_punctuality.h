#pragma once
// The payment punctuality evaluation ("REWARD", PENALTY).
#include <string>

#include "reports/kernel/period.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace reports::ledger {

struct PenaltyParams {
    std::string customer;  // prefix
    Period period;
    std::string tipe;      // prefix
    std::string except;    // excluded types, as typed (30)
    int lines = 50;
};

// Opens the ledger (PIUTANG1) and GIRO (GIRO1).
bool penalty_open(LedgerTables& t);
void penalty_text(const LedgerTables& t, const PenaltyParams& p, Sink& out);
void PENALTY();

}  // namespace reports::ledger
