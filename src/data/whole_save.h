#pragma once
// A document save as one change: its rows in every table, their index keys and the
// counter are kept together or not at all.
#include <functional>
#include <string>
#include <vector>

#include "data/frame.h"

namespace data {

// How a save ended.
struct SaveOutcome {
    enum class Result {
        Saved,    // kept
        Refused,  // rolled back: the save said no (its notes say why) or a write failed (cause)
        Busy,     // rolled back: a lock was not had within the transaction's wait (cause)
    };
    Result result = Result::Refused;
    std::string cause;        // the save's own failure, shown after its notes; may be empty
    std::vector<Note> notes;  // what the save had to say while it held its locks, in order
    bool saved() const { return result == Result::Saved; }
};

// Runs save inside one transaction. When save returns true and every write went
// through, the change is kept. When it returns false (it has told why), or a write
// fails, or a lock was not had within the transaction's wait, every table and index is
// put back as it was; the cause of a failed write is "Data tidak disimpan: " and the
// reason, a lock not had is "File sedang dipakai, silakan simpan ulang". Nothing is
// shown: the outcome carries the notes and the cause for the caller's screen, and no
// key is waited for while the save's locks are held. Nested calls join the outer one
// (their notes stay with it).
SaveOutcome SAVE_WHOLE(const std::function<bool()>& save);

}  // namespace data
