#pragma once
// The page tables of the line-buffer engine: one small table per page, one record per
// printed line with its print attribute letters.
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

struct ReportLine {
    std::string lap;    // the line, trailing blanks dropped
    std::string detek;  // attribute and colour letters
    int font = 0;       // DtFont (0: 12)
};
// The lines of page table base + page (opened exclusively, read, closed); nullopt
// when it cannot be opened.
std::optional<std::vector<ReportLine>> MEMBACAFILE(std::string_view base, int page);

}  // namespace shell
