/*
 * Hooks the ledger's entry routines into the shell menu: LN and CLN are registered here by action
 * name, and the other groups through their own install calls.
 */
#include "ledger/install.h"

#include "ledger/kwitansi.h"
#include "reports/receipts/receipt_listings.h"
#include "ledger/receivable_entry.h"
#include "ledger/receipts.h"
#include "ledger/other_branch_collection.h"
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
