#pragma once
// What the data layer asks of the program's frame. The data layer never draws: its
// messages and the waits it tells of go to the frame the shell installs (the screen);
// without one they go nowhere and a wait for a key is a plain pause.
//
// Inside a save (a running transaction) no message waits for a key: what the save has
// to say is held as notes, in order, and handed back with the save's outcome.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace data {

// The key code of Esc, as the screen reports it.
inline constexpr int kKeyEsc = 27;
// The colour of messages on row 24 unless one is given, and of alert boxes.
inline constexpr std::string_view kMessageColour = "Gr+/r";
inline constexpr std::string_view kAlertColour = "W+/R";

// Part of the screen kept while a wait shows something there: put back (and shown) when
// it goes.
class KeptScreen {
public:
    virtual ~KeptScreen() = default;
};

class Frame {
public:
    virtual ~Frame() = default;
    // A message on row 24 that waits for a key.
    virtual void message(std::string_view text, std::string_view colour) = 0;
    // A message in an alert box with one button.
    virtual void alert(std::string_view text, std::string_view colour) = 0;
    // Row 24 cleared in the colour (the current one when empty) with the text centred;
    // no wait.
    virtual void status(std::string_view text, std::string_view colour) = 0;
    // Row 24 cleared in the standard colour with the text from its first column; no wait.
    virtual void status_left(std::string_view text) = 0;
    // Keeps the whole screen, or row 24 only, until the result goes.
    virtual std::unique_ptr<KeptScreen> keep(bool whole) = 0;
    // The next key within the time (0 when none came; a negative time waits for one).
    virtual int read_key(std::chrono::milliseconds timeout) = 0;
    // The run's monotonic clock (tests replace it).
    virtual std::chrono::milliseconds now() = 0;
};

void set_frame(Frame* frame);  // nullptr: none
Frame* frame();

// Something a save had to say while it held its locks.
struct Note {
    std::string text;
    std::string colour;
    bool kept_only = false;  // about a save that was kept: dropped when it rolled back
    bool box = false;        // an alert box rather than row 24
};

// Holds a note of the running save (a text told once per save; blank texts are dropped).
void hold_note(std::string_view text, std::string_view colour, bool kept_only, bool box = false);
// The notes held so far, handed over (none left).
std::vector<Note> take_notes();
bool notes_held();

// A message of the data layer: held as a note inside a save, else shown at once on
// row 24, waiting for a key.
void tell(std::string_view text, std::string_view colour = kMessageColour);
// The same in an alert box with one button (in its own colour).
void tell_in_box(std::string_view text);
// A notice about a save that is kept: inside a save shown only when it is committed,
// outside one at once (in an alert box with box).
void tell_if_kept(std::string_view text, std::string_view colour = kMessageColour, bool box = false);

}  // namespace data
