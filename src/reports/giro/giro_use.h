#pragma once
// How giros were used on receipts: by receipt, by giro number and by customer.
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

struct UseParams {
    std::string company;   // CODE_ID over four characters; empty: every company
    std::string customer;  // prefix of RELASI
    std::string branch;    // prefix of KDCB
    reports::Period period;
    int lines = 50;
};
// RELASI, SETUP, GENERAL and GIRO; by_giro false: GIRO in date order (Giro6); true: in
// FORM+NOMOR order (Giro1).
std::optional<GiroTables> lbg1_open(bool by_giro);
void lbg1_text(const GiroTables& t, const UseParams& p, reports::Sink& out);   // grouped by receipt
void lbg1_sheet(const GiroTables& t, const UseParams& p, sheet::Workbook& wb);
void lbg11_text(const GiroTables& t, const UseParams& p, reports::Sink& out);  // grouped by giro number

struct RelParams {
    reports::Period period;  // range of TG_TERIMA
    std::string customer;
    int lines = 50;
};
// RELASI and GIRO (Giro7).
std::optional<GiroTables> lbg1rel_open();
void lbg1rel_text(const GiroTables& t, const RelParams& p, reports::Sink& out);

// Entries
void LBG1();
void LBG11();
void LBG1REL();

}  // namespace reports::giro
