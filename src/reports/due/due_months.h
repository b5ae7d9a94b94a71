#pragma once
// What the recaps of open receivable spread over the months by due date share: their
// columns, the column of an invoice, the dates line, the workbook heading and the
// choice between a workbook and text pages.
#include <string>
#include <string_view>
#include <vector>

#include "reports/kernel/output.h"
#include "reports/kernel/params.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"
#include "storage/date.h"

namespace reports::due::months {

// Doubtful, due last year, January to December, consignment, returnable, total; a
// recap may add its own columns after the total.
enum Col { kRagu, kLastYear, kJan, kKons = kJan + 12, kRetur, kTotal };

// The column of a counting invoice, or -1 for a type never counted. Consignment is told
// by a "KS" type where `consigned_by_type`, else by an empty due date.
int column_of(std::string_view tipe, storage::Date due, storage::Date d2, bool consigned_by_type);

// "Penjualan s/d : .. Jatuh Tempo s/d : .., TT s/d : ..".
std::string dates_line(storage::Date d1, storage::Date d2, storage::Date d3);

// Rows 4 and 5 of a sheet: the four head columns, `months` over the twelve month names
// (columns 5 to 16), then the tail columns from 17, each head and tail over both rows.
void sheet_heading(sheet::Workbook& wb, const std::vector<std::string>& head, const std::string& months,
                   const std::vector<std::string>& tail);

// "Transfer ke EXCELL": Ya builds the workbook `book` (sheet(wb)) and shows it, else the
// text pages (text(out)) are shown (nothing when the build finds no rows).
template <class SheetFn, class TextFn>
void excel_or_text(std::string_view book, SheetFn&& sheet, TextFn&& text, int width, const std::string& title,
                   int fixed, int header_lines) {
    produce(excel_or_pages({.build = [&](Sink& out) { return text(out); },
                            .width = width, .title = title, .fixed = fixed, .header_lines = header_lines,
                            .progress = std::nullopt},
                           {.stem = std::string(book), .fill = [&](sheet::Workbook& wb) { return sheet(wb); },
                            .progress = std::nullopt}));
}

}  // namespace reports::due::months
