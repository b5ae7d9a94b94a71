// The shell's menu actions, in the order they appear on the menus.
#include "shell/actions.h"

#include "shell/backup.h"
#include "shell/laser_printer.h"
#include "shell/login.h"
#include "shell/menu.h"
#include "shell/reindex.h"
#include "shell/setup_editors.h"
#include "shell/setup_table_editor.h"

namespace shell {

namespace {

const ActionTable kActions = {
    // Proses
    {"INDEK", no_args(INDEK)},
    // Maintenance
    {"ENVIRONMENT", no_args(ENVIRONMENT)},
    {"RECEK", no_args(RECEK)},
    {"GANTIDIR", [](const ActionArgs&) { GANTIDIR(); }},
    // Called with the user's number, level and program codes.
    {"PASS",
     [](const ActionArgs& a) {
         auto text = [&](std::size_t i) { return i < a.size() ? a[i].text : std::string(); };
         PASS(text(0), text(1), text(2));
     }},
    {"SETMGRN", no_args(SETMGRN)},
    {"COPRO", no_args(COPRO)},
    {"STK1E", no_args(STK1E)},
};

}  // namespace

void install_actions() { register_actions(kActions); }

}  // namespace shell
