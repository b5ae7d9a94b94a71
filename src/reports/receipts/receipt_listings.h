#pragma once
// Receipt listings: the detailed payment list of a customer (LTT) and the receipts per
// salesman (RTBYSLS).
#include <string>

#include "storage/date.h"
#include "reports/kernel/period.h"

namespace reports {
class Sink;
}  // namespace reports

namespace sheet {
class Workbook;
}

namespace reports::receipts {

// LTT: PIUTANG on PIUTANG2 and as "invoice" on PIUTANG1, GIRO on Giro2, RELASI.
struct LttParams {
    std::string relasi, sales, tipe;
    reports::Period period;
    storage::Date giro_from;  // giro_from empty: no limit
    int lines = 50;
};
bool ltt_open();
void ltt_text(const LttParams& p, reports::Sink& out);

// RTBYSLS: PIUTANG on PIUTANG6, SALES.
struct RtbyslsParams {
    std::string cabang, relasi;
    reports::Period period;
};
bool rtbysls_open();
void EXCELLTTBYSALES(const RtbyslsParams& p, sheet::Workbook& wb);

void LTT();
void RTBYSLS();

}  // namespace reports::receipts
