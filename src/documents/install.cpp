#include "documents/install.h"

namespace documents {

void install_actions() {}

}  // namespace documents
