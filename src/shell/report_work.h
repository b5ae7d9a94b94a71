#pragma once
// What the report output files share among themselves: naming and erasing work files,
// the print run, the dialogs the two viewers use, the page-line helpers. Included only
// by the report output's own source files.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/screen.h"
#include "shell/page_tables.h"
#include "storage/file.h"

namespace shell::report_work {

std::string two_digits(int n);
inline std::string num(int n) { return std::to_string(n); }
std::string now_date();
std::string now_time();

// Splits an original-style base into its directory and its name.
std::pair<std::string, std::string> split_base(std::string_view base);
// A new file's name in the local file system: its directory found case-insensitively,
// the name itself as given. Finding a new name case-insensitively would read the whole
// directory, which holds the report's earlier pages.
std::string local_new_name(std::string_view name);
// Bases of the reports being written in this run: taken even before their first page.
std::set<std::string>& reserved();
// First base dir\prefixNN (NN from 01) for which base + probe does not exist.
std::string first_free(std::string_view prefix, std::string_view probe);
// Page tables opened by BUATLAPORAN: alias -> local path, so that the output choice can
// close a page the report left open before it reads or erases it.
std::map<std::string, std::string>& open_pages();
void close_area(const std::string& alias);
// Pages being gathered in memory (PageTableFile): local path -> what writes the page, so
// that whoever reads or erases the pages of a base finds its last page whole.
std::map<std::string, std::function<void()>>& pending_pages();
// Writes the pending pages of a base and closes its page tables still open under their
// aliases.
void close_pages_of(std::string_view base);
// Writes all of `bytes` to an open file (a write cut short goes on); false on a failure.
bool write_all(int fd, std::string_view bytes);
// Writes `bytes` as the whole file at local_path with one write.
bool write_bytes(const std::string& local_path, std::string_view bytes, std::string& error);
// The same for the file `name` of an open directory (local_path names it in a failure).
bool write_bytes_at(int dir_fd, const std::string& name, const std::string& local_path, std::string_view bytes,
                    std::string& error);
// Writes lines (CR LF after each) to a file, checking every step.
bool write_lines(const std::string& local_path, const std::vector<std::string>& lines, std::string& error);

// A report's pages in one spool, their places (offset, length) kept in memory: the
// pages are held in memory up to kSpoolMemory, beyond it in one file of the work
// directory (local_base + ".spl") that is unlinked as soon as it is made, so that it
// goes with the report however the program ends. Pages are read back by number.
class Spool {
public:
    static constexpr std::size_t kSpoolMemory = std::size_t{8} << 20;
    explicit Spool(std::string local_base, std::size_t memory = kSpoolMemory);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    // Adds page pages() + 1; false after a failure (the first one's message in error()).
    bool add(std::string_view bytes);
    int pages() const { return static_cast<int>(places_.size()); }
    // Page p (from 1); empty when there is no such page or it cannot be read.
    std::string page(int p) const;
    // Drops every page (a report written again from the start); the file, once made, is
    // written over. A failure stays.
    void clear();
    const std::string& error() const { return error_; }

private:
    void flush();
    std::string local_base_;
    std::size_t memory_;
    std::unique_ptr<storage::File> file_;
    std::string held_;            // the bytes from `flushed_` on, not yet in the file
    std::uint64_t flushed_ = 0;   // bytes in the file
    std::vector<std::pair<std::uint64_t, std::uint32_t>> places_;
    std::string error_;
};
// The spools of the reports alive, by their base as given (case-insensitive); null
// when the base has none (its pages are files).
const Spool* spool_of(std::string_view base);
void register_spool(const std::string& base, const Spool* spool);
void unregister_spool(const std::string& base);

// "Halaman : " + page at row 24, column 65, while a report writes its pages.
void show_page_number(int page);
// A line of the line-buffer engine added to a spooled page; false, nothing added, when
// the font does not fit the page table's DtFont field. spooled_lines reads a page back
// as a reader of the page table would (MEMBACAFILE).
bool spool_line(std::string& page, std::string_view lap, std::string_view detek, int font);
std::vector<ReportLine> spooled_lines(std::string_view page);

// A line without trailing blanks and without a last marker character (code above 250).
std::string strip_marker(std::string_view line);
bool has_bold_marker(std::string_view line);
// What a viewer shows of a line: the fixed columns, then the columns from the offset,
// `cols` columns in all.
std::string visible_part(std::string_view line, int fixed, int offset, int cols);

// One print run as one job: for each copy, each page of the list, the page's bytes;
// with `stop` a question after each page (Esc ends the run). True when something was
// printed and every write went through; a failure is shown and gives false. With
// `follow` (documents printed once) a job on the scheduler counts only once it has
// completed.
bool print_run(std::string_view title, const std::vector<int>& list, int copies, bool stop,
               const std::function<std::string(int)>& page_bytes, bool follow = false);
// One page straight to the printer (F9, F10 in the viewers).
bool print_one(std::string_view title, const std::string& bytes, bool follow = false);
struct PrintChoice {
    std::vector<int> pages;
    int copies = 1;
    bool stop = false;
};
// The printer dialog of the viewers: a raised box over rows 8 to 14 between the columns,
// the heading on its first row, the fields pages, copies and stop, then the Enter
// question; the screen is put back. Nullopt when nothing is to be printed.
std::optional<PrintChoice> print_dialog(int left, int right, std::string_view colour, std::string_view heading,
                                        int pages, std::string_view title);

// The copy to a text file: name and directory asked in a window, then every page's lines.
void copy_dialog(int pages, const std::function<std::vector<std::string>(int)>& page_lines);

// The page-number question of the viewers (Ctrl+Enter); nullopt on Esc.
std::optional<int> ask_page(int current, int lowest, int highest);
// The clock of a viewer, kept current while it waits for a key.
class ClockShown {
public:
    ClockShown(int row, int col, std::string colour);
    ~ClockShown();
    ClockShown(const ClockShown&) = delete;
    ClockShown& operator=(const ClockShown&) = delete;
    void draw() const;

private:
    int row_, col_;
    std::string colour_;
    screen::Screen::IdleHook prev_;
};

}  // namespace shell::report_work
