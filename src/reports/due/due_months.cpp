/*
 * Holds what the month-spread recaps share. column_of maps an invoice's type and due date to a
 * column, dates_line builds the heading line of the three dates, and sheet_heading writes rows 4
 * and 5 of a workbook with the month names under a merged title.
 */
#include "reports/due/due_months.h"

#include "reports/kernel/kernel.h"

namespace reports::due::months {

namespace {

// These fill row 5 of the sheet, January in column 5 through December in column 16.
const char* const kMonthNames[] = {"JANUARI", "PEBRUARI", "MARET",     "APRIL",   "MEI",      "JUNI",
                                   "JULI",    "AGUSTUS",  "SEPTEMBER", "OKTOBER", "NOPEMBER", "DESEMBER"};

}  // namespace

// The tests run in order: C is never counted, B goes to doubtful, then comes consignment by type
// or by an empty due date, then R. A due year before D2's year goes to last year. Example: a due
// of 15 March in D2's year gives kJan + 2.
int column_of(std::string_view tipe, storage::Date due, storage::Date d2, bool consigned_by_type) {
    auto starts = [&](std::string_view s) { return tipe.substr(0, s.size()) == s; };
    if (starts("C")) return -1;
    if (starts("B")) return kRagu;
    if (consigned_by_type && starts("KS")) return kKons;
    if (!consigned_by_type && due.empty()) return kKons;
    if (starts("R")) return kRetur;
    if (due.year() < d2.year()) return kLastYear;
    return kJan + due.month() - 1;
}

std::string dates_line(storage::Date d1, storage::Date d2, storage::Date d3) {
    Line ln;
    ln.str("Penjualan s/d : ").date(d1).str(" Jatuh Tempo s/d : ").date(d2).str(", TT s/d : ").date(d3);
    return ln.text();
}

void sheet_heading(sheet::Workbook& wb, const std::vector<std::string>& head, const std::string& months,
                   const std::vector<std::string>& tail) {
    for (std::size_t c = 0; c < head.size(); ++c) {
        const int col = static_cast<int>(c) + 1;
        wb.text(4, col, head[c]);
        wb.merge(4, col, 5, col);
    }
    // The month title spans columns 5 to 16 of row 4, above the names.
    wb.text(4, 5, months);
    wb.merge(4, 5, 4, 16);
    for (int m = 0; m < 12; ++m) wb.text(5, 5 + m, kMonthNames[m]);
    for (std::size_t c = 0; c < tail.size(); ++c) {
        const int col = 17 + static_cast<int>(c);
        wb.text(4, col, tail[c]);
        wb.merge(4, col, 5, col);
    }
}

}  // namespace reports::due::months
