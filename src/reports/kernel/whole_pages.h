#pragma once
// Reports that write their pages (or a workbook's rows) straight from their walks over
// the tables see every save of the other workstations whole, as a gathering does
// (gather_whole): when a save wrote the tables while a try was writing, what the try
// wrote is dropped and the report is written again from its first page.
#include <functional>
#include <initializer_list>
#include <string_view>

namespace sheet {
class Workbook;
}

namespace reports {

class Sink;

// `write` puts the report into `out` (which it finds empty) from the tables of the
// aliases open in the shell's workspace. False when the saves would not let a try
// through (the clerk was told): `out` is then left empty.
bool write_whole(std::initializer_list<std::string_view> aliases, Sink& out, const std::function<void()>& write);
bool write_whole(std::initializer_list<std::string_view> aliases, sheet::Workbook& wb,
                 const std::function<void()>& write);

}  // namespace reports
