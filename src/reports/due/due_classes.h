#pragma once
// Receivable recaps per customer by due class: what fell due last year, what is due up
// to a date and what is not yet due, cash invoices apart from credit ones. MNK in
// rupiah, PL13 in thousands, MND with the special types and the deposits.
#include <string>

#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace storage {
class WorkArea;
}

namespace reports::due {

enum class DueRecap { MNK, PL13, MND };

struct DueRecapParams {
    std::string company;   // 4, prefix of CODE_ID
    std::string customer;  // 9: MNK/PL13 prefix, MND range start
    std::string to;        // MND range end (empty: no end)
    std::string nota;      // PL13/MND invoice prefix
    std::string branch;    // prefix of KDCB
    std::string sales;     // PL13 salesman prefix
    std::string tipe;      // MNK/PL13 type prefix
    storage::Date d1, d2, d3;
    int lines = 50;        // customers per page
};

// The tables the recap reads, as due_recap_open opens them.
struct DueRecapTables {
    storage::WorkArea* ledger = nullptr;    // PIUTANG in PIUTANG1 order
    storage::WorkArea* deposits = nullptr;  // TITIPAN by customer, MND only
};
// Opens the recap's tables; false when one fails (all closed).
bool due_recap_open(DueRecapTables& t, DueRecap kind);
// The recap over the open tables; false when no ledger customer begins with the
// customer code (nothing is written then).
bool due_recap_text(const DueRecapTables& t, DueRecap kind, const DueRecapParams& p, Sink& out);

void MNK();
void PL13();
void MND();

}  // namespace reports::due
