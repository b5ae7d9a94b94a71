#pragma once
// Trimming blanks off text, for every layer: the fixed-width fields of the tables are
// padded with spaces only; settings files may also hold tabs (kSpaceAndTab).
#include <string_view>

namespace os {

// Spaces and tabs, the blanks of a settings file.
inline constexpr std::string_view kSpaceAndTab = " \t";

// Without leading and trailing blanks.
inline std::string_view trim_view(std::string_view s, std::string_view blanks = " ") {
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Without trailing blanks.
inline std::string_view rtrim_view(std::string_view s, std::string_view blanks = " ") {
    const std::size_t e = s.find_last_not_of(blanks);
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

}  // namespace os
