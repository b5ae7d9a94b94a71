/*
 * Registers HP3B, MNB and EPT as shell actions under those names; each lambda ignores the action
 * arguments and runs that report.
 */
#include "reports/sales/install_sales4.h"

#include "reports/sales/receivable_payment_recap.h"
#include "reports/sales/movement_recap.h"
#include "shell/menu.h"

namespace reports {

void install_sales4_actions() {
    shell::register_action("HP3B", [](const shell::ActionArgs&) { HP3B(); });
    shell::register_action("MNB", [](const shell::ActionArgs&) { MNB(); });
    shell::register_action("EPT", [](const shell::ActionArgs&) { EPT(); });
}

}  // namespace reports
