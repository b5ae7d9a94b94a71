/*
 * Builds the branch list from the SETUP "CABANG" rows, finds a branch by its code and shows the
 * list for picking; find_branch() and pick_branch() work on the vector branch_list() returned, and
 * a pointer from find_branch() points into that vector.
 */
#include "giro/branch_list.h"

#include <algorithm>

#include "screen/picklist.h"
#include "screen/screen.h"
#include "shell/messages.h"
#include "data/setup.h"
#include "data/text.h"

namespace giro {

namespace {
constexpr const char* kPickColour = "gr+/br";
}

std::vector<Branch> branch_list() {
    std::vector<Branch> out;
    for (const auto& row : data::SETUP_FAMILY("CABANG")) {
        // Each row is padded to 25 characters, so the code and name substrings are always in
        // range.
        const std::string line = data::pad(row.second, 25);
        out.push_back({line, line.substr(0, 6), line.substr(9, 15)});
    }
    std::sort(out.begin(), out.end(), [](const Branch& a, const Branch& b) { return a.line < b.line; });
    return out;
}

const Branch* find_branch(const std::vector<Branch>& branches, std::string_view code) {
    const std::string c = data::pad(code, 6);
    for (const auto& b : branches)
        if (b.code == c) return &b;
    return nullptr;
}

std::optional<std::string> pick_branch(const std::vector<Branch>& branches, std::string_view start) {
    if (branches.empty()) return std::nullopt;
    auto& s = screen::scr();
    const screen::Region under = s.save(5, 20, 19, 62);
    shell::SHADOW(5, 20, 18, 60, kPickColour);
    s.put(6, 22, "Nama     Keterangan", screen::parse_colour(kPickColour).standard());
    std::vector<std::string> lines;
    int first = -1;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        lines.push_back(branches[i].line);
        // Only as many characters as the start text has are compared: start "JK" opens on the
        // first line beginning "JK" or sorting after it. With no such line, or no start text, the
        // list opens on the top line.
        if (first < 0 && !start.empty() && branches[i].line.compare(0, start.size(), start) >= 0)
            first = static_cast<int>(i);
    }
    screen::PickList list(7, 22, 17, 58, lines, kPickColour);
    const int n = list.run(std::max(first, 0));
    s.restore(under);
    // run() gives a 1-based line number, or 0 on Esc.
    if (n == 0) return std::nullopt;
    return branches[static_cast<std::size_t>(n - 1)].code;
}

}  // namespace giro
