#pragma once
// The line-buffer engine's output: its viewer, its output choice and the report that
// writes its page tables.
#include <memory>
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

namespace report_work {
class Spool;
}

// A report built through the engine: new_page() starts page n, line() adds a line to
// it. The pages go into the report's one spool (memory, then one unnamed file of the
// work directory), where MEMBACAFILE and the output choice read them under their page
// tables' names (base + n); the spool goes with the report. Reports alive at the same
// time get bases of their own.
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
    // Drops every page written so far: the report is written again from its first page
    // (a failure already shown stays).
    void start_over();
    // Closes the last page and runs the output choice.
    bool CETLAPOR(int width, std::string_view title, int left_margin = 10, int fixed_cols = 0,
                  int header_lines = 1, bool signature = true, bool printed = false, bool once = false);

private:
    void close_page();
    // Shows the failure (the first only) and marks the report failed.
    void fail(const std::string& message);
    std::string base_;
    std::string pending_;  // the key under which a reader of the pages closes the open one
    std::unique_ptr<report_work::Spool> spool_;
    std::string page_;  // the page being written, its lines as the spool keeps them
    bool open_ = false;
    int pages_ = 0;
    int lines_ = 0;
    bool ok_ = true;
};

}  // namespace shell
