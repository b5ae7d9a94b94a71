#pragma once
// User-defined deduction reports: layouts of payment-code columns saved in SETUP under
// a 7-character code, and the report per salesman of the credit amounts whose line
// text begins with each column's code.
#include <string>
#include <vector>

#include "reports/kernel/period.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}
namespace storage {
class WorkArea;
}

namespace reports::deductions {

// Whether a ledger line text counts in a column: a two-letter code matches its own
// code, a one-letter code its whole class, a longer code nothing.
bool column_matches(std::string_view code, std::string_view ktr);

struct Pl8Params {
    std::string code;      // layout code
    std::string name;      // report name
    std::string customer;  // prefix
    std::string company;
    std::string tipe;
    std::string nota;      // invoice prefix
    std::string sales;     // salesman prefix (per group)
    Period period;
    std::vector<std::string> columns;  // codes in use
};

// The tables the reports read, as pl8_open opens them.
struct Pl8Tables {
    storage::WorkArea* ledger = nullptr;  // PIUTANG in PIUTANG2 order
    storage::WorkArea* salesmen = nullptr;
    storage::WorkArea* customers = nullptr;
    storage::WorkArea* groups = nullptr;
    storage::WorkArea* members = nullptr;
    storage::WorkArea* settings = nullptr;
};
// Opens RELASI, SETUP, SALES, GENERAL, TIPE, the ledger (PIUTANG2) and the groups.
bool pl8_open(Pl8Tables& t);
// The report per salesman, one page.
void pl8_sales_text(const Pl8Tables& t, const Pl8Params& p, Sink& out);

struct Pl8GroupOptions {
    bool groups_only = false;  // leave out the customers of no group
    bool detail = false;       // a line per member
    std::string kind;          // group kind letter (blank: every group)
    long per_page = 40;
};
// The report per customer group (members, group lines, customers of no group) in pages
// with a heading and a footer of the page's sums and the sums so far.
void pl8_group_text(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, Sink& out);
// The same rows as a workbook sheet (not saved): members, groups and customers of no
// group without pages, then the sums and the payment-code names.
void pl8_group_sheet(const Pl8Tables& t, const Pl8Params& p, const Pl8GroupOptions& o, sheet::Workbook& wb);

// The deduction report with its layout form: per group (true) or per salesman.
void PL8(bool per_group);

}  // namespace reports::deductions
