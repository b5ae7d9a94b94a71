#include "giro/install.h"

namespace giro {

void install_actions() {}

}  // namespace giro
