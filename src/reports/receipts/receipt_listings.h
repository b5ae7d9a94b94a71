#pragma once
// Receipt listings: the detailed payment list of a customer (LTT) and the receipts per
// salesman (RTBYSLS).
#include <string>

#include "reports/kernel/open.h"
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
// The tables LTT reads, as ltt_open opens them.
struct LttTables {
    storage::WorkArea* ledger = nullptr;    // PIUTANG in PIUTANG2 order
    storage::WorkArea* invoices = nullptr;  // the ledger again as "invoice", PIUTANG1 order
    storage::WorkArea* giros = nullptr;     // GIRO in GIRO2 order
};
bool ltt_open(LttTables& t);
void ltt_text(const LttTables& t, const LttParams& p, reports::Sink& out);

// RTBYSLS: PIUTANG on PIUTANG6, SALES.
struct RtbyslsParams {
    std::string cabang, relasi;
    reports::Period period;
};
bool rtbysls_open(reports::LedgerTables& t);
void EXCELLTTBYSALES(const reports::LedgerTables& t, const RtbyslsParams& p, sheet::Workbook& wb);

void LTT();
void RTBYSLS();

}  // namespace reports::receipts
