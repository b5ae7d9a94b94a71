#include "deductions/ded2_install.h"

#include "deductions/over.h"
#include "shell/menu.h"

namespace deductions {

void install_ded2_actions() {
    shell::register_action("OVER", [](const shell::ActionArgs&) { OVER(); });
    shell::register_action("GOVER", [](const shell::ActionArgs&) { GOVER(); });
    shell::register_action("BLIST", [](const shell::ActionArgs&) { BLIST(); });
}

}  // namespace deductions
