/*
 * Keeps the installed frame and the notes of the running save in function-local statics. The tell
 * functions hold a message as a note while a transaction runs and send it to the frame otherwise;
 * with no frame it is dropped. take_notes hands the held notes over and leaves none behind.
 */
#include "data/frame.h"

#include "data/text.h"
#include "storage/journal.h"

namespace data {

namespace {

Frame*& installed() {
    static Frame* f = nullptr;
    return f;
}

std::vector<Note>& notes() {
    static std::vector<Note> v;
    return v;
}

}  // namespace

void set_frame(Frame* f) { installed() = f; }
Frame* frame() { return installed(); }

void hold_note(std::string_view text, std::string_view colour, bool kept_only, bool box) {
    // Box texts keep their spacing and other texts are trimmed; a text that ends up empty is
    // dropped.
    const std::string t(box ? std::string(text) : std::string(trim_view(text)));
    if (t.empty()) return;
    for (const auto& n : notes())
        if (n.text == t) return;  // told once
    notes().push_back({t, std::string(colour), kept_only, box});
}

std::vector<Note> take_notes() {
    std::vector<Note> v;
    // The swap leaves the store empty for the next save.
    v.swap(notes());
    return v;
}

bool notes_held() { return !notes().empty(); }

void tell(std::string_view text, std::string_view colour) {
    // Nobody waits for this clerk's key while the save holds its locks.
    if (storage::in_transaction()) hold_note(text, colour, false);
    else if (Frame* f = frame()) f->message(text, colour);
}

void tell_in_box(std::string_view text) {
    if (storage::in_transaction()) hold_note(text, kAlertColour, false, true);
    else if (Frame* f = frame()) f->alert(text, kAlertColour);
}

void tell_if_kept(std::string_view text, std::string_view colour, bool box) {
    if (storage::in_transaction()) hold_note(text, colour, true, box);
    else if (Frame* f = frame()) box ? f->alert(text, colour) : f->message(text, colour);
}

}  // namespace data
