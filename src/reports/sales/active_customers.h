#pragma once
// The active-customer list: the master data of every customer with a ledger movement
// on or after a date, with the customer's ledger balance, as a spreadsheet.
#include "reports/kernel/open.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::sales {

// Opens Relasi and the ledger (PIUTANG2 first); false when one fails (all closed).
bool rlaktif_open(LedgerTables& t);
// Writes the sheet of the customers active on or after `from`; the number of rows.
int rlaktif_sheet(const LedgerTables& t, storage::Date from, sheet::Workbook& wb);
// Builds the sheet in the report directory and opens it.
void EXCELRELASIAKTIF(const LedgerTables& t, storage::Date from);
void RLAKTIF();

}  // namespace reports::sales
