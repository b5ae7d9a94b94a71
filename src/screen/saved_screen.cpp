/*
 * Captures the cells, the colour and the cursor shape at construction. put_back restores the
 * cells, then only the flagged extras, and clears kept_ so it runs once.
 */
#include "screen/saved_screen.h"

namespace screen {

SavedScreen::SavedScreen(unsigned also)
    : also_(also), region_(scr().save_all()), colour_(scr().colour()), shape_(scr().cursor_shape()) {}

void SavedScreen::show() const { scr().restore(region_); }

void SavedScreen::put_back() {
    if (!kept_) return;
    kept_ = false;
    Screen& s = scr();
    s.restore(region_);
    if (also_ & Colour) s.set_colour(colour_);
    if (also_ & Cursor) s.cursor_shape(shape_);
    if (also_ & Refresh) s.refresh();
}

}  // namespace screen
