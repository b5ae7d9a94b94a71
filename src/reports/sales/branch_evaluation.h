#pragma once
// Branch receivable evaluation ("Evaluasi Cabang Baru"): per branch, or per branch and
// salesman, the receivable that could be collected in a period (opening balances of the
// last cut-off and the movements since) against what was collected, as a workbook.
#include <array>
#include <string>
#include <vector>

#include "storage/date.h"
#include "reports/kernel/period.h"
#include "storage/decimal.h"

namespace sheet {
class Workbook;
}

namespace storage {
class WorkArea;
}

namespace reports::sales {

struct EvalParams {
    storage::Date saldo_date;  // the cut-off of the opening balances
    Period period;
    std::string tipe, except_tipe;  // as typed
    bool per_sales = false;
};

// TARGET, UANG MASUK KREDIT and TUNAI, BIAYA KREDIT and TUNAI, TOTAL PELUNASAN.
enum EvalColumn { EV_TARGET, EV_KREDIT, EV_TUNAI, EV_BIAYA_KREDIT, EV_BIAYA_TUNAI, EV_TOTAL, kEvalColumns };

struct EvalEntry {
    std::string key, name;  // branch prefix, or KDCB + SALES
    std::array<storage::Decimal, kEvalColumns> v{};
};

// The branch list: two-character customer-code prefixes and their names.
struct Branch {
    const char* key;
    const char* name;
};
const std::vector<Branch>& eval_branches();

// Over the open SO_PIUT, PIUTANG (PIUTANG6), "induk" (PIUTANG on PIUTANG3), Setup and
// Sales: per branch the listed branches in key order and then the others found
// ("Tambahan"); per salesman the KDCB + SALES keys in order.
// The tables the evaluation reads, as eval_open opens them.
struct EvalTables {
    storage::WorkArea* ledger = nullptr;    // PIUTANG in PIUTANG6 order
    storage::WorkArea* invoices = nullptr;  // the ledger again as "induk", PIUTANG3 order
    storage::WorkArea* balances = nullptr;  // SO_PIUT, the opening balances
    storage::WorkArea* salesmen = nullptr;
};
// Opens SETUP, SO_PIUT, RELASI, SALES and the ledger twice; false when one fails (all
// closed).
bool eval_open(EvalTables& t);
std::vector<EvalEntry> eval_rows(const EvalTables& t, const EvalParams& p);
void eval_sheet(const EvalParams& p, const std::vector<EvalEntry>& rows, sheet::Workbook& wb);

// Laporan > "Target Piutang" > "Evaluasi Cabang Baru".
void RKPTTNEW();

}  // namespace reports::sales
