#pragma once
// The line-buffer engine's output: its viewer, its output choice and the report that
// writes its page tables.
#include <string>
#include <string_view>

#include "shell/page_tables.h"
#include "shell/report_dir.h"

namespace shell {

// The output choice of the engine ("Monitor", "Printer", "Printer Laser", "Copy ke
// File", "Batal"). True when the report reached a printer (its output was written).
// An already printed document is refused the printers with "pernah dicetak". At the
// end the page tables are erased.
// With `once` (a document printed once) a printer counts only when its job completed.
bool CETLAPOR(std::string_view base, int width, int pages, std::string_view title, int left_margin = 10,
              int fixed_cols = 0, int header_lines = 1, bool signature = true, bool printed = false,
              bool once = false);

// Key help of the engine's viewer.
void PETUNJUK();

// A report built through the engine: new_page() starts page table base + n, line()
// adds a record to it; each page is written whole when the next begins or the report
// ends. The tables are erased when the report goes. Reports alive at the same time get
// bases of their own.
class LineReport {
public:
    LineReport();
    ~LineReport();
    LineReport(const LineReport&) = delete;
    LineReport& operator=(const LineReport&) = delete;

    const std::string& base() const { return base_; }
    bool ok() const { return ok_; }
    bool new_page();
    bool line(std::string_view text, std::string_view detek = "", int font = 0);
    int pages() const { return pages_; }
    int lines_on_page() const { return lines_; }
    // Closes the last page and runs the output choice.
    bool CETLAPOR(int width, std::string_view title, int left_margin = 10, int fixed_cols = 0,
                  int header_lines = 1, bool signature = true, bool printed = false, bool once = false);

private:
    void close_page();
    // Shows the page's failure (the first only) and marks the report failed.
    void fail();
    std::string base_;
    std::string local_base_;  // the base in the local file system, found once
    PagesBeingWritten writing_;
    ReportFiles files_;
    PageTableFile page_;  // the page being written
    int pages_ = 0;
    int lines_ = 0;
    bool ok_ = true;
};

}  // namespace shell
