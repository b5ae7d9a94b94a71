#pragma once
// Row 24: a one-line message that waits for a key, and the yes/no question built on it.
#include <string_view>

namespace screen {

inline constexpr int kMessageRow = 24;

// Clears row 24 in the colour, writes the text centred (from column 40 - length / 2),
// waits for a key, puts row 24 back and returns the key.
int message_key(std::string_view text, std::string_view colour = "Gr+/r");
// The question on row 24; only "Y" or "y" is yes.
bool ask_yes_no(std::string_view text, std::string_view colour = "Gr+/r");

}  // namespace screen
