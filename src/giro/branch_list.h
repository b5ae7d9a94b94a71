#pragma once
// The branch list of the giro screens: the SETUP "CABANG" rows, of each the first 25
// characters (code in 1-6, name in 10-24), sorted; and its pick list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace giro {

struct Branch {
    std::string line;  // the first 25 characters of the row
    std::string code;  // 6 characters
    std::string name;  // 15 characters
};

// Needs SETUP open (alias "Setup").
std::vector<Branch> branch_list();
// The branch of that code (compared over 6 characters), or null.
const Branch* find_branch(const std::vector<Branch>& branches, std::string_view code);
// The pick list of the branch lines (window rows 5 to 18, columns 20 to 60, heading
// "Nama     Keterangan"), starting at the first line at or after the start text; the
// code picked, nullopt on Esc or an empty list.
std::optional<std::string> pick_branch(const std::vector<Branch>& branches, std::string_view start);

}  // namespace giro
