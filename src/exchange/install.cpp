#include "exchange/install.h"

#include "exchange/eks.h"
#include "shell/menu.h"

namespace exchange {

void install_actions() {
    shell::register_action("EKS", [](const shell::ActionArgs&) { EKS(); });
}

}  // namespace exchange
