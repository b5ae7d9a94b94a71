/*
 * Reads, edits and writes INI files, and turns single values into scrambled hex text. parse_ini
 * builds an Ini of sections and ordered key/value pairs, keeping comments only at the very start
 * and very end. Lookups and edits match section and key names in any case, and keys before any
 * header belong to the section named kMainSection. write_ini first checks that format_ini's output
 * would parse back the same. It then writes that output to a temporary file and renames it over
 * the target. encipher_value and decipher_value pair a keyed byte transform with hex encoding.
 */
#include "os/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "os/paths.h"
#include "os/trim.h"

namespace os {

namespace {

// The main section's name matches in any case.
bool is_main(std::string_view name) { return equal_nocase(name, kMainSection); }

const IniSection* find_section(const std::vector<IniSection>& v, std::string_view name) {
    for (const auto& s : v)
        if (equal_nocase(s.name, name)) return &s;
    return nullptr;
}

// Appends the section when it is missing. The returned reference points into the vector, and a
// later push_back invalidates it, so callers use it at once.
IniSection& section_for(std::vector<IniSection>& v, std::string_view name) {
    for (auto& s : v)
        if (equal_nocase(s.name, name)) return s;
    v.push_back(IniSection{std::string(name), {}});
    return v.back();
}

// A key already present in any case keeps its spelling and position and takes only the new value.
// A new key is appended, so the file's order is kept.
void put_key(IniSection& s, std::string_view key, std::string_view value) {
    for (auto& kv : s.keys) {
        if (equal_nocase(kv.first, key)) {
            kv.second = std::string(value);
            return;
        }
    }
    s.keys.emplace_back(std::string(key), std::string(value));
}

// An empty comment becomes a bare ";" with no trailing blank.
void write_comment(std::string& out, const std::string& text) {
    out += ';';
    if (!text.empty()) {
        out += ' ';
        out += text;
    }
    out += '\n';
}

void write_keys(std::string& out, const IniSection& s) {
    for (const auto& [k, v] : s.keys) {
        out += k;
        out += '=';
        out += v;
        out += '\n';
    }
}

bool has_line_end(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// What the reader would not give back the same: line ends anywhere, a key that is empty,
// holds "=" or would read as a header or a comment, a value with blanks around it.
bool check(const Ini& ini, std::string* error) {
    auto bad = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    for (const auto& c : ini.leading_comments)
        if (has_line_end(c)) return bad("comment holds a line end");
    for (const auto& c : ini.trailing_comments)
        if (has_line_end(c)) return bad("comment holds a line end");
    for (const auto& s : ini.sections) {
        // The main section has no header, so it is exempt; a ']' would end the header early when
        // read back.
        if (!is_main(s.name) && (s.name.empty() || has_line_end(s.name) || s.name.find(']') != std::string::npos))
            return bad("invalid section name \"" + s.name + "\"");
        for (const auto& [k, v] : s.keys) {
            std::string_view tk = trim_view(k, kSpaceAndTab);
            // k.front() is reached only when the trimmed key is non-empty and as long as k. A key
            // with blanks around it would be trimmed on reading and come back different.
            if (tk.empty() || tk.size() != k.size() || has_line_end(k) || k.find('=') != std::string::npos ||
                k.front() == '[' || k.front() == ';')
                return bad("invalid key \"" + k + "\" in section " + s.name);
            // Values are trimmed on reading, so leading or trailing blanks would be lost.
            if (has_line_end(v) || trim_view(v, kSpaceAndTab).size() != v.size())
                return bad("value of " + k + " cannot be written as it stands");
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> Ini::get(std::string_view section, std::string_view key) const {
    const IniSection* s = find_section(sections, section);
    if (!s) return std::nullopt;
    for (const auto& [k, v] : s->keys)
        if (equal_nocase(k, key)) return v;
    return std::nullopt;
}

void Ini::set(std::string_view section, std::string_view key, std::string_view value) {
    put_key(section_for(sections, section), key, value);
}

bool Ini::has_section(std::string_view section) const { return find_section(sections, section) != nullptr; }

std::string format_ini(const Ini& ini) {
    std::string out;
    for (const auto& c : ini.leading_comments) write_comment(out, c);
    bool block = false;
    // Main-section keys are written first and without a header, wherever that section sits in the
    // vector, because the reader assigns header-less keys to it.
    if (const IniSection* m = find_section(ini.sections, kMainSection); m && !m->keys.empty()) {
        write_keys(out, *m);
        block = true;
    }
    for (const auto& s : ini.sections) {
        if (is_main(s.name)) continue;
        // A blank line separates each block from the one before. A section with no keys still gets
        // its header, so it survives a round trip.
        if (block) out += '\n';
        out += '[';
        out += s.name;
        out += "]\n";
        write_keys(out, s);
        block = true;
    }
    if (!ini.trailing_comments.empty()) {
        if (block) out += '\n';
        for (const auto& c : ini.trailing_comments) write_comment(out, c);
    }
    return out;
}

Ini parse_ini(std::string_view text) {
    Ini ini;
    std::string current(kMainSection);
    bool content = false;               // a header or key seen
    std::vector<std::string> pending;  // comments since the last header or key
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Accepts both LF and CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_view(line, kSpaceAndTab);
        if (line.empty()) continue;
        // The one blank that write_comment puts after ';' is removed, so "; x" reads back as "x".
        // Comments before the first header or key are leading; later ones wait in pending.
        if (line.front() == ';') {
            line.remove_prefix(1);
            if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            (content ? pending : ini.leading_comments).emplace_back(line);
            continue;
        }
        pending.clear();  // a comment between entries belongs to neither end
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without ']' takes the rest of the line as its name; "[ DB ]" names the
            // section "DB".
            std::string_view name = trim_view(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1), kSpaceAndTab);
            current = is_main(name) ? std::string(kMainSection) : std::string(name);
            // Creates the section even if it stays empty, so has_section sees it.
            section_for(ini.sections, current);
            content = true;
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;  // not a key line
        // Splits at the first '=', so a value may itself hold '='. "Port = 5432 " gives key "Port"
        // and value "5432"; a later line with the same key replaces the value.
        std::string_view key = trim_view(line.substr(0, eq), kSpaceAndTab);
        if (key.empty()) continue;
        put_key(section_for(ini.sections, current), key, trim_view(line.substr(eq + 1), kSpaceAndTab));
        content = true;
    }
    // Only the comments after the last header or key remain in pending, and they become the
    // trailing comments.
    ini.trailing_comments = std::move(pending);
    return ini;
}

bool read_ini(std::string_view path, Ini& out, std::string* error) {
    std::string p = resolve_nocase(path);
    std::ifstream f(p, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read " + p;
        return false;
    }
    // Read in pieces up to the bound, whatever the file claims to be (a file still
    // growing, a device): a bigger one is refused, never held whole.
    std::string text;
    char buf[65536];
    // read fails on the final partial chunk, but gcount still holds its length, so the tail is
    // appended before the loop ends.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(f.gcount()));
        if (text.size() > kMaxIniBytes) {
            // Shifting by 20 shows the bound in whole mebibytes, rounded down.
            if (error)
                *error = std::string(path) + " terlalu besar: lebih dari " + std::to_string(kMaxIniBytes >> 20) +
                         " MB, tidak dibaca";
            return false;
        }
    }
    // Only bad marks a real read error; the eof and fail flags left by the last short read are
    // expected.
    if (f.bad()) {
        if (error) *error = "cannot read " + p;
        return false;
    }
    out = parse_ini(text);
    return true;
}

bool write_ini(std::string_view path, const Ini& ini, std::string* error) {
    if (!check(ini, error)) return false;
    std::string p = resolve_nocase(path);
    // The process id in the name keeps two processes writing the same file from sharing one
    // temporary file.
    std::string tmp = p + ".tmp" + std::to_string(::getpid());
    std::string text = format_ini(ini);
    // Created owner-only (the file holds the connection's user and password), so the
    // renamed file has that mode whatever the old one had.
    ::unlink(tmp.c_str());
    // The unlink above clears a leftover from an earlier run with the same id, so O_EXCL succeeds.
    // O_EXCL also stops open from reusing a file or following a link that appeared since.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    // fchmod sets the mode exactly, whatever umask was applied at creation.
    bool ok = ::fchmod(fd, 0600) == 0;
    // Loops because write may store fewer bytes than asked. EINTR is retried; a zero or negative
    // count ends in failure.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // ok sits on the right, so fsync and close both run even after a failed write. fsync puts the
    // data on disk before the rename makes it visible.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        if (error) *error = "cannot write " + tmp;
        ::unlink(tmp.c_str());
        return false;
    }
    // rename replaces the target in one step, so readers see either the old file or the complete
    // new one.
    if (::rename(tmp.c_str(), p.c_str()) != 0) {
        if (error) *error = "cannot write " + p + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

namespace {

// Folds the key into a one-byte starting state; "a" (0x61) gives (0xA5*31+0x61+7)&0xFF = 0x63.
std::uint8_t key_seed(std::string_view key) {
    std::uint32_t h = 0xA5;
    for (unsigned char b : key) h = (h * 31 + b + 7) & 0xFF;
    return static_cast<std::uint8_t>(h);
}

std::uint8_t key_byte(std::string_view key, std::size_t i) {
    // Repeats the key cyclically; an empty key uses a fixed byte in place of the modulo, which
    // would divide by zero.
    return key.empty() ? 0x3C : static_cast<std::uint8_t>(key[i % key.size()]);
}

std::uint8_t next_state(std::uint8_t s, std::uint8_t c, std::size_t i) {
    // The cast wraps the sum mod 256; the position term changes the state even where bytes repeat.
    return static_cast<std::uint8_t>(s * 5 + c + 1 + (i & 0xFF));
}

}  // namespace

std::string SX_ENCRYPT(std::string_view text, std::string_view key) {
    std::string out(text.size(), '\0');
    std::uint8_t s = key_seed(key);
    // Each output byte is (input XOR key byte) plus the state, mod 256. The state then advances
    // from that output byte, so the decoder can rebuild the same states from the bytes it reads.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto p = static_cast<std::uint8_t>(text[i]);
        auto c = static_cast<std::uint8_t>((p ^ key_byte(key, i)) + s);
        out[i] = static_cast<char>(c);
        s = next_state(s, c, i);
    }
    return out;
}

std::string SX_DECRYPT(std::string_view text, std::string_view key) {
    std::string out(text.size(), '\0');
    std::uint8_t s = key_seed(key);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<std::uint8_t>(text[i]);
        // Inverts the step: subtract the state, then XOR with the same key byte. The state
        // advances from the input byte c, exactly as during encoding.
        auto p = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c - s) ^ key_byte(key, i));
        out[i] = static_cast<char>(p);
        s = next_state(s, c, i);
    }
    return out;
}

// Two upper-case digits per byte, high nibble first.
std::string to_hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::optional<std::string> from_hex(std::string_view hex) {
    // An odd length or any non-hex character gives nullopt; both letter cases are accepted.
    if (hex.size() % 2 != 0) return std::nullopt;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// The transform keeps the length and hex doubles it, so n bytes become 2n characters.
std::string encipher_value(std::string_view text, std::string_view key) { return to_hex(SX_ENCRYPT(text, key)); }

// Fails only on malformed hex; a wrong key still yields bytes, just not the original ones.
std::optional<std::string> decipher_value(std::string_view hex, std::string_view key) {
    auto bytes = from_hex(hex);
    if (!bytes) return std::nullopt;
    return SX_DECRYPT(*bytes, key);
}

}  // namespace os
