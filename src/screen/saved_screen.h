#pragma once
// A whole-screen save put back on every way out of a routine.
#include <string>

#include "screen/screen.h"

namespace screen {

// The whole screen saved when made and put back when it goes: its cells, and what the
// flags add (the current colour, the cursor shape, a refresh after). show() puts the
// cells back meanwhile and keeps the save; put_back() puts everything back at once and
// not again at the end; dismiss() leaves the screen as it is then.
class SavedScreen {
public:
    enum : unsigned { Cells = 0, Colour = 1, Cursor = 2, Refresh = 4 };
    explicit SavedScreen(unsigned also = Cells);
    ~SavedScreen() { put_back(); }
    SavedScreen(const SavedScreen&) = delete;
    SavedScreen& operator=(const SavedScreen&) = delete;

    void show() const;
    void put_back();
    void dismiss() { kept_ = false; }

private:
    unsigned also_;
    bool kept_ = true;
    Region region_;
    std::string colour_;
    CursorShape shape_;
};

}  // namespace screen
