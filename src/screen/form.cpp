/*
 * Edits a screen of typed fields. A Form holds text, number, date and logical Fields, each with a
 * mask built from its picture. read walks the fields, skipping any whose when hook refuses. For
 * each field it builds a FieldEditor, which loads the value into a buffer with one character per
 * mask position and handles keys until an exit. assign then parses the buffer back, and the valid
 * hook may send the user back. Insert mode is a single flag shared by every form and editor.
 */
#include "screen/form.h"

#include <algorithm>
#include <cctype>

#include "os/cp437.h"
#include "screen/keydecode.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace screen {

namespace {

// Toggled by Ins in any editor. While it is on, put_char shifts the text and draw shows a block
// cursor.
bool g_insert = false;

bool same_value(const storage::Value& a, const storage::Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case storage::Type::Char: return a.s == b.s;
    // Numbers are equal only when their scale is equal too, so a hook that merely rescales a value
    // still counts as a change.
    case storage::Type::Num: return a.n == b.n && a.n.scale() == b.n.scale();
    case storage::Type::Date: return a.d == b.d;
    case storage::Type::Logical: return a.b == b.b;
    }
    return false;
}

unsigned char upper(unsigned char c) { return static_cast<unsigned char>(std::toupper(c)); }

// For display only: the buffer always keeps '.' as the point, and draw swaps the two separators
// for European pictures.
std::string swap_separators(std::string s) {
    for (char& c : s) {
        if (c == ',') c = '.';
        else if (c == '.') c = ',';
    }
    return s;
}

}  // namespace

bool insert_mode() { return g_insert; }
void set_insert_mode(bool on) { g_insert = on; }

// ---------------------------------------------------------------- Field

Field::Field(int row, int col, storage::Value value, std::string_view picture, int width, int decimals)
    : row_(row), col_(col), value_(std::move(value)), pic_(Picture::parse(picture)) {
    // A text field is as wide as its value or its mask, whichever is longer: "AB" under mask
    // "!!!!" becomes "AB  " with width 4. Without a mask, every position is 'X'.
    switch (value_.type) {
    case storage::Type::Char:
        width_ = static_cast<int>(value_.s.size());
        if (pic_.has_mask() && static_cast<int>(pic_.mask.size()) > width_) {
            width_ = static_cast<int>(pic_.mask.size());
            value_.s.resize(width_, ' ');
        }
        mask_ = pic_.has_mask() ? pic_.mask.substr(0, width_) : std::string(width_, 'X');
        break;
    case storage::Type::Num:
        decimals_ = decimals >= 0 ? decimals : value_.n.scale();
        mask_ = number_mask(pic_, width, decimals_);
        {
            // The decimals are recounted from the digit positions after the point, so the mask
            // wins over the argument: mask "999.99" gives 2, and the value is rescaled to that.
            auto point = mask_.find('.');
            decimals_ = 0;
            if (point != std::string::npos)
                for (std::size_t i = point + 1; i < mask_.size(); ++i)
                    if (mask_[i] == '9' || mask_[i] == '#') ++decimals_;
        }
        value_.n = value_.n.rescaled(decimals_);
        break;
    case storage::Type::Date: mask_ = "99-99-9999"; break;
    case storage::Type::Logical: mask_ = "L"; break;
    }
}

Field& Field::colour(std::string_view c) {
    colour_ = std::string(c);
    // An empty string drops the field's own colour, so attr_for falls back to the form's.
    has_colour_ = !colour_.empty();
    return *this;
}

void Field::set(storage::Value v) {
    // Dispatches on the field's type, not on v's, and reads only the member of v that matches it.
    switch (value_.type) {
    case storage::Type::Char: set_str(v.s); break;
    case storage::Type::Num: set_num(v.n); break;
    case storage::Type::Date: set_date(v.d); break;
    case storage::Type::Logical: set_logical(v.b); break;
    }
}

void Field::set_str(std::string s) {
    // Shorter strings are padded to the width; longer ones are kept whole.
    if (static_cast<int>(s.size()) < width_) s.resize(width_, ' ');
    value_.s = std::move(s);
}
void Field::set_num(storage::Decimal n) { value_.n = n.rescaled(decimals_); }
void Field::set_date(storage::Date d) { value_.d = d; }
void Field::set_logical(bool b) { value_.b = b; }

int Field::display_width() const {
    int w = static_cast<int>(mask_.size());
    // A scroll picture narrows only text fields; the editor then scrolls the buffer inside this
    // width.
    if (pic_.scroll > 0 && value_.type == storage::Type::Char) w = std::min(w, pic_.scroll);
    return w;
}

std::string Field::display_text() const {
    switch (value_.type) {
    case storage::Type::Char: {
        Picture p = pic_;
        p.mask = mask_;
        std::string s = apply_text_mask(value_.s.substr(0, std::min<std::size_t>(value_.s.size(), mask_.size())), p);
        s.resize(display_width(), ' ');
        return s;
    }
    case storage::Type::Num: {
        Picture p = pic_;
        p.mask = mask_;
        return format_number(value_.n, p);
    }
    case storage::Type::Date: return value_.d.dmy();
    case storage::Type::Logical: return value_.b ? "Y" : "T";
    }
    return {};
}

// ---------------------------------------------------------------- Form

Form::Form(std::string_view colour) : colour_(colour) {
    // These keys end the whole read with Exit::End. They are checked only after the editor's own
    // keys, so Enter, the arrows or Esc cannot play that role.
    end_keys = {key::PgDn, key::PgUp, key::CtrlW};
}

Field& Form::text(int row, int col, std::string value, std::string_view picture) {
    return fields_.emplace_back(row, col, storage::Value::text(std::move(value)), picture, 0, 0);
}

Field& Form::number(int row, int col, storage::Decimal value, std::string_view picture, int width, int decimals) {
    return fields_.emplace_back(row, col, storage::Value::num(value), picture, width, decimals);
}

Field& Form::date(int row, int col, storage::Date value, std::string_view picture) {
    return fields_.emplace_back(row, col, storage::Value::date(value), picture, 0, 0);
}

Field& Form::logical(int row, int col, bool value, std::string_view picture) {
    return fields_.emplace_back(row, col, storage::Value::logical(value), picture, 0, 0);
}

Field* Form::find(std::string_view name) {
    for (auto& f : fields_)
        if (f.name_ == name) return &f;
    return nullptr;
}

Attr Form::attr_for(const Field& f, bool active) const {
    ColourSet desc = f.has_colour_ ? parse_colour(f.colour_)
                      : colour_.empty() ? scr().colour_set()
                                        : parse_colour(colour_);
    // The colour comes from the field, else from the form, else from the screen's current set.
    // Without intensity every field is standard. With it, the active field is enhanced, and the
    // others are unselected when that part was given and enhanced when it was not.
    if (!intensity) return desc.standard();
    if (active) return desc.enhanced();
    return desc.given[4] ? desc.unselected() : desc.enhanced();
}

void Form::show(const Field& f, bool active) const {
    std::string t = f.display_text();
    scr().put(f.row_, f.col_, t, attr_for(f, active));
}

void Form::display() const {
    for (std::size_t i = 0; i < fields_.size(); ++i) show(fields_[i], false);
}

bool Form::when_ok(std::size_t i) {
    Field& f = fields_[i];
    return !f.when_ || f.when_(*this);
}

ReadResult Form::read(int start) {
    ReadResult res;
    stop_ = false;
    display();
    const int n = static_cast<int>(fields_.size());
    int i = std::max(0, start);
    while (i < n && !when_ok(i)) ++i;
    if (i >= n) {
        res.field = n ? n - 1 : 0;
        return res;
    }
    for (;;) {
        current_ = i;
        Field& f = fields_[i];
        FieldEditor ed(*this, f);
        FieldEditor::Exit exit;
        int key = 0;
        for (;;) {
            exit = ed.run(key);
            // Esc leaves without assign, so the value keeps what it had before this edit.
            if (exit == FieldEditor::Exit::Escape) break;
            if (!ed.assign()) {
                // Only a date can fail to assign. The editor then runs again with the buffer as
                // typed, so the date can be corrected.
                ed.say_on_message_row("Tanggal salah....");
                continue;
            }
            if (ed.changed()) res.updated = true;
            if (stop_) break;
            if (f.valid_ && !f.valid_(*this, f)) {
                // When the valid hook refuses, the form is redrawn and the buffer is reloaded from
                // the value, which the hook may have changed, and editing resumes.
                display();
                ed.reload();
                if (stop_) break;
                continue;
            }
            break;
        }
        display();
        res.key = key;
        res.field = i;
        if (exit == FieldEditor::Exit::Escape) {
            res.escaped = true;
            return res;
        }
        if (stop_ || exit == FieldEditor::Exit::End || exit == FieldEditor::Exit::Hook) return res;

        // Returns the next enabled field in the direction of step, or -1. Starting from -1 or n
        // finds the first or the last field.
        auto next_from = [&](int from, int step) {
            for (int j = from + step; j >= 0 && j < n; j += step)
                if (when_ok(j)) return j;
            return -1;
        };
        int j = -1;
        switch (exit) {
        case FieldEditor::Exit::Next:
            j = next_from(i, 1);
            if (j < 0) {
                // Past the last field, only Down keeps the user on it, and only without read_exit;
                // Enter, Tab and a filled field end the read. Example: with fields 0..2 and field
                // 2 refused by its when hook, Enter on field 1 returns with field 1.
                if (key == key::Down && !read_exit) j = i;
                else return res;
            }
            break;
        case FieldEditor::Exit::Prev:
            j = next_from(i, -1);
            if (j < 0) {
                // Before the first field, Up stays put unless read_exit is on.
                if (read_exit) return res;
                j = i;
            }
            break;
        case FieldEditor::Exit::Top:
            j = next_from(-1, 1);
            if (j < 0) j = i;
            break;
        case FieldEditor::Exit::Bottom:
            j = next_from(n, -1);
            if (j < 0) j = i;
            break;
        default:
            return res;
        }
        i = j;
    }
}

// ---------------------------------------------------------------- FieldEditor

FieldEditor::FieldEditor(Form& form, Field& field) : form_(form), f_(field), original_(field.value_) { load(); }

void FieldEditor::load() {
    mask_ = f_.mask_;
    number_ = f_.type() == storage::Type::Num;
    switch (f_.type()) {
    case storage::Type::Char: {
        Picture p = f_.pic_;
        p.mask = mask_;
        std::string v = f_.value_.s.substr(0, std::min(f_.value_.s.size(), mask_.size()));
        v.resize(mask_.size(), ' ');
        buf_ = apply_text_mask(v, p);
        break;
    }
    case storage::Type::Num: {
        Picture p = f_.pic_;
        p.mask = mask_;
        // European is turned off so the buffer's point is always '.', the character decimal_point
        // and assign look for in the mask.
        p.european = false;
        buf_ = format_number(f_.value_.n, p);
        break;
    }
    case storage::Type::Date: buf_ = f_.value_.d.dmy(); break;
    case storage::Type::Logical: buf_ = f_.value_.b ? "Y" : "T"; break;
    }
    // One buffer character per mask position, which editable, assign and draw all rely on.
    buf_.resize(mask_.size(), ' ');
    pos_ = first_pos();
    offset_ = 0;
    first_key_ = true;
}

bool FieldEditor::editable(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(mask_.size())) return false;
    char m = mask_[pos];
    // A number accepts keys only at digit positions, a logical field at every position, and a text
    // field where the mask character is a template character.
    if (number_) return m == '9' || m == '#';
    if (f_.type() == storage::Type::Logical) return true;
    return is_mask_char(m);
}

int FieldEditor::first_pos() const {
    for (int i = 0; i < static_cast<int>(mask_.size()); ++i)
        if (editable(i)) return i;
    return 0;
}

int FieldEditor::last_pos() const {
    for (int i = static_cast<int>(mask_.size()) - 1; i >= 0; --i)
        if (editable(i)) return i;
    return 0;
}

int FieldEditor::next_pos(int pos) const {
    for (int i = pos + 1; i < static_cast<int>(mask_.size()); ++i)
        if (editable(i)) return i;
    return -1;
}

int FieldEditor::prev_pos(int pos) const {
    for (int i = pos - 1; i >= 0; --i)
        if (editable(i)) return i;
    return -1;
}

void FieldEditor::clear_buffer() {
    for (int i = 0; i < static_cast<int>(buf_.size()); ++i) {
        if (editable(i)) buf_[i] = ' ';
        else if (number_ || f_.type() == storage::Type::Date) buf_[i] = mask_[i];
    }
    changed_ = true;
}

void FieldEditor::delete_at(int pos) {
    if (!editable(pos)) return;
    // Other types only blank the position, so their digits stay in their columns.
    if (f_.type() != storage::Type::Char) {
        buf_[pos] = ' ';
        changed_ = true;
        return;
    }
    int p = pos;
    // Pulls the later editable characters one step left and blanks the last one: "ABC" under "XXX"
    // with Del at 0 gives "BC ".
    for (int q = next_pos(p); q >= 0; p = q, q = next_pos(q)) buf_[p] = buf_[q];
    buf_[p] = ' ';
    changed_ = true;
}

bool FieldEditor::put_char(unsigned char c) {
    if (!editable(pos_)) return true;
    if (g_insert && f_.type() == storage::Type::Char) {
        // Shift the rest of the editable positions right; the last character falls off.
        std::vector<int> ps;
        // Collects the editable positions from the cursor on and moves each character one step
        // right, so the last one's character is lost.
        for (int q = pos_; q >= 0; q = next_pos(q)) ps.push_back(q);
        for (std::size_t k = ps.size() - 1; k > 0; --k) buf_[ps[k]] = buf_[ps[k - 1]];
    }
    buf_[pos_] = static_cast<char>(c);
    changed_ = true;
    int nx = next_pos(pos_);
    // False when the cursor was on the last editable position: the field is full, and the cursor
    // stays where it is.
    if (nx < 0) return false;
    pos_ = nx;
    return true;
}

void FieldEditor::decimal_point() {
    auto point = mask_.find('.');
    if (point == std::string::npos) return;
    // Right-justify what was typed before the point, keep the decimals typed so far.
    std::string digits;
    bool negative = false;
    for (std::size_t i = 0; i < point; ++i) {
        char c = buf_[i];
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        else if (c == '-' && editable(static_cast<int>(i))) negative = true;
    }
    // Example: with mask "9999.99" and buffer "12  .  ", the digits "12" are formatted into "
    // 12", giving "  12.  " with the cursor on the first decimal.
    std::string text = (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits);
    auto v = storage::Decimal::parse(text);
    Picture p;
    p.mask = mask_.substr(0, point);
    std::string left = format_number(v ? *v : storage::Decimal(), p);
    for (std::size_t i = 0; i < point; ++i) buf_[i] = left[i];
    changed_ = true;
    int nx = next_pos(static_cast<int>(point));
    if (nx >= 0) pos_ = nx;
}

void FieldEditor::say_on_message_row(std::string_view text) {
    Screen& s = scr();
    // The message row is saved only once, and run restores it on the next key, whatever that key
    // is.
    if (!message_) message_ = s.save(24, 0, 24, kCols - 1);
    const Attr a = parse_colour("Gr+/r").standard();
    s.fill(24, 0, 24, kCols - 1, ' ', a);
    s.put(24, (kCols - static_cast<int>(text.size())) / 2, text, a);
    s.tone(1000, 1);
}

void FieldEditor::refuse(bool first) {
    // A refused key restores first_key_, so the first accepted key can still clear the buffer.
    first_key_ = first;
    scr().tone(1000, 1);
}

void FieldEditor::draw() {
    int dw = f_.display_width();
    int w = static_cast<int>(buf_.size());
    if (dw < w) {
        // Scrolls so the cursor stays in the window: with a buffer of 30, a display of 10 and the
        // cursor at 15, the offset is 6 and positions 6..15 are shown.
        if (pos_ < offset_) offset_ = pos_;
        if (pos_ >= offset_ + dw) offset_ = pos_ - dw + 1;
        offset_ = std::clamp(offset_, 0, w - dw);
    } else {
        offset_ = 0;
    }
    std::string shown = buf_.substr(offset_, dw);
    if (number_ && f_.pic_.european) shown = swap_separators(shown);
    scr().put(f_.row_, f_.col_, shown, form_.attr_for(f_, true));
    scr().cursor(f_.row_, f_.col_ + pos_ - offset_);
    scr().cursor_shape(g_insert ? CursorShape::Block : CursorShape::Normal);
}

FieldEditor::Exit FieldEditor::run(int& key) {
    for (;;) {
        draw();
        key = scr().read_key();
        if (message_) {
            scr().restore(*message_);
            message_.reset();
        }
        const bool first = first_key_;
        // Captured before being cleared, so only the first key of this editing pass may clear the
        // buffer.
        first_key_ = false;
        switch (key) {
        case key::Enter: return Exit::Next;
        case key::Down: case key::Tab: return Exit::Next;
        case key::Up: case key::ShiftTab: return Exit::Prev;
        case key::CtrlHome: return Exit::Top;
        case key::Esc: return Exit::Escape;
        case key::Left: { int p = prev_pos(pos_); if (p >= 0) pos_ = p; continue; }
        case key::Right: { int p = next_pos(pos_); if (p >= 0) pos_ = p; continue; }
        case key::Home: pos_ = first_pos(); continue;
        case key::End: {
            if (f_.type() == storage::Type::Char) {
                // On text, End goes just past the last non-blank editable character, or onto it
                // when it is the last position. A buffer that is all blank goes to the start.
                int p = first_pos();
                for (int i = 0; i < static_cast<int>(buf_.size()); ++i)
                    if (editable(i) && buf_[i] != ' ') p = i;
                int nx = next_pos(p);
                bool all_blank = buf_.find_first_not_of(' ') == std::string::npos;
                pos_ = all_blank ? first_pos() : (nx >= 0 ? nx : p);
            } else {
                pos_ = last_pos();
            }
            continue;
        }
        case key::Backspace: {
            int p = prev_pos(pos_);
            if (p >= 0) {
                delete_at(p);
                pos_ = p;
            }
            continue;
        }
        case key::Foreign:
            say_on_message_row("Karakter " + os::unicode_name(last_foreign_char()) + " tidak bisa disimpan");
            // A foreign character does not count as the first key.
            first_key_ = first;
            continue;
        case key::Del: delete_at(pos_); continue;
        case key::Ins: g_insert = !g_insert; continue;
        case key::CtrlY:
            for (int i = pos_; i < static_cast<int>(buf_.size()); ++i)
                if (editable(i)) buf_[i] = ' ';
            changed_ = true;
            continue;
        case key::CtrlU: {
            // Returns to the value held when the editor was built and marks it unchanged.
            f_.value_ = original_;
            load();
            changed_ = false;
            continue;
        }
        default: break;
        }
        if (form_.end_keys.count(key)) return Exit::End;
        // Printable bytes 32..255 except 127 are typed; any other key falls through to the hook,
        // and is ignored when there is none.
        if (key >= 32 && key <= 255 && key != 127) {
            unsigned char c = static_cast<unsigned char>(key);
            switch (f_.type()) {
            case storage::Type::Num: {
                const char point_key = f_.pic_.european ? ',' : '.';
                if (c == static_cast<unsigned char>(point_key)) {
                    // As the first key at the first position, the point or an accepted character
                    // clears the old number, so typing replaces it.
                    if (first && pos_ == first_pos()) clear_buffer();
                    decimal_point();
                    continue;
                }
                if (!(std::isdigit(c) || c == '-' || c == '+' || c == ' ')) {
                    refuse(first);
                    continue;
                }
                if (first && pos_ == first_pos()) clear_buffer();
                break;
            }
            case storage::Type::Date:
                if (!(std::isdigit(c) || c == ' ')) {
                    refuse(first);
                    continue;
                }
                // Dates and text clear on the first key only when the picture asks for it.
                if (first && f_.pic_.clear_first) clear_buffer();
                break;
            case storage::Type::Logical: {
                unsigned char u = upper(c);
                // Y is kept, while T, N and F all become T, the letter display_text shows for
                // false.
                if (u == 'Y') c = 'Y';
                else if (u == 'T' || u == 'N' || u == 'F') c = 'T';
                else {
                    refuse(first);
                    continue;
                }
                break;
            }
            case storage::Type::Char: {
                char m = mask_[pos_];
                if (!mask_accepts(m, c)) {
                    refuse(first);
                    continue;
                }
                if (first && f_.pic_.clear_first) clear_buffer();
                char um = static_cast<char>(std::toupper(static_cast<unsigned char>(m)));
                // Upper case comes from the picture, from a '!' mask, or from a 'Y' or 'L' mask
                // position.
                if (f_.pic_.upper || m == '!' || um == 'Y' || um == 'L') c = upper(c);
                break;
            }
            }
            if (!put_char(c)) {
                // A full field moves on to the next field unless the form asks for confirmation.
                if (form_.confirm) continue;
                return Exit::Next;
            }
            continue;
        }
        // Keys the form does not know go to the caller's hook.
        if (form_.hook_) {
            // The hook may change the value. The buffer is reloaded only when it did, so typing in
            // progress survives a hook that changes nothing.
            storage::Value before = f_.value_;
            Form::KeyAction a = form_.hook_(form_, key);
            if (a == Form::KeyAction::Exit) return Exit::Hook;
            if (!same_value(before, f_.value_)) {
                load();
                changed_ = true;
            }
            form_.display();
        }
    }
}

bool FieldEditor::assign() {
    switch (f_.type()) {
    case storage::Type::Char: {
        std::string v = buf_;
        // A value longer than the mask keeps its tail beyond the buffer.
        if (f_.value_.s.size() > buf_.size()) v += f_.value_.s.substr(buf_.size());
        if (v != f_.value_.s) changed_ = true;
        f_.value_.s = v;
        return true;
    }
    case storage::Type::Num: {
        std::string t;
        bool negative = false;
        for (std::size_t i = 0; i < buf_.size(); ++i) {
            char m = mask_[i];
            char c = buf_[i];
            // Digits are taken only from digit positions and the point only from the mask; a '-'
            // in a digit position makes the number negative. Example: "  12.5 " under "9999.99"
            // gives "12.5", stored as 12.50.
            if (m == '9' || m == '#') {
                if (std::isdigit(static_cast<unsigned char>(c))) t += c;
                else if (c == '-') negative = true;
            } else if (m == '.') {
                t += '.';
            }
        }
        // An empty or point-only buffer is zero, and a bare leading or trailing point is fixed so
        // the text parses.
        if (t.empty() || t == ".") t = "0";
        if (t.back() == '.') t.pop_back();
        if (t.front() == '.') t.insert(t.begin(), '0');
        auto v = storage::Decimal::parse((negative ? "-" : "") + t);
        // Text that does not parse becomes zero at the field's scale.
        storage::Decimal n = v ? v->rescaled(f_.decimals_) : storage::Decimal(0, f_.decimals_);
        if (!(n == f_.value_.n)) changed_ = true;
        f_.value_.n = n;
        return true;
    }
    case storage::Type::Date: {
        auto d = storage::Date::parse_dmy(buf_);
        // On failure the date is left untouched.
        if (!d) return false;
        if (!(*d == f_.value_.d)) changed_ = true;
        f_.value_.d = *d;
        return true;
    }
    case storage::Type::Logical: {
        bool b = buf_[0] == 'Y';
        if (b != f_.value_.b) changed_ = true;
        f_.value_.b = b;
        return true;
    }
    }
    return true;
}

}  // namespace screen
