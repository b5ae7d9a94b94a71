#pragma once
// The payment-age KPI: days from the delivery of the goods (the invoice's "PIUT+" row)
// to the cash or giro payment, weighted by the amount paid. KPIUMUR lists the payments
// of a period (line-buffer engine or spreadsheet); RKPIUMUR sums them per customer,
// salesman, customer group and branch in a workbook of four sheets.
#include <string>

#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace storage {
class WorkArea;
}

namespace reports::due {

struct KpiParams {
    Period period;
    std::string customer;       // 9, prefix
    std::string except_rel;     // customer code prefixes (two characters) left out
    std::string group;          // 9: only the members of this group (KPIUMUR)
    std::string sales;          // prefix
    std::string tipe;           // prefix
    std::string except_sales;   // salesman codes left out
};

// The tables the reports read, as kpi_open opens them (the cost centres and SETUP for
// the recap only).
struct KpiTables {
    storage::WorkArea* ledger = nullptr;  // PIUTANG in PIUTANG6 order
    storage::WorkArea* customers = nullptr;
    storage::WorkArea* salesmen = nullptr;
    storage::WorkArea* groups = nullptr;   // OTL_GRP
    storage::WorkArea* members = nullptr;  // OTL_MBR by member
    storage::WorkArea* centers = nullptr;  // MASTCOS
    storage::WorkArea* settings = nullptr;
};
bool kpi_open(KpiTables& t, bool recap);
// The list; payment lines per page as given (the engine's pages hold 54 lines).
void kpiumur_lines(const KpiTables& t, const KpiParams& p, Sink& out, int per_page = 47);
void kpiumur_sheet(const KpiTables& t, const KpiParams& p, sheet::Workbook& wb);
void rkpiumur_book(const KpiTables& t, const KpiParams& p, sheet::Workbook& wb);

void KPIUMUR();
void RKPIUMUR();

}  // namespace reports::due
