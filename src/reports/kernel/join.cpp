#include "reports/kernel/join.h"

#include "reports/kernel/gather.h"
#include "reports/kernel/progress.h"
#include "shell/messages.h"
#include "data/table_access.h"

namespace reports {

SortedJoin::SortedJoin(std::size_t record, const JoinShape& shape) : picks_(record, shape.key, shape.budget) {
    for (const LookupRows& rows : shape.lookups)
        lookups_.push_back(std::make_unique<SortedLookup>(rows, shape.lookup_budget));
}

bool join_records(const std::vector<storage::WorkArea*>& areas, std::size_t record, const JoinShape& shape,
                  const std::function<void(SortedJoin&)>& pick, const std::function<void(SortedJoin&)>& rows,
                  const std::function<void(const char*, const SortedJoin&)>& each) {
    // What a try of the gathering puts together: each try starts from a new one.
    std::unique_ptr<SortedJoin> j;
    bool joined = false;
    const bool gathered = gather_whole(areas, [&] {
        j.reset();
        joined = false;
        j = std::make_unique<SortedJoin>(record, shape);
        pick(*j);
        if (build_stopped() || j->lookup(0).needed() == 0) return;
        j->picks_.finish();
        rows(*j);
        joined = true;
    });
    if (!gathered || build_stopped()) return false;
    if (!joined) j->picks_.finish();
    if (!j->picks_.ok()) {
        shell::PESAN(data::fit_row(j->picks_.error()));
        return false;
    }
    // (A lookup no record needed, with no rows, is finished at no cost.)
    for (auto& l : j->lookups_)
        if (!l->finish()) return false;
    while (const char* r = j->picks_.next()) {
        if (!keep_going()) break;
        each(r, *j);
    }
    return true;
}

}  // namespace reports
