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

// A pass of this process (between begin() and its unchanged()) that watches the group of
// `d` and reads without locks (SaveWatch::read_lockless): its number (never 0, new for
// every begin()), and in *seen the group's counter when it began. 0 when there is none.
// Inside it a reader reads straight from the file, in large blocks kept for the pass
// only, with no lock and no look at the state: a writer raises the counter before it
// writes a byte, so whatever a save meanwhile tore is thrown away when the pass ends.
// What it reads may be garbage: every count and offset is checked before it is used,
// and a bad one is Error(Corrupt), which ends the pass as spoilt. No request.
std::uint64_t pass_lockless(DirState* d, unsigned group, std::uint64_t* seen);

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
