#include "deductions/install.h"

#include "deductions/ded2_install.h"

namespace deductions {

void install_actions() {
    install_ded2_actions();
}

}  // namespace deductions
