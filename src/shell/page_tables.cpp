// The page tables of the line-buffer engine.
#include "shell/page_tables.h"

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
#include "shell/table_access.h"
#include "shell/text.h"

namespace shell {

using namespace report_work;
using screen::scr;

namespace {

// An empty page table. Every page table has the same empty form: it is made once by
// the storage layer and later pages are written from its bytes, so that a long report
// does not pay a durable create (temporary file, sync, rename) per page.
std::string make_page_table(const std::string& local_name) {
    static std::string empty;
    if (empty.empty()) {
        std::string path = storage::Table::create(local_name, page_table_fields());
        std::ifstream in(path, std::ios::binary);
        empty.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) empty.clear();
        return path;
    }
    const std::string path = local_name + ".DBF";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(empty.data(), static_cast<std::streamsize>(empty.size()));
    out.close();
    if (!out) throw std::runtime_error("Gagal menulis ke " + path + ": " + os::cause_text(errno));
    return path;
}

}  // namespace

std::vector<storage::FieldDef> page_table_fields() {
    return {{"LAP", 'C', 500, 0}, {"DETEK", 'C', 20, 0}, {"DTFONT", 'N', 3, 0}};
}

std::string LCIPTAFILE() {
    ensure_report_dir();
    return first_free("X", "1.Dbf");
}

std::string CREATETEMPLETE() {
    ensure_report_dir();
    const std::string dir = report_dir();
    for (int n = 1;; ++n) {
        std::string name = os::join(dir, "Z" + two_digits(n) + "1");
        if (!os::exists(name + ".Dbf")) return name;
    }
}

std::string BUATLAPORAN(std::string_view file, int page, bool keep, std::string_view alias) {
    std::string label = "Halaman : " + num(page);
    if (label.size() < 15) label.insert(0, 15 - label.size(), ' ');
    CETAK(24, 65, label, "gr+/r");
    scr().refresh();
    const std::string name = std::string(file) + num(page);
    const std::string al(alias);
    close_area(al);
    std::string path;
    try {
        path = make_page_table(local_new_name(name));
    } catch (const std::exception& e) {
        PESAN(fault_message("File " + os::to_local(name) + " tidak bisa dibuat", e));
        return "   ";
    }
    // The new page is opened where it was made (no search of the directory).
    try {
        ws().use(path, al, true);
    } catch (const std::exception& e) {
        PESAN(fault_message("File " + name + " tidak dapat dibuka", e));
        return "   ";
    }
    if (storage::WorkArea* a = ws().find(al)) open_pages()[al] = a->table().path();
    if (keep) return {};
    return std::string(file.substr(0, std::min<std::size_t>(3, file.size())));
}

std::optional<std::vector<ReportLine>> MEMBACAFILE(std::string_view base, int page) {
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
    storage::KeepSelection selected(ws());
    std::vector<ReportLine> out;
    try {
        close_area(alias);
        storage::WorkArea& a = ws().use(path, alias, true);
        const int lap = a.field("LAP"), det = a.field("DETEK"), fnt = a.field("DTFONT");
        for (a.go_top(); !a.eof(); a.skip()) {
            ReportLine r;
            r.lap = rtrim(a.str(lap));
            r.detek = trim(a.str(det));
            r.font = static_cast<int>(a.num(fnt).to_double());
            out.push_back(std::move(r));
        }
        ws().close(alias);
    } catch (const std::exception& e) {
        close_area(alias);
        PESAN(fault_message("File " + os::to_local(name) + " tidak dapat dibuka", e));
        return std::nullopt;
    }
    return out;
}

}  // namespace shell
