#pragma once
// What is still owed as of a date: the open invoices one per line (PL12, text pages or
// a spreadsheet), and the balance of one invoice type per customer in five-year bands
// of the invoice year (LBDBT, through the line-buffer engine).
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::due {

struct Pl12Params {
    std::string company;        // 4, prefix of CODE_ID
    std::string customer;       // 9, prefix
    std::string nota;           // invoice prefix
    std::string branch;         // prefix of KDCB
    storage::Date from;         // earliest invoice date (empty: any)
    storage::Date date;         // report date
    std::string sales;          // salesman prefix
    std::string except_sales;   // salesman codes left out
    std::string tipe;           // type prefix
    std::string hide_types;     // types not shown
    bool include_tn = false;    // every kind beginning with "PIUT" counts
    bool titipan_only = false;  // only invoices handed over for collection
    int lines = 50;
};

bool pl12_open(LedgerTables& t);
// False when no ledger customer begins with the customer prefix (nothing written).
bool pl12_text(const LedgerTables& t, const Pl12Params& p, Sink& out);
bool pl12_sheet(const LedgerTables& t, const Pl12Params& p, sheet::Workbook& wb);

struct LbdbtParams {
    std::string customer;     // 9, prefix
    std::string tipe = "B ";  // type prefix
    storage::Date date;
    int lines = 55;
};

bool lbdbt_open(LedgerTables& t);
// Lines with the style letter "C"; false when no customer of RELASI begins with the
// prefix (nothing written).
bool lbdbt_lines(const LedgerTables& t, const LbdbtParams& p, Sink& out);

void PL12();
void LBDBT();

}  // namespace reports::due
