#include "program/actions.h"

#include "deductions/install.h"
#include "documents/install.h"
#include "exchange/install.h"
#include "giro/install.h"
#include "ledger/install.h"
#include "reports/install.h"

namespace program {

void install_all_actions() {
    ledger::install_actions();
    giro::install_actions();
    exchange::install_actions();
    deductions::install_actions();
    documents::install_actions();
    reports::install_actions();
}

}  // namespace program
