#pragma once
// The saved column layout of a report form: head slots (the 7-character code first, then
// the name and the like) followed by payment-code columns in fields "col01".., each
// column labelled on messages by its numeral.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/kernel/params.h"
#include "reports/deductions/deduction_columns.h"
#include "screen/form.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace reports {
class Line;
}  // namespace reports

namespace reports::ledger {

class ColumnLayout {
public:
    ColumnLayout(char family, std::vector<deductions::LayoutSlot> head, std::vector<std::string> labels);

    // The form field of column i (1-based): "col01"..
    static std::string column_name(int i);
    int columns() const { return static_cast<int>(labels_.size()); }
    const std::string& label(int i) const { return labels_[static_cast<std::size_t>(i - 1)]; }

    // The code check: a code typed again keeps what is on the form; else a saved layout
    // fills the form, and a code it holds twice is shown so that it can be mended.
    screen::Field::Valid code_check();
    // The column check: a payment code (or "TOTAL") that no other column holds.
    screen::Field::Valid column_check();
    // Forgets the code loaded last (a new showing of the report).
    void restart() { last_loaded_.clear(); }

    // After a read: the trimmed values (head slots, then the columns) once the clerk has
    // confirmed them and they are saved; nothing when a code stands twice (shown) or the
    // answer is "T".
    std::optional<std::vector<std::string>> take(const ParamScreen& s) const;
    // The report's round behind rights "L" level 4: the tables opened, the form read until
    // a layout is taken and the report run on it (or Esc, or an empty code); the screen
    // is put back and every table closed.
    void run(const std::function<bool()>& open, const std::function<ParamScreen()>& make_screen,
             const std::function<void(const ParamScreen&, const std::vector<std::string>&)>& report);
    // The codes in use among the columns of taken values.
    std::vector<std::string> columns_in_use(const std::vector<std::string>& values) const;

private:
    std::vector<std::string> column_names() const;
    std::vector<std::string> form_columns(screen::Form& f) const;

    char family_;
    std::vector<deductions::LayoutSlot> head_;
    std::vector<std::string> labels_;
    std::vector<deductions::LayoutSlot> slots_;
    std::string last_loaded_;
};

// Pieces of the pages of the reports over such columns.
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

}  // namespace reports::ledger
