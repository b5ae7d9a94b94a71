#pragma once
// Receivable aging as of a cut-off date: every open invoice in its aging column with
// a sub-total per customer (UMUR), or one line per customer (UMRR).
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace reports::due {

struct UmurParams {
    std::string customer;  // prefix, 9
    std::string tipe;      // prefix, 2
    std::string sales;     // prefix, 4
    storage::Date cutoff;
    int lines = 50;
};

// Opens the report's tables; false when one fails (all closed).
bool umur_open(LedgerTables& t);
// The reports over the open tables; false when no ledger row begins with the customer
// prefix (nothing is written then).
bool umur_text(const LedgerTables& t, const UmurParams& p, Sink& out);
bool umrr_text(const LedgerTables& t, const UmurParams& p, Sink& out);

void UMUR();
void UMRR();

}  // namespace reports::due
