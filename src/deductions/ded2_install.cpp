/*
 * Binds fifteen menu action names to the parameterless procedures of the same names for customer
 * locks, deduction vouchers and memos, payment evaluations, deduction lists and the cost journal.
 * Every binding ignores the action arguments it is given. Nothing here runs the procedures; they
 * run only when the menu dispatches a name after install_ded2_actions has been called.
 */
#include "deductions/ded2_install.h"

#include "deductions/deduction_vouchers.h"
#include "deductions/request_print.h"
#include "reports/deductions/payment_evaluation.h"
#include "reports/deductions/deduction_lists.h"
#include "deductions/voucher_memos.h"
#include "deductions/credit_control.h"
#include "deductions/cost_journal.h"
#include "shell/menu.h"

namespace deductions {

// Each register_action call pairs a name with a lambda that discards its ActionArgs, so the menu
// entries cannot pass parameters to these procedures.
void install_ded2_actions() {
    shell::register_action("OVER", [](const shell::ActionArgs&) { OVER(); });
    shell::register_action("GOVER", [](const shell::ActionArgs&) { GOVER(); });
    shell::register_action("BLIST", [](const shell::ActionArgs&) { BLIST(); });
    shell::register_action("BPT1", [](const shell::ActionArgs&) { BPT1(); });
    shell::register_action("BPT2", [](const shell::ActionArgs&) { BPT2(); });
    shell::register_action("BPT9", [](const shell::ActionArgs&) { BPT9(); });
    shell::register_action("BPT90", [](const shell::ActionArgs&) { BPT90(); });
    shell::register_action("MEMBPT", [](const shell::ActionArgs&) { MEMBPT(); });
    shell::register_action("CMEMBPT", [](const shell::ActionArgs&) { CMEMBPT(); });
    shell::register_action("CPOTDRAF", [](const shell::ActionArgs&) { CPOTDRAF(); });
    shell::register_action("EVA1D", [](const shell::ActionArgs&) { EVA1D(); });
    shell::register_action("EVA2D", [](const shell::ActionArgs&) { EVA2D(); });
    shell::register_action("BPT3", [](const shell::ActionArgs&) { BPT3(); });
    shell::register_action("DFDRAF", [](const shell::ActionArgs&) { DFDRAF(); });
    shell::register_action("TPOP", [](const shell::ActionArgs&) { TPOP(); });
}

}  // namespace deductions
