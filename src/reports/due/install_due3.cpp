#include "reports/due/install_due3.h"

#include "reports/due/p10.h"
#include "reports/due/pl10.h"
#include "reports/due/pl11.h"
#include "reports/due/pl14.h"
#include "shell/menu.h"

namespace reports {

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
