#pragma once
// Files as bytes: raw bytes over a field of a .dbf record, as a damaged or foreign file
// would hold them (the table layer never writes such values itself), and every file of a
// directory, to tell that a refused action left them byte for byte.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace testsupport {

inline void poke_field(const std::string& path, std::uint32_t recno, const std::string& field, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[32];
    f.read(reinterpret_cast<char*>(head), 32);
    const unsigned header = head[8] | (head[9] << 8), record = head[10] | (head[11] << 8);
    unsigned offset = 1;
    for (unsigned pos = 32;; pos += 32) {
        char d[32];
        f.seekg(pos);
        f.read(d, 32);
        if (pos + 32 > header || d[0] == '\r') throw std::runtime_error(field + " is no field of " + path);
        if (std::string(d, strnlen(d, 11)) == field) break;
        offset += static_cast<unsigned char>(d[16]);
    }
    f.seekp(header + (recno - 1) * record + offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets the record count of a .dbf header, leaving the records as they are.
inline void poke_count(const std::string& path, std::uint32_t count) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const char b[4] = {static_cast<char>(count & 0xFF), static_cast<char>((count >> 8) & 0xFF),
                       static_cast<char>((count >> 16) & 0xFF), static_cast<char>((count >> 24) & 0xFF)};
    f.seekp(4);
    f.write(b, 4);
}

inline std::map<std::string, std::string> files_of(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
}

}  // namespace testsupport
