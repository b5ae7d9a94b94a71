/*
 * Registers the OSZCAB, OMZCAB and OMZDIS turnover reports as shell actions; each lambda ignores
 * its arguments and runs the report.
 */
#include "reports/sales/install_sales2.h"

#include "reports/sales/net_turnover.h"
#include "shell/menu.h"

namespace reports {

void install_sales2_actions() {
    shell::register_action("OSZCAB", [](const shell::ActionArgs&) { OSZCAB(); });
    shell::register_action("OMZCAB", [](const shell::ActionArgs&) { OMZCAB(); });
    shell::register_action("OMZDIS", [](const shell::ActionArgs&) { OMZDIS(); });
}

}  // namespace reports
