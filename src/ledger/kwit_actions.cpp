// Registers the kwitansi and collection-list entries with the menu under their action
// names.
#include "ledger/collection_lists.h"
#include "ledger/kwitansi.h"
#include "shell/menu.h"

namespace ledger {

// Each lambda ignores the menu's arguments and calls the routine of the same name, so the action
// name is the only link between a menu entry and its routine.
void install_kwit_actions() {
    shell::register_action("KW1", [](const shell::ActionArgs&) { KW1(); });
    shell::register_action("KW2", [](const shell::ActionArgs&) { KW2(); });
    shell::register_action("KW3", [](const shell::ActionArgs&) { KW3(); });
    shell::register_action("KW11", [](const shell::ActionArgs&) { KW11(); });
    shell::register_action("KW22", [](const shell::ActionArgs&) { KW22(); });
    // The collection-list routines share this installer with the kwitansi ones.
    shell::register_action("DT1", [](const shell::ActionArgs&) { DT1(); });
    shell::register_action("DT2", [](const shell::ActionArgs&) { DT2(); });
    shell::register_action("DT3", [](const shell::ActionArgs&) { DT3(); });
}

}  // namespace ledger
