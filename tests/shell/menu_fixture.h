#pragma once
// Shared set-up of the menu and pop-up tests: a virtual screen, a fixed clock and time
// zone, a fresh run state and registry, and helpers to look at the screen while a
// routine waits for a key.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "os/host.h"
#include "screen/keys.h"
#include "screen/virtual.h"
#include "shell/menu.h"
#include "shell/menu_bar.h"
#include "shell/tool_popups.h"
#include "data/run_state.h"

namespace menutest {

// 2024-03-15 (a Friday) 12:34:56 UTC.
inline std::chrono::system_clock::time_point fixed_time() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1710506096));
}

// The buffer as text, box characters shown as + - | so that golden dumps stay readable.
inline std::string plain_row(int row) {
    std::string s = screen::scr().row_text(row);
    for (char& c : s) {
        switch (static_cast<unsigned char>(c)) {
            case 218: case 191: case 192: case 217: c = '+'; break;
            case 196: c = '-'; break;
            case 179: c = '|'; break;
            default: break;
        }
    }
    return s;
}

inline std::string plain_dump(int from = 0, int to = screen::kRows - 1) {
    std::string out;
    for (int r = from; r <= to; ++r) {
        std::string line = plain_row(r);
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

// One row of a dump made by plain_dump.
inline std::string line_of(const std::string& dump, int row) {
    std::size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) at = dump.find('\n', at) + 1;
    if (at == std::string::npos || at >= dump.size()) return {};
    return dump.substr(at, dump.find('\n', at) - at);
}

inline std::vector<screen::Cell> cells() { return screen::scr().save_all().cells; }

inline screen::Attr attr_of(const char* colour) { return screen::parse_colour(colour).standard(); }

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        data::reset_state();
        shell::reset_actions();
        shell::set_right_check({});
        shell::set_close_tables({});
        shell::menu_start();
        shell::menu_engine().offsets.clear();
        os::set_clock([] { return fixed_time(); });
        vs.clock->set_wall(fixed_time());
    }
    void TearDown() override {
        os::set_clock({});
        shell::set_right_check({});
        shell::set_close_tables({});
        shell::reset_actions();
        screen::scr().set_idle_hook({});
    }

    // Records the screen each time a wait goes idle (the script holds a pause there).
    void capture_when_idle() {
        screen::scr().set_idle_hook([this](std::chrono::milliseconds) {
            idle_dump = plain_dump();
            idle_cells = cells();
            idle_row24 = plain_row(24);
            return 0;
        });
    }
    void keys(const std::vector<int>& k) { vs.term->push_keys(k); }
    void pause() { vs.term->push_pause(std::chrono::milliseconds(300)); }

    screen::VirtualScreen vs;
    std::string idle_dump, idle_row24;
    std::vector<screen::Cell> idle_cells;
};

}  // namespace menutest
