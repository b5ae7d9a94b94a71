#pragma once
// The page tables of the line-buffer engine: one small table per page, one record per
// printed line with its print attribute letters.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/dbf.h"

namespace shell {

// Fields of a page table: Lap C 500, Detek C 20, DtFont N 3.
std::vector<storage::FieldDef> page_table_fields();
inline constexpr std::string_view kLineBufferAlias = "lapor";

// A new report base: the work directory, "\X" and the first two-digit number for which
// base + "1.Dbf" does not exist. Creates the work directory when missing.
std::string LCIPTAFILE();
// The first free name of the work directory, "\Z", a two-digit number and "1".
std::string CREATETEMPLETE();

// Creates the page table file + page (fresh) and opens it exclusively under the alias,
// showing "Halaman : " + page at row 24, column 65. Nothing when keep is true, else the
// file name's first three characters; three blanks when the open failed.
std::string BUATLAPORAN(std::string_view file, int page, bool keep, std::string_view alias);

// A page table written whole: opened (the file made, "Halaman : " + page shown at row
// 24), its lines gathered in memory, and at close the header, the records and the end
// mark written with one write; a reader of the base's pages has it written first. A
// failure leaves its message in error().
class PageTableFile {
public:
    PageTableFile() = default;
    ~PageTableFile();
    PageTableFile(const PageTableFile&) = delete;
    PageTableFile& operator=(const PageTableFile&) = delete;
    // Page `page` of the base `file`, whose local spelling is `local_file` (found once).
    bool open(std::string_view file, std::string_view local_file, int page);
    bool is_open() const { return fd_ >= 0; }
    // Fails only for a font the field cannot hold.
    bool line(std::string_view lap, std::string_view detek, int font);
    bool close();
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string bytes_;
    std::uint32_t count_ = 0;
    std::string error_;
};

struct ReportLine {
    std::string lap;    // the line, trailing blanks dropped
    std::string detek;  // attribute and colour letters
    int font = 0;       // DtFont (0: 12)
};
// The lines of page table base + page (opened exclusively, read, closed); nullopt
// when it cannot be opened.
std::optional<std::vector<ReportLine>> MEMBACAFILE(std::string_view base, int page);

}  // namespace shell
