#pragma once
// Every distinct screen a test's virtual terminal presented, for asserting what the
// clerk saw.
#include <string>
#include <vector>

#include "screen/virtual.h"

namespace testsupport {

class ScreenLog {
public:
    ScreenLog() = default;
    // Records each screen the terminal presents from now on (as its one present hook).
    explicit ScreenLog(screen::VirtualScreen& vs) {
        screen::VirtualTerminal* term = vs.term;
        term->on_present([this, term] { record(*term); });
    }
    // Records the terminal's screen when it differs from the last one recorded.
    void record(const screen::VirtualTerminal& term) {
        std::string all;
        for (int r = 0; r < 25; ++r) all += term.text(r) + "\n";
        if (screens.empty() || screens.back() != all) screens.push_back(all);
    }
    // True when some recorded screen held the text (on the row, when given).
    bool saw(const std::string& text) const { return times_seen(text) > 0; }
    bool saw(int row, const std::string& text) const {
        for (const auto& s : screens) {
            std::size_t at = 0;
            for (int i = 0; i < row && at != std::string::npos; ++i) at = s.find('\n', at) + 1;
            if (s.substr(at, s.find('\n', at) - at).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // The number of recorded screens that held the text.
    int times_seen(const std::string& text) const {
        int n = 0;
        for (const auto& s : screens)
            if (s.find(text) != std::string::npos) ++n;
        return n;
    }

    void clear() { screens.clear(); }

    std::vector<std::string> screens;  // each distinct screen, 25 rows of text
};

}  // namespace testsupport
