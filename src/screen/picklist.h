#pragma once
// Pick list: items in a region of the screen, the current one in the selected colour.
// Up and Down move (wrapping from the last item to the first and back unless `wrap` is
// off), PgUp and PgDn a page, Home and Ctrl+PgUp the first item, End and Ctrl+PgDn the
// last, a letter jumps to the next item beginning with it, Enter picks, Esc gives 0.
// Items that are not selectable are shown in the unselected colour and skipped.
// A handler, when given, sees every key the list does not use itself (and Enter and Esc),
// and the moves past either end when the list does not wrap.
#include <functional>
#include <string>
#include <vector>

#include "screen/colour.h"

namespace screen {

struct PickItem {
    std::string text;
    bool selectable = true;
};

class PickList {
public:
    enum class Mode { Idle, HitTop, HitBottom, Exception, NoItem };
    enum class Action { Continue, Select, Abort, Goto, Redraw };
    // Called with the mode, the key (0 when idle), the 0-based current item and its row
    // inside the region. `Goto` makes the list jump to the next item beginning with the key.
    using Handler = std::function<Action(PickList&, Mode, int key, int item, int row)>;
    // Draws one item (instead of the plain padded text): screen row, column, width,
    // item, whether it is the current one.
    using Painter = std::function<void(int row, int col, int width, int item, bool current)>;

    PickList(int top, int left, int bottom, int right, std::vector<PickItem> items,
             std::string_view colour = "");
    PickList(int top, int left, int bottom, int right, const std::vector<std::string>& items,
             std::string_view colour = "");

    void on_key(Handler h) { handler_ = std::move(h); }
    void painter(Painter p) { painter_ = std::move(p); }
    bool wrap = true;
    bool call_idle_first = true;  // the handler runs once before the first key

    // Runs the list starting at `start` (0-based); returns the 1-based item picked, 0 on Esc.
    int run(int start = 0);

    int current() const { return cur_; }
    void set_current(int item);  // moves the cursor (keeping it on screen)
    int size() const { return static_cast<int>(items_.size()); }
    const PickItem& item(int i) const { return items_[i]; }
    std::vector<PickItem>& items() { return items_; }
    int rows() const { return bottom_ - top_ + 1; }
    void draw();

private:
    bool selectable(int i) const { return i >= 0 && i < size() && items_[i].selectable; }
    int next_selectable(int from, int step) const;  // -1 when none
    bool jump_letter(int key);
    void keep_visible();
    Action call(Mode m, int key);

    int top_, left_, bottom_, right_;
    std::vector<PickItem> items_;
    ColourSet colour_;
    Handler handler_;
    Painter painter_;
    int cur_ = 0;
    int first_ = 0;  // first item shown
};

}  // namespace screen
