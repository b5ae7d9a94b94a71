/*
 * Registers the maintenance routines under the action names the menu uses, so choosing an entry
 * runs its routine. Each ignores its arguments except PASS, which passes on the first three
 * argument texts.
 */
#include "shell/maintenance.h"

#include "shell/backup.h"
#include "shell/menu.h"
#include "shell/login.h"
#include "shell/reindex.h"
#include "shell/setup_editors.h"
#include "shell/setup_table_editor.h"

namespace shell {

void install_maintenance() {
    register_action("INDEK", [](const ActionArgs&) { INDEK(); });
    register_action("RECEK", [](const ActionArgs&) { RECEK(); });
    register_action("ENVIRONMENT", [](const ActionArgs&) { ENVIRONMENT(); });
    register_action("GANTIDIR", [](const ActionArgs&) { GANTIDIR(); });
    register_action("COPRO", [](const ActionArgs&) { COPRO(); });
    register_action("STK1E", [](const ActionArgs&) { STK1E(); });
    // Called with the user's number, level and program codes.
    register_action("PASS", [](const ActionArgs& a) {
        // A missing argument becomes an empty text, so PASS always gets three values. By the time
        // this runs, run_action has already replaced variable arguments with their text.
        auto text = [&](std::size_t i) { return i < a.size() ? a[i].text : std::string(); };
        PASS(text(0), text(1), text(2));
    });
}

}  // namespace shell
