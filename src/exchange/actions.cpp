// The exchange's menu actions, in the order they appear on the menus and tool pop-ups.
#include "exchange/actions.h"

#include "exchange/cross_branch_documents.h"
#include "exchange/giro_exchange.h"
#include "exchange/journal_exchange.h"
#include "exchange/period_closing.h"
#include "exchange/period_export.h"
#include "exchange/period_import.h"
#include "exchange/revision_exchange.h"
#include "shell/menu.h"

namespace exchange {

namespace {

using shell::no_args;

const shell::ActionTable kActions = {
    // TOOLS: KIRIM JURNAL BALIK
    {"J1", no_args(J1)},
    {"J2", no_args(J2)},
    {"J3", no_args(J3)},
    {"J4", no_args(J4)},
    // TOOLS: BG U/ CABANG LAIN
    {"BG1", no_args(BG1)},
    {"BG3", no_args(BG3)},
    {"BG4", no_args(BG4)},
    {"BG5", no_args(BG5)},
    // TOOLS: RETUR U/ CABANG LAIN
    {"RT1", no_args(RT1)},
    {"RT3", no_args(RT3)},
    {"RT4", no_args(RT4)},
    {"RT5", no_args(RT5)},
    // TOOLS: REVISI PIUTANG
    {"RV1", no_args(RV1)},
    {"RV3", no_args(RV3)},
    {"RV4", no_args(RV4)},
    // TOOLS: DATA CROSS DOC
    {"CD1", no_args(CD1)},
    {"CD2", no_args(CD2)},
    {"CD3", no_args(CD3)},
    {"CD4", no_args(CD4)},
    {"CD5", no_args(CD5)},
    // Laporan: Target Piutang
    {"CSALDO", no_args(CSALDO)},
    // Proses
    {"EKS", no_args(EKS)},
    {"SIMP", no_args(SIMP)},
    {"IMP", no_args(IMP)},
    {"TTB", no_args(TTB)},
    {"TUTUP", no_args(TUTUP)},
};

}  // namespace

void install_actions() { shell::register_actions(kActions); }

}  // namespace exchange
