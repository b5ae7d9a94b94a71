#pragma once
// The payment evaluation per customer or customer group (PTBPD, PTBPD2).
#include <string>

#include "reports/kernel/period.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace reports::ledger {

struct EvaluationParams {
    std::string code;      // customer prefix, or group prefix for the groups
    Period period;
    std::string tipe;      // prefix
    int lines = 50;
    bool groups = false;   // PTBPD: per customer group
};

// Opens the ledger (PIUTANG1) and, for the groups, OTL_GRP and OTL_MBR.
bool evaluation_open(LedgerTables& t, bool groups);
void evaluation_text(const LedgerTables& t, const EvaluationParams& p, Sink& out);
// Heading lines of the two reports (the widest gives the viewer's width).
int evaluation_width(bool groups);
void PTBPD2();
void PTBPD();

}  // namespace reports::ledger
