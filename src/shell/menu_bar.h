#pragma once
// The pad bar and its pull-down menus with sub-menus and hot letters.
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace shell {

// State of the engine between two pull-downs (one for the run).
struct MenuEngine {
    std::vector<int> offsets;  // offset of each pad on the bar (the first 0)
    int pad = 1;               // current pad, from 1
    bool sub_level = false;    // inside the sub-menu of the highlighted item
    int entry = 2;             // highlighted sub-menu entry, counted from 2
    int item_width = 0;        // widest item prompt
    int entry_width = 0;       // widest entry of the open sub-menu
};
MenuEngine& menu_engine();

// Result of one pull-down: (k, k) plain item k; (k, j) entry j (from 1) of the sub-menu of
// item k; (0, 0) the pad changed; quit: the user confirmed leaving the program.
struct SubmnResult {
    int item = 0;
    int entry = 0;
    bool quit = false;
    friend bool operator==(const SubmnResult&, const SubmnResult&) = default;
};

// Draws the pad bar; records the offsets of the pads. Returns the start column.
int HEAD(const std::vector<std::string>& captions, std::string_view colour, std::string_view hot_colour,
         int row, int start_col, std::string_view letters);
// Offsets of pads written by HEAD with this start column (without drawing).
std::vector<int> pad_offsets(const std::vector<std::string>& captions, int start_col);

// Runs the pull-down of the current pad. `items`: each item's prompts (one, or a caption
// and its entries). `main_screen` is what lies under the menu. `pad_keys`: the pads' hot
// letters (Alt + letter selects a pad; Alt+T the fourth).
SubmnResult SUBMN(const std::vector<std::vector<std::string>>& items, std::string_view caption, int row,
                  int col, std::string_view colour, std::string_view hot_colour, std::string_view high_colour,
                  std::string_view high_hot_colour, int highlight, int pads, const screen::Region& main_screen,
                  char pad_hot, std::string_view pad_keys);

// Writes the text and redraws the first occurrence of the letter in the hot colour.
void LOKAT(std::string_view text, std::string_view colour, std::string_view hot_colour, int row, int col,
           char letter);
// Writes " " + prompt padded to the widest item (or entry) width + 2 and redraws the
// first occurrence of the letter after the leading blank in the hot colour.
void LOKAT1(std::string_view prompt, std::string_view colour, std::string_view hot_colour, int row, int col,
            char letter, bool item_list = true);
// Position (from 1) of the letter in the letters; 0 when absent.
int HURUF(char letter, std::string_view letters);

// Hot letters, one per prompt (a blank where a prompt has no new letter).
// Items: the first letter whose upper case is not yet an earlier item's (kept in the
// prompt's own case). Entries: the first letter not yet among the earlier ones, exact case.
std::string item_hot_letters(const std::vector<std::vector<std::string>>& items);
std::string entry_hot_letters(const std::vector<std::string>& entries);

}  // namespace shell
