/*
 * Keeps the clerk's chosen report layouts in SETUP and checks the forms that edit them. A layout
 * is a run of SETUP records keyed by family letter, 7-character code and two-digit slot, each
 * holding one value in KET. load_layout walks that run in key order, and save_layout rewrites or
 * appends it under a counter lock. ColumnLayout turns the free checks into form validators that
 * share the open SETUP area and the last loaded code; take saves what the clerk confirmed.
 */
#include "reports/kernel/column_layout.h"

#include <algorithm>
#include <cstdint>

#include "reports/kernel/balance.h"
#include "reports/kernel/text.h"
#include "screen/picklist.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "data/counters.h"
#include "shell/login.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/table_access.h"

namespace reports {

namespace {

// Slot 7 gives "07" and slot 12 gives "12", the two digits that end every slot key.
std::string two_digits(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// The family letter and code of a layout's keys.
std::string layout_head(char family, std::string_view code) { return std::string(1, family) + fit(code, 7); }

// The slot of a layout row from the last two characters of its key; 0 when they are not
// digits.
int slot_of(std::string_view key, std::size_t head) {
    // The start is clamped because substr throws when its position is past the end of the key.
    const std::string_view tail = key.substr(std::min(head, key.size()), 2);
    if (tail.size() < 2 || tail[0] < '0' || tail[0] > '9' || tail[1] < '0' || tail[1] > '9') return 0;
    // A head followed by "03" gives 3; blanks give 0, which the callers skip as below slot 1.
    return (tail[0] - '0') * 10 + (tail[1] - '0');
}

// Whether SETUP holds a payment code line beginning with the code: "DC" finds its own
// line, a class letter such as "D" the first code of its class.
bool is_payment_code(storage::WorkArea& s, std::string_view code) {
    const int f_key = s.field("SETUP");
    const std::string key = "\xFD" + std::string(code);
    // The seek alone does not decide: only a found key that really starts with the searched key
    // counts.
    return s.seek(key) && s.raw(f_key).substr(0, key.size()) == key;
}

}  // namespace

std::string payment_code_name(storage::WorkArea& s, std::string_view code) {
    const int f_key = s.field("SETUP"), f_ket = s.field("KET");
    const std::string key = "\xFD" + std::string(code);
    // Unlike the payment code check, the found key must equal the searched one padded to the
    // field's width, so only an exact code has a name, not one that merely begins with it.
    if (!s.seek(key) || s.raw(f_key) != fit(key, s.raw(f_key).size())) return {};
    const std::string_view ket = s.raw(f_ket);
    return std::string(trim(ket.substr(std::min<std::size_t>(1, ket.size()), 17)));
}

std::string layout_key(char family, std::string_view code, int slot) {
    return layout_head(family, code) + two_digits(slot);
}

bool load_layout(storage::WorkArea& s, char family, std::string_view code, int slots,
                 std::vector<std::string>& values) {
    const int f_key = s.field("SETUP"), f_ket = s.field("KET");
    const std::string head = layout_head(family, code);
    // False when the record found does not start with the head; values is then left untouched.
    if (!s.seek(head) || s.raw(f_key).substr(0, head.size()) != head) return false;
    values.assign(static_cast<std::size_t>(slots), std::string());
    std::vector<bool> seen(static_cast<std::size_t>(slots), false);
    // The walk relies on key order and ends at the first key outside the layout. With 3 slots and
    // rows 01, 02, 02, 05, slots 1 and 2 take their first rows, the second 02 and the 05 are
    // skipped, and slot 3 stays empty.
    for (; !s.eof() && s.raw(f_key).substr(0, head.size()) == head; s.skip(1)) {
        const int slot = slot_of(s.raw(f_key), head.size());
        if (slot < 1 || slot > slots || seen[static_cast<std::size_t>(slot - 1)]) continue;  // the first row of a slot
        seen[static_cast<std::size_t>(slot - 1)] = true;
        values[static_cast<std::size_t>(slot - 1)] = std::string(trim(s.raw(f_ket)));
    }
    return true;
}

bool save_layout(storage::WorkArea& s, char family, std::string_view code, const std::vector<std::string>& values) {
    const int f_key = s.field("SETUP"), f_ket = s.field("KET");
    const std::string head = layout_head(family, code);
    // One workstation at a time looks the layout up and writes it: two saving a new
    // layout together append it once, and a layout is whole from one save.
    data::CounterCreateLock one_at_a_time(s);
    // The row of each slot (the first one when an older save left two); positions are
    // collected first as a rewrite may move the record within the index.
    std::vector<std::uint32_t> rec(values.size(), 0);
    if (s.seek(head)) {
        for (; !s.eof() && s.raw(f_key).substr(0, head.size()) == head; s.skip(1)) {
            const int slot = slot_of(s.raw(f_key), head.size());
            if (slot >= 1 && static_cast<std::size_t>(slot) <= values.size() && rec[static_cast<std::size_t>(slot - 1)] == 0)
                rec[static_cast<std::size_t>(slot - 1)] = s.recno();
        }
    }
    for (std::size_t n = 0; n < values.size(); ++n) {
        if (rec[n] != 0) {
            s.go_to(rec[n]);
            // A failed lock or append returns at once, and the slots before it are already
            // written.
            if (!data::LOCK_REC(s)) return false;
        } else {
            if (!data::APP_REC(s)) return false;
            // A new row gets the key of slot n+1, so values[0], the code, lands in slot 01.
            s.put(f_key, layout_key(family, code, static_cast<int>(n + 1)));
        }
        s.put(f_ket, values[n]);
        s.unlock_record();
    }
    s.flush();
    return true;
}

std::vector<std::string> columns_in_use(const std::vector<std::string>& codes) {
    std::vector<std::string> out;
    for (const std::string& c : codes) {
        const std::string_view t = trim(c);
        // Columns fill left to right, so {"DC", "", "KS"} gives only {"DC"}.
        if (t.empty()) break;
        out.emplace_back(t);
    }
    return out;
}

int duplicate_column(const std::vector<std::string>& codes) {
    const std::vector<std::string> used = columns_in_use(codes);
    // Each column is compared with every earlier one: {"DC", "KS", "DC"} gives 2.
    for (std::size_t i = 1; i < used.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (used[i] == used[j]) return static_cast<int>(i);
    return -1;
}

namespace {

std::string twice_message(const std::vector<std::string>& labels, std::size_t column, std::string_view code,
                          std::size_t first) {
    auto label = [&](std::size_t n) { return n < labels.size() ? labels[n] : std::to_string(n + 1); };
    return "Kolom " + label(column) + " : kode " + std::string(code) + " sudah ada di kolom " + label(first);
}

}  // namespace

std::string duplicate_message(const std::vector<std::string>& codes, const std::vector<std::string>& labels) {
    const int i = duplicate_column(codes);
    if (i < 0) return {};
    const std::string code(trim(codes[static_cast<std::size_t>(i)]));
    // The earlier column always exists, because the columns in use are a gap-free prefix of codes,
    // so index i and its first match both lie in codes.
    std::size_t first = 0;
    while (trim(codes[first]) != code) ++first;
    return twice_message(labels, static_cast<std::size_t>(i), code, first);
}

bool check_layout_code(storage::WorkArea& s, screen::Form& f, screen::Field& code, char family,
                       const std::vector<LayoutSlot>& slots) {
    std::string c(trim(code.str()));
    if (c.empty()) return true;
    if (c.find('?') != std::string::npos) {
        const int f_key = s.field("SETUP"), f_ket = s.field("KET");
        std::vector<std::string> items;
        const std::string head(1, family);
        if (s.seek(head))
            for (; !s.eof() && s.raw(f_key).substr(0, 1) == head; s.skip(1)) {
                const std::string_view k = s.raw(f_key);
                // Characters 8 and 9 of a key are its slot, so each layout is listed once, from
                // its slot 02 record: the code, eight blanks and that record's KET.
                if (k.substr(8, 2) == "02")
                    items.push_back(std::string(k.substr(1, 7)) + std::string(8, ' ') + std::string(s.raw(f_ket)));
            }
        // With no saved layout in the family, the code is refused.
        if (items.empty()) return false;
        screen::SavedScreen saved;
        shell::SHADOW(7, 9, 20, 70, "W+/B");
        shell::CETAK(8, 10, "Nama Laporan   Header I", "W+/B");
        screen::PickList list(9, 10, 19, 69, items);
        const int pick = list.run();
        // The screen is put back however the list ended; a pick of 0 refuses the code.
        saved.put_back();
        if (pick == 0) return false;
        // Picks count from 1, and the first seven characters of an item are its code.
        c = items[static_cast<std::size_t>(pick - 1)].substr(0, 7);
        code.set_str(c);
    }
    if (trim(c).size() < 7) {
        shell::PESAN("Panjang kode laporan harus 7 digit ");
        return false;
    }
    std::vector<std::string> v;
    // A code with no saved layout passes and leaves the form as it is, which starts a new layout.
    // Slot index 0 is the code field itself, so filling starts at 1, each value fitted to its
    // field's width.
    if (load_layout(s, family, c, static_cast<int>(slots.size()), v)) {
        for (std::size_t i = 1; i < slots.size(); ++i)
            if (slots[i].field < f.size()) f.field(slots[i].field).set_str(fit(v[i], slots[i].width));
        f.display();
    }
    return true;
}

bool check_column_code(storage::WorkArea& settings, screen::Form& f, screen::Field& column,
                       const std::vector<std::size_t>& columns, bool total_allowed) {
    const std::string_view c = trim(column.str());
    // TOTAL is taken only where the family allows it; any other code must be found in SETUP.
    if (!c.empty()) return (total_allowed && c == "TOTAL") || is_payment_code(settings, c);
    bool after = false;
    for (const std::size_t i : columns) {
        if (i >= f.size()) continue;
        screen::Field& fld = f.field(i);
        // Columns before the emptied one keep their codes; this one and all after it are blanked
        // to the column width of 6.
        if (&fld == &column) after = true;
        if (after) fld.set_str(fit("", 6));
    }
    f.display();
    return true;
}

ColumnLayout::ColumnLayout(char family, std::vector<std::string> labels, LayoutRules rules)
    : family_(family), labels_(std::move(labels)), rules_(rules) {}

std::vector<std::string> ColumnLayout::form_columns(screen::Form& f) const {
    std::vector<std::string> v;
    for (const std::size_t i : column_fields_) v.push_back(i < f.size() ? std::string(trim(f.field(i).str())) : std::string());
    return v;
}

screen::Field::Valid ColumnLayout::code_check() {
    return [this](screen::Form& f, screen::Field& code) {
        const std::string c(trim(code.str()));
        // With keep_typed, typing the last loaded code again keeps the clerk's edits instead of
        // reloading them.
        if (rules_.keep_typed && !c.empty() && c == last_loaded_) return true;
        std::vector<LayoutSlot> all = slots_;
        // The column fields follow the head slots at width 6, so loading fills them too, in the
        // same order take saves.
        for (const std::size_t i : column_fields_) all.push_back({i, 6});
        if (!check_layout_code(*settings_, f, code, family_, all)) return false;
        // The code is read back from the field, as the pick list may have replaced what was typed.
        last_loaded_ = std::string(trim(code.str()));
        // A stored layout holding one code twice is shown so that it can be mended; it
        // does not run as it is.
        if (rules_.codes_once) {
            const std::string dup = duplicate_message(form_columns(f), labels_);
            if (!dup.empty()) shell::PESAN(dup);
        }
        return true;
    };
}

bool ColumnLayout::refuse_twice(screen::Form& f, screen::Field& column) const {
    const std::string_view c = trim(column.str());
    if (c.empty()) return false;
    std::size_t self = 0;
    while (self < column_fields_.size() && &f.field(column_fields_[self]) != &column) ++self;
    // When the field is not among the columns, self ends past them and every column is compared.
    // Unlike the load check, later columns are compared too.
    for (std::size_t i = 0; i < column_fields_.size(); ++i) {
        if (i == self || column_fields_[i] >= f.size() || trim(f.field(column_fields_[i]).str()) != c) continue;
        shell::PESAN(twice_message(labels_, self, c, i));
        return true;
    }
    return false;
}

screen::Field::Valid ColumnLayout::column_check() {
    return [this](screen::Form& f, screen::Field& column) {
        return check_column_code(*settings_, f, column, column_fields_, rules_.total_column) &&
               !(rules_.codes_once && refuse_twice(f, column));
    };
}

Step ColumnLayout::take(const ParamScreen& s) const {
    std::vector<std::string> v;
    for (const LayoutSlot& h : slots_) v.emplace_back(trim(s.at(h.field).text()));
    // The first slot is the code, so an empty code leaves the round.
    if (v.empty() || v[0].empty()) return Step::Leave;
    std::vector<std::string> columns;
    // Every column field is read, empty ones too, so clearing a column on the form also clears its
    // stored slot.
    for (const std::size_t i : column_fields_) columns.emplace_back(trim(s.at(i).text()));
    if (rules_.codes_once) {
        const std::string dup = duplicate_message(columns, labels_);
        if (!dup.empty()) {
            shell::PESAN(dup);
            return Step::Again;
        }
    }
    const int key = shell::PESAN("Apakah data sudah benar (Y/T) :");
    if (key == 'T' || key == 't') return Step::Again;
    // Head values come first, then columns, the same slot order that load_layout fills.
    v.insert(v.end(), columns.begin(), columns.end());
    save_layout(*settings_, family_, v[0], v);
    return Step::Go;
}

bool ColumnLayout::allowed() const {
    if (shell::LOGIN_OK(shell::KUNCI("L", "4"))) return true;
    // A refusal closes every table itself, as run then returns without calling finish.
    data::close_all();
    return false;
}

void ColumnLayout::finish() {
    settings_ = nullptr;
    data::close_all();
}

bool is_total_column(std::string_view code) { return trim(code) == "TOTAL"; }

storage::Decimal columns_sum(const std::vector<std::string>& codes, const std::vector<storage::Decimal>& v,
                             std::size_t k) {
    storage::Decimal b = kZero;
    // With codes {"DC", "TOTAL", "KS"}, values {10, 25, 5} and k = 3, the sum is 15. codes and v
    // must each hold at least k entries.
    for (std::size_t c = 0; c < k; ++c)
        if (!is_total_column(codes[c])) b += v[c];
    return b;
}

std::string right_in(std::string_view s, std::size_t w) {
    // "12" in 5 gives "   12", and "123456" in 4 gives "1234".
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), ' ') + std::string(s);
}

std::string receipts_period(storage::Date start, storage::Date end) {
    Line t;
    t.str("Penerimaan Periode ").date(start).str(" s/d ").date(end);
    return std::string(t.view());
}

void centred_period(Line& ln, const std::string& period, std::size_t span) {
    const std::string t = period.size() <= span ? period : "Penerimaan";
    // A 35-character period over a span of 40 gets 2 blanks; a 45-character one gives way to
    // "Penerimaan" with 15 blanks. A span narrower than the text gets none.
    ln.blanks(span > t.size() ? (span - t.size()) / 2 : 0).str(t);
}

}  // namespace reports
