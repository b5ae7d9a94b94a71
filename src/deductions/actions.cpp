// The deductions' menu actions, in the order they appear on the menus and tool pop-ups.
#include "deductions/actions.h"

#include "deductions/cost_journal.h"
#include "deductions/credit_control.h"
#include "deductions/deduction_requests.h"
#include "deductions/deduction_vouchers.h"
#include "deductions/request_print.h"
#include "deductions/voucher_memos.h"
#include "shell/menu.h"

namespace deductions {

namespace {

using shell::no_args;

const shell::ActionTable kActions = {
    // TOOLS
    {"TPOP", no_args(TPOP)},
    // TOOLS: POTONGAN PIUTANG
    {"BPT1", no_args(BPT1)},
    {"BPT2", no_args(BPT2)},
    {"IPOTDRAF", no_args(IPOTDRAF)},
    {"CPOTDRAF", no_args(CPOTDRAF)},
    {"APOTDRAF", no_args(APOTDRAF)},
    {"RPOTDRAF", no_args(RPOTDRAF)},
    {"MEMBPT", no_args(MEMBPT)},
    {"CMEMBPT", no_args(CMEMBPT)},
    {"BPT9", no_args(BPT9)},
    {"BPT90", no_args(BPT90)},
    // Proses: Sistem Terkunci
    {"OVER", no_args(OVER)},
    {"GOVER", no_args(GOVER)},
    {"BLIST", no_args(BLIST)},
};

}  // namespace

void install_actions() { shell::register_actions(kActions); }

}  // namespace deductions
