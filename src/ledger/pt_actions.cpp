// Registers the receivable entry, the reversing journal and the ledger browse with the
// menu under its action names.
#include "ledger/receivable_entry.h"
#include "shell/menu.h"

namespace ledger {

void install_pt_actions() {
    shell::register_action("PT1", [](const shell::ActionArgs&) { PT1(); });
    shell::register_action("PT2", [](const shell::ActionArgs&) { PT2(); });
    shell::register_action("BROS", [](const shell::ActionArgs&) { BROS(); });
}

}  // namespace ledger
