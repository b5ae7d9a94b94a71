#pragma once
// The scratch directory of the os tests.
#include "support/tempdir.h"

namespace ostest {

using Scratch = testsupport::TempDir;

}  // namespace ostest
