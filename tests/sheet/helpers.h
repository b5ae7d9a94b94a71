#pragma once
// Helpers of the sheet tests: the shared scratch directory and python3 runs.
#include "support/tempdir.h"

namespace sheettest {

using Scratch = testsupport::TempDir;
using testsupport::run_python;
using testsupport::write_file;

}  // namespace sheettest
