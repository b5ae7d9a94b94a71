#pragma once
// The reports of giros and returns passed to other branches.
#include <optional>
#include <string>

#include "reports/giro/giro_tables.h"
#include "storage/date.h"
#include "reports/kernel/period.h"

namespace reports {
class Sink;
}
namespace sheet {
class Workbook;
}

namespace reports::giro {

// Giros and returns of one branch passed to or used by the other branches.
enum class BranchReport { Passed, Used, Before, Bounced, Returns };  // CBLAIN21, 22, 23, 24, RTLAIN21
struct LainParams {
    BranchReport kind = BranchReport::Passed;
    std::string cabang;
    reports::Period period;
    int lines = 55;
};
// The tables of the giro reports (girorep_open), the ledger in PIUTANG6 order for the
// payments made before; nothing when one failed to open.
std::optional<GiroTables> cblain_open(BranchReport kind);
// Columns of a text line of the report.
int cblain_width(BranchReport kind);
void cblain_text(const GiroTables& t, const LainParams& p, reports::Sink& out);
void cblain_sheet(const GiroTables& t, const LainParams& p, sheet::Workbook& wb);
// The cut-over date of the payments made with giros received earlier.
storage::Date cblain_cutover();

void CBLAIN21();
void CBLAIN22();
void CBLAIN23();
void CBLAIN24();
void RTLAIN21();

}  // namespace reports::giro
