#pragma once
// The customer ledger report ("Kartu Piutang"): per customer an opening balance, the
// movements of a period with a running balance, and a closing line; by customer code
// range (PL1) or by customer group (PL1_), as text pages or a spreadsheet.
#include <string>
#include <string_view>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::ledger {

struct Pl1Params {
    std::string company;           // 4
    std::string from, to;          // PL1: customer range; PL1_: group prefix, member prefix
    Period period;
    std::string tipe;              // 2
    int lines = 50;                // lines per page
    bool groups = false;           // PL1_
};

// Opens the report's tables (PL1_ also the groups); false when one fails (all closed).
bool pl1_open(LedgerTables& t, bool groups);
// The report over the open tables.
void pl1_text(const LedgerTables& t, const Pl1Params& p, Sink& out);
void pl1_sheet(const LedgerTables& t, const Pl1Params& p, sheet::Workbook& wb);

// Description of a ledger KTR text from the payment codes of the settings (SETUP).
std::string CKTR(storage::WorkArea& settings, std::string_view text);

// The most memory the period's rows take at once (a longer period is gathered in runs
// of customers); 0 puts back the usual budget. For tests.
void pl1_row_budget(std::size_t bytes);

void PL1();
void PL1_();

}  // namespace reports::ledger
