#pragma once
// INI files: "[Section]" headers, "key=value" lines, comment lines beginning with ";".
// Keys before the first header belong to the section "MAIN"; the writer puts the MAIN keys at
// the top without a header. Section and key names are found in any case (ASCII letters); the
// writer keeps the order of sections and keys as they were added. Around a key and a value
// blanks are not significant (they are trimmed on reading).
//
// File layout written:
//   ; <each leading comment>
//   MAIN keys
//   <blank line>            (between blocks)
//   [Section]
//   keys
//   <blank line>
//   ; <each trailing comment>
// Lines end in "\n"; the reader takes "\r\n" as well.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

struct Ini {
    std::vector<std::string> leading_comments;   // text after "; " of the comment lines at the top
    std::vector<std::string> trailing_comments;  // ... and at the bottom
    std::vector<IniSection> sections;            // "MAIN" may be among them

    // The value of a key, or nullopt when the section or the key is missing.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Sets a key, adding the section and the key when missing.
    void set(std::string_view section, std::string_view key, std::string_view value);
    bool has_section(std::string_view section) const;
};

inline constexpr std::string_view kMainSection = "MAIN";

std::string format_ini(const Ini& ini);
Ini parse_ini(std::string_view text);

// Reads a file; false (with a message) when it cannot be read or holds more than
// kMaxIniBytes ("... terlalu besar ..."): a settings file is a few lines.
inline constexpr std::size_t kMaxIniBytes = 1u << 20;
bool read_ini(std::string_view path, Ini& out, std::string* error = nullptr);
// Writes the whole file (to a temporary name first, then renamed into place), readable
// and writable by its owner only.
bool write_ini(std::string_view path, const Ini& ini, std::string* error = nullptr);

// The string cipher. Reversible over every byte value under a key of any length (the program
// uses a 10-character key). Each byte is XORed with the key byte of its position, then shifted
// by a running state that starts from a hash of the key and is fed by every enciphered byte,
// so equal plain bytes rarely give equal enciphered bytes. Output has the input's length.
std::string SX_ENCRYPT(std::string_view text, std::string_view key);
std::string SX_DECRYPT(std::string_view text, std::string_view key);

// Enciphered bytes are written into the file as hexadecimal text (two upper-case digits a byte),
// so that line ends, "=" and other special bytes never reach the INI syntax.
std::string to_hex(std::string_view bytes);
// nullopt when the text is not hexadecimal (odd length or a non-hex character); either case.
std::optional<std::string> from_hex(std::string_view hex);

// Both steps together: SX_ENCRYPT then hexadecimal, and back. A value that is not valid
// hexadecimal is unreadable (nullopt), so the caller can ask for it again.
std::string encipher_value(std::string_view text, std::string_view key);
std::optional<std::string> decipher_value(std::string_view hex, std::string_view key);

}  // namespace os
