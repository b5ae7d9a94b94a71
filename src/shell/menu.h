#pragma once
// src/shell/: the program around the subsystems, knowing none of them: start-up and
// connection set-up, the menu bar and pull-downs, login and rights, the run's state,
// table access and settings, lookups, counters, pairing and whole saves, the grid-entry
// piece, index rebuild, report output and printing, the setup editors; its own menu
// actions are in actions.cpp.
//
// The main menu: the tree of pads, items and sub-menu entries with the action of each
// entry, the registry of entry routines, the start screen and the main loop.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A fixed argument an entry routine is called with.
struct ActionArg {
    enum class Kind { Text, Number, Logical, Variable };
    Kind kind = Kind::Text;
    std::string text;  // Text: the value; Variable: the name of the run variable (MNIK, ...)
    long number = 0;
    bool logical = false;
    friend bool operator==(const ActionArg&, const ActionArg&) = default;
};
ActionArg arg_text(std::string s);
ActionArg arg_number(long n);
ActionArg arg_logical(bool b);
// A run variable read when the action runs (it reaches the routine as Text).
ActionArg arg_var(std::string name);
// The argument as it would be written in a call ("BG" quoted, 2, .T., MNIK).
std::string show_arg(const ActionArg& a);

using ActionArgs = std::vector<ActionArg>;

// The right an entry checks first: program code and minimal level; no code: none.
struct Right {
    std::string code;
    std::string level;
    bool given() const { return !code.empty(); }
    friend bool operator==(const Right&, const Right&) = default;
};

// A stored call of an entry routine: its name, its fixed arguments and its right.
struct Action {
    std::string name;
    ActionArgs args;
    Right right;
};

// One item of a pad: a plain entry (one prompt, one action) or a sub-menu (its caption,
// then one prompt and one action per entry).
struct MenuItem {
    std::vector<std::string> prompts;
    std::vector<Action> actions;
    bool is_sub() const { return prompts.size() > 1; }
};

struct MenuPad {
    std::string caption;  // " Input ", with its blanks
    char hot;             // 'I'
    std::vector<MenuItem> items;
};

// The four pads of the main menu.
const std::vector<MenuPad>& main_menu();

// ---- Entry routines -------------------------------------------------------------
using ActionFn = std::function<void(const ActionArgs&)>;
// Registers (or replaces) the routine behind an action name.
void register_action(const std::string& name, ActionFn fn);
void unregister_action(const std::string& name);
bool action_registered(const std::string& name);
// One row of a folder's table of actions: the name the menus call and its routine.
struct ActionEntry {
    std::string_view name;
    ActionFn fn;
};
using ActionTable = std::vector<ActionEntry>;
// The routine of an entry called without fixed arguments.
ActionFn no_args(void (*routine)());
// Registers every row of the table.
void register_actions(const ActionTable& table);
// Drops every registration made since, keeping the shell's own routines (tests).
void reset_actions();

// The right check used for an action whose routine is not registered yet: called with
// the tree's program code and level; false stops the action (the check shows its own
// refusal). Default: allowed. An empty function restores the default.
using RightCheck = std::function<bool(const std::string& code, const std::string& level)>;
void set_right_check(RightCheck check);

// Message on row 24 for an entry whose routine does not exist yet.
inline constexpr std::string_view kNotAvailable = "Fungsi ini belum tersedia...";

// Runs an action: the registered routine with the fixed arguments (run variables read
// now); an unregistered one checks the tree's right, then says it is not available.
// An exception out of the routine closes all tables and is shown as a message.
void run_action(const Action& a);

// What closes all tables when the run ends from the menu (the table layer sets it).
void set_close_tables(std::function<void()> fn);
void close_tables();

// ---- Start screen and main loop -------------------------------------------------
// The pull-down engine back to the item level of the first pad, first entry.
void menu_start();
// The start screen: user variables blank, background, the sunken frames with the
// company lines, and the pad bar.
void start_screen();
// The main menu until the user leaves the program from the pad bar; then the colour is
// reset, the screen cleared, all tables closed, and it returns (the run ends).
void MAINLOOP();

}  // namespace shell
