#pragma once
// The ledger rows of one receipt number (CTT) and the receipts of a branch with their
// sums per payment class (TTKPP).
#include <string>

#include "reports/kernel/period.h"

namespace reports {
class Sink;
}  // namespace reports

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

void CTT();
void TTKPP();

}  // namespace reports::receipts
