/*
 * Binds nine menu action names to giro entry routines of the same names. Each lambda ignores its
 * arguments and calls its routine with none, so these entries take no input from the menu.
 */
#include "giro/install2.h"

#include "giro/received_giro_followup.h"
#include "giro/giro_revisions.h"
#include "giro/branch_split.h"
#include "shell/menu.h"

namespace giro {

void install_giro2_actions() {
    shell::register_action("GIROTT", [](const shell::ActionArgs&) { GIROTT(); });
    shell::register_action("ITC", [](const shell::ActionArgs&) { ITC(); });
    shell::register_action("ITC2", [](const shell::ActionArgs&) { ITC2(); });
    shell::register_action("GRAKTIF", [](const shell::ActionArgs&) { GRAKTIF(); });
    shell::register_action("GRNONAKTIF", [](const shell::ActionArgs&) { GRNONAKTIF(); });
    shell::register_action("PCL", [](const shell::ActionArgs&) { PCL(); });
    shell::register_action("RCL", [](const shell::ActionArgs&) { RCL(); });
    shell::register_action("IGR1", [](const shell::ActionArgs&) { IGR1(); });
    // Registration is one call per name, made once when install_actions runs.
    shell::register_action("IGR2", [](const shell::ActionArgs&) { IGR2(); });
}

}  // namespace giro
