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

namespace storage {
class WorkArea;
}

namespace reports::receipts {

// CTT: PIUTANG on PIUTANG7.
storage::WorkArea* ctt_open();
// Number of ledger rows with the receipt number.
int ctt_count(storage::WorkArea& ledger, const std::string& tt);
void ctt_text(storage::WorkArea& ledger, const std::string& tt, int lines, reports::Sink& out);
void ctt_sheet(storage::WorkArea& ledger, const std::string& tt, sheet::Workbook& wb);

// TTKPP: TT_HDR on TT_HDR1, TT_DTL on TT_DTL1.
struct TtkppParams {
    std::string cabang;
    reports::Period period;
    int lines = 50;
};
// The receipt tables TTKPP reads, as ttkpp_open opens them.
struct ReceiptTables {
    storage::WorkArea* heads = nullptr;  // TT_HDR in TT_HDR1 order
    storage::WorkArea* lines = nullptr;  // TT_DTL in TT_DTL1 order
};
bool ttkpp_open(ReceiptTables& t);
void ttkpp_text(const ReceiptTables& t, const TtkppParams& p, reports::Sink& out);
void EXCELTTKPP(const ReceiptTables& t, const TtkppParams& p, sheet::Workbook& wb);

void CTT();
void TTKPP();

}  // namespace reports::receipts
