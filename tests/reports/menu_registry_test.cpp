// Every entry of the main menu and of the tool pop-ups reaches a routine in the
// program's own registry.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "deductions/actions.h"
#include "documents/actions.h"
#include "exchange/actions.h"
#include "giro/actions.h"
#include "ledger/actions.h"
#include "program/actions.h"
#include "reports/actions.h"
#include "shell/actions.h"
#include "shell/menu.h"
#include "shell/tool_popups.h"

namespace {

struct Walk {
    std::vector<std::string> missing;
    std::set<std::string> seen_popups;
    std::set<std::string> names;
    int entries = 0;

    // Counts the entry and records its name, and notes its menu path when no routine is registered
    // under that name. If the name also opens a tool pop-up not yet walked, it recurses into each
    // of that pop-up's actions. The path gains "?" when the pop-up has fewer prompts than actions.
    void action(const shell::Action& a, const std::string& where) {
        ++entries;
        names.insert(a.name);
        if (!shell::action_registered(a.name)) missing.push_back(where + " -> " + a.name);
        const shell::PopupMenu* pop = shell::tool_menu(a.name);
        // insert().second is false for a pop-up already walked, so one reached from several
        // entries, or from inside itself, is walked once and the recursion ends.
        if (pop == nullptr || !seen_popups.insert(a.name).second) return;
        for (std::size_t i = 0; i < pop->actions.size(); ++i) {
            const std::string prompt = i < pop->prompts.size() ? pop->prompts[i] : "?";
            action(pop->actions[i], where + " > " + prompt);
        }
    }
};

// Visits every action of every item on each main-menu pad. The path is the pad caption plus the
// item's first prompt.
Walk walk_menus() {
    Walk w;
    for (const auto& pad : shell::main_menu())
        for (const auto& item : pad.items)
            for (std::size_t i = 0; i < item.actions.size(); ++i) {
                std::string where = pad.caption + " > " + item.prompts.front();
                // For a sub-item, prompts[0] is the item's own prompt and action i takes prompts[i
                // + 1]; for example, action 0 takes prompts[1].
                if (item.is_sub()) where += " > " + item.prompts[i + 1];
                w.action(item.actions[i], where);
            }
    return w;
}

TEST(MenuRegistry, EveryEntryOfTheMenusAndToolPopUpsHasARoutine) {
    // Emptying the registry before and after keeps other tests' registrations from leaking into
    // this count.
    shell::reset_actions();
    // What the start of the program registers: the shell's own, then the subsystems'.
    program::install_all_actions();
    Walk w = walk_menus();
    std::string list;
    for (const auto& m : w.missing) list += "\n  " + m;
    EXPECT_TRUE(w.missing.empty()) << "entries with no routine:" << list;
    // The walk went down into the tool pop-ups, all of them.
    EXPECT_EQ(w.seen_popups.size(), shell::tool_menus().size());
    // The lower bound stops the test from passing when the walk finds almost nothing to check.
    EXPECT_GT(w.entries, 150);
    shell::reset_actions();
}

// Each entry's routine comes from one folder's table only: a name in two tables would
// have the later registration silently replace the earlier routine.
TEST(MenuRegistry, EveryEntryIsRegisteredByExactlyOneFolder) {
    const std::pair<const char*, void (*)()> folders[] = {
        {"shell", shell::install_actions},           {"ledger", ledger::install_actions},
        {"giro", giro::install_actions},             {"exchange", exchange::install_actions},
        {"deductions", deductions::install_actions}, {"documents", documents::install_actions},
        {"reports", reports::install_actions},
    };
    shell::reset_actions();
    const Walk w = walk_menus();
    // Maps each tracked name to a comma-joined list of the folders that register it.
    std::map<std::string, std::string> by;
    for (const auto& n : w.names)
        if (!shell::action_registered(n)) by[n];  // the pop-ups are the registry's own
    // Each folder installs alone on an empty registry, and its name is appended to every name it
    // registers; a name claimed by two folders ends up as "a, b".
    for (const auto& [folder, install] : folders) {
        shell::reset_actions();
        install();
        for (auto& [name, from] : by)
            if (shell::action_registered(name)) from += std::string(from.empty() ? "" : ", ") + folder;
    }
    shell::reset_actions();
    EXPECT_GT(by.size(), 150u);
    // An empty list means no folder registers the name, and a comma means more than one does.
    for (const auto& [name, from] : by) EXPECT_TRUE(!from.empty() && from.find(',') == std::string::npos) << name << ": " << from;
}

// Each folder registers its entries under the names the menus call them by.
TEST(MenuRegistry, EachFolderRegistersItsEntriesUnderTheirMenuNames) {
    struct Folder {
        const char* name;
        void (*install)();
        std::vector<const char*> entries;
    };
    const Folder folders[] = {
        {"ledger", ledger::install_actions, {"KW1", "KW2", "KW3", "KW11", "KW22", "DT1", "DT2", "DT3"}},
        {"giro", giro::install_actions, {"GIROTT", "ITC", "ITC2", "GRAKTIF", "GRNONAKTIF", "PCL", "RCL", "IGR1", "IGR2"}},
        {"exchange",
         exchange::install_actions,
         {"TTB", "TUTUP", "CSALDO", "SIMP", "IMP", "BG1", "RT1", "BG3", "BG4", "BG5", "RT3", "RT4", "RT5", "J1", "J2",
          "J3", "J4"}},
        {"deductions",
         deductions::install_actions,
         {"IPOTDRAF", "APOTDRAF", "RPOTDRAF", "BPT1", "BPT2", "CPOTDRAF", "MEMBPT", "CMEMBPT", "BPT9", "BPT90", "OVER",
          "GOVER", "BLIST", "TPOP"}},
        {"reports",
         reports::install_actions,
         {"CTT", "TTKPP", "LTT", "RTBYSLS", "SG1_", "SG1", "SG12_", "KGR", "AGR_", "CBLAIN21", "CBLAIN22", "CBLAIN23",
          "CBLAIN24", "RTLAIN21", "LBG1", "LBG11", "LBG1REL", "LBG2", "LBG3", "LBG4", "REGR", "LGR"}},
    };
    for (const Folder& f : folders) {
        // Each folder is checked on its own, so a name that only another folder registers fails
        // here.
        shell::reset_actions();
        f.install();
        for (const char* name : f.entries) EXPECT_TRUE(shell::action_registered(name)) << f.name << ": " << name;
    }
    shell::reset_actions();
}

}  // namespace
