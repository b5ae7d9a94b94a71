#pragma once
// Copying a report to a text file.
#include <string_view>

namespace shell {

// Copy to a text file: the name and directory asked in a window.
void COPYKE(std::string_view base, int pages);

}  // namespace shell
