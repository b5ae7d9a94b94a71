#pragma once
// Deduction requests (IPOTDRAF), their approval into the approval copies (APOTDRAF) and
// the realisation of approved requests as printed receipts (RPOTDRAF).
#include <optional>
#include <string>
#include <string_view>

#include "storage/decimal.h"

namespace storage {
class WorkArea;
}

namespace deductions {

// The tables of the deduction routines, as open_deduction_tables opens them.
struct DeductionTables {
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;  // PIUTANG3 controlling
    storage::WorkArea& pott_hdr;
    storage::WorkArea& pott_dtl;
    storage::WorkArea& pott_bpt;
    storage::WorkArea& tt_hdr;
    storage::WorkArea& tt_dtl;
    storage::WorkArea& giro;     // Giro2 controlling
    storage::WorkArea& invoice;  // the branch's sales headers (alias inv)
    storage::WorkArea& kartu;    // and lines (alias krt)
};

// Opens the tables every deduction routine uses: RELASI, PIUTANG (order "NOTA+FORM"),
// SETUP, POTT_HDR, POTT_DTL, POTT_BPT, TT_HDR, TT_DTL, Giro, and the sales tables of the
// user's branch letter (aliases inv and krt). None, with every table closed, when an
// open failed.
std::optional<DeductionTables> open_deduction_tables();

// True when the code has its payment-code row with class "4" (discount) or "5" (cost).
bool is_deduction_code(std::string_view code);

// An invoice as the ledger has it: the value is the debit of its "PIUT+" rows, the
// balance the debit less credit of all its rows; the rest from its "PIUT+" row.
struct InvoiceFigures {
    bool found = false;  // a "PIUT+" row exists
    storage::Decimal value{0, 2};
    storage::Decimal balance{0, 2};
    std::string relasi, tipe, sales, code_id, kdcb;
};
// The ledger has PIUTANG3 as its third index; its order and position are kept.
InvoiceFigures NILAIPIUT(storage::WorkArea& piutang, std::string_view nota);

// The counter key of a branch's requests: "DPOT" + branch, as SETUP keys it.
std::string request_counter_key(std::string_view branch);

void IPOTDRAF();
void APOTDRAF();
void RPOTDRAF();

}  // namespace deductions
