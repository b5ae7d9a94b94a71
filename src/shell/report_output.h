#pragma once
// Report output. Two paths share the work directory "C:\tmplap":
//  - text reports: one plain text file per page (base + page + ".txt"), shown in the
//    page viewer, printed condensed with the signature box, or copied to a file
//    (CIPTAFILE, LAPORAN, TextReport);
//  - the line-buffer engine: one small table per page, one record per printed line
//    with its print attribute letters (LCIPTAFILE, BUATLAPORAN, CETLAPOR, LineReport).
// Work files are erased on every way out of a report (ReportFiles).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/print.h"
#include "storage/dbf.h"

namespace shell {

// ---- work directory and work files ------------------------------------------------

// Makes sure the report work directory exists; false (with a message on row 24) when
// it cannot be made.
bool ensure_report_dir();

// Workbooks are kept in the report directory "C:\tmplap" itself, where they stay after
// the program ends (its own work directory under it goes at the next start): the local
// directory, made when missing (empty, with a message on row 24, when it cannot be made).
std::string workbook_dir();
// Opens a saved workbook with the desktop's opener, else says where it is
// ("Tersimpan : " + path on row 24).
void show_saved_workbook(const std::string& path);

// Erases the files of the work directory named base + anything + ext ("C:\tmplap\X01"
// and ".dbf": X011.DBF, X012.DBF, ...). Page tables of the base still open in a work
// area of the run are closed first.
void erase_report_files(std::string_view base, std::string_view ext);

// Erases a report's work files when it goes, whichever way the report ends.
class ReportFiles {
public:
    ReportFiles(std::string base, std::string ext) : base_(std::move(base)), ext_(std::move(ext)) {}
    ~ReportFiles() { erase_report_files(base_, ext_); }
    ReportFiles(const ReportFiles&) = delete;
    ReportFiles& operator=(const ReportFiles&) = delete;

private:
    std::string base_, ext_;
};

// ---- the text printer -------------------------------------------------------------

// The text printer ("Printer" in the output choices): the default CUPS queue sent raw,
// else the printer device. A fixed target replaces that choice (tests; nullopt: back
// to the default).
void set_text_printer(std::optional<print::Target> target);
print::Status text_printer(print::Target& out);

// Follows a job handed to the CUPS scheduler until it ends, showing "Mencetak..." and
// its state on row 24. True only when the scheduler says the job completed. Esc
// cancels the job; a job stopped (cancelled then, so that it does not print later),
// aborted or cancelled is told on row 24. False means: do not mark the document.
bool follow_print_job(const std::string& queue, int job_id);
// A document printed once (kwitansi, delivery note) to the text printer as one job,
// followed to its end. True only when it was printed whole; a failure is shown.
bool print_document(std::string_view title, const std::string& bytes);

// ---- page ranges ------------------------------------------------------------------

// "3": page 3; "2-": from 2 to the last; "2-4"; "-3": 1 to 3. The first page is at
// least 1; a last page of 0 or empty is the last page.
int DARIPAGE(std::string_view text);
int SAMPAIPAGE(std::string_view text, int pages);
// The pages a page text asks for, in order and within 1..pages; none when the text's
// number is 0 ("0", "", "abc").
std::vector<int> page_list(std::string_view text, int pages);

// ---- text report files ------------------------------------------------------------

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

// Printed bytes of one text report page (to the printer): the lines condensed, the
// 255-marker lines in double strike and italic, elite above 235 columns, the signature
// or receipt box under the last page and the "Dicetak" line, then a form feed.
std::string CETAKKERTAS(const std::vector<std::string>& lines, int width, int page, int pages,
                        std::string_view signer, bool receipt, bool no_signature);
// The visible part of a page (F9 in the viewer): elite, the fixed columns and the
// columns shown from the offset.
std::string CETAKSEBAGIAN(const std::vector<std::string>& lines, int fixed, int offset, int page, int pages);

// A text report being written: lines go to the current page, page_break() ends it (a
// break without lines since the last one starts no page). The page files are erased
// when the report goes.
class TextReport {
public:
    TextReport();
    ~TextReport();
    TextReport(const TextReport&) = delete;
    TextReport& operator=(const TextReport&) = delete;
    const std::string& base() const { return base_; }
    bool ok() const { return message_.empty(); }
    const std::string& message() const { return message_; }

    void line(std::string_view text = "");
    void page_break();
    int pages() const { return written_ + (has_page_ ? 1 : 0); }
    int lines_on_page() const { return lines_; }

    // Ends the last page and shows the output choice (a write failure is shown instead).
    void LAPORAN(int width, std::string_view title, int fixed = 1, int header_lines = -1,
                 std::string_view signer = "", bool receipt = false, bool no_signature = false);

private:
    void flush();
    std::string base_;
    std::string local_base_;  // the base in the local file system, found once
    ReportFiles files_;
    std::string page_;  // the page's lines, each ended by CR LF, written at once
    int lines_ = 0;
    bool has_page_ = false;
    int written_ = 0;
    std::string message_;
};

// ---- the line-buffer engine -------------------------------------------------------

// Fields of a page table: Lap C 500, Detek C 20, DtFont N 3.
std::vector<storage::FieldDef> page_table_fields();
inline constexpr std::string_view kLineBufferAlias = "lapor";

// A new report base: the work directory, "\X" and the first two-digit number for which
// base + "1.Dbf" does not exist. Creates the work directory when missing.
std::string LCIPTAFILE();
// The first free name of the work directory, "\Z", a two-digit number and "1".
std::string CREATETEMPLETE();

// Creates the page table file + page (fresh) and opens it exclusively under the alias,
// showing "Halaman : " + page at row 24, column 65. Nothing when keep is true, else the
// file name's first three characters; three blanks when the open failed.
std::string BUATLAPORAN(std::string_view file, int page, bool keep, std::string_view alias);

struct ReportLine {
    std::string lap;    // the line, trailing blanks dropped
    std::string detek;  // attribute and colour letters
    int font = 0;       // DtFont (0: 12)
};
// The lines of page table base + page (opened exclusively, read, closed); nullopt
// when it cannot be opened.
std::optional<std::vector<ReportLine>> MEMBACAFILE(std::string_view base, int page);

// ESC/P codes sent before and after a line with these attribute letters.
std::string codes_before(std::string_view detek);
std::string codes_after(std::string_view detek);
// Screen colour of a line from its colour letters ("w/n" without any).
std::string line_colour(std::string_view detek);

// The seven lines of the signature box and the page footer of the engine.
const std::vector<std::string>& signature_box();
std::string page_footer(int page, int pages);

// Printed bytes of one engine page: each line with the left margin, its codes before,
// the text, its codes after; the signature box under the last page and the footer when
// asked; a form feed.
std::string CETAKLAPORAN(const std::vector<ReportLine>& lines, int page, int pages, int left_margin,
                         bool signature);
// The page at the visible width (F9): elite codes only, no left margin.
std::string CETAKSEBAGIAN(const std::vector<ReportLine>& lines, int fixed, int offset, int page, int pages,
                          bool signature);

// The output choice of the engine ("Monitor", "Printer", "Printer Laser", "Copy ke
// File", "Batal"). True when the report reached a printer (its output was written).
// An already printed document is refused the printers with "pernah dicetak". At the
// end the page tables are erased.
// With `once` (a document printed once) a printer counts only when its job completed.
bool CETLAPOR(std::string_view base, int width, int pages, std::string_view title, int left_margin = 10,
              int fixed_cols = 0, int header_lines = 1, bool signature = true, bool printed = false,
              bool once = false);

// Copy to a text file: the name and directory asked in a window.
void COPYKE(std::string_view base, int pages);
// Key help of the engine's viewer.
void PETUNJUK();

// A report built through the engine: new_page() starts page table base + n under the
// alias, line() appends a record. The tables are erased when the report goes. Reports
// alive at the same time get bases of their own.
class LineReport {
public:
    explicit LineReport(std::string alias = std::string(kLineBufferAlias));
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
    std::string alias_;
    std::string base_;
    ReportFiles files_;
    int pages_ = 0;
    int lines_ = 0;
    bool open_ = false;
    bool ok_ = true;
};

}  // namespace shell
