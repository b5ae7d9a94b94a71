#pragma once
// The cleared and uncleared giro lists.
// The builders expect their tables open (the *_open routines) and write to a sink or
// a workbook; the entry routines run the parameter screens.
#include <optional>
#include <string>

#include "reports/giro/giro_tables.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::giro {

struct ClearParams {
    bool cleared = true;
    std::string branch, customer, account;
    reports::Period period;
    bool voucher = false;  // false: giros whose KET begins with "VOUCHER" left out
    int lines = 50;
};
// RELASI, SETUP, the chart of accounts (mastacc under "account") and GIRO (Giro1).
std::optional<GiroTables> lgr_open();
void lgr_text(const GiroTables& t, const ClearParams& p, reports::Sink& out);
void lgr_sheet(const GiroTables& t, const ClearParams& p, sheet::Workbook& wb);
// The output width of the text list.
int lgr_width(const ClearParams& p);

// Entries
void LGR(bool cleared);

}  // namespace reports::giro
