#pragma once
// Payment evaluations: how late customer groups and customers pay their invoices.
#include <string>

#include "reports/kernel/open.h"
#include "storage/date.h"
#include "reports/kernel/period.h"

namespace reports {
class Sink;
}  // namespace reports

namespace reports::deductions {
}

namespace reports::deductions {

struct EvaParams {
    std::string select;  // EVA1D: the group kind letter; EVA2D: the customer prefix
    reports::Period period;
    std::string tipe;    // sales type prefix (empty: all)
    int lines = 50;      // lines per page
};

// The report pages (RELASI, OTL_GRP, OTL_MBR and PIUTANG in order PIUTANG1 open).
void eva1_text(const reports::LedgerTables& t, const EvaParams& p, reports::Sink& out);
void eva2_text(const reports::LedgerTables& t, const EvaParams& p, reports::Sink& out);

void EVA1D();  // "EVALUASI GROUP"
void EVA2D();  // "EVALUASI RELASI"

}  // namespace reports::deductions
