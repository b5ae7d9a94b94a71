#pragma once
// The parameter screen of a report, declared as a list of fields, and the run loop
// every report shares: the screen, an optional "proses lama" question, the build
// with its output, and back to the screen until Esc.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/kernel/filter.h"
#include "screen/form.h"
#include "storage/date.h"
#include "storage/value.h"

namespace reports {

struct Param {
    std::string name;
    int row = 0, col = 0;
    std::string prompt;      // written at (row, prompt_col) when prompt_col >= 0
    int prompt_col = -1;
    storage::Value value;    // current value (kept between runs)
    storage::Value initial;  // default
    std::string picture;
    int width = 0;
    bool reset = false;      // back to the default at every showing of the screen
    screen::Field::Valid valid;
};

class ParamScreen {
public:
    // A framed box with the title centred on its top edge; `lines` are written one per
    // row from the row below the top, starting one column inside the box.
    ParamScreen(std::string title, int top, int left, int bottom, int right);

    // Field builders (chainable through the returned Param for a VALID).
    // A code typed in upper case: a prefix, a range bound or a list.
    Param& code(std::string name, int row, int col, int width, std::string prompt = {}, int prompt_col = -1,
                std::string picture = "@!");
    Param& date(std::string name, int row, int col, std::string prompt = {}, int prompt_col = -1);  // today
    Param& number(std::string name, int row, int col, long initial, std::string picture, std::string prompt = {},
                  int prompt_col = -1);
    Param& yesno(std::string name, int row, int col, bool initial, std::string prompt = {}, int prompt_col = -1);
    ParamScreen& line(std::string text) {
        lines_.push_back(std::move(text));
        return *this;
    }
    ParamScreen& colour(std::string c) {
        colour_ = std::move(c);
        return *this;
    }

    Param& operator[](std::string_view name);
    const Param& operator[](std::string_view name) const;

    // Values after a read.
    std::string str(std::string_view name) const;  // as typed, upper case for codes
    storage::Date date(std::string_view name) const;
    long integer(std::string_view name) const;
    bool yes(std::string_view name) const;
    Prefix prefix(std::string_view name) const { return Prefix(str(name)); }
    Exclusion exclusion(std::string_view name) const { return Exclusion(str(name)); }
    Range range(std::string_view from, std::string_view to) const { return Range(str(from), str(to)); }

    // Draws the box and reads the fields; false on Esc. Values stay for the next read.
    bool read();
    const std::string& title() const { return title_; }

private:
    std::string title_;
    int top_, left_, bottom_, right_;
    std::string colour_ = "W+/B";
    std::vector<std::string> lines_;
    std::vector<Param> params_;
};

// The long-process question of the long recaps.
inline constexpr std::string_view kLongProcess = "Program ini memerlukan proses lama, akan diproses (Y/T) ?";

enum class Step { Go, Again, Leave };

struct ReportRun {
    bool long_process = false;
    // After the read: Go builds, Again shows the screen again, Leave ends the report.
    std::function<Step(ParamScreen&)> check;
    // Builds the report and gives it its output.
    std::function<void(ParamScreen&)> build;
};

// Screen, question, build, output, and again until Esc (or a check that leaves).
// The screen is put back as it was when the loop ends.
void run_report(ParamScreen& screen, const ReportRun& run);

// The output alert of the reports with a choice: the 1-based button, 0 for Esc.
int choose_output(std::string_view title, const std::vector<std::string>& buttons);

}  // namespace reports
