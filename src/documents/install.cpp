/*
 * Registers each documents entry routine under its menu action name; FRCHS1 takes its kind from
 * the first argument's text and falls back to free cash when there are no arguments.
 */
#include "documents/install.h"

#include "documents/late_note_approvals.h"
#include "documents/free_cash_requests.h"
#include "documents/delivery_note_print.h"
#include "shell/menu.h"

namespace documents {

void install_actions() {
    shell::register_action("STK2E", [](const shell::ActionArgs&) { STK2E(); });
    shell::register_action("FRCHS1", [](const shell::ActionArgs& a) {
        FRCHS1(a.empty() ? std::string(kFreeCash) : a.front().text);
    });
    shell::register_action("FRCHS2", [](const shell::ActionArgs&) { FRCHS2(); });
    shell::register_action("LAPFRCHS", [](const shell::ActionArgs&) { LAPFRCHS(); });
    shell::register_action("KAPP", [](const shell::ActionArgs&) { KAPP(); });
    shell::register_action("CAPP", [](const shell::ActionArgs&) { CAPP(); });
    shell::register_action("IAPP", [](const shell::ActionArgs&) { IAPP(); });
}

}  // namespace documents
