#pragma once
// The screen of an entry or a list: saved when it starts and, when it ends (or an error
// leaves it), every table closed and the screen and its colour put back.
#include <utility>

#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "data/table_access.h"

namespace shell {

class EntryScreen {
public:
    EntryScreen() = default;
    // The tables close before the screen goes back.
    ~EntryScreen() { data::close_all(); }
    EntryScreen(const EntryScreen&) = delete;
    EntryScreen& operator=(const EntryScreen&) = delete;

private:
    screen::SavedScreen saved_{screen::SavedScreen::Colour};
};

// Runs `body` on a saved screen (see EntryScreen).
template <class F>
void with_screen(F&& body) {
    EntryScreen keep;
    std::forward<F>(body)();
}

}  // namespace shell
