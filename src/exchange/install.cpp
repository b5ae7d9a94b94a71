#include "exchange/install.h"

namespace exchange {

void install_actions() {}

}  // namespace exchange
