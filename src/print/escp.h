#pragma once
// ESC/P control codes of dot-matrix text printers, as sent in raw jobs.
#include <string_view>

namespace print::escp {

inline constexpr std::string_view kReset = "\x1b@";
inline constexpr std::string_view kNormalPitch = "\x12";     // DC2: cancels condensed
inline constexpr std::string_view kCondensed = "\x0f";       // SI
inline constexpr std::string_view kEliteOn = "\x1bM";        // 12 characters per inch
inline constexpr std::string_view kEliteOff = "\x1bP";       // back to 10
inline constexpr std::string_view kWideOn = "\x0e";          // SO: double width for the line
inline constexpr std::string_view kWideOff = "\x14";         // DC4
inline constexpr std::string_view kBoldOn = "\x1b" "E";
inline constexpr std::string_view kBoldOff = "\x1b" "F";
inline constexpr std::string_view kDoubleStrikeOn = "\x1bG";
inline constexpr std::string_view kDoubleStrikeOff = "\x1bH";
inline constexpr std::string_view kItalicOn = "\x1b" "4";
inline constexpr std::string_view kItalicOff = "\x1b" "5";
inline constexpr std::string_view kUnderlineOn = "\x1b-1";
inline constexpr std::string_view kUnderlineOff = "\x1b-0";
inline constexpr std::string_view kTallOn = "\x1bw1";        // double height
inline constexpr std::string_view kTallOff = "\x1bw0";
inline constexpr std::string_view kNewLine = "\r\n";
inline constexpr std::string_view kFormFeed = "\f";

}  // namespace print::escp
