/*
 * Registers the EKS entry with the menus, then lets the closing, ex3 and ex2 groups register their
 * own entries.
 */
#include "exchange/install.h"

#include "exchange/giro_exchange.h"
#include "exchange/period_export.h"
#include "exchange/revision_exchange.h"
#include "exchange/period_closing.h"
#include "shell/menu.h"

namespace exchange {

void install_actions() {
    shell::register_action("EKS", [](const shell::ActionArgs&) { EKS(); });
    install_closing_actions();
    install_ex3_actions();
    install_ex2_actions();
}

}  // namespace exchange
