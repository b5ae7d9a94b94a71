/*
 * Registers PPJ as a shell action that ignores its arguments.
 */
#include "reports/sales/install_sales5.h"

#include "reports/sales/sales_vs_receivables.h"
#include "shell/menu.h"

namespace reports {

void install_sales5_actions() {
    shell::register_action("PPJ", [](const shell::ActionArgs&) { PPJ(); });
}

}  // namespace reports
