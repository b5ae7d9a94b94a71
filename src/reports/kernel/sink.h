#pragma once
// Where report lines go: text report pages, the line-buffer engine's page tables, or
// a recording for tests and benchmarks. Spreadsheet output goes through a workbook
// (see workbook_out below).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {
class Workbook;
}
namespace shell {
class TextReport;
class LineReport;
}

namespace reports {

class Sink {
public:
    virtual ~Sink() = default;
    // A line of the current page (a page is begun by the first line after a break).
    // `detek` and `font` matter to the line-buffer engine only.
    virtual void line(std::string_view text, std::string_view detek = {}, int font = 0) = 0;
    // Ends the current page.
    virtual void page_break() = 0;
    virtual int pages() const = 0;
    virtual bool ok() const { return true; }
    // Drops every page written so far: the report is written again from its first page.
    virtual void start_over() = 0;
};

// Keeps the pages in memory; with keep_lines false only counts them and sums a hash
// of their text (benchmarks).
class RecordingSink : public Sink {
public:
    explicit RecordingSink(bool keep_lines = true) : keep_(keep_lines) {}
    void line(std::string_view text, std::string_view detek = {}, int font = 0) override;
    void page_break() override;
    int pages() const override { return pages_; }
    void start_over() override;

    struct Page {
        std::vector<std::string> lines;
        std::vector<std::string> detek;
    };
    const std::vector<Page>& recorded() const { return recorded_; }
    const std::vector<std::string>& page(int n) const { return recorded_.at(static_cast<std::size_t>(n - 1)).lines; }
    // Every line of every page, in order.
    std::vector<std::string> all_lines() const;
    std::uint64_t line_count() const { return lines_; }
    std::uint64_t hash() const { return hash_; }

private:
    bool keep_;
    bool open_ = false;
    int pages_ = 0;
    std::uint64_t lines_ = 0;
    static constexpr std::uint64_t kHashStart = 1469598103934665603ull;
    std::uint64_t hash_ = kHashStart;
    std::vector<Page> recorded_;
};

// Text report pages (base + page + ".txt" in the report work directory).
class TextSink : public Sink {
public:
    TextSink();
    ~TextSink() override;
    void line(std::string_view text, std::string_view detek = {}, int font = 0) override;
    void page_break() override;
    int pages() const override;
    bool ok() const override;
    void start_over() override;
    // The output choice over the pages written (then the files are erased).
    void show(int width, std::string_view title, int fixed = 1, int header_lines = -1);
    shell::TextReport& report() { return *r_; }

private:
    std::unique_ptr<shell::TextReport> r_;
};

// Page tables of the line-buffer engine.
class TableSink : public Sink {
public:
    TableSink();
    ~TableSink() override;
    void line(std::string_view text, std::string_view detek = {}, int font = 0) override;
    void page_break() override;
    int pages() const override;
    bool ok() const override;
    void start_over() override;
    bool show(int width, std::string_view title, int left_margin = 10, int fixed_cols = 0, int header_lines = 1,
              bool signature = true, bool printed = false);
    shell::LineReport& report() { return *r_; }

private:
    std::unique_ptr<shell::LineReport> r_;
    bool need_page_ = true;
};

// Page numbering with a heading at the top of each page and a closing at the bottom.
// The pager counts the rows of the page (the lines written with row()); the report asks
// it how many there are and decides where pages break.
class Pager {
public:
    using Part = std::function<void(Pager&)>;
    Pager(Sink& sink, Part heading, Part closing = {}) : sink_(sink), heading_(std::move(heading)), closing_(std::move(closing)) {}
    Sink& sink() { return sink_; }
    int page() const { return page_; }
    // The rows counted on this page.
    int rows() const { return rows_; }
    // Every page's count begins at `first` (a report counting the line under its heading).
    void count_from(int first) { first_ = first; }
    // A line that is not counted (headings, closings, lines going with a counted row).
    void line(std::string_view text, std::string_view detek = {}, int font = 0) { sink_.line(text, detek, font); }
    // A line counted as a row of the page.
    void row(std::string_view text, std::string_view detek = {}, int font = 0) {
        sink_.line(text, detek, font);
        ++rows_;
    }
    // Counts `n` rows not written yet: a line the report is still building, or room a
    // block keeps below it.
    void count_ahead(int n = 1) { rows_ += n; }
    // Starts page 1 (its heading).
    void start();
    // Closes the page, breaks and starts the next one.
    void next_page();
    // Closes the last page.
    void finish();
    // Closes the last page with its own closing (the grand total) instead of the page's.
    void finish(const Part& last);

private:
    Sink& sink_;
    Part heading_, closing_;
    int page_ = 0;
    int rows_ = 0;
    int first_ = 0;
};

// Saves a finished workbook in the report work directory and opens it with the
// desktop's opener, or shows where it was written; a failure is shown on row 24.
void show_workbook(sheet::Workbook& wb);
// A new workbook in the report work directory named after the stem ("KARTU01", ...).
std::unique_ptr<sheet::Workbook> new_workbook(std::string_view stem);

}  // namespace reports
