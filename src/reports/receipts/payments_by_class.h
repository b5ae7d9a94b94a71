#pragma once
// Payments per invoice of a salesman range over user-defined payment-class columns: the
// receivable, what was paid before the period, and the period's payments spread over
// the columns; a second page part carries the columns that do not fit (PL11).
#include <string>
#include <vector>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace reports::receipts {

struct Pl11Params {
    std::string code;                   // layout code
    std::string name;                   // report name
    std::string sales_from, sales_to;   // salesman range
    Period period;           // the period
    std::string customer;               // prefix
    std::string company;
    std::vector<std::string> columns;   // codes in use ("TOTAL" allowed)
};

struct Pl11Row {
    std::string relasi, nama, kota, nota, sales, no_tt;
    storage::Date tg_nota, tg_tt;
    storage::Decimal piutang, terbayar;
    std::vector<storage::Decimal> v;  // one a column
};

// The tables of the report, as pl11_open opens them.
struct Pl11Tables {
    storage::WorkArea* ledger = nullptr;     // PIUTANG in PIUTANG5 order
    storage::WorkArea* customers = nullptr;  // RELASI
    storage::WorkArea* settings = nullptr;   // SETUP: the layouts and the payment codes' names
    storage::WorkArea* general = nullptr;    // GENERAL: the companies' names
};
// Opens RELASI, SETUP, GENERAL and the ledger in PIUTANG5 order; false when one fails
// (all closed).
bool pl11_open(Pl11Tables& t);
// The invoices of the salesman range with a column sum or an open balance; empty when
// the first salesman is not in the ledger.
std::vector<Pl11Row> pl11_fill(const Pl11Tables& t, const Pl11Params& p);
// Columns on the main page part: added while its width stays below 224, at most 7.
std::size_t pl11_first_part(std::size_t columns);
void pl11_text(const Pl11Tables& t, const Pl11Params& p, const std::vector<Pl11Row>& rows, Sink& out);
// The layout form and the report, until the form is left.
void PL11();

}  // namespace reports::receipts
