#pragma once
// Progress of a long report: while it is built, row 24 shows its text with a running
// count, the clock of the menu keeps going, and Esc stops the build. A report makes one
// Progress for its build; its walks call keep_going() per row read, which is true while
// no Progress is running (tests, benchmarks) or the user has not pressed Esc.
#include <chrono>
#include <string>
#include <string_view>

namespace reports {

class Progress {
public:
    explicit Progress(std::string text = "Tunggu sedang buat laporan", std::string colour = "gr+/r");
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more row read; shows the count now and then and looks for Esc. False once the
    // user stopped the build.
    bool step();
    // The report's own text (a document being read), shown instead of the text and
    // count; with an empty text it is shown at the row's start, and without one row 24
    // is left to the report.
    void detail(std::string_view d) { detail_.assign(d); }
    const std::string& detail() const { return detail_; }
    bool stopped() const { return stopped_; }
    // Ends the build from within (its output cannot take more, and says why itself):
    // step() is false from now on, but the build counts as not stopped by the user.
    void halt() { halted_ = true; }
    bool halted() const { return halted_; }
    long count() const { return count_; }

private:
    void show();
    std::string text_, colour_, detail_;
    long count_ = 0;
    bool stopped_ = false;
    bool halted_ = false;
    bool shown_ = false;
    std::chrono::steady_clock::time_point next_{};
    Progress* outer_ = nullptr;
};

// The running build's step (true when none runs).
bool keep_going();
// True when the running build was stopped with Esc.
bool build_stopped();
// The running build's progress, nullptr when none.
Progress* running_progress();

}  // namespace reports
