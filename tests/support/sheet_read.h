#pragma once
// Reads a saved workbook back with openpyxl: a python snippet over its active sheet `ws`.
#include <string>

#include "support/tempdir.h"

namespace testsupport {

// Runs `body` with `ws` bound to the active sheet of the workbook at `path`; standard
// output and error together, *status gets the exit status.
inline std::string read_sheet(const std::string& dir, const std::string& path, const std::string& body,
                              int* status = nullptr) {
    return run_python(dir, "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n" + body, path,
                      status);
}

// Python lines printing each of `rows` (a list such as "1,3,4"), its first `cols` cells
// joined by "|", an empty cell as nothing.
inline std::string print_rows(const std::string& rows, int cols) {
    return "for r in (" + rows + "):\n  print('|'.join('' if c.value is None else str(c.value) for c in ws[r][:" +
           std::to_string(cols) + "]))\n";
}

}  // namespace testsupport
