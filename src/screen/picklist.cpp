/*
 * Shows items in a rectangle with one current item and first_ as the first item shown, and lets
 * the user move among selectable items. run reads keys in a loop: moves go through next_selectable
 * and set_current, and keep_visible scrolls so the current item stays in view. With a handler set,
 * edge hits, other keys and idle moments go to it, and its Action decides whether the loop goes
 * on. run returns the chosen item's 1-based number, or 0 when the list is left.
 */
#include "screen/picklist.h"

#include <algorithm>
#include <cctype>

#include "screen/keys.h"
#include "screen/screen.h"

namespace screen {

// An empty colour string takes the screen's colour set.
PickList::PickList(int top, int left, int bottom, int right, std::vector<PickItem> items, std::string_view colour)
    : top_(top), left_(left), bottom_(bottom), right_(right), items_(std::move(items)),
      colour_(colour.empty() ? scr().colour_set() : parse_colour(colour)) {}

// Plain strings become items that can all be chosen.
PickList::PickList(int top, int left, int bottom, int right, const std::vector<std::string>& items,
                   std::string_view colour)
    : PickList(top, left, bottom, right, [&] {
          std::vector<PickItem> v;
          for (const auto& s : items) v.push_back({s, true});
          return v;
      }(), colour) {}

// from itself is tested first; -1 when the search leaves the list without a match.
int PickList::next_selectable(int from, int step) const {
    for (int i = from; i >= 0 && i < size(); i += step)
        if (selectable(i)) return i;
    return -1;
}

void PickList::keep_visible() {
    // With 10 rows, 25 items, cur_ 14 and first_ 0, first_ becomes 5. The clamp keeps the window
    // from running past the end, and the last line brings cur_ back into view after it.
    const int n = rows();
    if (cur_ < first_) first_ = cur_;
    if (cur_ >= first_ + n) first_ = cur_ - n + 1;
    first_ = std::clamp(first_, 0, std::max(0, size() - n));
    if (cur_ < first_) first_ = cur_;
}

void PickList::set_current(int item) {
    if (item < 0 || item >= size()) return;
    cur_ = item;
    keep_visible();
}

void PickList::draw() {
    Screen& s = scr();
    const int width = right_ - left_ + 1;
    for (int r = 0; r < rows(); ++r) {
        int i = first_ + r;
        int row = top_ + r;
        if (i >= size()) {
            s.fill(row, left_, row, right_, ' ', colour_.standard());
            continue;
        }
        // The painter draws the whole row itself, given whether it is the current one.
        if (painter_) {
            painter_(row, left_, width, i, i == cur_);
            continue;
        }
        std::string t = items_[i].text;
        t.resize(width, ' ');
        // Items that cannot be chosen use the unselected colour only when colour 4 of the set was
        // given.
        Attr a = i == cur_ ? colour_.enhanced()
                 : items_[i].selectable ? colour_.standard()
                 : colour_.given[4] ? colour_.unselected() : colour_.standard();
        s.put(row, left_, t, a);
    }
}

bool PickList::jump_letter(int key) {
    // Space, control keys and codes above 255 never jump. The search starts after the current item
    // and wraps, testing the current one last, and compares each item's first non-blank character
    // without regard to case.
    if (key <= 32 || key > 255) return false;
    const int u = std::toupper(key);
    for (int step = 1; step <= size(); ++step) {
        int i = (cur_ + step) % size();
        if (!selectable(i)) continue;
        const std::string& t = items_[i].text;
        auto p = t.find_first_not_of(' ');
        if (p != std::string::npos && std::toupper(static_cast<unsigned char>(t[p])) == u) {
            set_current(i);
            return true;
        }
    }
    return false;
}

PickList::Action PickList::call(Mode m, int key) {
    if (!handler_) return Action::Continue;
    // Drawn first so the handler sees the list as it now stands.
    draw();
    return handler_(*this, m, key, cur_, cur_ - first_);
}

int PickList::run(int start) {
    Screen& s = scr();
    const CursorShape shape = s.cursor_shape();
    // The cursor is hidden while choosing; done puts back the shape it had.
    s.cursor_shape(CursorShape::Hidden);
    auto done = [&](int r) {
        s.cursor_shape(shape);
        return r;
    };
    int first_ok = next_selectable(0, 1);
    // No item can be chosen: the handler hears NoItem and run returns 0.
    if (first_ok < 0) {
        cur_ = 0;
        draw();
        call(Mode::NoItem, 0);
        return done(0);
    }
    // An item that cannot be chosen moves to the next one that can, or else to the one before it.
    cur_ = std::clamp(start, 0, size() - 1);
    if (!selectable(cur_)) {
        int n = next_selectable(cur_, 1);
        cur_ = n >= 0 ? n : next_selectable(cur_, -1);
    }
    first_ = 0;
    keep_visible();

    // What an action from the handler means for the loop: -1 go on, else the result.
    int key = 0;
    auto act = [&](Action a) -> int {
        switch (a) {
        case Action::Select: return cur_ + 1;
        case Action::Abort: return 0;
        // Goto jumps by the key just read.
        case Action::Goto: jump_letter(key); return -1;
        case Action::Redraw: draw(); return -1;
        case Action::Continue: return -1;
        }
        return -1;
    };

    if (handler_ && call_idle_first) {
        int r = act(call(Mode::Idle, 0));
        if (r >= 0) return done(r);
    }
    for (;;) {
        draw();
        key = s.read_key();
        const int last_ok = next_selectable(size() - 1, -1);
        int r = -1;
        bool moved_key = true;
        switch (key) {
        case key::Up: {
            int n = next_selectable(cur_ - 1, -1);
            if (n < 0) {
                if (wrap) set_current(last_ok);
                else r = act(call(Mode::HitTop, key));
            } else {
                set_current(n);
            }
            break;
        }
        case key::Down: {
            int n = next_selectable(cur_ + 1, 1);
            if (n < 0) {
                if (wrap) set_current(first_ok);
                else r = act(call(Mode::HitBottom, key));
            } else {
                set_current(n);
            }
            break;
        }
        case key::PgUp: {
            // At the first selectable item PgUp reports HitTop. Otherwise with 10 rows and cur_ 25
            // the search starts at 15 and goes forward; if it finds nothing before cur_, the first
            // selectable item is taken.
            if (cur_ == first_ok) {
                if (handler_) r = act(call(Mode::HitTop, key));
                break;
            }
            int n = next_selectable(std::max(0, cur_ - rows()), 1);
            if (n < 0 || n >= cur_) n = first_ok;
            first_ = std::max(0, first_ - rows());
            set_current(n);
            break;
        }
        case key::PgDn: {
            if (cur_ == last_ok) {
                if (handler_) r = act(call(Mode::HitBottom, key));
                break;
            }
            int n = next_selectable(std::min(size() - 1, cur_ + rows()), -1);
            if (n < 0 || n <= cur_) n = last_ok;
            // first_ may pass the end here; keep_visible in set_current clamps it.
            first_ = first_ + rows();
            set_current(n);
            break;
        }
        case key::Home: case key::CtrlPgUp: set_current(first_ok); break;
        case key::End: case key::CtrlPgDn: set_current(last_ok); break;
        default:
            moved_key = false;
            break;
        }
        if (r >= 0) return done(r);
        // Every move key is followed by an Idle call, so the handler can follow the current item.
        if (moved_key) {
            if (handler_) {
                r = act(call(Mode::Idle, 0));
                if (r >= 0) return done(r);
            }
            continue;
        }
        // With a handler, every other key, Enter and Esc included, goes to it as Exception; the
        // defaults below apply only without one.
        if (handler_) {
            r = act(call(Mode::Exception, key));
            if (r >= 0) return done(r);
            // Checked again because the Exception call may have cleared the handler.
            if (handler_) {
                r = act(call(Mode::Idle, 0));
                if (r >= 0) return done(r);
            }
            continue;
        }
        // The 1-based number of the item, so 0 can stand for leaving.
        if (key == key::Enter) return done(cur_ + 1);
        if (key == key::Esc) return done(0);
        jump_letter(key);
    }
}

}  // namespace screen
