#pragma once
// Per-customer recaps of the receivable ledger: the receivable recap in thousands by
// type family and due date ("Piutang (D)", PL4) and the movements of a period
// ("Mutasi (S)", PL5).
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::ledger {

// ---- Rekapitulasi piutang -----------------------------------------------------------
struct Pl4Params {
    std::string company;             // 4
    std::string from, to;            // customer range
    std::string nota;                // invoice-number prefix
    std::string branch;              // prefix
    std::string sales;               // prefix
    storage::Date sales_cut;         // debits up to
    storage::Date due_cut;           // due dates up to
    storage::Date pay_cut;           // credits up to
    int lines = 50;
};

// The fourteen columns of a customer line.
enum Pl4Column {
    k4LastYearCash, k4LastYearCredit, k4DueCash, k4DueCredit, k4NotDue, k4Total, k4Tab, k4Returnable, k4Consignment,
    k4Saldo, k4Jasa, k4Doubtful, k4Compensation, k4Deposit, k4Columns
};

// Opens RELASI, SETUP, GENERAL, the ledger (PIUTANG1 first), TITIPAN (TITIPAN3),
// OTL_GRP and OTL_MBR; false when one fails (all closed).
bool pl4_open(LedgerTables& t);
void pl4_text(const LedgerTables& t, const Pl4Params& p, Sink& out);
void pl4_sheet(const LedgerTables& t, const Pl4Params& p, sheet::Workbook& wb);
void PL4();

// ---- Rekap mutasi piutang -----------------------------------------------------------
struct Pl5Params {
    std::string company;   // 4
    std::string customer;  // prefix
    std::string branch;    // prefix
    Period period;
    bool exclude_tn = false;  // company "02  ": keep the three ordinary kinds only
    int lines = 50;
};

bool pl5_open(LedgerTables& t);
void pl5_text(const LedgerTables& t, const Pl5Params& p, Sink& out);
void PL5();

}  // namespace reports::ledger
