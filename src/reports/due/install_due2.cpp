#include "reports/due/install_due2.h"

#include "reports/due/pl13.h"
#include "shell/menu.h"

namespace reports {

void install_due2_actions() {
    shell::register_action("MNK", [](const shell::ActionArgs&) { MNK(); });
    shell::register_action("PL13", [](const shell::ActionArgs&) { PL13(); });
    shell::register_action("MND", [](const shell::ActionArgs&) { MND(); });
}

}  // namespace reports
