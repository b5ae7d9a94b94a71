#pragma once
// Small text helpers over single-byte text (code page 437): blanks are spaces only, as in
// the fixed-width fields of the tables.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace shell {

// Without leading and trailing blanks.
inline std::string_view trim_view(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
inline std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// Without trailing blanks.
inline std::string rtrim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Exactly `width` characters: cut, or filled with blanks.
inline std::string pad(std::string_view s, std::size_t width) {
    std::string r(s.substr(0, std::min(s.size(), width)));
    r.resize(width, ' ');
    return r;
}
// At least `width` characters: filled with blanks, never cut.
inline std::string pad_min(std::string_view s, std::size_t width) {
    std::string r(s);
    if (r.size() < width) r.resize(width, ' ');
    return r;
}

// ASCII letters in upper case; other bytes as they are.
inline std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace shell
