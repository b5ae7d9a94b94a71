// Reading .xlsx (libzip + pugixml) and .xls (freexl) sheets into cells.
#include "sheet/reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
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

const Cell kEmpty{};

std::uint64_t key(int row, int col) {
    return (static_cast<std::uint64_t>(row) << 20) | static_cast<std::uint64_t>(col);
}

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

pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(local(c), name) == 0) return c;
    return {};
}

template <class F>
void children(const pugi::xml_node& n, const char* name, F f) {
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
    return "";
}

// Text with the _xHHHH_ escapes of the format undone.
std::string unescape(const std::string& s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) && std::isxdigit(static_cast<unsigned char>(s[i + 3])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 4])) && std::isxdigit(static_cast<unsigned char>(s[i + 5]))) {
            os::append_utf8(out, static_cast<char32_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16)));
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The text of a string item: <t> or the runs' <t>, phonetic hints left out.
std::string item_text(const pugi::xml_node& si) {
    std::string out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (std::strcmp(local(c), "t") == 0) out += c.text().get();
        else if (std::strcmp(local(c), "r") == 0)
            if (auto t = child(c, "t")) out += t.text().get();
    }
    return unescape(out);
}

// "AB12" -> column 28, row 12; false when malformed.
bool parse_ref(const char* ref, int& row, int& col) {
    int c = 0, r = 0;
    const char* p = ref;
    while (std::isalpha(static_cast<unsigned char>(*p))) c = c * 26 + (std::toupper(static_cast<unsigned char>(*p++)) - 'A' + 1);
    while (std::isdigit(static_cast<unsigned char>(*p))) r = r * 10 + (*p++ - '0');
    if (*p || c < 1 || r < 1 || c > 16384 || r > 1048576) return false;
    row = r;
    col = c;
    return true;
}

// Whether a number format shows a date: built-in ids, or a format code with day,
// month or year parts outside quotes, escapes and brackets.
bool builtin_date(int id) { return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58); }

bool code_is_date(const std::string& code) {
    std::string section = code.substr(0, code.find(';'));
    bool hm = false, date = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(section[i])));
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
    if (hm) {
        // "hh:mm" or "mm:ss" alone are times, not dates.
        std::string l = lower(section);
        return l.find('d') != std::string::npos || l.find('y') != std::string::npos;
    }
    return true;
}

bool date_from_iso(const char* s, storage::Date& out) {
    int y, m, d;
    if (std::sscanf(s, "%4d-%2d-%2d", &y, &m, &d) != 3) return false;
    auto date = storage::Date::from_ymd(y, m, d);
    if (!date) return false;
    out = *date;
    return true;
}

double serial_of(storage::Date d, bool date1904) {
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
    if (in.gcount() >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) return Kind::Xlsx;
    static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (in.gcount() == 8 && std::memcmp(head, ole, 8) == 0) return Kind::Xls;
    return Kind::None;
}

std::string directory_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the part's directory.
std::string resolve(const std::string& base_dir, const std::string& target) {
    std::string path = target.empty() || target[0] != '/' ? base_dir + target : target.substr(1);
    std::vector<std::string> parts;
    std::size_t start = 0;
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

}  // namespace

storage::Date date_from_serial(double serial, bool date1904) {
    if (!std::isfinite(serial)) return {};
    double day = std::floor(serial);
    if (date1904) day += 1462;
    if (day < 1 || day > 2958465) return {};
    if (day < 61) day += 1;  // before the 29-02-1900 the spreadsheet counts
    static const std::int32_t base = storage::Date::from_ymd(1899, 12, 30)->days();
    return storage::Date::from_days(base + static_cast<std::int32_t>(day));
}

// ------------------------------------------------------------------ Sheet

const Cell& Sheet::cell(int row, int col) const {
    if (row < 1 || col < 1) return kEmpty;
    auto it = cells_.find(key(row, col));
    return it == cells_.end() ? kEmpty : it->second;
}

void Sheet::set(int row, int col, Cell cell) {
    if (row < 1 || col < 1) return;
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
    std::vector<std::string> shared;   // UTF-8
    std::vector<bool> xf_date;         // by style index
    bool date1904 = false;
    std::vector<std::string> parts;    // sheet part of each sheet
    // .xls
    const void* xls = nullptr;

    ~Impl() {
        if (zip) zip_discard(zip);
        if (xls) freexl_close(xls);
    }

    bool entry(const std::string& name, std::string& out) const {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip, name.c_str(), ZIP_FL_NOCASE, &st) != 0) return false;
        zip_file_t* f = zip_fopen(zip, name.c_str(), ZIP_FL_NOCASE);
        if (!f) return false;
        out.clear();
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        zip_fclose(f);
        return n == 0;
    }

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
        if (!xml(dir + "_rels/" + name + ".rels", doc)) return out;
        children(child(doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
            if (std::strcmp(attr(r, "TargetMode"), "External") == 0) return;
            out[attr(r, "Id")] = resolve(dir, attr(r, "Target"));
        });
        return out;
    }
};

Book::Book() = default;
Book::~Book() = default;

bool Book::open(const std::string& path) {
    impl_.reset();
    names_.clear();
    active_ = 0;
    message_.clear();
    path_ = path;
    struct stat st;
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
            impl->xls = nullptr;
            message_ = not_a_book;
            return false;
        }
        unsigned int count = 0;
        if (freexl_get_info(impl->xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
            message_ = not_a_book;
            return false;
        }
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(impl->xls, i, &name) != FREEXL_OK || !name) name = "";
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
        message_ = not_a_book;
        return false;
    }
    pugi::xml_node root = child(wb, "workbook");
    if (auto pr = child(root, "workbookPr")) {
        std::string v = attr(pr, "date1904");
        impl->date1904 = v == "1" || v == "true";
    }
    if (auto views = child(root, "bookViews"))
        if (auto view = child(views, "workbookView")) active_ = std::atoi(attr(view, "activeTab"));
    auto rels = impl->rels(book_part);
    children(child(root, "sheets"), "sheet", [&](const pugi::xml_node& s) {
        names_.push_back(os::utf8_to_cp437(attr(s, "name")));
        auto it = rels.find(attr(s, "id"));
        impl->parts.push_back(it == rels.end() ? std::string() : it->second);
    });
    if (names_.empty()) {
        message_ = not_a_book;
        return false;
    }
    if (active_ < 0 || active_ >= static_cast<int>(names_.size())) active_ = 0;

    // Shared strings and the styles' number formats, found by relationship type.
    std::string shared_part, styles_part;
    {
        std::string dir = directory_of(book_part);
        pugi::xml_document doc;
        if (impl->xml(dir + "_rels/" + book_part.substr(dir.size()) + ".rels", doc))
            children(child(doc, "Relationships"), "Relationship", [&](const pugi::xml_node& r) {
                std::string type = attr(r, "Type");
                std::string target = resolve(dir, attr(r, "Target"));
                if (type.find("/sharedStrings") != std::string::npos) shared_part = target;
                else if (type.find("/styles") != std::string::npos) styles_part = target;
            });
    }
    if (!shared_part.empty()) {
        pugi::xml_document doc;
        if (!impl->xml(shared_part, doc)) {
            message_ = path + " rusak: daftar teks tidak bisa dibaca";
            return false;
        }
        children(child(doc, "sst"), "si", [&](const pugi::xml_node& si) { impl->shared.push_back(item_text(si)); });
    }
    if (!styles_part.empty()) {
        pugi::xml_document doc;
        if (impl->xml(styles_part, doc)) {
            pugi::xml_node ss = child(doc, "styleSheet");
            std::unordered_map<int, bool> custom;
            children(child(ss, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
                custom[std::atoi(attr(f, "numFmtId"))] = code_is_date(attr(f, "formatCode"));
            });
            children(child(ss, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
                int id = std::atoi(attr(xf, "numFmtId"));
                auto it = custom.find(id);
                impl->xf_date.push_back(it != custom.end() ? it->second : builtin_date(id));
            });
        }
    }
    impl_ = std::move(impl);
    return true;
}

bool Book::read(Sheet& out) { return read(active_ + 1, out); }

bool Book::read(const std::string& name, Sheet& out) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (lower(names_[i]) == lower(name)) return read(static_cast<int>(i) + 1, out);
    message_ = "Sheet " + name + " tidak ada";
    return false;
}

bool Book::read(int index, Sheet& out) {
    out.clear();
    if (!impl_) {
        if (message_.empty()) message_ = "Workbook belum dibuka";
        return false;
    }
    if (index < 1 || index > static_cast<int>(names_.size())) {
        message_ = "Sheet " + std::to_string(index) + " tidak ada";
        return false;
    }
    const std::string& name = names_[static_cast<std::size_t>(index - 1)];
    const std::string unreadable = "Sheet " + name + " tidak bisa dibaca";
    out.set_name(name);
    Impl& im = *impl_;

    if (im.kind == Kind::Xls) {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(im.xls, static_cast<unsigned short>(index - 1)) != FREEXL_OK ||
            freexl_worksheet_dimensions(im.xls, &rows, &cols) != FREEXL_OK) {
            message_ = unreadable;
            return false;
        }
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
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
                    cell.text = os::utf8_to_cp437(v.value.text_value ? v.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    if (v.value.text_value && date_from_iso(v.value.text_value, cell.date)) {
                        cell.type = Cell::Type::Date;
                        cell.number = serial_of(cell.date, false);
                        int h = 0, m = 0, s = 0;
                        if (v.type == FREEXL_CELL_DATETIME &&
                            std::sscanf(v.value.text_value + 10, " %d:%d:%d", &h, &m, &s) == 3)
                            cell.number += (h * 3600 + m * 60 + s) / 86400.0;
                    }
                    break;
                case FREEXL_CELL_TIME: {
                    int h = 0, m = 0, s = 0;
                    if (v.value.text_value && std::sscanf(v.value.text_value, "%d:%d:%d", &h, &m, &s) == 3) {
                        cell.type = Cell::Type::Number;
                        cell.number = (h * 3600 + m * 60 + s) / 86400.0;
                    }
                    break;
                }
                default: break;
                }
                if (!cell.empty()) out.set(static_cast<int>(r) + 1, c + 1, std::move(cell));
            }
        return true;
    }

    const std::string& part = im.parts[static_cast<std::size_t>(index - 1)];
    pugi::xml_document doc;
    if (part.empty() || !im.xml(part, doc) || !child(doc, "worksheet")) {
        message_ = unreadable;
        return false;
    }
    pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
    int next_row = 1;
    bool bad = false;
    children(data, "row", [&](const pugi::xml_node& rnode) {
        int row = next_row;
        if (const char* r = attr(rnode, "r"); *r) row = std::atoi(r);
        if (row < 1 || row > 1048576) {
            bad = true;
            return;
        }
        next_row = row + 1;
        int next_col = 1;
        children(rnode, "c", [&](const pugi::xml_node& c) {
            int r = row, col = next_col;
            if (const char* ref = attr(c, "r"); *ref && !parse_ref(ref, r, col)) {
                bad = true;
                return;
            }
            next_col = col + 1;
            std::string t = attr(c, "t");
            pugi::xml_node v = child(c, "v");
            Cell cell;
            if (t == "inlineStr") {
                // A string cell, empty when it has no text at all.
                cell.type = Cell::Type::Text;
                if (auto is = child(c, "is")) cell.text = os::utf8_to_cp437(item_text(is));
            } else if (!v || (t != "str" && !*v.text().get())) {
                // No value (or a formula never calculated): an empty cell, whatever its style.
            } else if (t == "s") {
                long i = std::atol(v.text().get());
                if (i < 0 || static_cast<std::size_t>(i) >= im.shared.size()) {
                    bad = true;
                    return;
                }
                cell.type = Cell::Type::Text;
                cell.text = os::utf8_to_cp437(im.shared[static_cast<std::size_t>(i)]);
            } else if (t == "str") {
                cell.type = Cell::Type::Text;
                cell.text = os::utf8_to_cp437(unescape(v.text().get()));
            } else if (t == "b") {
                cell.type = Cell::Type::Boolean;
                cell.number = std::strcmp(v.text().get(), "1") == 0 || std::strcmp(v.text().get(), "true") == 0;
            } else if (t == "e") {
                cell.type = Cell::Type::Error;
                cell.text = v.text().get();
            } else if (t == "d") {
                if (date_from_iso(v.text().get(), cell.date)) {
                    cell.type = Cell::Type::Date;
                    cell.number = serial_of(cell.date, im.date1904);
                }
            } else {
                const char* text = v.text().get();
                char* end = nullptr;
                errno = 0;
                double num = std::strtod(text, &end);
                if (end == text) {
                    bad = true;
                    return;
                }
                cell.type = Cell::Type::Number;
                cell.number = num;
                int s = std::atoi(attr(c, "s"));
                if (s >= 0 && static_cast<std::size_t>(s) < im.xf_date.size() && im.xf_date[static_cast<std::size_t>(s)]) {
                    cell.type = Cell::Type::Date;
                    cell.date = date_from_serial(num, im.date1904);
                }
            }
            if (!cell.empty()) out.set(r, col, std::move(cell));
        });
    });
    if (bad) {
        out.clear();
        out.set_name(name);
        message_ = unreadable;
        return false;
    }
    return true;
}

}  // namespace sheet
