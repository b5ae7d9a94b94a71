#pragma once
// Forms: fields at screen places, each with a value, a picture and optional WHEN and
// VALID routines, edited in one read loop.
//
// Keys of the read loop: Enter and Down go to the next field (Enter past the last one
// ends the read), Up to the previous one, Ctrl+Home to the first; the end keys (PgDn,
// PgUp, Ctrl+W unless changed) end the read; Esc leaves it, and the field being edited
// keeps the value it had when the cursor came to it. Inside a field: Home, End, Left,
// Right, Backspace, Del, Ins (insert mode), Ctrl+Y (clear to the end), Ctrl+U (undo).
// Typing past the end of a field moves on to the next field unless `confirm` is set.
// Any other key goes to the key hook.
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "screen/colour.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "storage/value.h"

namespace screen {

class Form;

class Field {
public:
    using When = std::function<bool(Form&)>;
    using Valid = std::function<bool(Form&, Field&)>;

    Field(int row, int col, storage::Value value, std::string_view picture, int width, int decimals);

    // Set-up, chainable.
    Field& when(When w) { when_ = std::move(w); return *this; }
    Field& valid(Valid v) { valid_ = std::move(v); return *this; }
    Field& colour(std::string_view c);
    Field& name(std::string n) { name_ = std::move(n); return *this; }

    int row() const { return row_; }
    int col() const { return col_; }
    const std::string& name() const { return name_; }
    storage::Type type() const { return value_.type; }
    const storage::Value& value() const { return value_; }
    const std::string& str() const { return value_.s; }
    storage::Decimal num() const { return value_.n; }
    storage::Date date() const { return value_.d; }
    bool logical() const { return value_.b; }
    const Picture& picture() const { return pic_; }

    // Changing the value from a routine (a VALID, a key hook, the caller). The value keeps
    // its type; text keeps the field's width when it had one.
    void set(storage::Value v);
    void set_str(std::string s);
    void set_num(storage::Decimal n);
    void set_date(storage::Date d);
    void set_logical(bool b);

    // Columns the field takes on the screen.
    int display_width() const;
    // The text shown when the field is not being edited.
    std::string display_text() const;

private:
    friend class Form;
    friend class FieldEditor;
    int row_, col_;
    storage::Value value_;
    Picture pic_;
    std::string mask_;   // edit mask (numbers: digits, commas, point; dates "99-99-9999")
    int width_ = 0;      // text: the value's width
    int decimals_ = 0;   // numbers
    When when_;
    Valid valid_;
    std::string colour_;
    bool has_colour_ = false;
    std::string name_;
};

struct ReadResult {
    bool escaped = false;  // left with Esc
    int key = 0;           // the key that ended the read
    bool updated = false;  // some value changed
    int field = 0;         // index of the field the cursor was in at the end
};

class Form {
public:
    // `colour`: the fields are shown in its standard part (the field being edited too,
    // as this system runs with the enhanced colour off); `intensity` turns the enhanced
    // part on for the field being edited and the unselected part for the others.
    explicit Form(std::string_view colour = "");

    Field& text(int row, int col, std::string value, std::string_view picture = "");
    // Numbers: `width` and `decimals` give the mask when the picture has none.
    Field& number(int row, int col, storage::Decimal value, std::string_view picture = "", int width = 0,
                  int decimals = -1);
    Field& date(int row, int col, storage::Date value, std::string_view picture = "");
    Field& logical(int row, int col, bool value, std::string_view picture = "");

    std::size_t size() const { return fields_.size(); }
    Field& field(std::size_t i) { return fields_[i]; }
    const Field& field(std::size_t i) const { return fields_[i]; }
    Field* find(std::string_view name);
    // Index of the field being edited (during a read), else of the last one edited.
    int current() const { return current_; }

    // Key hook: keys the form does not handle itself. The hook may change values.
    enum class KeyAction { Continue, Exit };
    using KeyHook = std::function<KeyAction(Form&, int key)>;
    void on_key(KeyHook h) { hook_ = std::move(h); }

    bool confirm = false;     // typing past the end stays in the field
    bool read_exit = false;   // Up on the first field and Down on the last end the read
    bool intensity = false;   // see the constructor
    std::set<int> end_keys;   // keys that end the read (default PgDn, PgUp, Ctrl+W)

    // Shows every field.
    void display() const;
    // Runs the read loop from the field `start`.
    ReadResult read(int start = 0);
    // Leaves the read at the next key (from a VALID or a hook).
    void clear_gets() { stop_ = true; }

private:
    void show(const Field& f, bool active) const;
    Attr attr_for(const Field& f, bool active) const;
    bool when_ok(std::size_t i);

    std::deque<Field> fields_;
    std::string colour_;
    KeyHook hook_;
    int current_ = 0;
    bool stop_ = false;
    friend class FieldEditor;
};

// Edits one field in place (the editor of the read loop; grids use it for a cell).
// Returns the key that ended the edit: Enter, Up, Down, Esc, an end key, or Enter when
// typing ran past the end.
class FieldEditor {
public:
    FieldEditor(Form& form, Field& field);
    // Runs until a key leaves the field; `exit` receives what the read loop should do.
    enum class Exit { Next, Prev, Top, Bottom, End, Escape, Hook };
    Exit run(int& key);
    // Buffer to value; false for a date that is not a date.
    bool assign();
    bool changed() const { return changed_; }
    // Back to the field's value (after a VALID refused or changed it).
    void reload() { load(); }
    // A message on row 24 until the next key, with a tone.
    void say_on_message_row(std::string_view text);

private:
    void load();
    void draw();
    bool editable(int pos) const;
    int first_pos() const;
    int last_pos() const;
    int next_pos(int pos) const;
    int prev_pos(int pos) const;
    void clear_buffer();
    bool put_char(unsigned char c);  // false when typing ran past the end
    void delete_at(int pos);
    void decimal_point();
    // A refused key: the field and its "first key replaces" state stay as they were.
    void refuse(bool first);

    Form& form_;
    Field& f_;
    std::string buf_;
    std::string mask_;  // per buffer position: mask character or literal
    int pos_ = 0;
    int offset_ = 0;   // first buffer position shown (scrolling fields)
    bool first_key_ = true;
    bool changed_ = false;
    bool number_ = false;
    storage::Value original_;
    std::optional<Region> message_;  // row 24 under a message shown
};

// Insert mode is one setting for every field, as on the original keyboard.
bool insert_mode();
void set_insert_mode(bool on);

}  // namespace screen
