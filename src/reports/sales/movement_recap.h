#pragma once
// Receivable and payment recap over the sales period's movements only (MNB): text as
// the HP3B recap, or a workbook with the due / not-yet-due split.
#include "reports/sales/receivable_payment_recap.h"

namespace sheet {
class Workbook;
}

namespace reports::sales {

void mnb_sheet(const LedgerTables& t, const Hp3bParams& p, sheet::Workbook& wb);
void mnb_rekap_sheet(const LedgerTables& t, const Hp3bParams& p, sheet::Workbook& wb);

void MNB();

}  // namespace reports::sales
