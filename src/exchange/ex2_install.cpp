/*
 * Registers the giro, return-note and journal exchange entries as shell actions under their menu
 * codes, each wrapped so the action's arguments are ignored.
 */
#include "exchange/giro_exchange.h"
#include "exchange/journal_exchange.h"
#include "shell/menu.h"

namespace exchange {

void install_ex2_actions() {
    const auto reg = [](std::string_view name, void (*f)()) {
        shell::register_action(std::string(name), [f](const shell::ActionArgs&) { f(); });
    };
    reg("BG1", BG1);
    reg("RT1", RT1);
    reg("BG3", BG3);
    reg("BG4", BG4);
    reg("BG5", BG5);
    reg("RT3", RT3);
    reg("RT4", RT4);
    reg("RT5", RT5);
    reg("J1", J1);
    reg("J2", J2);
    reg("J3", J3);
    reg("J4", J4);
}

}  // namespace exchange
