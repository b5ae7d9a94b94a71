#pragma once
// PL121: the balance per invoice as of a date with its payments, returns and
// deductions, text pages or a spreadsheet.
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::due {

// By customer group and then (unless only the groups are asked for) the customers in no
// group.
struct Pl121Params {
    std::string group;       // 9, prefix
    std::string customer;    // 9, prefix
    std::string tipe;        // 2, prefix
    storage::Date date;
    bool groups_only = false;
    std::string hide_types;  // types not shown
    int lines = 50;
};

bool pl121_open(LedgerTables& t);
void pl121_text(const LedgerTables& t, const Pl121Params& p, Sink& out);
void pl121_sheet(const LedgerTables& t, const Pl121Params& p, sheet::Workbook& wb);

void PL121();

}  // namespace reports::due
