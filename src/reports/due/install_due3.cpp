/*
 * Binds seven menu action names to the due-per-month, product and settlement report entry points.
 * Each lambda ignores its ActionArgs and calls the function of the same name. install_due3_actions
 * has to run before the menu can dispatch these names.
 */
#include "reports/due/install_due3.h"

#include "reports/sales/product_sales.h"
#include "reports/due/due_by_month.h"
#include "reports/receipts/payments_by_class.h"
#include "reports/receipts/settlement_recap.h"
#include "shell/menu.h"

namespace reports {

// Each registration pairs a menu action string with a parameterless report function. The headers
// included above declare these functions.
void install_due3_actions() {
    shell::register_action("MNZ", [](const shell::ActionArgs&) { MNZ(); });
    shell::register_action("PL10", [](const shell::ActionArgs&) { PL10(); });
    shell::register_action("PL11", [](const shell::ActionArgs&) { PL11(); });
    shell::register_action("PL10A", [](const shell::ActionArgs&) { PL10A(); });
    shell::register_action("PL14", [](const shell::ActionArgs&) { PL14(); });
    shell::register_action("PLPOT", [](const shell::ActionArgs&) { PLPOT(); });
    shell::register_action("P10", [](const shell::ActionArgs&) { P10(); });
}

}  // namespace reports
