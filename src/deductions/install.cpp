#include "deductions/install.h"

namespace deductions {

void install_actions() {}

}  // namespace deductions
