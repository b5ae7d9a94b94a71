/*
 * Installs the menu actions in a fixed order: the shell's first, then those of the ledger, giro,
 * exchange, deductions, documents and reports subsystems.
 */
#include "program/actions.h"

#include "deductions/actions.h"
#include "documents/actions.h"
#include "exchange/actions.h"
#include "giro/actions.h"
#include "ledger/actions.h"
#include "reports/actions.h"
#include "shell/actions.h"

namespace program {

void install_all_actions() {
    shell::install_actions();
    ledger::install_actions();
    giro::install_actions();
    exchange::install_actions();
    deductions::install_actions();
    documents::install_actions();
    reports::install_actions();
}

}  // namespace program
