#pragma once
// Reads the cells of a saved workbook back with openpyxl: one "row|col|type|value" line
// per cell that holds a value (dates as dd-mm-yyyy), "SIZE|a1|a2|a4" with the font sizes
// of the title rows and the heading row, then "FMT|cell|format" for the cells asked for.
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace reportsfx {

inline std::string sheet_cells(const std::string& dir, const std::string& path,
                               const std::vector<std::string>& formats = {}) {
    std::string fmt;
    for (const auto& c : formats) fmt += "print('FMT|" + c + "|%s' % ws['" + c + "'].number_format)\n";
    const std::string script =
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1])\n"
        "ws=wb.active\n"
        "for row in ws.iter_rows():\n"
        "  for c in row:\n"
        "    if c.value is None: continue\n"
        "    v=c.value\n"
        "    if hasattr(v,'strftime'): v=v.strftime('%d-%m-%Y')\n"
        "    print('%d|%d|%s|%s' % (c.row,c.column,type(c.value).__name__,v))\n"
        "print('SIZE|%s|%s|%s' % (ws['A1'].font.sz, ws['A2'].font.sz, ws['A4'].font.sz))\n" +
        fmt;
    return testsupport::run_python(dir, script, path);
}

}  // namespace reportsfx
