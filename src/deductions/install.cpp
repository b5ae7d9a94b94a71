/*
 * Registers the ded2 actions and then the ppot actions with the menus.
 */
#include "deductions/install.h"

#include "deductions/ded2_install.h"
#include "deductions/deduction_requests.h"

namespace deductions {

void install_actions() {
    install_ded2_actions();
    install_ppot_actions();
}

}  // namespace deductions
