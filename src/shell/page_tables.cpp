// The page tables of the line-buffer engine.
#include "shell/page_tables.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "os/cause.h"
#include "os/files.h"
#include "os/paths.h"
#include "screen/screen.h"
#include "shell/messages.h"
#include "shell/report_dir.h"
#include "shell/report_work.h"
#include "data/table_access.h"
#include "data/text.h"

namespace shell {

using namespace report_work;
using screen::scr;

namespace {

// The empty page table. Every page table has the same empty form: it is made once by
// the storage layer (as the page local_name) and later pages are written from its bytes,
// so that a long report does not pay a durable create (temporary file, sync, rename)
// per page.
std::string& empty_form() {
    static std::string empty;
    return empty;
}
// The path of the page made; empty when the form was known already.
std::string make_form(const std::string& local_name) {
    std::string& empty = empty_form();
    if (!empty.empty()) return {};
    std::string path = storage::Table::create(local_name, page_table_fields());
    std::ifstream in(path, std::ios::binary);
    empty.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if ((!in && !in.eof()) || empty.size() < 32) empty.clear();
    return path;
}

// An empty page table.
std::string make_page_table(const std::string& local_name) {
    if (std::string made = make_form(local_name); !made.empty()) return made;
    const std::string path = local_name + ".DBF";
    std::string error;
    if (!write_bytes(path, empty_form(), error)) throw std::runtime_error(error);
    return path;
}

// A page table's record (the delete flag, LAP, DETEK and DTFONT) added to `records`;
// false, nothing added, when the font does not fit its field.
bool add_page_line(std::string& records, std::string_view lap, std::string_view detek, int font) {
    const auto dtfont = storage::Decimal::from_int(font).to_field(3, 0);
    if (!dtfont) return false;
    records += ' ';
    const auto field = [&](std::string_view text, std::size_t width) {
        const std::size_t n = std::min(width, text.size());
        records.append(text.data(), n);
        records.append(width - n, ' ');
    };
    field(lap, 500);
    field(detek, 20);
    records += *dtfont;
    return true;
}

}  // namespace

namespace report_work {

void show_page_number(int page) {
    std::string label = "Halaman : " + num(page);
    if (label.size() < 15) label.insert(0, 15 - label.size(), ' ');
    CETAK(24, 65, label, "gr+/r");
    scr().refresh();
}

// A spooled line: LAP (cut at 500, no trailing blanks) with its length in two bytes,
// DETEK (cut at 20, trimmed) with its length in one, DTFONT in two: what a reader of the
// page table would get from its record.
bool spool_line(std::string& page, std::string_view lap, std::string_view detek, int font) {
    if (!storage::Decimal::from_int(font).to_field(3, 0)) return false;
    const std::string l = data::rtrim(lap.substr(0, 500)), d = data::trim(detek.substr(0, 20));
    const auto put16 = [&](unsigned v) {
        page += static_cast<char>(v & 0xFF);
        page += static_cast<char>(v >> 8 & 0xFF);
    };
    put16(static_cast<unsigned>(l.size()));
    page += l;
    page += static_cast<char>(d.size());
    page += d;
    put16(static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(font))));
    return true;
}

std::vector<ReportLine> spooled_lines(std::string_view page) {
    std::vector<ReportLine> out;
    const auto get16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(page[at]) | static_cast<unsigned char>(page[at + 1]) << 8);
    };
    for (std::size_t at = 0; at + 5 <= page.size();) {
        ReportLine r;
        const std::size_t n = get16(at);
        r.lap.assign(page.substr(at + 2, n));
        at += 2 + n;
        const std::size_t d = static_cast<unsigned char>(page[at]);
        r.detek.assign(page.substr(at + 1, d));
        at += 1 + d;
        r.font = static_cast<std::int16_t>(get16(at));
        at += 2;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace report_work

PageTableFile::~PageTableFile() { close(); }

bool PageTableFile::open(std::string_view file, std::string_view local_file, int page) {
    show_page_number(page);
    const std::string name = std::string(file) + num(page);
    const std::string local = std::string(local_file) + num(page);
    try {
        make_form(local);
    } catch (const std::exception& e) {
        error_ = data::fault_message("File " + os::to_local(name) + " tidak bisa dibuat", e);
        return false;
    }
    if (empty_form().empty()) {
        error_ = "File " + os::to_local(name) + " tidak bisa dibuat";
        return false;
    }
    path_ = local + ".DBF";
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = "File " + path_ + " tidak bisa dibuat: " + os::cause_text(errno);
        return false;
    }
    // The page is gathered after room for the header; the count goes in when it is closed.
    const std::string& form = empty_form();
    const std::size_t header = static_cast<unsigned char>(form[8]) | static_cast<unsigned char>(form[9]) << 8;
    bytes_.assign(form, 0, std::min(header, form.size()));
    count_ = 0;
    pending_pages()[path_] = [this] { close(); };
    return true;
}

bool PageTableFile::line(std::string_view lap, std::string_view detek, int font) {
    if (!add_page_line(bytes_, lap, detek, font)) {
        error_ = "Gagal menulis halaman laporan: DtFont " + num(font);
        return false;
    }
    ++count_;
    return true;
}

bool PageTableFile::close() {
    if (fd_ < 0) return error_.empty();
    pending_pages().erase(path_);
    for (int i = 0; i < 4; ++i) bytes_[4 + static_cast<std::size_t>(i)] = static_cast<char>(count_ >> (8 * i));
    bytes_ += '\x1a';
    bool ok = write_all(fd_, bytes_);
    if (::close(fd_) != 0) ok = false;
    if (!ok) error_ = "Gagal menulis ke " + path_ + ": " + os::cause_text(errno);
    fd_ = -1;
    bytes_.clear();
    return ok;
}

std::vector<storage::FieldDef> page_table_fields() {
    return {{"LAP", 'C', 500, 0}, {"DETEK", 'C', 20, 0}, {"DTFONT", 'N', 3, 0}};
}

std::string LCIPTAFILE() {
    ensure_report_dir();
    return first_free("X", "1.Dbf");
}

std::string CREATETEMPLETE() {
    ensure_report_dir();
    const std::string dir = data::report_dir();
    for (int n = 1;; ++n) {
        std::string name = os::join(dir, "Z" + two_digits(n) + "1");
        if (!os::exists(name + ".Dbf")) return name;
    }
}

std::string BUATLAPORAN(std::string_view file, int page, bool keep, std::string_view alias) {
    show_page_number(page);
    const std::string name = std::string(file) + num(page);
    const std::string al(alias);
    close_area(al);
    std::string path;
    try {
        path = make_page_table(local_new_name(name));
    } catch (const std::exception& e) {
        PESAN(data::fault_message("File " + os::to_local(name) + " tidak bisa dibuat", e));
        return "   ";
    }
    // The new page is opened where it was made (no search of the directory).
    try {
        data::ws().use(path, al, true);
    } catch (const std::exception& e) {
        PESAN(data::fault_message("File " + name + " tidak dapat dibuka", e));
        return "   ";
    }
    if (storage::WorkArea* a = data::ws().find(al)) open_pages()[al] = a->table().path();
    if (keep) return {};
    return std::string(file.substr(0, std::min<std::size_t>(3, file.size())));
}

std::optional<std::vector<ReportLine>> MEMBACAFILE(std::string_view base, int page) {
    if (const Spool* spool = spool_of(base)) {
        close_pages_of(base);  // the page being written goes into the spool first
        if (page < 1 || page > spool->pages()) return std::nullopt;
        return spooled_lines(spool->page(page));
    }
    const std::string name = std::string(base) + num(page);
    const std::string alias = "LAPBACA";
    close_pages_of(name);
    // Pages are made with upper-case names; only another spelling needs a search.
    std::string path = local_new_name(name + ".DBF");
    {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) path = os::resolve_nocase(name + ".dbf");
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
    }
    storage::KeepSelection selected(data::ws());
    std::vector<ReportLine> out;
    try {
        close_area(alias);
        storage::WorkArea& a = data::ws().use(path, alias, true);
        const int lap = a.field("LAP"), det = a.field("DETEK"), fnt = a.field("DTFONT");
        for (a.go_top(); !a.eof(); a.skip()) {
            ReportLine r;
            r.lap = data::rtrim(a.str(lap));
            r.detek = data::trim(a.str(det));
            r.font = static_cast<int>(a.num(fnt).to_double());
            out.push_back(std::move(r));
        }
        data::ws().close(alias);
    } catch (const std::exception& e) {
        close_area(alias);
        PESAN(data::fault_message("File " + os::to_local(name) + " tidak dapat dibuka", e));
        return std::nullopt;
    }
    return out;
}

}  // namespace shell
