/*
 * Registers the GIROB action, which receives its first argument's text or an empty view when there
 * is none, then calls the other install routines in turn.
 */
#include "giro/install.h"

#include "giro/giro_entry.h"
#include "giro/giro3.h"
#include "reports/giro/giro_reports.h"
#include "reports/giro/register_reports.h"
#include "giro/install2.h"
#include "shell/menu.h"

namespace giro {

void install_actions() {
    shell::register_action("GIROB", [](const shell::ActionArgs& args) {
        GIROB(args.empty() ? std::string_view() : std::string_view(args[0].text));
    });
    install_giro2_actions();
    install_giro3_actions();
    install_girorep2_actions();
    install_girorep_actions();
}

}  // namespace giro
