#pragma once
// How giros were used on receipts: by receipt, by giro number and by customer.
// The builders expect their tables open (the *_open routines) and write to a sink or
// a workbook; the entry routines run the parameter screens.
#include <string>

#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::giro {

struct UseParams {
    std::string company;   // CODE_ID over four characters; empty: every company
    std::string customer;  // prefix of RELASI
    std::string branch;    // prefix of KDCB
    reports::Period period;
    int lines = 50;
};
// by_giro false: GIRO in date order (Giro6); true: in FORM+NOMOR order (Giro1).
bool lbg1_open(bool by_giro);
void lbg1_text(const UseParams& p, reports::Sink& out);   // grouped by receipt
void lbg1_sheet(const UseParams& p, sheet::Workbook& wb);
void lbg11_text(const UseParams& p, reports::Sink& out);  // grouped by giro number

struct RelParams {
    reports::Period period;  // range of TG_TERIMA
    std::string customer;
    int lines = 50;
};
bool lbg1rel_open();
void lbg1rel_text(const RelParams& p, reports::Sink& out);

// Entries
void LBG1();
void LBG11();
void LBG1REL();

}  // namespace reports::giro
