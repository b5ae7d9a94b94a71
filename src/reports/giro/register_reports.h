#pragma once
// Balance, movement, card and audit reports of the giro register.
#include <optional>
#include <string>
#include <string_view>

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

// Whether a register row of `row_branch` and kind `form` counts for the chosen branch
// (every row when none is chosen), by the user's branch PERWAKILAN.
bool SESUIKONDISI(std::string_view row_branch, std::string_view chosen, std::string_view form);

// Opens RELASI, SETUP, GIRO (Giro2 controlling, every index attached) and PIUTANG
// (piutang3) for the giro reports: their areas, or nothing (all closed) when one fails.
std::optional<GiroTables> girorep_open();

// Balance per number on a date (SG1_, SG1).
struct SaldoParams {
    std::string kind = "GIRO";  // "GIRO" or "RETR"
    std::string nomor, cabang, relasi;
    storage::Date per;
    int lines = 50;
};
void sg1_text(const GiroTables& t, const SaldoParams& p, reports::Sink& out);
void sg1_sheet(const GiroTables& t, const SaldoParams& p, sheet::Workbook& wb);

// Movement of a period with the opening balance (SG12_).
struct MutasiParams {
    std::string kind = "GIRO";
    std::string cabang, relasi;
    reports::Period period;
    int lines = 50;
};
void sg12_text(const GiroTables& t, const MutasiParams& p, reports::Sink& out);

// Card of one number (KGR).
struct KartuParams {
    std::string kind = "GIRO";
    std::string cabang, nomor;
    int lines = 50;
};
// True when the number has a row under the kind group in the register (whose order and
// place are put back).
bool kgr_exists(storage::WorkArea& giros, std::string_view kind, std::string_view nomor);
void kgr_text(const GiroTables& t, const KartuParams& p, reports::Sink& out);
void kgr_sheet(const GiroTables& t, const KartuParams& p, sheet::Workbook& wb);

// Use of the giros received by a branch in a period, per customer (AGR_).
struct AuditParams {
    std::string cabang;
    reports::Period period;
    int lines = 50;
};
void agr_text(const GiroTables& t, const AuditParams& p, reports::Sink& out);

void SG1_(std::string_view kind);
void SG1(std::string_view kind);
void SG12_(std::string_view kind);
void KGR(std::string_view kind);
void AGR_(std::string_view kind);

}  // namespace reports::giro
