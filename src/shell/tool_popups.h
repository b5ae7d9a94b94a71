#pragma once
// The tool pop-up menus: framed lists that stay open while their entries run.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/menu.h"

namespace shell {

inline constexpr std::string_view kPopupColour = "W+/N, N/W,,, W/N";

// One pop-up of the tool tree: the routine that opens it, its frame, colour, prompts,
// which prompts can be chosen (all when empty), one action per prompt and the help
// lines (none when empty).
struct PopupMenu {
    std::string name;
    int top, left, bottom, right;
    std::string colour;
    std::vector<std::string> prompts;
    std::vector<bool> selectable;
    std::vector<Action> actions;
    std::vector<std::string> help;
};

// The tool tree: the tools pop-up first, then the pop-ups it opens.
const std::vector<PopupMenu>& tool_menus();
const PopupMenu* tool_menu(std::string_view name);

// Runs one pop-up until Esc, Left or Right leaves it.
void POPUP(int top, int left, int bottom, int right, const std::vector<std::string>& prompts,
           const std::vector<bool>& selectable, const std::vector<Action>& actions,
           const std::vector<std::string>& help, std::string_view colour = kPopupColour);
void run_popup(const PopupMenu& m);

// Hot characters of a pop-up: for each prompt the first character (leading blanks
// skipped) whose upper case is not yet that of an earlier prompt's; a blank when none.
std::string popup_hot_chars(const std::vector<std::string>& prompts);

// Push and pop the screen state (cursor place and shape, colour, whole screen).
void SAVESETTING();
void RESTSETTING();
std::size_t setting_depth();

// Writes the text centred between the two columns (starting at the middle column less half
// its length), the rest of them blank, in the current colour.
void CENTER(int left, int right, int row, std::string_view text);

void TESTPOP();
void FTITIP();
void FLUNAS();
void FBALIK();
void FCABANG();
void FRETUR();
void FREVISI();
void FCROSS();
void FRCHS();
void DOBEL();
void POTONG();
void SPARAT();

// The routines above as registered actions (the registry starts with them).
std::vector<std::pair<std::string, ActionFn>> popup_actions();

}  // namespace shell
