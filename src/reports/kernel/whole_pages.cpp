#include "reports/kernel/whole_pages.h"

#include <vector>

#include "reports/kernel/gather.h"
#include "reports/kernel/sink.h"
#include "sheet/workbook.h"
#include "data/table_access.h"

namespace reports {

namespace {

bool written_whole(std::initializer_list<std::string_view> aliases, const std::function<void()>& start_over,
                   const std::function<void()>& write) {
    std::vector<storage::WorkArea*> areas;
    for (std::string_view alias : aliases)
        if (storage::WorkArea* a = data::ws().find(alias)) areas.push_back(a);
    bool again = false;
    const bool whole = gather_whole(areas, [&] {
        if (again) start_over();
        again = true;
        write();
    });
    if (!whole) start_over();
    return whole;
}

}  // namespace

bool write_whole(std::initializer_list<std::string_view> aliases, Sink& out, const std::function<void()>& write) {
    return written_whole(aliases, [&] { out.start_over(); }, write);
}

bool write_whole(std::initializer_list<std::string_view> aliases, sheet::Workbook& wb,
                 const std::function<void()>& write) {
    return written_whole(aliases, [&] { wb.start_over(); }, write);
}

}  // namespace reports
