// Registers the collection-for-another-branch entries and the receipt import with the
// menu under their action names.
#include "ledger/other_branch_collection.h"
#include "shell/menu.h"

namespace ledger {

// Each name maps to a routine that takes no arguments except T2, whose handler converts the first
// menu argument.
void install_titip_actions() {
    using shell::ActionArgs;
    shell::register_action("T1", [](const ActionArgs&) { T1(); });
    shell::register_action("T5", [](const ActionArgs&) { T5(); });
    shell::register_action("T2", [](const ActionArgs& a) {
        // T2 gets the first argument as an int only when it is a number; no arguments, or a
        // non-numeric first one, give 0.
        T2(!a.empty() && a[0].kind == shell::ActionArg::Kind::Number ? static_cast<int>(a[0].number) : 0);
    });
    shell::register_action("T31", [](const ActionArgs&) { T31(); });
    shell::register_action("T3", [](const ActionArgs&) { T3(); });
    shell::register_action("T4", [](const ActionArgs&) { T4(); });
    shell::register_action("P1", [](const ActionArgs&) { P1(); });
    shell::register_action("P2", [](const ActionArgs&) { P2(); });
    shell::register_action("P3", [](const ActionArgs&) { P3(); });
    shell::register_action("P4", [](const ActionArgs&) { P4(); });
    shell::register_action("P5", [](const ActionArgs&) { P5(); });
    shell::register_action("IMPORTT", [](const ActionArgs&) { IMPORTT(); });
}

}  // namespace ledger
