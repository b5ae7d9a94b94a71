#pragma once
// Every distinct screen a report run presents, for asserting what the clerk saw.
#include <string>
#include <vector>

#include "screen/virtual.h"

namespace reportsfx {

class ScreenLog {
public:
    explicit ScreenLog(screen::VirtualScreen& vs) {
        screen::VirtualTerminal* term = vs.term;
        term->on_present([this, term] {
            std::string all;
            for (int r = 0; r < 25; ++r) all += term->text(r) + "\n";
            if (shown_.empty() || shown_.back() != all) shown_.push_back(all);
        });
    }
    // True when some presented screen holds the text.
    bool saw(const std::string& t) const {
        for (const auto& x : shown_)
            if (x.find(t) != std::string::npos) return true;
        return false;
    }
    void clear() { shown_.clear(); }

private:
    std::vector<std::string> shown_;
};

}  // namespace reportsfx
