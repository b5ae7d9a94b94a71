#pragma once
// Receipt listings: the ledger rows of one receipt number (CTT), the receipts of a
// branch with their sums per class (TTKPP), the detailed payment list (LTT) and the
// receipts per salesman (RTBYSLS).
#include <string>

#include "storage/date.h"
#include "reports/kernel/period.h"

namespace reports {
class Sink;
}  // namespace reports

namespace reports::receipts {
}
namespace sheet {
class Workbook;
}

namespace reports::receipts {

// CTT: PIUTANG on PIUTANG7.
bool ctt_open();
// Number of ledger rows with the receipt number.
int ctt_count(const std::string& tt);
void ctt_text(const std::string& tt, int lines, reports::Sink& out);
void ctt_sheet(const std::string& tt, sheet::Workbook& wb);

// TTKPP: TT_HDR on TT_HDR1, TT_DTL on TT_DTL1.
struct TtkppParams {
    std::string cabang;
    reports::Period period;
    int lines = 50;
};
bool ttkpp_open();
void ttkpp_text(const TtkppParams& p, reports::Sink& out);
void EXCELTTKPP(const TtkppParams& p, sheet::Workbook& wb);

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

void CTT();
void TTKPP();
void LTT();
void RTBYSLS();

}  // namespace reports::receipts
