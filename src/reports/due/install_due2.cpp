/*
 * Binds eight menu action names to report entry points. Each registered lambda ignores its
 * ActionArgs and calls the function of the same name, so a name chosen from the menu runs its
 * report with no arguments. install_due2_actions has to run before the menu can dispatch any of
 * these names.
 */
#include "reports/due/install_due2.h"

#include "reports/due/payment_age.h"
#include "reports/due/open_invoices.h"
#include "reports/due/due_classes.h"
#include "shell/menu.h"

namespace reports {

// Every action is registered by name through shell::register_action. Adding a report here only
// needs its header included above and one more line of the same form.
void install_due2_actions() {
    shell::register_action("MNK", [](const shell::ActionArgs&) { MNK(); });
    shell::register_action("PL13", [](const shell::ActionArgs&) { PL13(); });
    shell::register_action("MND", [](const shell::ActionArgs&) { MND(); });
    shell::register_action("PL12", [](const shell::ActionArgs&) { PL12(); });
    shell::register_action("LBDBT", [](const shell::ActionArgs&) { LBDBT(); });
    shell::register_action("PL121", [](const shell::ActionArgs&) { PL121(); });
    shell::register_action("KPIUMUR", [](const shell::ActionArgs&) { KPIUMUR(); });
    shell::register_action("RKPIUMUR", [](const shell::ActionArgs&) { RKPIUMUR(); });
}

}  // namespace reports
