#pragma once
// A report's gathering pass (the rows it reads into memory or sorted runs before it lists
// anything) sees every save of the other workstations whole or not at all. Saves write
// no lock a reader waits for, so the pass runs freely and is run again when a save wrote
// the tables it read meanwhile. From the third try on, each try holds new saves back,
// but gives way to one as soon as it comes (its next read ends the pass, which runs
// again): a report never makes a save wait long or fail.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <vector>

#include "storage/workarea.h"

namespace reports {

// Runs `gather` over the areas' tables until one run saw no save
// in between. `gather` starts from nothing each time: it drops what an earlier run put
// together. While the saves keep spoiling the runs, the build's progress line says so
// and the runs go on until one is whole or the clerk presses Esc (true then: the build
// is stopped). False (the clerk told) when the saves would not let a run through (with
// no progress line, after a dozen runs); nothing gathered may then be listed.
bool gather_whole(const std::vector<storage::WorkArea*>& areas, const std::function<void()>& gather);

// The value `gather()` puts together, seen whole as gather_whole sees a gathering: each
// try makes a new value. An empty value when the saves would not let a try through (the
// clerk was told).
template <class F>
auto gathered_whole(const std::vector<storage::WorkArea*>& areas, F&& gather) {
    std::decay_t<decltype(gather())> out{};
    if (!gather_whole(areas, [&] { out = gather(); })) out = {};
    return out;
}

// Runs made again because a save came in between, since the process began (tests).
long gather_repeats();

// The most memory a gathering holds its rows and look-up tables in before it spills
// them to sorted runs in the work directory: `usual`, unless a test set another one.
std::size_t gathering_budget(std::size_t usual);
// Sets the budget of every gathering (tests set it small to force the spills); 0 puts
// back each one's usual budget.
void set_gathering_budget(std::size_t bytes);

}  // namespace reports
