#pragma once
// Text sent to a printer, read back for comparison: the printer's control codes dropped
// (ESC with its letter, "-" and "w" with a digit more; SI, DC2, SO, DC4, CR), every line
// without trailing blanks and a form feed shown as `form_feed`.
#include <cstddef>
#include <string>

namespace testsupport {

inline std::string plain_print(const std::string& bytes, const std::string& form_feed = "<FF>\n") {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b) {
            if (i + 1 < bytes.size() && (bytes[i + 1] == '-' || bytes[i + 1] == 'w')) ++i;
            ++i;
            continue;
        }
        if (c == 0x0f || c == 0x12 || c == 0x0e || c == 0x14 || c == '\r') continue;
        if (c == '\f') {
            out += form_feed;
            continue;
        }
        out += static_cast<char>(c);
    }
    std::string result, line;
    for (char c : out) {
        if (c == '\n') {
            line.erase(line.find_last_not_of(' ') + 1);
            result += line + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return result + line;
}

}  // namespace testsupport
