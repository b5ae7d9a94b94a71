// Reading .xlsx (libzip + pugixml) and .xls (freexl) sheets into cells.
#include "sheet/reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <freexl.h>
#include <pugixml.hpp>
#include <zip.h>

#include "os/cp437.h"

namespace sheet {
namespace {

// Static storage lets Sheet::cell return a reference even for a position that has no entry.
const Cell kEmpty{};

// Packs the position into one map key with the column in the low 20 bits and the row above them;
// columns up to 16384 fit, e.g. row 3, column 2 gives (3 << 20) | 2 = 3145730.
std::uint64_t key(int row, int col) {
    return (static_cast<std::uint64_t>(row) << 20) | static_cast<std::uint64_t>(col);
}

// Lowercases byte by byte; used for sheet-name matching and for the date-format check.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Element name without its namespace prefix.
const char* local(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Returns a null node when nothing matches; chained calls on it then find no children and simply
// do nothing.
pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local(c), name) == 0) return c;
    return {};
}

template <class F>
void children(const pugi::xml_node& n, const char* name, F f) {
    // Calls f for every element child with that local name, in document order.
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local(c), name) == 0) f(c);
}

// Attribute by local name (r:id, id, ...).
const char* attr(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* an = a.name();
        const char* colon = std::strrchr(an, ':');
        if (std::strcmp(colon ? colon + 1 : an, name) == 0) return a.value();
    }
    // An empty string rather than null when the attribute is absent, so callers can compare or
    // atoi the result directly.
    return "";
}

// Text with the _xHHHH_ escapes of the format undone.
std::string unescape(const std::string& s) {
    // Fast path: text without any "_x" comes back unchanged.
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs seven characters, "_x", four hex digits and "_", so index i + 6 must be
        // in range; e.g. "_x0041_" becomes U+0041 appended as UTF-8.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) && std::isxdigit(static_cast<unsigned char>(s[i + 3])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 4])) && std::isxdigit(static_cast<unsigned char>(s[i + 5]))) {
            os::append_utf8(out, static_cast<char32_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16)));
            // Jumps to the closing underscore; the loop's ++i then steps past it.
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "AB12" -> column 28, row 12; false when malformed.
bool parse_ref(const char* ref, int& row, int& col) {
    int c = 0, r = 0;
    const char* p = ref;
    while (std::isalpha(static_cast<unsigned char>(*p))) c = c * 26 + (std::toupper(static_cast<unsigned char>(*p++)) - 'A' + 1);
    while (std::isdigit(static_cast<unsigned char>(*p))) r = r * 10 + (*p++ - '0');
    // Refuses trailing characters, a missing letter or digit part, and positions beyond 16384
    // columns or 1048576 rows; row and col are written only on success.
    if (*p || c < 1 || r < 1 || c > 16384 || r > 1048576) return false;
    row = r;
    col = c;
    return true;
}

// Whether a number format shows a date: built-in ids, or a format code with day,
// month or year parts outside quotes, escapes and brackets.
bool builtin_date(int id) { return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

bool code_is_date(const std::string& code) {
    // Only the text before the first ';' is examined.
    std::string section = code.substr(0, code.find(';'));
    bool hm = false, date = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(section[i])));
        // A quoted literal is skipped whole; an unterminated quote ends the scan.
        if (c == '"') {
            auto end = section.find('"', i + 1);
            if (end == std::string::npos) break;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            auto end = section.find(']', i + 1);
            if (end == std::string::npos) break;
            i = end;
        } else if (c == 'd' || c == 'y') {
            date = true;
        } else if (c == 'm') {
            date = true;  // a month unless it sits among hours and seconds
        } else if (c == 'h' || c == 's') {
            hm = true;
        }
    }
    if (!date) return false;
    // With hours or seconds present, a date needs a 'd' or 'y' somewhere in the section: "hh:mm"
    // has neither and is a time, while "d/m/yy h:mm" is a date.
    if (hm) {
        // "hh:mm" or "mm:ss" alone are times, not dates.
        std::string l = lower(section);
        return l.find('d') != std::string::npos || l.find('y') != std::string::npos;
    }
    return true;
}

bool date_from_iso(const char* s, storage::Date& out) {
    int y, m, d;
    // Only the leading YYYY-MM-DD is read and anything after the day is ignored; from_ymd then
    // refuses impossible dates.
    if (std::sscanf(s, "%4d-%2d-%2d", &y, &m, &d) != 3) return false;
    auto date = storage::Date::from_ymd(y, m, d);
    if (!date) return false;
    out = *date;
    return true;
}

// Gives the spreadsheet serial of a whole day, counted from 1899-12-30 and lowered by 1462 in the
// 1904 system; below 61 one is taken off, e.g. 1900-01-01 lies 2 days after the base and gets
// serial 1, while 1900-03-01 lies 61 days after and keeps 61.
double serial_of(storage::Date d, bool date1904) {
    // Computed once, on the first call.
    static const std::int32_t base = storage::Date::from_ymd(1899, 12, 30)->days();
    double serial = d.days() - base;
    if (date1904) return serial - 1462;
    return serial < 61 ? serial - 1 : serial;
}

enum class Kind { None, Xlsx, Xls };

Kind sniff(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // A file whose first four bytes pass this check is taken as an .xlsx package; the eight-byte
    // table below decides .xls; anything shorter or different is None.
    if (in.gcount() >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) return Kind::Xlsx;
    static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (in.gcount() == 8 && std::memcmp(head, ole, 8) == 0) return Kind::Xls;
    return Kind::None;
}

// Keeps the trailing slash, so "xl/workbook.xml" gives "xl/" and a name without a slash gives an
// empty string.
std::string directory_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the part's directory.
std::string resolve(const std::string& base_dir, const std::string& target) {
    // A target that starts with '/' is rooted in the package and loses that slash; any other
    // target is joined to base_dir.
    std::string path = target.empty() || target[0] != '/' ? base_dir + target : target.substr(1);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= takes the last segment after the final slash. ".." drops the previous segment, but
    // not above the root, while "." and empty segments vanish, e.g. "xl/" with
    // "../docProps/app.xml" gives "docProps/app.xml".
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// ------------------------------------------------------------------ streamed parts

// A part of the package inflated chunk by chunk, counting what it gives: beyond the
// bound the read fails with too_big set.
class PartStream {
public:
    PartStream(zip_t* zip, const std::string& name, std::uint64_t limit) : limit_(limit) {
        // The name is looked up ignoring case; a failed open leaves file_ null, and every read
        // then returns -1.
        file_ = zip_fopen(zip, name.c_str(), ZIP_FL_NOCASE);
    }
    ~PartStream() {
        if (file_) zip_fclose(file_);
    }
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    bool opened() const { return file_ != nullptr; }
    bool too_big() const { return too_big_; }
    // Appends the next chunk; its size, 0 at the end, -1 on a failure or past the bound.
    long read(std::string& to) {
        if (!file_) return -1;
        char buf[65536];
        const zip_int64_t n = zip_fread(file_, buf, sizeof buf);
        if (n < 0) return -1;
        // The bound counts inflated bytes, so a small compressed part that expands past the limit
        // fails here, before the chunk is appended.
        total_ += static_cast<std::uint64_t>(n);
        if (total_ > limit_) {
            too_big_ = true;
            return -1;
        }
        to.append(buf, static_cast<std::size_t>(n));
        return static_cast<long>(n);
    }

private:
    zip_file_t* file_ = nullptr;
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
    bool too_big_ = false;
};

// A pull parser over a streamed part, enough for the parts of a workbook: elements with
// their attributes (names without their namespace prefix), text with the entities of
// XML undone, CDATA; declarations, comments and processing instructions skipped. A
// document type is refused. Only the unread rest of the input and one tag are held.
class XmlPull {
public:
    enum class Event { Start, End, Text, Eof, Error };
    explicit XmlPull(PartStream& src) : src_(src) {}

    Event next() {
        // An empty element such as <a/> gives its Start on one call and its End on the next,
        // without touching the input.
        if (pending_end_) {
            pending_end_ = false;
            return Event::End;
        }
        for (;;) {
            // Compacting happens only here, at the start of an event, so buffer offsets found
            // within one event stay valid.
            compact();
            if (!have(1)) return finish();
            if (buf_[pos_] != '<') return text_event();
            if (!have(2)) return Event::Error;
            const char c = buf_[pos_ + 1];
            // Declarations and processing instructions are skipped and the loop goes on to the
            // next item.
            if (c == '?') {
                if (!skip_past("?>")) return Event::Error;
            } else if (c == '!') {
                if (!have(4)) return Event::Error;
                if (buf_.compare(pos_, 4, "<!--") == 0) {
                    if (!skip_past("-->")) return Event::Error;
                } else if (have(9) && buf_.compare(pos_, 9, "<![CDATA[") == 0) {
                    const std::size_t end = find("]]>", pos_ + 9);
                    if (end == std::string::npos) return Event::Error;
                    text_.assign(buf_, pos_ + 9, end - pos_ - 9);
                    pos_ = end + 3;
                    return Event::Text;
                } else {
                    return Event::Error;  // a document type: not in a workbook
                }
            } else if (c == '/') {
                const std::size_t end = find(">", pos_ + 2);
                if (end == std::string::npos) return Event::Error;
                std::string n = buf_.substr(pos_ + 2, end - pos_ - 2);
                while (!n.empty() && std::isspace(static_cast<unsigned char>(n.back()))) n.pop_back();
                pos_ = end + 1;
                name_ = local_name(n);
                // An end tag must match the innermost open name exactly, prefix included, while
                // name() gives out only the local part.
                if (open_.empty() || open_.back() != n) return Event::Error;
                open_.pop_back();
                return Event::End;
            } else {
                return start_event();
            }
        }
    }

    const std::string& name() const { return name_; }  // of the last Start or End
    const std::string& text() const { return text_; }  // of the last Text
    const char* attr(const char* local) const {
        for (const auto& [n, v] : attrs_)
            if (n == local) return v.c_str();
        return "";
    }
    bool too_big() const { return src_.too_big(); }

private:
    static constexpr std::size_t kMaxTag = 1 << 20;
    static constexpr std::size_t kMaxDepth = 256;

    static std::string local_name(const std::string& n) {
        const auto colon = n.rfind(':');
        return colon == std::string::npos ? n : n.substr(colon + 1);
    }

    void compact() {
        // Drops the consumed front once it is at least half the buffer, so each erase costs no
        // more than the bytes kept after it.
        if (pos_ > 0 && pos_ >= buf_.size() / 2) {
            buf_.erase(0, pos_);
            pos_ = 0;
        }
    }
    // End of input and a read failure both set eof_; failed_ remembers the failure, so finish()
    // gives Error rather than Eof. A part past its bound shows up here as a failure.
    bool more() {
        if (eof_) return false;
        const long n = src_.read(buf_);
        if (n <= 0) {
            eof_ = true;
            failed_ = n < 0;
            return false;
        }
        return true;
    }
    bool have(std::size_t n) {
        // Reads more until n unconsumed bytes are present; false when the input ends first.
        while (buf_.size() - pos_ < n)
            if (!more()) return false;
        return true;
    }
    // The position of `delim` at or after `from`, reading on as needed; npos at the end
    // of the input or when a single tag grows past its bound.
    std::size_t find(std::string_view delim, std::size_t from) {
        for (;;) {
            const std::size_t p = buf_.find(delim, from);
            if (p != std::string::npos) return p;
            // Gives up once the unconsumed text passes kMaxTag, which bounds the memory held for
            // one tag, comment or CDATA section.
            if (buf_.size() - pos_ > kMaxTag) return std::string::npos;
            // The search resumes delim.size() - 1 bytes before the old end, so a delimiter split
            // across two chunks is still found, e.g. with "-->" and 100 buffered bytes it restarts
            // at 98.
            from = buf_.size() >= delim.size() ? buf_.size() - delim.size() + 1 : pos_;
            if (!more()) return std::string::npos;
        }
    }
    bool skip_past(std::string_view delim) {
        // The search starts after the two-character opener.
        const std::size_t end = find(delim, pos_ + 2);
        if (end == std::string::npos) return false;
        pos_ = end + delim.size();
        return true;
    }
    Event finish() {
        // A clean end needs a root that was seen and closed with nothing left open; empty or
        // cut-off input is an Error.
        if (failed_) return Event::Error;
        return open_.empty() && seen_root_ ? Event::Eof : Event::Error;
    }

    // Text up to the next tag, given in pieces when long (never splitting an entity).
    Event text_event() {
        std::size_t end = buf_.find('<', pos_);
        while (end == std::string::npos && buf_.size() - pos_ < 65536 && more()) end = buf_.find('<', pos_);
        if (end == std::string::npos) {
            end = buf_.size();
            const std::size_t amp = buf_.rfind('&');
            // A piece cut off mid-text stops before a trailing '&' that has no ';' after it, so an
            // entity is never split; a piece left empty by this is an Error.
            if (amp != std::string::npos && amp >= pos_ && buf_.find(';', amp) == std::string::npos) end = amp;
            if (end == pos_) return Event::Error;
        }
        if (!decode(std::string_view(buf_).substr(pos_, end - pos_), text_)) return Event::Error;
        pos_ = end;
        return Event::Text;
    }

    Event start_event() {
        // The end of the tag: the first '>' outside quoted values.
        std::size_t i = pos_ + 1;
        char quote = 0;
        for (;; ++i) {
            // When the buffer runs out inside the tag more input is read, so i stays valid; a tag
            // past kMaxTag or input that ends first is an Error.
            if (i >= buf_.size()) {
                if (buf_.size() - pos_ > kMaxTag || !more()) return Event::Error;
            }
            const char c = buf_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        std::string_view tag = std::string_view(buf_).substr(pos_ + 1, i - pos_ - 1);
        // A trailing slash marks an empty element, which then has no separate end tag.
        const bool empty = !tag.empty() && tag.back() == '/';
        if (empty) tag.remove_suffix(1);
        std::size_t k = 0;
        while (k < tag.size() && !std::isspace(static_cast<unsigned char>(tag[k]))) ++k;
        const std::string qname(tag.substr(0, k));
        if (qname.empty()) return Event::Error;
        attrs_.clear();
        while (k < tag.size()) {
            while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k]))) ++k;
            if (k >= tag.size()) break;
            const std::size_t eq = tag.find('=', k);
            if (eq == std::string_view::npos) return Event::Error;
            std::string an(tag.substr(k, eq - k));
            while (!an.empty() && std::isspace(static_cast<unsigned char>(an.back()))) an.pop_back();
            std::size_t q = eq + 1;
            while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
            // Each value must be quoted with ' or " and ends at the next occurrence of the same
            // quote character.
            if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return Event::Error;
            const std::size_t close = tag.find(tag[q], q + 1);
            if (close == std::string_view::npos) return Event::Error;
            std::string value;
            // Entities in attribute values are decoded as in text.
            if (!decode(tag.substr(q + 1, close - q - 1), value)) return Event::Error;
            attrs_.emplace_back(local_name(an), std::move(value));
            k = close + 1;
        }
        pos_ = i + 1;
        name_ = local_name(qname);
        // A Start after the root has closed would be a second root and is refused.
        if (open_.empty() && seen_root_) return Event::Error;  // a second root
        seen_root_ = true;
        if (empty) {
            pending_end_ = true;
        } else {
            // Nesting deeper than kMaxDepth is refused, which bounds the open_ stack.
            if (open_.size() >= kMaxDepth) return Event::Error;
            open_.push_back(qname);
        }
        return Event::Start;
    }

    static bool decode(std::string_view in, std::string& out) {
        if (in.find('&') == std::string_view::npos) {
            out.assign(in);
            return true;
        }
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] != '&') {
                out += in[i];
                continue;
            }
            const std::size_t semi = in.find(';', i);
            // A missing ';', or more than 12 characters from '&' to ';', makes the whole text
            // invalid.
            if (semi == std::string_view::npos || semi - i > 12) return false;
            const std::string_view e = in.substr(i + 1, semi - i - 1);
            if (e == "lt") out += '<';
            else if (e == "gt") out += '>';
            else if (e == "amp") out += '&';
            else if (e == "quot") out += '"';
            else if (e == "apos") out += '\'';
            else if (e.size() > 1 && e[0] == '#') {
                // Numeric references are decimal or hex, so "&#65;" and "&#x41;" both give 'A'; no
                // digits, stray characters, zero or values past 0x10FFFF are refused.
                const bool hex = e[1] == 'x' || e[1] == 'X';
                const std::string digits(e.substr(hex ? 2 : 1));
                if (digits.empty()) return false;
                char* end = nullptr;
                const unsigned long v = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                if (*end || v == 0 || v > 0x10FFFF) return false;
                os::append_utf8(out, static_cast<char32_t>(v));
            } else {
                // Named entities other than the five of XML are refused.
                return false;
            }
            i = semi;
        }
        return true;
    }

    PartStream& src_;
    std::string buf_;
    std::size_t pos_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    bool pending_end_ = false;
    bool seen_root_ = false;
    // Qualified names of the open elements, innermost last, used to match end tags.
    std::vector<std::string> open_;
    std::string name_, text_;
    // Attributes of the last Start, keyed by local name; replaced at each Start.
    std::vector<std::pair<std::string, std::string>> attrs_;
};

}  // namespace

// Maps a serial to a date from its whole days only, giving a default Date for non-finite or
// out-of-range serials. In the 1900 system serial 1 is 1900-01-01, since days below 60 get one
// added and become 2 days after the 1899-12-30 base; from 61 on the serial is the day count
// itself. In the 1904 system 1462 days are added, so serial 0 is 1904-01-01.
storage::Date date_from_serial(double serial, bool date1904) {
    if (!std::isfinite(serial)) return {};
    double day = std::floor(serial);
    if (date1904) {
        if (day < 0) return {};
        day += 1462;
    } else if (day < 1) {
        return {};
    } else if (day == 60) {
        return {};  // the 29-02-1900 the spreadsheet counts and the calendar never had
    } else if (day < 60) {
        day += 1;  // before that day the serials run one behind the calendar
    }
    if (day < 1 || day > 2958465) return {};
    static const std::int32_t base = storage::Date::from_ymd(1899, 12, 30)->days();
    return storage::Date::from_days(base + static_cast<std::int32_t>(day));
}

// ------------------------------------------------------------------ Sheet

const Cell& Sheet::cell(int row, int col) const {
    // Positions are 1-based; a position below 1, or one not stored, gives the shared empty cell.
    if (row < 1 || col < 1) return kEmpty;
    auto it = cells_.find(key(row, col));
    return it == cells_.end() ? kEmpty : it->second;
}

void Sheet::set(int row, int col, Cell cell) {
    if (row < 1 || col < 1) return;
    // rows_ and cols_ track the largest position ever set, even when the cell stored there is
    // empty.
    rows_ = std::max(rows_, row);
    cols_ = std::max(cols_, col);
    cells_[key(row, col)] = std::move(cell);
}

void Sheet::clear() {
    name_.clear();
    cells_.clear();
    rows_ = cols_ = 0;
}

// ------------------------------------------------------------------ Book

struct Book::Impl {
    Kind kind = Kind::None;
    // .xlsx
    zip_t* zip = nullptr;
    // Shared strings in the order of the part, so a cell's "s" value indexes them directly.
    std::vector<std::string> shared;   // UTF-8
    // One entry per xf of cellXfs, true when that style's number format shows a date.
    std::vector<bool> xf_date;         // by style index
    bool date1904 = false;
    // Parallel to the sheet names: an empty entry means the sheet's relationship was not found.
    std::vector<std::string> parts;    // sheet part of each sheet
    // .xls
    const void* xls = nullptr;

    ~Impl() {
        if (zip) zip_discard(zip);
        if (xls) freexl_close(xls);
    }

    // Mutable because entry() is const; only ever set, and each open builds a new Impl, so it
    // starts false for each workbook.
    mutable bool too_big = false;  // a part read last went past its bound

    // A small part whole; false when missing, unreadable or past its bound.
    bool entry(const std::string& name, std::string& out) const {
        zip_stat_t st;
        zip_stat_init(&st);
        // Checking the directory first lets a missing part return false before any stream is
        // opened.
        if (zip_stat(zip, name.c_str(), ZIP_FL_NOCASE, &st) != 0) return false;
        PartStream in(zip, name, kMaxSmallPartBytes);
        if (!in.opened()) return false;
        out.clear();
        long n;
        // Reads until the stream gives 0 at a complete end, or -1 on a failure or past
        // kMaxSmallPartBytes.
        while ((n = in.read(out)) > 0) {
        }
        if (in.too_big()) too_big = true;
        return n == 0;
    }

    // The shared strings, read as a stream.
    bool strings(const std::string& part) {
        // Streamed with its own larger bound instead of loaded whole; each si adds one entry in
        // order, keeping indices aligned with the cells that use them.
        PartStream in(zip, part, kMaxStringsBytes);
        if (!in.opened()) return false;
        XmlPull x(in);
        int phonetic = 0;
        bool in_item = false, in_text = false;
        std::string item;
        for (;;) {
            switch (x.next()) {
            case XmlPull::Event::Eof: return true;
            case XmlPull::Event::Error:
                too_big = x.too_big();
                return false;
            case XmlPull::Event::Start:
                if (x.name() == "si") {
                    in_item = true;
                    item.clear();
                } else if (x.name() == "rPh") {
                    // Text inside phonetic runs is left out; counting rather than a flag copes
                    // with nesting.
                    ++phonetic;
                } else if (x.name() == "t" && in_item && phonetic == 0) {
                    in_text = true;
                }
                break;
            case XmlPull::Event::End:
                if (x.name() == "si") {
                    // The _xHHHH_ escapes are undone once, on the whole item.
                    shared.push_back(unescape(item));
                    in_item = false;
                } else if (x.name() == "rPh") {
                    --phonetic;
                } else if (x.name() == "t") {
                    in_text = false;
                }
                break;
            case XmlPull::Event::Text:
                if (in_text) item += x.text();
                break;
            }
        }
    }

    // Loads a whole small part into a pugixml document; false when the part cannot be read or does
    // not parse.
    bool xml(const std::string& name, pugi::xml_document& doc) const {
        std::string data;
        if (!entry(name, data)) return false;
        return static_cast<bool>(doc.load_buffer(data.data(), data.size()));
    }

    // Targets of a part's relationships by id.
    std::unordered_map<std::string, std::string> rels(const std::string& part) const {
        std::unordered_map<std::string, std::string> out;
        std::string dir = directory_of(part);
        std::string name = part.substr(dir.size());
        pugi::xml_document doc;
        // A part's relationships live beside it, e.g. "xl/workbook.xml" has
        // "xl/_rels/workbook.xml.rels".
        if (!xml(dir + "_rels/" + name + ".rels", doc)) return out;
        children(child(doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
            // External targets are not package parts and are skipped.
            if (std::strcmp(attr(r, "TargetMode"), "External") == 0) return;
            out[attr(r, "Id")] = resolve(dir, attr(r, "Target"));
        });
        return out;
    }
};

Book::Book() = default;
Book::~Book() = default;

bool Book::open(const std::string& path) {
    // The previous workbook's state goes first, so a failed open leaves no workbook and a later
    // read_rows reports that.
    impl_.reset();
    names_.clear();
    active_ = 0;
    message_.clear();
    path_ = path;
    struct stat st;
    // A missing path and a directory are treated alike.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        message_ = path + " tidak ketemu";
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        message_ = path + " tidak bisa dibaca";
        return false;
    }
    const std::string not_a_book = path + " bukan file Excel";
    auto impl = std::make_unique<Impl>();
    impl->kind = sniff(path);
    if (impl->kind == Kind::Xls) {
        if (freexl_open(path.c_str(), &impl->xls) != FREEXL_OK) {
            // The handle is cleared so ~Impl does not pass it to freexl_close.
            impl->xls = nullptr;
            message_ = not_a_book;
            return false;
        }
        unsigned int count = 0;
        // Here the Impl goes out of scope with its handle set, and its destructor closes it.
        if (freexl_get_info(impl->xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
            message_ = not_a_book;
            return false;
        }
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(impl->xls, i, &name) != FREEXL_OK || !name) name = "";
            // Sheet names are kept in CP437, like cell text.
            names_.push_back(os::utf8_to_cp437(name));
        }
        impl_ = std::move(impl);
        return true;
    }
    if (impl->kind != Kind::Xlsx) {
        message_ = not_a_book;
        return false;
    }
    int err = 0;
    impl->zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!impl->zip) {
        message_ = not_a_book;
        return false;
    }
    // The workbook part, from the package's relationships.
    std::string book_part;
    {
        pugi::xml_document doc;
        // The first relationship whose Type ends in "/officeDocument" names the workbook part;
        // "xl/workbook.xml" is used when none does.
        if (impl->xml("_rels/.rels", doc))
            children(child(doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
                std::string type = attr(r, "Type");
                if (book_part.empty() && type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0)
                    book_part = resolve("", attr(r, "Target"));
            });
        if (book_part.empty()) book_part = "xl/workbook.xml";
    }
    pugi::xml_document wb;
    if (!impl->xml(book_part, wb) || !child(wb, "workbook")) {
        // The message tells an oversized workbook part apart from one that is missing or broken.
        message_ = impl->too_big ? path + " terlalu besar, tidak dibaca" : not_a_book;
        return false;
    }
    pugi::xml_node root = child(wb, "workbook");
    if (auto pr = child(root, "workbookPr")) {
        std::string v = attr(pr, "date1904");
        // Only "1" or "true" turn the 1904 system on.
        impl->date1904 = v == "1" || v == "true";
    }
    if (auto views = child(root, "bookViews"))
        if (auto view = child(views, "workbookView")) active_ = std::atoi(attr(view, "activeTab"));
    auto rels = impl->rels(book_part);
    children(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
        names_.push_back(os::utf8_to_cp437(attr(s, "name")));
        auto it = rels.find(attr(s, "id"));
        // parts stays parallel to names_: an unresolved id pushes an empty path, which read_rows
        // reports as unreadable.
        impl->parts.push_back(it == rels.end() ? std::string() : it->second);
    });
    if (names_.empty()) {
        message_ = not_a_book;
        return false;
    }
    // An active tab outside the sheets falls back to the first sheet.
    if (active_ < 0 || active_ >= static_cast<int>(names_.size())) active_ = 0;

    // Shared strings and the styles' number formats, found by relationship type.
    std::string shared_part, styles_part;
    {
        std::string dir = directory_of(book_part);
        pugi::xml_document doc;
        // Read here rather than through rels(), because the Type of each relationship is needed
        // and rels() keeps only targets.
        if (impl->xml(dir + "_rels/" + book_part.substr(dir.size()) + ".rels", doc))
            children(child(doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
                std::string type = attr(r, "Type");
                std::string target = resolve(dir, attr(r, "Target"));
                // Matched by substring of Type, and a later match overwrites an earlier one.
                if (type.find("/sharedStrings") != std::string::npos) shared_part = target;
                else if (type.find("/styles") != std::string::npos) styles_part = target;
            });
    }
    // A workbook without a shared-strings part is accepted; only one that fails to read stops the
    // open.
    if (!shared_part.empty() && !impl->strings(shared_part)) {
        message_ = impl->too_big ? path + " terlalu besar: daftar teksnya lebih dari " +
                                       std::to_string(kMaxStringsBytes >> 20) + " MB, tidak dibaca"
                                 : path + " rusak: daftar teks tidak bisa dibaca";
        return false;
    }
    // Styles are optional: a missing or unreadable styles part leaves xf_date empty, so every
    // number cell stays a number.
    if (!styles_part.empty()) {
        pugi::xml_document doc;
        if (impl->xml(styles_part, doc)) {
            pugi::xml_node ss = child(doc, "styleSheet");
            std::unordered_map<int, bool> custom;
            children(child(ss, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
                // A custom format overrides the built-in meaning of its id.
                custom[std::atoi(attr(f, "numFmtId"))] = code_is_date(attr(f, "formatCode"));
            });
            children(child(ss, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
                int id = std::atoi(attr(xf, "numFmtId"));
                auto it = custom.find(id);
                // Indexed by the xf's position in cellXfs, which is what a cell's "s" attribute
                // counts.
                impl->xf_date.push_back(it != custom.end() ? it->second : builtin_date(id));
            });
        }
    }
    impl_ = std::move(impl);
    return true;
}

// active_ is 0-based while sheets read by index are 1-based.
bool Book::read(Sheet& out) { return read(active_ + 1, out); }

bool Book::read(const std::string& name, Sheet& out) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (lower(names_[i]) == lower(name)) return read(static_cast<int>(i) + 1, out);
    message_ = "Sheet " + name + " tidak ada";
    return false;
}

bool Book::read(int index, Sheet& out) {
    out.clear();
    if (impl_ && index >= 1 && index <= static_cast<int>(names_.size()))
        out.set_name(names_[static_cast<std::size_t>(index - 1)]);
    // Each reported row's cells go into the sheet, with columns limited to 16384.
    const bool ok = read_rows(index, 16384, [&](int row, const RowCells& cells) {
        for (const auto& [col, cell] : cells) out.set(row, col, cell);
        return true;
    });
    // On failure the partial cells go but the name stays, so a failed read leaves an empty sheet
    // that still carries its name.
    if (!ok) {
        const std::string name = out.name();
        out.clear();
        out.set_name(name);
    }
    return ok;
}

namespace {

// A cell of an .xlsx sheet from its type attribute, value and inline text; false when
// the value cannot be what the type says.
bool make_cell(const Book::Impl& im, const std::string& t, const std::string& v, bool has_v, const std::string& inline_text,
               int style, Cell& cell);

}  // namespace

// Calls on_row once for each row that has cells, in row order, with 1-based positions; on_row
// returning false stops the read early, and that still counts as success.
bool Book::read_rows(int index, int max_cols, const std::function<bool(int, const RowCells&)>& on_row) {
    if (!impl_) {
        // An earlier open failure keeps its own message.
        if (message_.empty()) message_ = "Workbook belum dibuka";
        return false;
    }
    if (index < 1 || index > static_cast<int>(names_.size())) {
        message_ = "Sheet " + std::to_string(index) + " tidak ada";
        return false;
    }
    const std::string& name = names_[static_cast<std::size_t>(index - 1)];
    const std::string unreadable = "Sheet " + name + " tidak bisa dibaca";
    Impl& im = *impl_;
    RowCells cells;

    if (im.kind == Kind::Xls) {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(im.xls, static_cast<unsigned short>(index - 1)) != FREEXL_OK ||
            freexl_worksheet_dimensions(im.xls, &rows, &cols) != FREEXL_OK) {
            message_ = unreadable;
            return false;
        }
        // For .xls, columns past max_cols are not read at all; a negative max_cols reads none.
        const unsigned short last = static_cast<unsigned short>(std::min<int>(cols, std::max(0, max_cols)));
        for (unsigned int r = 0; r < rows; ++r) {
            cells.clear();
            for (unsigned short c = 0; c < last; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(im.xls, r, c, &v) != FREEXL_OK) {
                    message_ = unreadable;
                    return false;
                }
                Cell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.type = Cell::Type::Number;
                    cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.type = Cell::Type::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.type = Cell::Type::Text;
                    cell.text = os::utf8_to_cp437(v.value.text_value ? v.value.text_value : "", '?', &cell.foreign);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    // Dates arrive as ISO text; a datetime adds the fraction of its day, e.g.
                    // 12:00:00 adds 43200 / 86400 = 0.5. Text that does not parse leaves the cell
                    // empty.
                    if (v.value.text_value && date_from_iso(v.value.text_value, cell.date)) {
                        cell.type = Cell::Type::Date;
                        // Serials are computed in the 1900 system here.
                        cell.number = serial_of(cell.date, false);
                        int h = 0, m = 0, sec = 0;
                        if (v.type == FREEXL_CELL_DATETIME &&
                            std::sscanf(v.value.text_value + 10, " %d:%d:%d", &h, &m, &sec) == 3)
                            cell.number += (h * 3600 + m * 60 + sec) / 86400.0;
                    }
                    break;
                case FREEXL_CELL_TIME: {
                    int h = 0, m = 0, sec = 0;
                    // A time becomes a fraction of a day, e.g. 06:00:00 gives 0.25.
                    if (v.value.text_value && std::sscanf(v.value.text_value, "%d:%d:%d", &h, &m, &sec) == 3) {
                        cell.type = Cell::Type::Number;
                        cell.number = (h * 3600 + m * 60 + sec) / 86400.0;
                    }
                    break;
                }
                default: break;
                }
                // Empty cells are not passed on; freexl columns are 0-based and become 1-based
                // here.
                if (!cell.empty()) cells.emplace_back(c + 1, std::move(cell));
            }
            // freexl rows are 0-based, hence the + 1.
            if (!cells.empty() && !on_row(static_cast<int>(r) + 1, cells)) return true;
        }
        return true;
    }

    const std::string& part = im.parts[static_cast<std::size_t>(index - 1)];
    if (part.empty()) {
        message_ = unreadable;
        return false;
    }
    PartStream in(im.zip, part, kMaxSheetBytes);
    if (!in.opened()) {
        message_ = unreadable;
        return false;
    }
    XmlPull x(in);
    // Where the parser stands: 1 worksheet, 2 sheetData, 3 row, 4 c, 5 v / is, deeper in is.
    int depth = 0;
    bool in_data = false, in_row = false, in_cell = false, in_v = false, in_is = false, in_t = false;
    int phonetic = 0;
    // A row or cell without "r" takes the position after the previous one, and positions must
    // rise; e.g. rows 1 then 3 leave row 2 absent, while a cell without "r" after B3 becomes
    // column 3.
    int row = 0, last_row = 0, col = 0, last_col = 0, next_row = 1, next_col = 1, style = 0;
    std::string type, value, inline_text;
    bool has_v = false, has_f = false;
    // Caps one cell's value or inline text, separately from the part's size bound.
    constexpr std::size_t kMaxValue = 1 << 20;
    auto bad = [&] {
        message_ = x.too_big() ? "Sheet " + name + " terlalu besar: isinya lebih dari " +
                                     std::to_string(kMaxSheetBytes >> 20) + " MB, tidak dibaca"
                               : unreadable;
        return false;
    };
    for (;;) {
        const XmlPull::Event e = x.next();
        // Input that ends cleanly still fails when an element is left open.
        if (e == XmlPull::Event::Eof) return depth == 0 ? true : bad();
        if (e == XmlPull::Event::Error) return bad();
        const std::string& n = x.name();
        if (e == XmlPull::Event::Text) {
            if (in_v) value += x.text();
            else if (in_t) inline_text += x.text();
            // A value past kMaxValue fails the whole sheet.
            if (value.size() > kMaxValue || inline_text.size() > kMaxValue) return bad();
            continue;
        }
        if (e == XmlPull::Event::Start) {
            ++depth;
            if (depth == 1) {
                // The root element must be worksheet.
                if (n != "worksheet") return bad();
            } else if (depth == 2) {
                // Any other element at depth 2 turns in_data off, so rows are only taken inside
                // sheetData.
                in_data = n == "sheetData";
            } else if (depth == 3 && in_data && n == "row") {
                row = next_row;
                if (const char* r = x.attr("r"); *r) row = std::atoi(r);
                // A row number out of range or not above the last one, such as a second r="5",
                // refuses the sheet.
                if (row < 1 || row > 1048576 || row <= last_row) return bad();
                in_row = true;
                cells.clear();
                next_col = 1;
                last_col = 0;
            } else if (depth == 4 && in_row && n == "c") {
                int r = row;
                col = next_col;
                // A reference in the cell must parse; without one, the cell takes the next column
                // in the current row.
                if (const char* ref = x.attr("r"); *ref && !parse_ref(ref, r, col)) return bad();
                // A cell must sit in its own row and to the right of the previous cell, e.g. B4
                // inside row 3 is refused.
                if (r != row || col <= last_col) return bad();
                next_col = col + 1;
                type = x.attr("t");
                // A missing style gives index 0.
                style = std::atoi(x.attr("s"));
                value.clear();
                inline_text.clear();
                has_v = has_f = false;
                in_cell = true;
            } else if (depth == 5 && in_cell && n == "v") {
                in_v = true;
                has_v = true;
            } else if (depth == 5 && in_cell && n == "f") {
                // A formula only marks the cell; its text is not kept, since in_v stays false.
                has_f = true;
            } else if (depth == 5 && in_cell && n == "is") {
                in_is = true;
            } else if (in_is && n == "rPh") {
                ++phonetic;
            } else if (in_is && n == "t" && phonetic == 0) {
                in_t = true;
            }
            continue;
        }
        // End
        if (depth == 5 && n == "v") in_v = false;
        else if (depth == 5 && n == "is") in_is = false;
        else if (in_is && n == "rPh") --phonetic;
        else if (in_is && n == "t") in_t = false;
        else if (depth == 4 && in_cell) {
            // End events are handled before depth drops, so depth here is still that of the
            // closing element.
            in_cell = false;
            last_col = col;
            Cell cell;
            if (!make_cell(im, type, value, has_v, inline_text, style, cell)) return bad();
            cell.formula = has_f;
            // Cells past max_cols are dropped, and a formula cell with no value is kept, empty but
            // flagged, so callers see it.
            if (col <= max_cols && (!cell.empty() || cell.formula)) cells.emplace_back(col, std::move(cell));
        } else if (depth == 3 && in_row) {
            in_row = false;
            last_row = row;
            next_row = row + 1;
            // A row whose cells were all empty or past max_cols is not reported.
            if (!cells.empty() && !on_row(row, cells)) return true;
        } else if (depth == 2) {
            in_data = false;
        }
        // Lowered after the checks above, so they see the closing element's own depth.
        --depth;
    }
}

namespace {

bool make_cell(const Book::Impl& im, const std::string& t, const std::string& v, bool has_v, const std::string& inline_text,
               int style, Cell& cell) {
    // Inline strings use the collected t text and need no v element.
    if (t == "inlineStr") {
        // A string cell, empty when it has no text at all.
        cell.type = Cell::Type::Text;
        cell.text = os::utf8_to_cp437(unescape(inline_text), '?', &cell.foreign);
    } else if (!has_v || (t != "str" && v.empty())) {
        // No value: an empty cell, whatever its style (a formula never calculated is
        // told apart by the caller).
    } else if (t == "s") {
        // The value indexes the shared strings, and an index outside them refuses the cell; text
        // that is not a number gives index 0 through atol.
        const long i = std::atol(v.c_str());
        if (i < 0 || static_cast<std::size_t>(i) >= im.shared.size()) return false;
        cell.type = Cell::Type::Text;
        cell.text = os::utf8_to_cp437(im.shared[static_cast<std::size_t>(i)], '?', &cell.foreign);
    } else if (t == "str") {
        cell.type = Cell::Type::Text;
        cell.text = os::utf8_to_cp437(unescape(v), '?', &cell.foreign);
    } else if (t == "b") {
        cell.type = Cell::Type::Boolean;
        // A boolean is stored in number as 1 or 0.
        cell.number = v == "1" || v == "true";
    } else if (t == "e") {
        cell.type = Cell::Type::Error;
        // The error text is kept as written.
        cell.text = v;
    } else if (t == "d") {
        // An ISO date that does not parse leaves the cell empty rather than refusing it.
        if (date_from_iso(v.c_str(), cell.date)) {
            cell.type = Cell::Type::Date;
            cell.number = serial_of(cell.date, im.date1904);
        }
    } else {
        // Any other type, including none or "n", is a number; a value that does not start with a
        // number is refused, while trailing characters are tolerated.
        const char* text = v.c_str();
        char* end = nullptr;
        const double num = std::strtod(text, &end);
        if (end == text) return false;
        cell.type = Cell::Type::Number;
        cell.number = num;
        // A number whose style shows a date becomes a Date that keeps its serial in number, e.g.
        // 45000.75 keeps 45000.75 and takes its date from the whole days; a serial out of range
        // gives a default date.
        if (style >= 0 && static_cast<std::size_t>(style) < im.xf_date.size() &&
            im.xf_date[static_cast<std::size_t>(style)]) {
            cell.type = Cell::Type::Date;
            cell.date = date_from_serial(num, im.date1904);
        }
    }
    return true;
}

}  // namespace

}  // namespace sheet
