#pragma once
// Helpers of the print tests: the shared scratch directory and command capture.
#include <string>

#include "support/tempdir.h"

namespace printtest {

using Scratch = testsupport::TempDir;
using testsupport::capture;
inline std::string slurp(const std::string& path) { return testsupport::read_file(path); }

}  // namespace printtest
