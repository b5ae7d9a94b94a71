// Every entry of the main menu and of the tool pop-ups reaches a routine in the
// program's own registry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "program/actions.h"
#include "shell/report_output.h"
#include "shell/maintenance.h"
#include "shell/menu.h"
#include "shell/tool_popups.h"

namespace {

struct Walk {
    std::vector<std::string> missing;
    std::set<std::string> seen_popups;
    int entries = 0;

    void action(const shell::Action& a, const std::string& where) {
        ++entries;
        if (!shell::action_registered(a.name)) missing.push_back(where + " -> " + a.name);
        const shell::PopupMenu* pop = shell::tool_menu(a.name);
        if (pop == nullptr || !seen_popups.insert(a.name).second) return;
        for (std::size_t i = 0; i < pop->actions.size(); ++i) {
            const std::string prompt = i < pop->prompts.size() ? pop->prompts[i] : "?";
            action(pop->actions[i], where + " > " + prompt);
        }
    }
};

TEST(MenuRegistry, EveryEntryOfTheMenusAndToolPopUpsHasARoutine) {
    shell::reset_actions();
    // What the start of the program registers: the shell's own, then the subsystems'.
    shell::install_reports();
    shell::install_maintenance();
    program::install_all_actions();
    Walk w;
    for (const auto& pad : shell::main_menu())
        for (const auto& item : pad.items)
            for (std::size_t i = 0; i < item.actions.size(); ++i) {
                std::string where = pad.caption + " > " + item.prompts.front();
                if (item.is_sub()) where += " > " + item.prompts[i + 1];
                w.action(item.actions[i], where);
            }
    std::string list;
    for (const auto& m : w.missing) list += "\n  " + m;
    EXPECT_TRUE(w.missing.empty()) << "entries with no routine:" << list;
    // The walk went down into the tool pop-ups, all of them.
    EXPECT_EQ(w.seen_popups.size(), shell::tool_menus().size());
    EXPECT_GT(w.entries, 150);
    shell::reset_actions();
}

}  // namespace
