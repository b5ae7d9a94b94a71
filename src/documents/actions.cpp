// The documents' menu actions, in the order they appear on the menus and tool pop-ups.
#include "documents/actions.h"

#include "documents/delivery_note_print.h"
#include "documents/free_cash_requests.h"
#include "documents/late_note_approvals.h"
#include "shell/menu.h"

namespace documents {

namespace {

using shell::ActionArgs;
using shell::no_args;

const shell::ActionTable kActions = {
    // Input
    {"STK2E", no_args(STK2E)},
    // TOOLS: PENGAJUAN FREE CASH; called with the kind, "FRCSH" or "FGOOD".
    {"FRCHS1", [](const ActionArgs& a) { FRCHS1(a.empty() ? std::string(kFreeCash) : a.front().text); }},
    {"FRCHS2", no_args(FRCHS2)},
    // Proses: Approval
    {"KAPP", no_args(KAPP)},
    {"CAPP", no_args(CAPP)},
    {"IAPP", no_args(IAPP)},
};

}  // namespace

void install_actions() { shell::register_actions(kActions); }

}  // namespace documents
