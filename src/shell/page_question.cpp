// The page questions of report output: page ranges, the page-number question and the
// viewers' clock.
#include "shell/page_question.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "screen/form.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "shell/report_work.h"
#include "data/text.h"

namespace shell {

using namespace report_work;
using screen::scr;

namespace report_work {

// Esc gives nullopt. The form's check keeps the typed number within lowest..highest, so the caller
// never gets a page outside that range. The answer is rounded to the nearest whole page.
std::optional<int> ask_page(int current, int lowest, int highest) {
    const screen::SavedScreen saved;
    const std::string colour = "w+/b";
    ISHADOW(7, 20, 9, 60, colour, true);
    CETAK(8, 24, "Halaman ke :", colour);
    screen::Form f(colour);
    f.number(8, 37, storage::Decimal::from_int(current), "9999")
        .valid([lowest, highest](screen::Form&, screen::Field& fld) {
            auto n = fld.num();
            return n >= storage::Decimal::from_int(lowest) && n <= storage::Decimal::from_int(highest);
        });
    screen::ReadResult r = f.read();
    if (r.escaped) return std::nullopt;
    return static_cast<int>(f.field(0).num().to_double() + 0.5);
}

// The hook already in place is kept in prev_ and called after each redraw, so earlier idle work
// still runs. The new hook returns prev_'s result, or 0 when there was none.
ClockShown::ClockShown(int row, int col, std::string colour) : row_(row), col_(col), colour_(std::move(colour)) {
    auto& s = scr();
    prev_ = s.idle_hook();
    s.set_idle_hook([this](std::chrono::milliseconds idle) {
        draw();
        scr().refresh();
        return prev_ ? prev_(idle) : 0;
    });
}

// Puts back the hook that was found at construction. Nested clocks must therefore be destroyed in
// the reverse order of their construction, or the chain of hooks breaks.
ClockShown::~ClockShown() { scr().set_idle_hook(prev_); }

void ClockShown::draw() const { CETAK(row_, col_, now_time(), colour_); }

}  // namespace report_work

// Takes the number before any dash and raises it to at least 1: "7-9" gives 7, while "-3" and
// "abc" both give 1.
int DARIPAGE(std::string_view text) {
    const std::string t = data::trim(text);
    auto dash = t.find('-');
    int n = std::atoi(t.substr(0, dash).c_str());
    return std::max(n, 1);
}

// Without a dash this is the same as the first page ("3" gives 3). With a dash, an empty or
// non-positive end means the last page: "2-" in a 10-page report gives 10.
int SAMPAIPAGE(std::string_view text, int pages) {
    const std::string t = data::trim(text);
    auto dash = t.find('-');
    if (dash == std::string::npos) return DARIPAGE(t);
    int n = std::atoi(t.substr(dash + 1).c_str());
    return n <= 0 ? pages : n;
}

std::vector<int> page_list(std::string_view text, int pages) {
    std::vector<int> out;
    const std::string t = data::trim(text);
    // The text's own number (its leading digits, with a sign): 0 prints nothing.
    if (std::atoi(t.c_str()) == 0) return out;
    const int from = DARIPAGE(t);
    // A start past the end adds nothing: "7" with 5 pages runs from 7 to 5, which is empty. An end
    // above pages is cut: "2-99" with 5 pages gives 2..5.
    const int to = std::min(SAMPAIPAGE(t, pages), pages);
    for (int p = from; p <= to; ++p) out.push_back(p);
    return out;
}

}  // namespace shell
