#pragma once
// Column layouts of the report forms whose columns the clerk chooses: saved in SETUP under
// a family letter and a 7-character code, one record a slot (the code, the head slots
// such as the report's name, then the payment-code columns). The form binds each slot to
// a member of the report's parameter struct; the layout checks the code and the columns,
// loads a saved layout into the form and saves what was taken.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "reports/kernel/params.h"
#include "screen/form.h"
#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace reports {

class Line;

// ---- The store: SETUP records family + code (7) + slot "01".. with each slot's value.
// `settings` is the report's SETUP area, in its key order.

// Key of a layout slot in SETUP.
std::string layout_key(char family, std::string_view code, int slot);
// Reads the slots of a layout from SETUP; false when the code has no record. Missing
// slots stay empty.
bool load_layout(storage::WorkArea& settings, char family, std::string_view code, int slots,
                 std::vector<std::string>& values);
// Writes the slots: the layout's existing records are rewritten in key order, each under
// a record lock; a new layout appends one record a slot. False when a write fails.
bool save_layout(storage::WorkArea& settings, char family, std::string_view code,
                 const std::vector<std::string>& values);

// The columns in use: the codes up to the first empty one, trimmed.
std::vector<std::string> columns_in_use(const std::vector<std::string>& codes);
// The first column in use (0-based) whose code an earlier column already holds; -1 when
// every code is different.
int duplicate_column(const std::vector<std::string>& codes);
// "Kolom X : kode DC sudah ada di kolom V" for that column (labels: the columns' numerals),
// or empty.
std::string duplicate_message(const std::vector<std::string>& codes, const std::vector<std::string>& labels);

// A layout slot on a form: the index of its field and the field's width.
struct LayoutSlot {
    std::size_t field;
    std::size_t width;
};
// The layout code check of a form: "?" picks a saved layout of the family, a code shorter
// than 7 is refused, a saved code fills the slots' fields (slot 1 is the code itself). An
// empty code passes (it leaves).
bool check_layout_code(storage::WorkArea& settings, screen::Form& f, screen::Field& code, char family,
                       const std::vector<LayoutSlot>& slots);
// A column code check over the column fields (by index): empty clears it and every later
// column; else the code must be a payment code (or class) of SETUP, or "TOTAL" where
// allowed.
bool check_column_code(storage::WorkArea& settings, screen::Form& f, screen::Field& column,
                       const std::vector<std::size_t>& columns, bool total_allowed);

// How a family's form treats its columns.
struct LayoutRules {
    bool total_column = false;  // a "TOTAL" column is allowed
    bool codes_once = false;    // a code stands in one column only: refused on the form, shown on loading
    bool keep_typed = false;    // the code typed again keeps what is on the form
};

class ColumnLayout {
public:
    // labels: the columns' numerals, as the messages name them.
    ColumnLayout(char family, std::vector<std::string> labels, LayoutRules rules);
    ColumnLayout(const ColumnLayout&) = delete;  // the form's checks hold on to it
    ColumnLayout& operator=(const ColumnLayout&) = delete;

    int columns() const { return static_cast<int>(labels_.size()); }

    // The form's fields, bound in the order of the slots: the code (slot 1), the head
    // slots, then one field a column. Each starts empty at every showing of the form.
    template <class P>
    Param& code(Screen<P>& s, std::string std::type_identity_t<P>::*m, int row, int col, std::string prompt, int prompt_col) {
        Param& f = head(s, s.code(m, row, col, 7, std::move(prompt), prompt_col), 7);
        f.valid = code_check();
        return f;
    }
    template <class P>
    Param& slot(Screen<P>& s, std::string std::type_identity_t<P>::*m, int row, int col, int width, std::string prompt, int prompt_col,
                std::string picture = "@!") {
        return head(s, s.code(m, row, col, width, std::move(prompt), prompt_col, std::move(picture)),
                    static_cast<std::size_t>(width));
    }
    // The member holds the codes in use: up to the first empty column, trimmed.
    template <class P>
    Param& column(Screen<P>& s, std::vector<std::string> std::type_identity_t<P>::*m, int row, int col, std::string prompt,
                  int prompt_col) {
        const std::size_t at = s.screen().size();
        Param& f = s.code_list(m, column_fields_.size(), row, col, 6, std::move(prompt), prompt_col);
        f.reset = true;
        f.valid = column_check();
        column_fields_.push_back(at);
        return f;
    }

    // The report's round behind rights "L" level 4: the tables opened (`open` gives the
    // SETUP area the layouts live in, null when an open failed), the form read and, once
    // a layout is taken (its values saved), the report built; back to the form until Esc
    // or an empty code, or after one report with `once`. The screen is put back and every
    // table closed.
    template <class P>
    void run(const std::function<storage::WorkArea*()>& open, Screen<P>& s,
             const std::function<void(const std::type_identity_t<P>&)>& report,
             bool once) {
        if (!allowed() || !(settings_ = open())) return;
        Run<P> r;
        r.once = once;
        r.check = [this, &s](const P&) { return take(s.screen()); };
        r.build = report;
        last_loaded_.clear();
        run_report(s, r);
        finish();
    }

private:
    template <class P>
    Param& head(Screen<P>& s, Param& f, std::size_t width) {
        slots_.push_back({s.screen().size() - 1, width});
        f.reset = true;
        return f;
    }
    screen::Field::Valid code_check();
    screen::Field::Valid column_check();
    // After a read: Leave on an empty code; Again when a code stands twice (shown) or
    // the answer is "T"; else the values are saved and the report goes.
    Step take(const ParamScreen& s) const;
    bool allowed() const;
    void finish();
    std::vector<std::string> form_columns(screen::Form& f) const;
    // Whether a code on the form stands in another column too (refused, with the message).
    bool refuse_twice(screen::Form& f, screen::Field& column) const;

    char family_;
    storage::WorkArea* settings_ = nullptr;  // SETUP, while the round runs
    std::vector<std::string> labels_;
    LayoutRules rules_;
    std::vector<LayoutSlot> slots_;          // code and head slots, by field
    std::vector<std::size_t> column_fields_;  // the columns' fields
    std::string last_loaded_;
};

// Pieces of the pages of the reports over such columns.
// The short name of a payment code: characters 2 to 18 of its SETUP line, trimmed.
std::string payment_code_name(storage::WorkArea& settings, std::string_view code);
// Whether a column code is the "TOTAL" column.
bool is_total_column(std::string_view code);
// The sum of the first k columns, the "TOTAL" column left out.
storage::Decimal columns_sum(const std::vector<std::string>& codes, const std::vector<storage::Decimal>& v,
                             std::size_t k);
// The text right-aligned in w (its first w characters when longer).
std::string right_in(std::string_view s, std::size_t w);
// "Penerimaan Periode dd/mm/yy s/d dd/mm/yy".
std::string receipts_period(storage::Date start, storage::Date end);
// The period centred over span on the line; only "Penerimaan" when it does not fit.
void centred_period(Line& ln, const std::string& period, std::size_t span);

}  // namespace reports
