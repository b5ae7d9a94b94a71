#include "exchange/install.h"

#include "exchange/bgc.h"
#include "exchange/eks.h"
#include "exchange/rtc.h"
#include "exchange/ttbk.h"
#include "shell/menu.h"

namespace exchange {

void install_actions() {
    shell::register_action("EKS", [](const shell::ActionArgs&) { EKS(); });
    install_closing_actions();
    install_ex3_actions();
    install_ex2_actions();
}

}  // namespace exchange
