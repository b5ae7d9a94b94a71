#pragma once
// Common screen routines: messages on row 24, framed windows with a 3-D edge and a
// shadow, centred text, the progress spinner, tones and the splash banner.
// Centred means starting at column 40 - length / 2 (rounded down).
#include <functional>
#include <string>
#include <string_view>

#include "data/whole_save.h"
#include "storage/value.h"

namespace shell {

// Shows the trimmed text centred on row 24 in the colour and waits for a key (with
// show = false it only waits, leaving row 24 alone); row 24, the colour are put back,
// the cursor is shown. Returns the key code.
int PESAN(std::string_view text = "", std::string_view colour = "Gr+/r", bool show = true);
// Inside a save (a running transaction) PESAN does not wait: the message is held and
// shown, once, when the save has ended (SHOW_AFTER_SAVE), so that no workstation waits
// for this clerk's key. It returns 0 then. A message alert box (screen::alert with one
// button) inside a save is held the same way.
//
// A notice about a save that is kept (say, the number it was saved under): inside a
// save it is shown only when the save has been committed; outside one at once.
// With box, an alert box (screen::alert) rather than row 24.
void TELL_AFTER_SAVE(std::string_view text, std::string_view colour = "Gr+/r", bool box = false);
// Shows what was held while the save ran, the save's own failure last (when given);
// notices of TELL_AFTER_SAVE only when the save was kept. Nothing while an outer save
// still runs.
void SHOW_AFTER_SAVE(bool kept, std::string_view failure = {});
// Shows how a save ended: what it had to say while it held its locks, then its own
// failure (notes about a kept save only when it was kept). Nothing while an outer save
// still runs.
void SHOW_SAVE(const data::SaveOutcome& outcome);
// A document save from an entry screen: data::SAVE_WHOLE, its outcome shown at once
// (SHOW_SAVE); true when it was kept.
bool SAVE_WHOLE(const std::function<bool()>& save);
// A yes/no question on row 24 (PESAN): true only for "Y" or "y". Never asked inside a
// save.
bool TANYA(std::string_view text, std::string_view colour = "Gr+/r");
// Clears row 24 in the colour (the current colour when empty) and writes the text
// centred; does not wait.
void WARNING(std::string_view text, std::string_view colour = "");
// Framed window filled in the colour with a 3-D edge: light top and left, dark right and
// bottom when raised, the reverse when sunken; a shadow unless no_shadow (callers pass
// true where the original passed a seventh argument).
void ISHADOW(int top, int left, int bottom, int right, std::string_view colour, bool raised,
             bool no_shadow = false);
// Window filled in the colour (the current colour when empty) with a single-line frame
// in the colour, and a shadow.
void SHADOW(int top, int left, int bottom, int right, std::string_view colour = "");
// Writes the text centred on the row in the current colour, clearing the row first
// when asked.
void TENGAH(int row, std::string_view text, bool clear = false);
// Writes text at the place in the colour (the current colour when empty).
void CETAK(int row, int col, std::string_view text, std::string_view colour = "");
// Writes a value formatted with the picture (as a form shows it) at the place.
void CETAK(int row, int col, const storage::Value& value, std::string_view colour, std::string_view picture);
// Writes the text centred in the colour; returns true.
bool CENTER(int row, std::string_view text, std::string_view colour);
// A centred report line: the text preceded by width / 2 - length / 2 blanks (none
// when that is negative). The report output writes it.
std::string JUDUL(int width, std::string_view text);
// Three short tones: 850, 1050 and 1150 Hz.
void BUNYI();
// One step of the progress spinner at the place in "W+/b": "-" below 30, "\" from 31
// to 59, "|" from 61 to 89, "/" above 90, nothing at 30, 60 and 90; then the counter
// becomes 1 after 120, else counter + 1. Returns true.
// (The name is parenthesised so that a TEST macro of a test framework does not expand it.)
bool(TEST)(int& counter, int row, int col);
// The splash banner: eight rows of block letters from row 9, column 1, casting a shadow.
void PR();

}  // namespace shell
