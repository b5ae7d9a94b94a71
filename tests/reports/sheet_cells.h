#pragma once
// Reads the cells of a saved workbook back with openpyxl: one "row|col|type|value" line
// per cell that holds a value (dates as dd-mm-yyyy), "SIZE|a1|a2|a4" with the font sizes
// of the title rows and the heading row, then "FMT|cell|format" for the cells asked for.
// book_dump() gives every sheet with its styles; expect_book() holds it to a saved dump.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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

// Every sheet of a saved workbook: its name and whether the book opens on it, its merged
// ranges, each cell that holds something (a value, or a fill or border that shows on an
// empty cell) with its value, bold, size, fill, number format, alignment and borders,
// then the column widths.
inline std::string book_dump(const std::string& dir, const std::string& path) {
    const std::string script =
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1])\n"
        "for ws in wb.worksheets:\n"
        "  print('sheet %s active=%s' % (ws.title, ws is wb.active))\n"
        "  print('merged %s' % sorted(str(r) for r in ws.merged_cells.ranges))\n"
        "  for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "      v=c.value\n"
        "      if hasattr(v,'strftime'): v=v.strftime('%d-%m-%Y')\n"
        "      b=c.border\n"
        "      fill=c.fill.fgColor.rgb if c.fill.fill_type == 'solid' else 'none'\n"
        "      if v is None and fill == 'none' and not (b.left.style or b.right.style or b.top.style or b.bottom.style):"
        " continue\n"
        "      print('%s=%r|b=%s|sz=%s|fill=%s|fmt=%s|al=%s/%s|border=%s,%s,%s,%s' % (c.coordinate, v, c.font.b,"
        " c.font.sz, fill, c.number_format,"
        " c.alignment.horizontal, c.alignment.vertical, b.left.style, b.right.style, b.top.style, b.bottom.style))\n"
        "  for k in sorted(ws.column_dimensions):\n"
        "    print('width %s=%s' % (k, ws.column_dimensions[k].width))\n";
    return testsupport::run_python(dir, script, path);
}

// The book's dump against the one kept in tests/reports/books/<name>.txt (cell for cell,
// style for style); on a difference this dump is left beside the test program.
inline void expect_book(const std::string& name, const std::string& dir, const std::string& path) {
    const std::string got = book_dump(dir, path);
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/tests/reports/books/" + name + ".txt", std::ios::binary);
    std::stringstream want;
    want << in.rdbuf();
    if (got == want.str()) return;
    std::ofstream(std::string(TEST_BINARY_DIR) + "/" + name + ".txt", std::ios::binary) << got;
    ADD_FAILURE() << "workbook differs from tests/reports/books/" << name << ".txt (this one in " << TEST_BINARY_DIR
                  << "/" << name << ".txt)";
}

}  // namespace reportsfx
