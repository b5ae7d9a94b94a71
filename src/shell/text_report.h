#pragma once
// Text reports: one plain text file per page (base + page + ".txt"), shown in the page
// viewer, printed condensed with the signature box, or copied to a file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/report_dir.h"

namespace shell {

// A new report base: the work directory, "\I" and the first two-digit number whose
// first page file does not exist yet. Creates the work directory when missing.
std::string CIPTAFILE();
// The file of a page: base + page + ".txt".
std::string text_page_file(std::string_view base, int page);
// The page's lines, each cut at the report width; empty when the file is missing.
std::vector<std::string> MEMBACAFILE(std::string_view base, int page, int width);

// The output choice of a text report ("Monitor", "Printer", "Copy ke File", "Batal");
// at the end the page files are erased. `fixed` is the first scrolling column of the
// viewer (1: nothing fixed); `header_lines` n keeps the first n + 1 lines in view
// (negative: nothing stays). The signer's name goes into the signature box under the
// last printed page; `receipt` asks for the four-column box and the "Paraf" lines.
void LAPORAN(std::string_view base, int width, int pages, std::string_view title, int fixed = 1,
             int header_lines = -1, std::string_view signer = "", bool receipt = false,
             bool no_signature = false);

namespace report_work {
class Spool;
}

// A text report being written: lines go to the current page, page_break() ends it (a
// break without lines since the last one starts no page). The pages go into the
// report's one spool (memory, then one unnamed file of the work directory), where
// MEMBACAFILE and the output choice read them under their page files' names; the
// spool goes with the report.
class TextReport {
public:
    TextReport();
    ~TextReport();
    TextReport(const TextReport&) = delete;
    TextReport& operator=(const TextReport&) = delete;
    const std::string& base() const { return base_; }
    // Whether every finished page was kept.
    bool ok() const;
    std::string message() const;

    void line(std::string_view text = "");
    void page_break();
    // Drops every page written so far: the report is written again from its first page.
    void start_over();
    int pages() const { return written_ + (has_page_ ? 1 : 0); }
    int lines_on_page() const { return lines_; }

    // Ends the last page and shows the output choice (a write failure is shown instead).
    void LAPORAN(int width, std::string_view title, int fixed = 1, int header_lines = -1,
                 std::string_view signer = "", bool receipt = false, bool no_signature = false);

private:
    void flush();
    std::string base_;
    std::unique_ptr<report_work::Spool> spool_;
    std::string page_;  // the page's lines, each ended by CR LF
    int lines_ = 0;
    bool has_page_ = false;
    int written_ = 0;
};

}  // namespace shell
