#include "reports/install.h"

namespace reports {

void install_actions() {}

}  // namespace reports
