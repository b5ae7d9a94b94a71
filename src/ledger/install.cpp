#include "ledger/install.h"

namespace ledger {

void install_actions() {}

}  // namespace ledger
