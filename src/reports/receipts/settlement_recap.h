#pragma once
// Settlement recaps of a period: per customer the opening balance, sales, the credits
// split by payment class and the closing balance (PL14); the single deduction lines
// (PLPOT).
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace shell {
class XlsReport;
}

namespace reports::receipts {

struct Pl14Params {
    std::string company;   // prefix on CODE_ID, 4
    std::string customer;  // prefix, 9
    std::string branch;    // prefix on KDCB, 6
    Period period;
    int lines = 50;        // customers per page
};

// Opens the report's tables (ledger on PIUTANG2); false when one fails (all closed).
bool pl14_open(LedgerTables& t);
// The line-buffer pages over the open tables (every line of style "C").
void pl14_text(const LedgerTables& t, const Pl14Params& p, Sink& out);

// The workbook sheet of the same customers (the caller finishes the workbook).
void pl14_sheet(const LedgerTables& t, const Pl14Params& p, shell::XlsReport& x);

void PL14();

// The single deduction lines of a period (PLPOT).
struct PlpotParams {
    std::string company, customer, branch;
    Period period;
    std::string code;  // deduction code prefix, 2
    int lines = 50;
};
bool plpot_open(LedgerTables& t);
void plpot_text(const LedgerTables& t, const PlpotParams& p, Sink& out);
void plpot_sheet(const LedgerTables& t, const PlpotParams& p, shell::XlsReport& x);
void PLPOT();

}  // namespace reports::receipts
