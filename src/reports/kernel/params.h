#pragma once
// The parameter screen of a report, declared as a list of fields, and the run loop
// every report shares: the screen, an optional "proses lama" question, the build
// with its output, and back to the screen until Esc.
#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/kernel/filter.h"
#include "reports/kernel/period.h"
#include "reports/kernel/text.h"
#include "screen/form.h"
#include "storage/date.h"
#include "storage/value.h"

namespace reports {

struct Param {
    int row = 0, col = 0;
    std::string prompt;      // written at (row, prompt_col) when prompt_col >= 0
    int prompt_col = -1;
    storage::Value value;    // current value (kept between runs)
    storage::Value initial;  // default
    std::string picture;
    int width = 0;
    bool reset = false;      // back to the default at every showing of the screen
    screen::Field::Valid valid;

    // The value after a read: as typed (upper case for a code), the date, the whole
    // number, yes or no.
    std::string text() const;
    storage::Date day() const { return value.d; }
    long integer() const;
    bool yes() const { return value.b; }
};

class ParamScreen {
public:
    // A framed box with the title centred on its top edge; `lines` are written one per
    // row from the row below the top, starting one column inside the box.
    ParamScreen(std::string title, int top, int left, int bottom, int right);

    // Field builders (chainable through the returned Param for a VALID). A field is known
    // by its place: the i-th field built is field i of the form a read shows.
    // A code typed in upper case: a prefix, a range bound or a list.
    Param& code(int row, int col, int width, std::string prompt = {}, int prompt_col = -1,
                std::string picture = "@!");
    Param& date(int row, int col, std::string prompt = {}, int prompt_col = -1);  // today
    Param& number(int row, int col, long initial, std::string picture, std::string prompt = {},
                  int prompt_col = -1);
    Param& yesno(int row, int col, bool initial, std::string prompt = {}, int prompt_col = -1);
    ParamScreen& line(std::string text) {
        lines_.push_back(std::move(text));
        return *this;
    }
    ParamScreen& colour(std::string c) {
        colour_ = std::move(c);
        return *this;
    }

    // Draws the box and reads the fields; false on Esc. Values stay for the next read.
    bool read();
    const std::string& title() const { return title_; }
    std::size_t size() const { return params_.size(); }
    const Param& at(std::size_t i) const { return params_.at(i); }

private:
    std::string title_;
    int top_, left_, bottom_, right_;
    std::string colour_ = "W+/B";
    std::vector<std::string> lines_;
    std::deque<Param> params_;  // a field builder's Param stays where it is
};

// The long-process question of the long recaps.
inline constexpr std::string_view kLongProcess = "Program ini memerlukan proses lama, akan diproses (Y/T) ?";

enum class Step { Go, Again, Leave };

struct ReportRun {
    bool long_process = false;
    bool once = false;  // the report ends after one build
    // After the read: Go builds, Again shows the screen again, Leave ends the report.
    std::function<Step(ParamScreen&)> check;
    // Builds the report and gives it its output.
    std::function<void(ParamScreen&)> build;
};

// Screen, question, build, output, and again until Esc (or a check that leaves).
// The screen is put back as it was when the loop ends.
void run_report(ParamScreen& screen, const ReportRun& run);

// A parameter screen whose every field is bound to a member of the report's parameter
// struct P when the screen is built; values() gives the struct after a read. A field
// read by the report itself (a check) is a member like any other.
template <class P>
class Screen {
public:
    Screen(std::string title, int top, int left, int bottom, int right) : s_(std::move(title), top, left, bottom, right) {}

    // A null member: a field shown but not read.
    Param& code(std::string P::*m, int row, int col, int width, std::string prompt = {}, int prompt_col = -1,
                std::string picture = "@!") {
        return bind(s_.code(row, col, width, std::move(prompt), prompt_col, std::move(picture)),
                    [m](P& p, const Param& f) {
                        if (m) p.*m = f.text();
                    });
    }
    // Entry i of a list of codes, entries bound in order from 0: the member holds the
    // trimmed codes up to the first empty entry.
    Param& code_list(std::vector<std::string> P::*m, std::size_t i, int row, int col, int width,
                     std::string prompt = {}, int prompt_col = -1) {
        return bind(s_.code(row, col, width, std::move(prompt), prompt_col),
                    [m, i](P& p, const Param& f) {
                        std::vector<std::string>& v = p.*m;
                        if (i == 0) v.clear();
                        const std::string text = f.text();
                        const std::string_view t = trim(text);
                        if (v.size() == i && !t.empty()) v.emplace_back(t);
                    });
    }
    Param& date(storage::Date P::*m, int row, int col, std::string prompt = {}, int prompt_col = -1) {
        return bind(s_.date(row, col, std::move(prompt), prompt_col), [m](P& p, const Param& f) { p.*m = f.day(); });
    }
    // One end of a period: date(&P::period, &Period::from, ...).
    Param& date(Period P::*m, storage::Date Period::*end, int row, int col, std::string prompt = {},
                int prompt_col = -1) {
        return bind(s_.date(row, col, std::move(prompt), prompt_col),
                    [m, end](P& p, const Param& f) { (p.*m).*end = f.day(); });
    }
    template <std::integral N>
    Param& number(N P::*m, int row, int col, long initial, std::string picture, std::string prompt = {},
                  int prompt_col = -1) {
        return bind(s_.number(row, col, initial, std::move(picture), std::move(prompt), prompt_col),
                    [m](P& p, const Param& f) { p.*m = static_cast<N>(f.integer()); });
    }
    Param& number(std::nullptr_t, int row, int col, long initial, std::string picture, std::string prompt = {},
                  int prompt_col = -1) {
        return bind(s_.number(row, col, initial, std::move(picture), std::move(prompt), prompt_col),
                    [](P&, const Param&) {});
    }
    Param& yesno(bool P::*m, int row, int col, bool initial, std::string prompt = {}, int prompt_col = -1) {
        return bind(s_.yesno(row, col, initial, std::move(prompt), prompt_col),
                    [m](P& p, const Param& f) { p.*m = f.yes(); });
    }
    Screen& line(std::string text) {
        s_.line(std::move(text));
        return *this;
    }
    Screen& colour(std::string c) {
        s_.colour(std::move(c));
        return *this;
    }

    // The struct after a read, from `base` (what no field sets).
    P values(P base = {}) const {
        for (std::size_t i = 0; i < set_.size(); ++i) set_[i](base, s_.at(i));
        return base;
    }
    bool read() { return s_.read(); }
    ParamScreen& screen() { return s_; }

private:
    using Set = std::function<void(P&, const Param&)>;
    Param& bind(Param& f, Set set) {
        set_.push_back(std::move(set));
        return f;
    }
    ParamScreen s_;
    std::vector<Set> set_;
};

// The output alert of the reports with a choice: the 1-based button, 0 for Esc.
int choose_output(std::string_view title, const std::vector<std::string>& buttons);
// A question in an alert of the report's own buttons, the first going on: true for it,
// false for any other button or Esc.
bool confirmed(std::string_view question, const std::vector<std::string>& buttons);

// A parameter chosen in an alert once the screen is gone (which of the report's recaps
// to build): `set` takes the 1-based button; Esc builds nothing.
template <class P>
struct AlertChoice {
    std::string title;
    std::vector<std::string> buttons;
    std::function<void(P&, int)> set;
};

template <class P>
struct Run {
    bool long_process = false;
    bool once = false;  // the report ends after one build
    // What no field sets (the report's own mode), the base of every read's struct.
    P base{};
    std::optional<AlertChoice<P>> choice = std::nullopt;
    // After the read: Go builds, Again shows the screen again, Leave ends the report.
    std::function<Step(const P&)> check;
    // Builds the report and gives it its output.
    std::function<void(const P&)> build;
};

template <class P>
void run_report(Screen<P>& screen, const Run<P>& run) {
    ReportRun r;
    r.long_process = run.long_process;
    r.once = run.once;
    if (run.check) r.check = [&](ParamScreen&) { return run.check(screen.values(run.base)); };
    r.build = [&](ParamScreen&) {
        P p = screen.values(run.base);
        if (run.choice) {
            const int c = choose_output(run.choice->title, run.choice->buttons);
            if (c == 0) return;
            run.choice->set(p, c);
        }
        if (run.build) run.build(p);
    };
    run_report(screen.screen(), r);
}

}  // namespace reports
