/*
 * Binds report entry routines to named shell menu actions. PL1, PL1_, UMUR and UMRR are registered
 * here under their own names. Each is bound through a lambda that drops the ActionArgs the shell
 * passes, so these four take no input from the menu. The remaining actions are registered by the
 * install_*_actions functions, which are called one after another.
 */
#include "reports/install.h"

#include "reports/due/install_due2.h"
#include "reports/due/install_due3.h"
#include "reports/due/aging.h"
#include "reports/ledger/ledger_cards.h"
#include "reports/ledger/ledger_by_date.h"
#include "reports/ledger/customer_recaps.h"
#include "reports/deductions/cost_against_sales.h"
#include "reports/sales/sale_type_payments.h"
#include "reports/due/due_per_salesman.h"
#include "reports/sales/install_sales2.h"
#include "reports/sales/install_sales4.h"
#include "reports/sales/install_sales5.h"
#include "reports/sales/incentive_base.h"
#include "reports/due/monthly_recap.h"
#include "reports/sales/salesman_recaps.h"
#include "reports/sales/branch_evaluation.h"
#include "reports/sales/active_customers.h"
#include "shell/menu.h"

namespace reports {

void install_actions() {
    shell::register_action("PL1", [](const shell::ActionArgs&) { PL1(); });
    shell::register_action("PL1_", [](const shell::ActionArgs&) { PL1_(); });
    shell::register_action("UMUR", [](const shell::ActionArgs&) { UMUR(); });
    shell::register_action("UMRR", [](const shell::ActionArgs&) { UMRR(); });
    // Every action past the four direct bindings is registered by these calls, so a new report
    // group needs its install call here and its header included above.
    install_pl2_actions();
    install_due2_actions();
    install_due3_actions();
    install_pl5_actions();
    install_sales3_actions();
    install_pl8_actions();
    install_sales2_actions();
    install_sales1_actions();
    install_sales4_actions();
    install_sales5_actions();
    install_dpptd_actions();
    install_rhp3s_actions();
    install_hp30_actions();
    install_rbln_actions();
    install_rkpttnew_actions();
}

}  // namespace reports
