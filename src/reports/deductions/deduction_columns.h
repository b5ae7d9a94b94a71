#pragma once
// User-defined deduction reports: layouts of payment-code columns saved in SETUP under
// a 7-character code, and the report per salesman of the credit amounts whose line
// text begins with each column's code.
#include <string>
#include <vector>

#include "reports/kernel/sink.h"
#include "screen/form.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace reports::deductions {

// A saved layout: SETUP records family + code (7) + slot "01".. with each slot's value.
struct SavedLayout {
    char family = '\xF6';
    int slots = 13;
    std::vector<std::string> values;  // slot 1 first, trimmed
};

// Key of a layout slot in SETUP.
std::string layout_key(char family, std::string_view code, int slot);
// Reads the slots of a layout from SETUP (current area SETUP); false when the code has
// no record. Missing slots stay empty.
bool load_layout(char family, std::string_view code, int slots, std::vector<std::string>& values);
// Writes the slots: the layout's existing records are rewritten in key order, each under
// a record lock; a new layout appends one record a slot. False when a write fails.
bool save_layout(char family, std::string_view code, const std::vector<std::string>& values);

// The columns in use: the codes up to the first empty one, trimmed.
std::vector<std::string> columns_in_use(const std::vector<std::string>& codes);
// Whether a ledger line text counts in a column: a two-letter code matches its own
// code, a one-letter code its whole class, a longer code nothing.
bool column_matches(std::string_view code, std::string_view ktr);

struct Pl8Params {
    std::string name;      // report name
    std::string customer;  // prefix
    std::string company;
    std::string tipe;
    std::string nota;      // invoice prefix
    std::string sales;     // salesman prefix (per group)
    storage::Date start, end;
    std::vector<std::string> columns;  // codes in use
};

// Opens RELASI, SETUP, SALES, GENERAL, TIPE, the ledger (PIUTANG2) and the groups.
bool pl8_open();
// The report per salesman, one page.
void pl8_sales_text(const Pl8Params& p, Sink& out);

struct Pl8GroupOptions {
    bool groups_only = false;  // leave out the customers of no group
    bool detail = false;       // a line per member
    std::string kind;          // group kind letter (blank: every group)
    long per_page = 40;
};
// The report per customer group (members, group lines, customers of no group) in pages
// with a heading and a footer of the page's sums and the sums so far.
void pl8_group_text(const Pl8Params& p, const Pl8GroupOptions& o, Sink& out);
// The same rows as a workbook sheet (not saved): members, groups and customers of no
// group without pages, then the sums and the payment-code names.
void pl8_group_sheet(const Pl8Params& p, const Pl8GroupOptions& o, sheet::Workbook& wb);

// A layout slot's form field and width.
struct LayoutSlot {
    std::string field;
    std::size_t width;
};
// The layout code check of a layout form: "?" picks a saved layout of the family, a
// code shorter than 7 is refused, a saved code fills the slots' fields (slot 1 is the
// code itself). An empty code passes (it leaves).
bool check_layout_code(screen::Form& f, screen::Field& code, char family, const std::vector<LayoutSlot>& slots);
// A column code check over the named column fields: empty clears it and every later
// column; else the code must be a payment code (or class) of SETUP, or "TOTAL" where
// allowed.
bool check_column_code(screen::Form& f, screen::Field& column, const std::vector<std::string>& columns,
                       bool total_allowed);
// The first column in use (0-based) whose code an earlier column already holds; -1 when
// every code is different.
int duplicate_column(const std::vector<std::string>& codes);
// "Kolom X : kode DC sudah ada di kolom V" for that column (labels: the columns' numerals),
// or empty.
std::string duplicate_message(const std::vector<std::string>& codes, const std::vector<std::string>& labels);
// On a form whose columns become fields of one name each: refuses (true, with the
// message) a column code that another column field already holds.
bool refuse_duplicate_column(screen::Form& f, screen::Field& column, const std::vector<std::string>& columns,
                             const std::vector<std::string>& labels);
// The layout code check of the form: "?" picks a saved layout, a code shorter than 7
// is refused, a saved code fills the layout fields. An empty code passes (it leaves).
bool pl8_check_layout(screen::Form& f, screen::Field& code);
// A column code check: empty clears it and every later column; else the code must be a
// payment code (or class) of SETUP.
bool pl8_check_column(screen::Form& f, screen::Field& column);
// The deduction report with its layout form: per group (true) or per salesman.
void PL8(bool per_group);

}  // namespace reports::deductions
