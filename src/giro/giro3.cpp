/*
 * Binds five menu action names to the register clean-ups and the deduction voucher entry. Only
 * GPOT takes an argument: the text of the first action argument, or an empty view when none is
 * passed.
 */
#include "giro/giro3.h"

#include "giro/voucher_entry.h"
#include "giro/register_cleanup.h"
#include "shell/menu.h"

namespace giro {

void install_giro3_actions() {
    shell::register_action("GRDBL", [](const shell::ActionArgs&) { GRDBL(); });
    shell::register_action("PTDBL", [](const shell::ActionArgs&) { PTDBL(); });
    shell::register_action("CHKGIRO", [](const shell::ActionArgs&) { CHKGIRO(); });
    shell::register_action("TTPGR", [](const shell::ActionArgs&) { TTPGR(); });
    shell::register_action("GPOT", [](const shell::ActionArgs& args) {
        GPOT(args.empty() ? std::string_view() : std::string_view(args[0].text));
    });
}

}  // namespace giro
