/*
 * Builds and runs a report's parameter screen. The field builders append Params to a deque, each
 * starting at its default. read() draws the frame, title, label lines and prompts, then builds a
 * form with one field per Param in the same order, so field i maps back to params_[i]. run_report
 * repeats the read, the report's check, the optional long-process question and the build until
 * Esc, a Leave step or a single run.
 */
#include "reports/kernel/params.h"

#include <algorithm>

#include "reports/kernel/text.h"
#include "screen/alert.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/text.h"

namespace reports {

ParamScreen::ParamScreen(std::string title, int top, int left, int bottom, int right)
    : title_(std::move(title)), top_(top), left_(left), bottom_(bottom), right_(right) {}

namespace {
// The dots a label line holds where its field goes ("Relasi : ........."): the field
// is drawn there itself, so they are left out, and none stays beside a narrower field.
std::string without_template_dots(std::string line) {
    // At each colon, one blank after it is skipped and every dot that follows becomes a blank, so
    // "Relasi : ...." keeps its length and only loses the dots.
    for (std::size_t i = line.find(':'); i != std::string::npos; i = line.find(':', i + 1)) {
        std::size_t j = i + 1;
        if (j < line.size() && line[j] == ' ') ++j;
        while (j < line.size() && line[j] == '.') line[j++] = ' ';
    }
    return line;
}

Param& add(std::deque<Param>& ps, Param p) {
    // Later reads keep what was typed; the value goes back to this default only for a Param with
    // reset set.
    p.value = p.initial;
    ps.push_back(std::move(p));
    return ps.back();
}
}  // namespace

Param& ParamScreen::code(int row, int col, int width, std::string prompt, int prompt_col,
                         std::string picture) {
    Param p;
    p.row = row;
    p.col = col;
    p.width = width;
    p.prompt = std::move(prompt);
    p.prompt_col = prompt_col;
    p.picture = std::move(picture);
    // A code starts as `width` blanks, giving the text field that many places to type into.
    p.initial = storage::Value::text(std::string(static_cast<std::size_t>(width), ' '));
    return add(params_, std::move(p));
}

Param& ParamScreen::date(int row, int col, std::string prompt, int prompt_col) {
    Param p;
    p.row = row;
    p.col = col;
    p.prompt = std::move(prompt);
    p.prompt_col = prompt_col;
    p.initial = storage::Value::date(data::today());
    return add(params_, std::move(p));
}

Param& ParamScreen::number(int row, int col, long initial, std::string picture,
                           std::string prompt, int prompt_col) {
    Param p;
    p.row = row;
    p.col = col;
    p.prompt = std::move(prompt);
    p.prompt_col = prompt_col;
    p.picture = std::move(picture);
    p.initial = storage::Value::num(storage::Decimal(initial, 0));
    return add(params_, std::move(p));
}

Param& ParamScreen::yesno(int row, int col, bool initial, std::string prompt, int prompt_col) {
    Param p;
    p.row = row;
    p.col = col;
    p.prompt = std::move(prompt);
    p.prompt_col = prompt_col;
    p.picture = "Y";
    p.initial = storage::Value::logical(initial);
    return add(params_, std::move(p));
}

std::string Param::text() const { return picture.find('!') != std::string::npos ? upper(value.s) : value.s; }
// Rescaled to no decimals, its units are the whole number.
long Param::integer() const { return static_cast<long>(value.n.rescaled(0).units()); }

bool ParamScreen::read() {
    // The title sits on the top edge with a blank either side and border beyond, never
    // on a corner: a box too narrow for it grows on both sides.
    std::string title;
    if (!title_.empty()) {
        title = " " + data::trim(title_) + " ";
    }
    // The width needed is the padded title plus a border column and a corner on each side; for
    // example, " Laporan " (9 characters) needs 13.
    const int need = static_cast<int>(title.size()) + 4;
    int left = left_, right = right_;
    if (!title.empty() && right - left + 1 < need) {
        // The box grows left by half the shortfall, the right edge is set need-1 beyond and capped
        // at 79, then the left is pulled back if the cap cut it. For example, 30..37 (8 wide) with
        // need 13 gives left 28, right 40.
        left = std::max(0, left - (need - (right - left + 1)) / 2);
        right = std::min(79, left + need - 1);
        left = std::max(0, right - need + 1);
    }
    shell::SHADOW(top_, left, bottom_, right, colour_);
    if (!title.empty()) {
        const int w = right - left + 1;
        shell::CETAK(top_, left + (w - static_cast<int>(title.size())) / 2, title, colour_);
    }
    for (std::size_t i = 0; i < lines_.size(); ++i)
        shell::CETAK(top_ + 1 + static_cast<int>(i), left_ + 1, without_template_dots(lines_[i]), colour_);
    screen::Form form(colour_);
    for (auto& p : params_) {
        if (p.reset) p.value = p.initial;
        if (p.prompt_col >= 0) {
            // A label never covers the left border: its leading blanks give way.
            std::string_view prompt = p.prompt;
            int col = p.prompt_col;
            // Only a prompt starting exactly on the (possibly widened) left edge drops one leading
            // blank and moves one column right.
            if (col == left && !prompt.empty() && prompt.front() == ' ') {
                prompt.remove_prefix(1);
                ++col;
            }
            shell::CETAK(p.row, col, without_template_dots(std::string(prompt)), colour_);
        }
        screen::Field* f = nullptr;
        // The field kind follows the value's type; any other type becomes a text field using the
        // picture.
        switch (p.value.type) {
            case storage::Type::Date: f = &form.date(p.row, p.col, p.value.d); break;
            case storage::Type::Num: f = &form.number(p.row, p.col, p.value.n, p.picture); break;
            case storage::Type::Logical: f = &form.logical(p.row, p.col, p.value.b, p.picture); break;
            default: f = &form.text(p.row, p.col, p.value.s, p.picture); break;
        }
        if (p.valid) f->valid(p.valid);
    }
    screen::ReadResult r = form.read();
    if (r.escaped) return false;
    for (std::size_t i = 0; i < params_.size(); ++i) {
        // Field i is params_[i] because one field was added per Param in order. A '!' picture
        // upper-cases the kept text.
        params_[i].value = form.field(i).value();
        if (params_[i].value.type == storage::Type::Char && params_[i].picture.find('!') != std::string::npos)
            params_[i].value.s = upper(params_[i].value.s);
    }
    return true;
}

void run_report(ParamScreen& screen, const ReportRun& run) {
    // It is taken before the first read, so show() puts back the screen from before the box was
    // drawn.
    const screen::SavedScreen saved;
    for (;;) {
        if (!screen.read()) break;
        Step s = run.check ? run.check(screen) : Step::Go;
        if (s == Step::Leave) break;
        if (s == Step::Again) continue;
        // Answering no to the long-process question returns to the screen rather than ending the
        // report.
        if (run.long_process && !shell::TANYA(kLongProcess)) continue;
        // The box goes before the build: its output dialogs open over the box's rows.
        saved.show();
        if (run.build) run.build(screen);
        if (run.once) break;
    }
}

int choose_output(std::string_view title, const std::vector<std::string>& buttons) {
    return screen::alert(title, buttons);
}

bool confirmed(std::string_view question, const std::vector<std::string>& buttons) {
    // Only button 1 counts as yes; Esc gives 0.
    return screen::alert(question, buttons) == 1;
}

}  // namespace reports
