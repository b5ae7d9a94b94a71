#pragma once
// Alert box: a framed, shadowed box in the middle of the screen with centred lines of
// text (";" separates lines) and a row of buttons. Left and Right choose a button,
// Enter takes it, a button's first letter takes that button at once, Esc gives 0.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

// Returns the 1-based number of the button taken, 0 for Esc. Without buttons one "Ok"
// is shown. `colour` paints the box; `button_colour` paints the buttons (its standard
// part the others, its enhanced part the one chosen); empty: the box colour's parts.
// A line longer than the box can hold is wrapped, never cut.
int alert(std::string_view text, const std::vector<std::string>& buttons = {},
          std::string_view colour = "W+/R", std::string_view button_colour = "");

// Whoever runs work that others wait for (a save holding its locks) can take a message
// alert (one button or none) to show when that work has ended: the holder returns true
// when it took it, and alert() then returns 1 at once.
using AlertHolder = std::function<bool(std::string_view text, std::string_view colour)>;
void set_alert_holder(AlertHolder holder);

// A message too long for one row, whole: wrapped in a framed box in the colour, shown
// until a key comes. Returns the key.
int message_box(std::string_view text, std::string_view colour);

// The text in lines of at most `width` columns, broken at blanks where it can be (a
// longer word is broken where the line ends).
std::vector<std::string> wrap_text(std::string_view text, int width);

}  // namespace screen
