/*
 * Keeps a report form's saved column layout: head slots followed by numbered payment-code columns.
 * The layout is loaded and checked through the form's field validators, then confirmed, saved and
 * handed to the report by run. code_check and take share last_loaded_ and the layout store, and
 * restart clears last_loaded_ for a new showing. The free functions at the end format the pages of
 * such reports.
 */
#include "reports/ledger/column_layout.h"

#include "reports/kernel/kernel.h"
#include "screen/screen.h"
#include "shell/messages.h"
#include "shell/login.h"
#include "shell/table_access.h"

namespace reports::ledger {

// The layouts are kept in the deduction columns' store.
using deductions::LayoutSlot;
using deductions::check_column_code;
using deductions::check_layout_code;
using deductions::duplicate_message;
using deductions::refuse_duplicate_column;
using deductions::save_layout;

// Fields are initialised in declaration order, so head_ and labels_ are set before slots_ copies
// head_. Each label then adds a width-6 slot; three labels give col01, col02 and col03.
ColumnLayout::ColumnLayout(char family, std::vector<LayoutSlot> head, std::vector<std::string> labels)
    : family_(family), head_(std::move(head)), labels_(std::move(labels)), slots_(head_) {
    for (int i = 1; i <= columns(); ++i) slots_.push_back({column_name(i), 6});
}

std::string ColumnLayout::column_name(int i) {
    // Builds two digits from i: 7 gives "col07" and 12 gives "col12".
    return "col" + std::string(1, static_cast<char>('0' + i / 10)) + static_cast<char>('0' + i % 10);
}

std::vector<std::string> ColumnLayout::column_names() const {
    std::vector<std::string> v;
    for (int i = 1; i <= columns(); ++i) v.push_back(column_name(i));
    return v;
}

std::vector<std::string> ColumnLayout::form_columns(screen::Form& f) const {
    std::vector<std::string> v;
    for (const std::string& name : column_names()) {
        const screen::Field* fld = f.find(name);
        v.push_back(fld ? std::string(trim(fld->str())) : std::string());
    }
    return v;
}

screen::Field::Valid ColumnLayout::code_check() {
    return [this](screen::Form& f, screen::Field& code) {
        const std::string c(trim(code.str()));
        // An empty code always goes to the check. A retyped code equal to the last loaded one
        // keeps the clerk's edits on the form.
        if (!c.empty() && c == last_loaded_) return true;
        if (!check_layout_code(f, code, family_, slots_)) return false;
        // Read again from the field after the check has had the form, rather than reusing c.
        last_loaded_ = std::string(trim(code.str()));
        // A stored layout holding one code twice is shown so that it can be mended; it
        // does not run as it is.
        const std::string dup = duplicate_message(form_columns(f), labels_);
        if (!dup.empty()) shell::PESAN(dup);
        return true;
    };
}

screen::Field::Valid ColumnLayout::column_check() {
    return [this](screen::Form& f, screen::Field& column) {
        return check_column_code(f, column, column_names(), true) &&
               !refuse_duplicate_column(f, column, column_names(), labels_);
    };
}

std::optional<std::vector<std::string>> ColumnLayout::take(const ParamScreen& s) const {
    std::vector<std::string> v;
    for (const LayoutSlot& h : head_) v.push_back(s.str(h.field));
    for (int i = 1; i <= columns(); ++i) v.push_back(s.str(column_name(i)));
    for (std::string& x : v) x = std::string(trim(x));
    const std::string dup =
        duplicate_message(std::vector<std::string>(v.begin() + static_cast<long>(head_.size()), v.end()), labels_);
    if (!dup.empty()) {
        shell::PESAN(dup);
        return std::nullopt;
    }
    const int key = shell::PESAN("Apakah data sudah benar (Y/T) :");
    // Any answer other than T or t counts as yes.
    if (key == 'T' || key == 't') return std::nullopt;
    // Saved under v[0], the first head slot.
    save_layout(family_, v[0], v);
    return v;
}

void ColumnLayout::run(const std::function<bool()>& open, const std::function<ParamScreen()>& make_screen,
                       const std::function<void(const ParamScreen&, const std::vector<std::string>&)>& report) {
    if (!shell::LOGIN_OK(shell::KUNCI("L", "4"))) {
        shell::close_all();
        return;
    }
    if (!open()) return;
    screen::Region saved = screen::scr().save_all();
    ParamScreen s = make_screen();
    restart();
    for (;;) {
        // Esc or an empty code ends the round without a report; a refused take reads the form
        // again.
        if (!s.read() || trim(s.str("code")).empty()) break;
        const auto taken = take(s);
        if (!taken) continue;
        // The box goes before the report's dialogs, which open over its rows.
        screen::scr().restore(saved);
        report(s, *taken);
        break;
    }
    // Restored again after the report, whose dialogs drew over the screen, and also on the Esc
    // path.
    screen::scr().restore(saved);
    shell::close_all();
}

std::vector<std::string> ColumnLayout::columns_in_use(const std::vector<std::string>& values) const {
    return reports::deductions::columns_in_use(
        std::vector<std::string>(values.begin() + static_cast<long>(head_.size()), values.end()));
}

bool is_total_column(std::string_view code) { return trim(code) == "TOTAL"; }

storage::Decimal columns_sum(const std::vector<std::string>& codes, const std::vector<storage::Decimal>& v,
                             std::size_t k) {
    storage::Decimal b = kZero;
    // codes and v need at least k entries. For example, codes {A, TOTAL, B} with values 1, 3, 2
    // and k 3 give 3.
    for (std::size_t c = 0; c < k; ++c)
        if (!is_total_column(codes[c])) b += v[c];
    return b;
}

std::string right_in(std::string_view s, std::size_t w) {
    // For example, "abc" in 5 gives "  abc", and "abcdef" in 4 gives "abcd".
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
    // With span 40 and a 36-character period there are 2 leading blanks. A longer period is
    // replaced by the 10-character "Penerimaan", with no blanks when span is under 10.
    ln.blanks(span > t.size() ? (span - t.size()) / 2 : 0).str(t);
}

}  // namespace reports::ledger
