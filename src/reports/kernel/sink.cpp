/*
 * Output sinks for report lines. A recording sink counts pages and lines, hashes every line and
 * can keep the lines page by page; two other sinks pass lines on to the shell's text and table
 * reports. A page opens only when a line comes after a break, so consecutive breaks add no empty
 * page. Pager drives a sink page by page, with a heading part after each break and a closing part
 * before it. New workbooks take the first free numbered name, and a failure in one halts the
 * running build.
 */
#include "reports/kernel/sink.h"

#include <cstring>

#include "os/files.h"
#include "os/paths.h"
#include "reports/kernel/progress.h"
#include "shell/messages.h"
#include "shell/report_output.h"
#include "data/table_access.h"
#include "sheet/workbook.h"

namespace reports {

// open_ is set by the first line after a start or a break, so a page counts only once a line lands
// on it.
void RecordingSink::line(std::string_view text, std::string_view detek, int) {
    if (!open_) {
        open_ = true;
        ++pages_;
        if (keep_) recorded_.emplace_back();
    }
    ++lines_;
    // Eight bytes at a time: the hash must cost little beside the report it checks.
    std::size_t i = 0;
    // Whole 8-byte words are mixed in first, then the remaining 0 to 7 bytes one at a time: a
    // 13-byte line takes one word and five single bytes.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        hash_ = (hash_ ^ w) * 0x9e3779b97f4a7c15ull;
        hash_ ^= hash_ >> 29;
    }
    for (; i < text.size(); ++i) hash_ = (hash_ ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    // Closing each line with a newline byte keeps the lines "ab","c" from hashing like "a","bc".
    hash_ = (hash_ ^ '\n') * 1099511628211ull;
    if (keep_) {
        // recorded_.back() exists here because the page was opened above while keep_ was set.
        recorded_.back().lines.emplace_back(text);
        recorded_.back().detek.emplace_back(detek);
    }
}

void RecordingSink::page_break() { open_ = false; }

void RecordingSink::start_over() {
    open_ = false;
    pages_ = 0;
    lines_ = 0;
    hash_ = kHashStart;
    recorded_.clear();
}

std::vector<std::string> RecordingSink::all_lines() const {
    std::vector<std::string> out;
    for (const auto& p : recorded_) out.insert(out.end(), p.lines.begin(), p.lines.end());
    return out;
}

TextSink::TextSink() : r_(std::make_unique<shell::TextReport>()) {}
TextSink::~TextSink() = default;
void TextSink::line(std::string_view text, std::string_view, int) { r_->line(text); }
void TextSink::page_break() { r_->page_break(); }
int TextSink::pages() const { return r_->pages(); }
bool TextSink::ok() const { return r_->ok(); }
void TextSink::start_over() { r_->start_over(); }
void TextSink::show(int width, std::string_view title, int fixed, int header_lines) {
    r_->LAPORAN(width, title, fixed, header_lines);
}

TableSink::TableSink() : r_(std::make_unique<shell::LineReport>()) {}
TableSink::~TableSink() = default;
void TableSink::line(std::string_view text, std::string_view detek, int font) {
    // The break waits for the next line, so a trailing page_break leaves no blank last page;
    // start_over sets the flag so that the first line opens a page.
    if (need_page_) {
        r_->new_page();
        need_page_ = false;
    }
    r_->line(text, detek, font);
}
void TableSink::page_break() { need_page_ = true; }
int TableSink::pages() const { return r_->pages(); }
bool TableSink::ok() const { return r_->ok(); }
void TableSink::start_over() {
    r_->start_over();
    need_page_ = true;
}
bool TableSink::show(int width, std::string_view title, int left_margin, int fixed_cols, int header_lines,
                     bool signature, bool printed) {
    return r_->CETLAPOR(width, title, left_margin, fixed_cols, header_lines, signature, printed);
}

void Pager::start() {
    page_ = 1;
    rows_ = first_;
    if (heading_) heading_(*this);
}

// The closing part goes before the break and the heading after it, so each lands on its own page;
// the row count restarts from first_.
void Pager::next_page() {
    if (closing_) closing_(*this);
    sink_.page_break();
    ++page_;
    rows_ = first_;
    if (heading_) heading_(*this);
}

void Pager::finish() { finish(closing_); }

void Pager::finish(const Part& last) {
    if (last) last(*this);
    sink_.page_break();
}

std::unique_ptr<sheet::Workbook> new_workbook(std::string_view stem) {
    const std::string dir = shell::workbook_dir();
    // Names are the stem plus a number padded to two digits (stem01, stem02, ..., stem10); the
    // first name not on disk is taken, and with no directory 01 is taken at once.
    for (int n = 1;; ++n) {
        std::string num = std::to_string(n);
        if (num.size() < 2) num = "0" + num;
        std::string name = std::string(stem) + num + ".xlsx";
        if (dir.empty() || !os::exists(os::join(dir, name))) {
            auto wb = std::make_unique<sheet::Workbook>(dir, name);
            // A book that cannot take more (a sheet full) ends the build at once; saving
            // it then shows why.
            wb->on_fail([] {
                if (Progress* p = running_progress()) p->halt();
            });
            return wb;
        }
    }
}

void show_workbook(sheet::Workbook& wb) {
    if (build_stopped()) return;  // a book stopped half-way is never saved
    if (!wb.save()) {
        shell::PESAN(data::fit_row(wb.message()));
        return;
    }
    shell::show_saved_workbook(wb.path());
}

}  // namespace reports
