/*
 * Carries out a report's output: produce(Output) takes the button from choose_output and hands the
 * pages or the workbook to the matching produce overload. Each overload runs the report's build
 * through built(), under a Progress line when one is given, and shows or finishes the result only
 * when the build gave true and was not stopped. A table layout picks TableSink over TextSink, and
 * a sheets function picks XlsReport over a plain workbook.
 */
#include "reports/kernel/output.h"

#include <memory>

#include "reports/kernel/params.h"
#include "reports/kernel/progress.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"
#include "shell/spreadsheets.h"

namespace reports {

namespace {

// Runs the build under the progress line when there is one; false when there is
// nothing to show (the build said so, or Esc stopped it).
bool built(const std::optional<ProgressLine>& line, const std::function<bool()>& build) {
    // Without a progress line, a stop is read from build_stopped() instead of a Progress object's
    // own flag.
    if (!line) return build() && !build_stopped();
    Progress progress(line->text, line->colour);
    return build() && !progress.stopped();
}

}  // namespace

void produce(const PagesOut& pages) {
    if (const auto& t = pages.table) {
        TableSink out;
        if (!built(pages.progress, [&] { return pages.build(out); })) return;
        out.show(pages.width, pages.title, t->left_margin, t->fixed_cols, t->header_lines, t->signature);
        return;
    }
    TextSink out;
    if (!built(pages.progress, [&] { return pages.build(out); })) return;  // the pages go with the sink
    out.show(pages.width, pages.title, pages.fixed, pages.header_lines);
}

void produce(const BookOut& book) {
    if (book.sheets) {
        shell::XlsReport x(book.stem);
        if (built(book.progress, [&] { return book.sheets(x); })) x.finish();
        return;
    }
    std::unique_ptr<sheet::Workbook> wb = new_workbook(book.stem);
    if (!built(book.progress, [&] { return book.fill(*wb); })) return;  // an unsaved book is dropped
    show_workbook(*wb);
}

int produce(const Output& out) {
    const int choice = choose_output(out.title, out.buttons);
    // Esc gives 0, which never counts as a button here. The book is tested first, so with both
    // fallbacks set the workbook wins. In excel_or_pages, 1 gives the book, 2 the pages, and 0
    // falls through to pages_otherwise.
    const bool pages = choice != 0 && choice == out.pages_button, book = choice != 0 && choice == out.book_button;
    if (book || (!pages && out.book_otherwise)) produce(out.book);
    else if (pages || out.pages_otherwise) produce(out.pages);
    return choice;
}

Output excel_or_pages(PagesOut pages, BookOut book) {
    return Output{.title = "Transfer ke EXCELL",
                  .buttons = {"Ya", "Tidak"},
                  .pages_button = 2,
                  .book_button = 1,
                  .pages_otherwise = true,
                  .pages = std::move(pages),
                  .book = std::move(book)};
}

}  // namespace reports
