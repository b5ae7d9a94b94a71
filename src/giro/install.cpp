#include "giro/install.h"

#include "giro/giro.h"
#include "shell/menu.h"

namespace giro {

void install_actions() {
    shell::register_action("GIROB", [](const shell::ActionArgs& args) {
        GIROB(args.empty() ? std::string_view() : std::string_view(args[0].text));
    });
}

}  // namespace giro
