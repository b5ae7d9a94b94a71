// The ledger's menu actions, in the order they appear on the menus and tool pop-ups.
#include "ledger/actions.h"

#include "ledger/collection_lists.h"
#include "ledger/kwitansi.h"
#include "ledger/other_branch_collection.h"
#include "ledger/receipts.h"
#include "ledger/receivable_entry.h"
#include "shell/menu.h"

namespace ledger {

namespace {

using shell::ActionArgs;
using shell::no_args;

const shell::ActionTable kActions = {
    // Input
    {"PT1", no_args(PT1)},
    {"PT2", no_args(PT2)},
    {"LN", no_args(LN)},
    {"CLN", no_args(CLN)},
    {"IMPORTT", no_args(IMPORTT)},
    {"BROS", no_args(BROS)},
    // TOOLS: collections for another branch
    {"T1", no_args(T1)},
    {"T5", no_args(T5)},
    {"T2",
     [](const ActionArgs& a) {
         T2(!a.empty() && a[0].kind == shell::ActionArg::Kind::Number ? static_cast<int>(a[0].number) : 0);
     }},
    {"T31", no_args(T31)},
    {"T3", no_args(T3)},
    {"T4", no_args(T4)},
    {"P1", no_args(P1)},
    {"P2", no_args(P2)},
    {"P3", no_args(P3)},
    {"P4", no_args(P4)},
    {"P5", no_args(P5)},
    // Input: collection lists and kwitansi
    {"DT1", no_args(DT1)},
    {"DT2", no_args(DT2)},
    {"DT3", no_args(DT3)},
    {"KW1", no_args(KW1)},
    {"KW2", no_args(KW2)},
    {"KW3", no_args(KW3)},
    {"KW11", no_args(KW11)},
    {"KW22", no_args(KW22)},
};

}  // namespace

void install_actions() { shell::register_actions(kActions); }

}  // namespace ledger
