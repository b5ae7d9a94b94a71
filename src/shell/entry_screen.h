#pragma once
// The screen of an entry or a list: saved when it starts and, when it ends (or an error
// leaves it), every table closed and the screen and its colour put back.
#include <string>
#include <utility>

#include "screen/screen.h"
#include "data/table_access.h"

namespace shell {

class EntryScreen {
public:
    EntryScreen() : saved_(screen::scr().save_all()), colour_(screen::scr().colour()) {}
    ~EntryScreen() {
        data::close_all();
        screen::scr().restore(saved_);
        screen::scr().set_colour(colour_);
    }
    EntryScreen(const EntryScreen&) = delete;
    EntryScreen& operator=(const EntryScreen&) = delete;

private:
    screen::Region saved_;
    std::string colour_;
};

// Runs `body` on a saved screen (see EntryScreen).
template <class F>
void with_screen(F&& body) {
    EntryScreen keep;
    std::forward<F>(body)();
}

}  // namespace shell
