#pragma once
// What the group counters of the directory's state let a reader skip: a step inside a
// cached leaf during a report's pass (a SaveWatch between its begin() and its check
// after the fact), the header of an index whose group nobody wrote.
#include <cstdint>

namespace storage {

struct DirState;

// True while a pass of this process (a SaveWatch between begin() and its unchanged(),
// release() or end) watches the group of `d` and found its counter at `counter` when it
// began. A writer raises the counter before it writes any file of the group, and
// unchanged() reads the counters once the pass is over: a cache read under its file's
// lock while the counter stood where the pass found it is, for the pass, as good as one
// checked at every read (a save meanwhile makes the pass run again). No request.
bool dir_group_watched(DirState* d, unsigned group, std::uint64_t counter);

// Under a file's lock, just after a look at the state (dir_hot, dir_settle): true when
// the group's counter then read is `counter` (noted when the file was last read under
// its lock). Nobody wrote a file of the group since, so what was read of it then is
// still the file. False when the state could not be read.
bool dir_group_current(DirState* d, unsigned group, std::uint64_t counter);

// The look for a save waiting at the gate a held pass of this process holds (GiveWay),
// for a read that does not otherwise look at the state first: a clock reading, and at
// most every 50 ms one lock test per held pass.
void pass_give_way();

}  // namespace storage
