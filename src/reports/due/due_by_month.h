#pragma once
// Open receivable spread over the months of the year by due date, with columns for
// doubtful, last-year, consignment and returnable receivables: per salesman in
// thousands (PL10A) and per customer in rupiah (MNZ).
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::due {

struct Pl10aParams {
    std::string company;   // prefix on CODE_ID, 4
    std::string customer;  // prefix, 9
    std::string nota;      // "Surat Jalan" prefix
    std::string branch;    // prefix on KDCB, 6
    storage::Date d1, d2, d3;  // sales, due and receipts up to
    std::string tipe;      // type prefix
    std::string except;    // "Kecuali Tipe"
};

// Opens the report's tables (ledger on PIUTANG1); false when one fails (all closed).
bool pl10a_open(LedgerTables& t);
// The one text page over the open tables; false when no ledger row begins with the
// customer prefix (nothing is written then).
bool pl10a_text(const LedgerTables& t, const Pl10aParams& p, Sink& out);
// The same as a workbook sheet (not saved); false as above.
bool pl10a_sheet(const LedgerTables& t, const Pl10aParams& p, sheet::Workbook& wb);

void PL10A();

// The same spread per customer in rupiah (MNZ).
struct MnzParams {
    std::string company, customer, sales, branch;
    storage::Date d1, d2, d3;
    std::string tipe;
    int lines = 50;  // customers per page
};
bool mnz_open(LedgerTables& t);
// The text pages over the open tables; false when no ledger row begins with the
// customer prefix (nothing is written then).
bool mnz_text(const LedgerTables& t, const MnzParams& p, Sink& out);
// The same as a workbook sheet (not saved); false as above.
bool mnz_sheet(const LedgerTables& t, const MnzParams& p, sheet::Workbook& wb);
void MNZ();

}  // namespace reports::due
