/*
 * Runs a report writer under gather_whole over the non-null work areas. It wipes the Sink or
 * Workbook before each repeated try and after a refused gather, so the output ends holding one
 * whole try or nothing.
 */
#include "reports/kernel/whole_pages.h"

#include <vector>

#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"

namespace reports {

namespace {

bool written_whole(const std::vector<storage::WorkArea*>& given, const std::function<void()>& start_over,
                   const std::function<void()>& write) {
    std::vector<storage::WorkArea*> areas;
    for (storage::WorkArea* a : given)
        if (a) areas.push_back(a);
    bool again = false;
    const bool whole = gather_whole(areas, [&] {
        // The first try finds the output empty; each later try first clears what the dropped try
        // wrote.
        if (again) start_over();
        again = true;
        write();
    });
    if (!whole) start_over();
    return whole;
}

}  // namespace

bool write_whole(const std::vector<storage::WorkArea*>& areas, Sink& out, const std::function<void()>& write) {
    return written_whole(areas, [&] { out.start_over(); }, write);
}

bool write_whole(const std::vector<storage::WorkArea*>& areas, sheet::Workbook& wb,
                 const std::function<void()>& write) {
    return written_whole(areas, [&] { wb.start_over(); }, write);
}

}  // namespace reports
