#pragma once
// The output step every report with a choice shares: the alert asking where the report
// goes, the build of that output with the progress on row 24 (Esc stops it and nothing
// is shown), and showing the result: the text pages in the viewer, the workbook saved
// and opened. A report gives only how to build its pages and, where it has one, how to
// fill its workbook.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sheet {
class Workbook;
}
namespace shell {
class XlsReport;
}

namespace reports {

class Sink;

// Row 24 during a build: the text with a running count (an empty text leaves the row
// to the report's own detail); no line at all leaves row 24 alone.
struct ProgressLine {
    std::string text = "Tunggu sedang buat laporan";
    std::string colour = "gr+/r";
};

// Text pages: built into a sink, then shown with the viewer's width, title, fixed
// columns and heading lines. A build giving false has nothing to show.
struct PagesOut {
    std::function<bool(Sink&)> build = {};
    int width = 80;
    std::string title = {};
    int fixed = 1;
    int header_lines = -1;
    std::optional<ProgressLine> progress = ProgressLine{};
    // The pages of the line-buffer engine instead: its left margin, fixed columns and
    // heading lines, and whether the last page has the signature lines.
    struct Table {
        int left_margin = 10;
        int fixed_cols = 0;
        int header_lines = 1;
        bool signature = true;
    };
    std::optional<Table> table = std::nullopt;
};

// A workbook named after the stem, filled, then saved and opened. A fill giving false
// has nothing to save. A report laying its sheets out as a shell::XlsReport gives `sheets`
// instead of the fill: the book is named as such books are, and finished (saved and
// opened) unless the build gives false.
struct BookOut {
    std::string stem = {};
    std::function<bool(sheet::Workbook&)> fill = {};
    std::function<bool(shell::XlsReport&)> sheets = {};
    std::optional<ProgressLine> progress = ProgressLine{};
};

struct Output {
    // The alert: its title and buttons as the report shows them, and which button
    // (1-based) gives the pages and which the workbook; any other button or Esc gives
    // nothing.
    std::string title = {};
    std::vector<std::string> buttons = {};
    int pages_button = 1, book_button = 2;
    // Every answer but the workbook's, Esc too, gives the pages; or every answer but
    // the pages', Esc too, gives the workbook.
    bool pages_otherwise = false;
    bool book_otherwise = false;
    PagesOut pages = {};
    BookOut book = {};
};

// The alert, then the chosen output; the button chosen (0 for Esc).
int produce(const Output& out);
// The reports asking "Transfer ke EXCELL": "Ya" gives the workbook, "Tidak" or Esc the
// pages.
Output excel_or_pages(PagesOut pages, BookOut book);
// One output without asking.
void produce(const PagesOut& pages);
void produce(const BookOut& book);

}  // namespace reports
