#include "shell/messages.h"

#include <array>
#include <memory>

#include "data/frame.h"
#include "screen/alert.h"
#include "screen/ask.h"
#include "screen/box.h"
#include "screen/colour.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "data/text.h"
#include "storage/journal.h"

namespace shell {

namespace {

using data::trim_view;
using screen::Attr;
using screen::scr;

// Messages that came up while a save held its locks are the data layer's notes of
// the save, shown when it has ended.
void hold(std::string_view text, std::string_view colour, bool kept_only, bool box = false) {
    data::hold_note(text, colour, kept_only, box);
}

// The screen kept by the data layer while it tells of a wait.
class KeptRegion final : public data::KeptScreen {
public:
    explicit KeptRegion(bool whole)
        : whole_(whole),
          region_(whole ? scr().save_all() : scr().save(screen::kMessageRow, 0, screen::kMessageRow, screen::kCols - 1)) {}
    ~KeptRegion() override {
        scr().restore(region_);
        if (!whole_) scr().refresh();
    }

private:
    bool whole_;
    screen::Region region_;
};

// The data layer's messages and waits, on the run's screen.
class ScreenFrame final : public data::Frame {
public:
    void message(std::string_view text, std::string_view colour) override { PESAN(text, colour); }
    void alert(std::string_view text, std::string_view colour) override { screen::alert(text, {}, colour); }
    void status(std::string_view text, std::string_view colour) override { WARNING(text, colour); }
    void status_left(std::string_view text) override {
        auto& s = scr();
        s.fill(screen::kMessageRow, 0, screen::kMessageRow, screen::kCols - 1, ' ', s.colour_set().standard());
        s.put(screen::kMessageRow, 0, text);
    }
    std::unique_ptr<data::KeptScreen> keep(bool whole) override { return std::make_unique<KeptRegion>(whole); }
    int read_key(std::chrono::milliseconds timeout) override { return scr().read_key(timeout); }
    std::chrono::milliseconds now() override { return scr().clock().now(); }
};

// A message alert inside a save waits for the save's end as PESAN does; the data
// layer's messages come to this screen.
[[maybe_unused]] const bool g_alerts_held = [] {
    screen::set_alert_holder([](std::string_view text, std::string_view colour) {
        if (!storage::in_transaction()) return false;
        hold(text, colour, false, true);
        return true;
    });
    static ScreenFrame frame;
    data::set_frame(&frame);
    return true;
}();

// Shows the notes of a save that has ended, its own failure last (when given and not
// told already); notes about a kept save only when it was kept.
void show_notes(std::vector<data::Note> v, bool kept, std::string_view failure) {
    const std::string f(trim_view(failure));
    bool told = f.empty();
    for (const auto& n : v) told = told || n.text == f;
    if (!told) v.push_back({f, "Gr+/r", false, false});
    for (const auto& h : v) {
        if (!kept && h.kept_only) continue;
        if (h.box) screen::alert(h.text, {}, h.colour);
        else PESAN(h.text, h.colour);
    }
}

constexpr int kMsgRow = 24;

int centre_col(size_t length) { return 40 - static_cast<int>(length / 2); }

Attr attr_or_current(std::string_view colour) {
    return colour.empty() ? scr().colour_set().standard() : screen::parse_colour(colour).standard();
}

// The message on row 24, waiting for the key.
int show_and_wait(std::string_view text, std::string_view colour, bool show) {
    auto& s = scr();
    const std::string old_colour = s.colour();
    const screen::Region row = s.save(kMsgRow, 0, kMsgRow, screen::kCols - 1);
    s.cursor_shape(screen::CursorShape::Hidden);
    const std::string_view t = trim_view(text);
    const bool too_long = t.size() > static_cast<std::size_t>(screen::kCols);
    if (show) {
        const Attr a = screen::parse_colour(colour).standard();
        s.fill(kMsgRow, 0, kMsgRow, screen::kCols - 1, ' ', a);
        if (too_long)
            s.put(kMsgRow, 0, t.substr(0, static_cast<std::size_t>(screen::kCols)), a);
        else
            s.put(kMsgRow, centre_col(text.size()), t, a);
    }
    // What does not fit the row is shown whole in a box as well: the cause of an
    // error is usually at its end.
    const int k = show && too_long ? screen::message_box(t, colour) : s.read_key();
    s.restore(row);
    s.cursor_shape(screen::CursorShape::Normal);
    s.set_colour(old_colour);
    s.refresh();
    return k;
}

}  // namespace

int PESAN(std::string_view text, std::string_view colour, bool show) {
    // Nobody waits for this clerk's key while the save holds its locks.
    if (storage::in_transaction()) {
        if (show) hold(text, colour, false);
        return 0;
    }
    if (data::notes_held()) SHOW_AFTER_SAVE(true);
    return show_and_wait(text, colour, show);
}

void TELL_AFTER_SAVE(std::string_view text, std::string_view colour, bool box) {
    if (storage::in_transaction()) hold(text, colour, true, box);
    else if (box) screen::alert(text, {}, colour);
    else PESAN(text, colour);
}

void SHOW_AFTER_SAVE(bool kept, std::string_view failure) {
    if (storage::in_transaction()) return;  // an outer save is still running
    show_notes(data::take_notes(), kept, failure);
}

void SHOW_SAVE(const data::SaveOutcome& outcome) {
    if (storage::in_transaction()) return;  // an outer save is still running
    show_notes(outcome.notes, outcome.saved(), outcome.cause);
}

bool SAVE_WHOLE(const std::function<bool()>& save) {
    const data::SaveOutcome outcome = data::SAVE_WHOLE(save);
    SHOW_SAVE(outcome);
    return outcome.saved();
}

bool TANYA(std::string_view text, std::string_view colour) {
    if (!storage::in_transaction() && data::notes_held()) SHOW_AFTER_SAVE(true);
    const int k = show_and_wait(text, colour, true);
    return k == 'Y' || k == 'y';
}

void WARNING(std::string_view text, std::string_view colour) {
    auto& s = scr();
    const Attr a = attr_or_current(colour);
    s.fill(kMsgRow, 0, kMsgRow, screen::kCols - 1, ' ', a);
    // A progress line that does not wait: as much as the row holds.
    if (text.size() > static_cast<std::size_t>(screen::kCols))
        s.put(kMsgRow, 0, text.substr(0, static_cast<std::size_t>(screen::kCols)), a);
    else
        s.put(kMsgRow, centre_col(text.size()), text, a);
    s.refresh();
}

void ISHADOW(int top, int left, int bottom, int right, std::string_view colour, bool raised, bool no_shadow) {
    auto& s = scr();
    const Attr fill = screen::parse_colour(colour).standard();
    const Attr light = screen::parse_colour(screen::light_colour(colour)).standard();
    const Attr dark = screen::parse_colour(screen::dark_colour(colour)).standard();
    const Attr first = raised ? light : dark;   // top edge and left side
    const Attr second = raised ? dark : light;  // right side and bottom edge
    const auto fc = screen::frame_chars(screen::Frame::Single);
    s.fill(top, left, bottom, right, ' ', fill);
    // top edge: corner, line, corner; left side
    s.fill(top, left, top, left, fc.tl, first);
    s.fill(top, left + 1, top, right - 1, fc.h, first);
    s.fill(top, right, top, right, fc.tr, first);
    s.fill(top + 1, left, bottom - 1, left, fc.v, first);
    // right side; bottom edge
    s.fill(top + 1, right, bottom - 1, right, fc.v, second);
    s.fill(bottom, left, bottom, left, fc.bl, second);
    s.fill(bottom, left + 1, bottom, right - 1, fc.h, second);
    s.fill(bottom, right, bottom, right, fc.br, second);
    if (!no_shadow) screen::draw_shadow(top, left, bottom, right);
}

void SHADOW(int top, int left, int bottom, int right, std::string_view colour) {
    const Attr a = attr_or_current(colour);
    screen::draw_box(top, left, bottom, right, a, screen::Frame::Single);
    screen::draw_shadow(top, left, bottom, right);
}

void TENGAH(int row, std::string_view text, bool clear) {
    auto& s = scr();
    const Attr a = s.colour_set().standard();
    if (clear) s.fill(row, 0, row, screen::kCols - 1, ' ', a);
    s.put(row, centre_col(text.size()), text, a);
}

void CETAK(int row, int col, std::string_view text, std::string_view colour) {
    scr().put(row, col, text, attr_or_current(colour));
}

void CETAK(int row, int col, const storage::Value& value, std::string_view colour, std::string_view picture) {
    scr().put(row, col, screen::format_value(value, picture), attr_or_current(colour));
}

bool CENTER(int row, std::string_view text, std::string_view colour) {
    scr().put(row, centre_col(text.size()), text, screen::parse_colour(colour).standard());
    return true;
}

std::string JUDUL(int width, std::string_view text) {
    int pad = width / 2 - static_cast<int>(text.size() / 2);
    if (pad < 0) pad = 0;
    return std::string(static_cast<size_t>(pad), ' ') + std::string(text);
}

void BUNYI() {
    auto& s = scr();
    s.tone(850, 1);
    s.tone(1050, 1);
    s.tone(1150, 1);
}

bool(TEST)(int& counter, int row, int col) {
    const int c = counter;
    const char* mark = nullptr;
    if (c < 30) mark = "-";
    else if (c > 30 && c < 60) mark = "\\";
    else if (c > 60 && c < 90) mark = "|";
    else if (c > 90) mark = "/";
    if (mark) {
        static const Attr a = screen::parse_attr("W+/b");
        const auto& cell = scr().at(row, col);
        if (cell.ch != static_cast<unsigned char>(*mark) || cell.attr != a) {  // redraw only a change
            scr().put(row, col, mark, a);
            scr().refresh();
        }
    }
    counter = c > 120 ? 1 : c + 1;
    return true;
}

void PR() {
    // "PIUTANG" in eight rows; '#' is a full block.
    static const std::array<const char*, 8> rows = {
        "######   ####  ##   ## ########   ###   ##   ##  ##### ",
        "##   ##   ##   ##   ##    ##     ## ##  ###  ## ##   ##",
        "##   ##   ##   ##   ##    ##    ##   ## #### ## ##     ",
        "######    ##   ##   ##    ##    ##   ## ## #### ##     ",
        "##        ##   ##   ##    ##    ####### ##  ### ##  ###",
        "##        ##   ##   ##    ##    ##   ## ##   ## ##   ##",
        "##        ##   ##   ##    ##    ##   ## ##   ## ##   ##",
        "##       ####   #####     ##    ##   ## ##   ##  ##### ",
    };
    const Attr a = screen::parse_attr("br/");
    // Each block first as a one-cell shadowed box, so that the letters cast a shadow;
    // the blocks go on top afterwards, so no shadow darkens a letter.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; rows[r][c]; ++c)
            if (rows[r][c] != ' ') SHADOW(9 + r, 1 + c, 9 + r, 1 + c, "br/");
    for (int r = 0; r < 8; ++r)
        for (int c = 0; rows[r][c]; ++c)
            if (rows[r][c] != ' ') scr().put(9 + r, 1 + c, "\xdb", a);
    scr().refresh();
}

}  // namespace shell
