// The giro register's menu actions, in the order they appear on the menus and tool
// pop-ups.
#include "giro/actions.h"

#include "giro/branch_split.h"
#include "giro/giro_entry.h"
#include "giro/giro_revisions.h"
#include "giro/received_giro_followup.h"
#include "giro/register_cleanup.h"
#include "giro/voucher_entry.h"
#include "shell/menu.h"

namespace giro {

namespace {

using shell::ActionArgs;
using shell::no_args;

// The first argument as text; none: empty.
std::string_view first_text(const ActionArgs& a) { return a.empty() ? std::string_view() : std::string_view(a[0].text); }

const shell::ActionTable kActions = {
    // Input: PELUNASAN
    {"PCL", no_args(PCL)},
    {"RCL", no_args(RCL)},
    // Called with the kind: "BG", "CS" or "BT".
    {"GIROB", [](const ActionArgs& a) { GIROB(first_text(a)); }},
    {"GIROTT", no_args(GIROTT)},
    {"ITC", no_args(ITC)},
    {"ITC2", no_args(ITC2)},
    {"GRAKTIF", no_args(GRAKTIF)},
    {"GRNONAKTIF", no_args(GRNONAKTIF)},
    // TOOLS: HAPUS DATA DOBEL
    {"GRDBL", no_args(GRDBL)},
    {"PTDBL", no_args(PTDBL)},
    // Proses: Revisi Giro
    {"IGR1", no_args(IGR1)},
    {"IGR2", no_args(IGR2)},
    // Maintenance
    {"CHKGIRO", no_args(CHKGIRO)},

    // On no menu: the register purge and the deduction voucher entry.
    {"TTPGR", no_args(TTPGR)},
    {"GPOT", [](const ActionArgs& a) { GPOT(first_text(a)); }},
};

}  // namespace

void install_actions() { shell::register_actions(kActions); }

}  // namespace giro
