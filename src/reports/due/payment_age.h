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

bool kpi_open(bool recap);
// The list; payment lines per page as given (the engine's pages hold 54 lines).
void kpiumur_lines(const KpiParams& p, Sink& out, int per_page = 47);
void kpiumur_sheet(const KpiParams& p, sheet::Workbook& wb);
void rkpiumur_book(const KpiParams& p, sheet::Workbook& wb);

void KPIUMUR();
void RKPIUMUR();

}  // namespace reports::due
