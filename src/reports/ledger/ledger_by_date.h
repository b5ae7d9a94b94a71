#pragma once
// The ledger reports by date: the open receivables list ("Daftar Piutang", PL2), the
// receipts journal ("Daftar Pelunasan", PL3) and the payment punctuality evaluation
// ("REWARD", PENALTY).
#include <string>
#include <string_view>
#include <utility>

#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports {

// ---- Daftar Piutang -----------------------------------------------------------------
struct Pl2Params {
    std::string company;   // 4
    std::string customer;  // prefix, as typed
    std::string branch;    // prefix
    storage::Date start, end;
    std::string tipe;      // prefix
    int lines = 50;
};

// Opens the tables (PIUTANG in PIUTANG6 order); false when one fails (all closed).
bool pl2_open();
// The invoice rows of the period in date order; no page when the period holds no
// ledger row at all.
void pl2_text(const Pl2Params& p, Sink& out);
void pl2_sheet(const Pl2Params& p, sheet::Workbook& wb);
void PL2();

// ---- Daftar Pelunasan ----------------------------------------------------------------
struct Pl3Params {
    std::string company;
    std::string customer;
    std::string branch;
    storage::Date start, end;
    std::string sales;
    std::string tipe;
    int lines = 50;
    bool by_input = false;  // select by the input date CECKING instead of TANGGAL
};

// Opens GIRO (GIRO2), the ledger as "jualan" (PIUTANG3) and as PIUTANG (PIUTANG4).
bool pl3_open();
void pl3_text(const Pl3Params& p, Sink& out);
void pl3_sheet(const Pl3Params& p, sheet::Workbook& wb);
// The most memory the giro numbers of the lines are held in (past it the lines are
// joined with the giro register by sorting); 0 puts back the usual budget. For tests.
void pl3_giro_budget(std::size_t bytes);
// Date and due date of the invoice's "PIUT+" row (empty dates when there is none).
std::pair<storage::Date, storage::Date> CARITANGGALNOTA(std::string_view nota);
// mode 0: by receipt date; any other: by input date.
void PL3(int mode = 0);

// ---- Reward and penalty ------------------------------------------------------------------
struct PenaltyParams {
    std::string customer;  // prefix
    storage::Date start, end;
    std::string tipe;      // prefix
    std::string except;    // excluded types, as typed (30)
    int lines = 50;
};

// Opens the ledger (PIUTANG1) and GIRO (GIRO1).
bool penalty_open();
void penalty_text(const PenaltyParams& p, Sink& out);
void PENALTY();

// ---- Evaluasi tepat bayar ---------------------------------------------------------------
struct EvaluationParams {
    std::string code;      // customer prefix, or group prefix for the groups
    storage::Date start, end;
    std::string tipe;      // prefix
    int lines = 50;
    bool groups = false;   // PTBPD: per customer group
};

// Opens the ledger (PIUTANG1) and, for the groups, OTL_GRP and OTL_MBR.
bool evaluation_open(bool groups);
void evaluation_text(const EvaluationParams& p, Sink& out);
// Heading lines of the two reports (the widest gives the viewer's width).
int evaluation_width(bool groups);
void PTBPD2();
void PTBPD();

}  // namespace reports
