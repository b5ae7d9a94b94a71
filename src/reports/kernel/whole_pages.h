#pragma once
// Reports that write their pages (or a workbook's rows) straight from their walks over
// the tables see every save of the other workstations whole, as a gathering does
// (gather_whole): when a save wrote the tables while a try was writing, what the try
// wrote is dropped and the report is written again from its first page.
#include <functional>
#include <vector>

namespace sheet {
class Workbook;
}
namespace storage {
class WorkArea;
}

namespace reports {

class Sink;

// `write` puts the report into `out` (which it finds empty) from the tables of `areas`
// (a null one, a table the report goes without, is passed over). False when the saves
// would not let a try through (the clerk was told): `out` is then left empty.
bool write_whole(const std::vector<storage::WorkArea*>& areas, Sink& out, const std::function<void()>& write);
bool write_whole(const std::vector<storage::WorkArea*>& areas, sheet::Workbook& wb,
                 const std::function<void()>& write);

}  // namespace reports
