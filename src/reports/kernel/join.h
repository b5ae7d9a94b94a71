#pragma once
// Rows picked in a pass over a table, sorted by a key, each joined with values looked up
// by wide keys in other rows (SortedLookup): both sides sorted, within fixed budgets (in
// runs in the report's work directory past them), so that no row is sought on its own.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "reports/kernel/spill.h"
#include "storage/workarea.h"

namespace reports {

// What a join holds: the picked records (a Pick and `tail` bytes of the caller's, such
// as a row's copy) ordered by their first `key` bytes, and the lookups.
struct JoinShape {
    std::size_t key, tail, budget;
    std::vector<LookupRows> lookups;
    std::size_t lookup_budget;
};

class SortedJoin {
public:
    SortedJoin(std::size_t record, const JoinShape& shape);
    // A picked record; the room of its tail, to be filled before the next call.
    template <class Pick>
    char* pick(const Pick& p) {
        return put_record(picks_.add(), p);
    }
    SortedLookup& lookup(std::size_t i) { return *lookups_[i]; }
    const SortedLookup& lookup(std::size_t i) const { return *lookups_[i]; }

private:
    friend bool join_records(const std::vector<storage::WorkArea*>&, std::size_t, const JoinShape&,
                             const std::function<void(SortedJoin&)>&, const std::function<void(SortedJoin&)>&,
                             const std::function<void(const char*, const SortedJoin&)>&);
    SortedSpill picks_;
    std::vector<std::unique_ptr<SortedLookup>> lookups_;
};

// join_sorted over records of `record` bytes.
bool join_records(const std::vector<storage::WorkArea*>& areas, std::size_t record, const JoinShape& shape,
                  const std::function<void(SortedJoin&)>& pick, const std::function<void(SortedJoin&)>& rows,
                  const std::function<void(const char*, const SortedJoin&)>& each);

// The join, its gathering seen whole against other workstations' saves (gather_whole):
// `pick(join)` picks the records (and may add table rows to the lookups in the same
// pass); `rows(join)` then adds the first lookup's table rows, in a pass of its own
// made only when a picked record needs that lookup (the picks wait in their runs
// meanwhile). `each(pick, tail, join)` gets the picked records in key order, the
// values of their lookups found by the numbers need() gave. False when nothing was
// listed: the gathering given up or stopped, or a run not written (the clerk told).
template <class Pick, class Each>
bool join_sorted(const std::vector<storage::WorkArea*>& areas, const JoinShape& shape,
                 const std::function<void(SortedJoin&)>& pick, const std::function<void(SortedJoin&)>& rows,
                 Each&& each) {
    static_assert(std::is_trivially_copyable_v<Pick>);
    return join_records(areas, sizeof(Pick) + shape.tail, shape, pick, rows,
                        [&each](const char* record, const SortedJoin& j) {
                            Pick p;
                            const char* tail = take_record(record, p);
                            each(p, tail, j);
                        });
}

}  // namespace reports
