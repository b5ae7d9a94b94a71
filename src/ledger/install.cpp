#include "ledger/install.h"

#include "ledger/kwit.h"
#include "ledger/ltt.h"
#include "ledger/pt.h"
#include "ledger/receipt.h"
#include "ledger/titip.h"
#include "shell/menu.h"

namespace ledger {

void install_actions() {
    shell::register_action("LN", [](const shell::ActionArgs&) { LN(); });
    shell::register_action("CLN", [](const shell::ActionArgs&) { CLN(); });
    install_pt_actions();
    install_titip_actions();
    install_kwit_actions();
    install_ltt_actions();
}

}  // namespace ledger
