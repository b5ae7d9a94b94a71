#pragma once
// The open receivables list by date ("Daftar Piutang", PL2).
#include <string>

#include "reports/kernel/period.h"
#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::ledger {

struct Pl2Params {
    std::string company;   // 4
    std::string customer;  // prefix, as typed
    std::string branch;    // prefix
    Period period;
    std::string tipe;      // prefix
    int lines = 50;
};

// Opens the tables (PIUTANG in PIUTANG6 order); false when one fails (all closed).
bool pl2_open(LedgerTables& t);
// The invoice rows of the period in date order; no page when the period holds no
// ledger row at all.
void pl2_text(const LedgerTables& t, const Pl2Params& p, Sink& out);
void pl2_sheet(const LedgerTables& t, const Pl2Params& p, sheet::Workbook& wb);
void PL2();

}  // namespace reports::ledger
