/*
 * Binds the giro report actions to their report routines. All but LGR ignore their arguments; LGR
 * is the only one whose behaviour depends on what the menu passes.
 */
#include "reports/giro/giro_reports.h"
#include "shell/menu.h"

namespace giro {

void install_girorep2_actions() {
    shell::register_action("LBG1", [](const shell::ActionArgs&) { LBG1(); });
    shell::register_action("LBG11", [](const shell::ActionArgs&) { LBG11(); });
    shell::register_action("LBG1REL", [](const shell::ActionArgs&) { LBG1REL(); });
    shell::register_action("LBG2", [](const shell::ActionArgs&) { LBG2(); });
    shell::register_action("LBG3", [](const shell::ActionArgs&) { LBG3(); });
    shell::register_action("LBG4", [](const shell::ActionArgs&) { LBG4(); });
    shell::register_action("REGR", [](const shell::ActionArgs&) { REGR(); });
    // "Giro cair" with true, "Giro belum cair" with false.
    shell::register_action("LGR", [](const shell::ActionArgs& args) {
        // With no argument LGR runs with true; otherwise the first argument's logical value
        // chooses.
        LGR(args.empty() || args[0].logical);
    });
}

}  // namespace giro
