#pragma once
// Receipt recaps of a period: by type of receivable ("Penerimaan (A)", PL7 and its
// customer-group twin PL7G) and by salesman ("Penerimaan (A) / Sales", PL7O).
#include <cstdint>
#include <functional>
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace reports::receipts {

struct Pl7Params {
    std::string company;   // 4
    std::string branch;    // prefix
    std::string customer;  // prefix
    std::string nota;      // prefix
    std::string sales;     // prefix (not used by the recap per salesman)
    Period period;
    std::string tipe;      // prefix
    // Told the record number of each invoice's first row while the ledger is read.
    std::function<void(std::uint32_t)> progress;
};

// Opens RELASI, SETUP, GENERAL, TIPE, the ledger (PIUTANG1), SALES when `salesmen`,
// OTL_GRP and OTL_MBR when `groups`; false when one fails (all closed).
bool pl7_open(LedgerTables& t, bool salesmen, bool groups);
// One page: the recap per type of receivable.
void pl7_text(const LedgerTables& t, const Pl7Params& p, Sink& out);
// One page: the recap per salesman of the invoice.
void pl7o_text(const LedgerTables& t, const Pl7Params& p, Sink& out);
void PL7();
void PL7O();
void PL7G();

}  // namespace reports::receipts
