#pragma once
// Receipts per salesman over user-defined payment-code columns: opening balance, sales
// of the period, the period's receipts spread over the columns, and the balance; a
// continuation page carries the columns that do not fit.
#include <string>
#include <vector>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace reports::receipts {

struct Pl9Params {
    std::string name;      // report name
    std::string code;      // layout code
    std::string customer;  // prefix
    std::string company;
    Period period;
    std::vector<std::string> columns;  // codes in use ("TOTAL" allowed)
};

struct Pl9Row {
    std::string sales, name;
    storage::Decimal opening, sold;
    std::vector<storage::Decimal> v;  // one a column
};

// Opens RELASI, SETUP, SALES, GENERAL and the ledger in PIUTANG5 order.
bool pl9_open(LedgerTables& t);
// One row for each salesman of the master with a ledger row for the prefix.
std::vector<Pl9Row> pl9_fill(const LedgerTables& t, const Pl9Params& p);
// Columns on the first part of a page: as many as fit 224 columns, at most 12.
std::size_t pl9_first_part(std::size_t columns);
void pl9_text(const LedgerTables& t, const Pl9Params& p, const std::vector<Pl9Row>& rows, Sink& out);
// The report with its layout form (one run).
void PL9();

}  // namespace reports::receipts
