#include "reports/kernel/progress.h"

#include "screen/keys.h"
#include "shell/messages.h"
#include "screen/screen.h"

namespace reports {

namespace {

Progress*& innermost() {
    static Progress* p = nullptr;
    return p;
}

// Row 24 and the keyboard are looked at about this often.
constexpr std::chrono::milliseconds kEvery{200};

}  // namespace

Progress::Progress(std::string text, std::string colour) : text_(std::move(text)), colour_(std::move(colour)) {
    outer_ = innermost();
    innermost() = this;
    show();
}

Progress::~Progress() {
    innermost() = outer_;
    if (shown_ && !text_.empty()) shell::WARNING("");
}

void Progress::show() {
    if (text_.empty()) {
        // The report's own text: what it is reading, at the row's start (a report that
        // writes its own row 24 gives none).
        if (!detail_.empty()) shell::CETAK(24, 0, detail_);
    } else {
        std::string t = text_;
        if (!detail_.empty()) t = detail_;  // the report's own text replaces the count
        else if (count_ > 0) t += " : " + std::to_string(count_);
        shell::WARNING(t, colour_);
    }
    shown_ = true;
    // The menu's clock is drawn by its idle hook.
    auto& s = screen::scr();
    if (const auto& idle = s.idle_hook()) idle(std::chrono::milliseconds(0));
    s.refresh();
}

bool Progress::step() {
    if (stopped_ || halted_) return false;
    ++count_;
    // The time is read once in 64 rows: a row costs far less than a clock read.
    if ((count_ & 63) != 1) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return true;
    next_ = now + kEvery;
    show();
    // Esc stops; another key typed ahead is put back for what comes after the build.
    auto& s = screen::scr();
    const int k = s.read_key(std::chrono::milliseconds(0));
    if (k == screen::key::Esc) {
        stopped_ = true;
        return false;
    }
    if (k != 0) s.stuff_keys({k});
    return true;
}

bool keep_going() {
    Progress* p = innermost();
    return !p || p->step();
}

Progress* running_progress() { return innermost(); }

bool build_stopped() {
    Progress* p = innermost();
    return p && p->stopped();
}

}  // namespace reports
