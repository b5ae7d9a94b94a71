#pragma once
// Whole files replaced together (a pack with its indexes, the closing's tables, the
// register purge): every new file is built aside first; then an intent record naming
// the renames and deletions is written (".piutang-intent-<random>.int" in the data
// directory, made exclusively, synced when durable), the steps are done one by one, and
// the record goes; the process's flag is up and the directory's listing mark moved
// meanwhile, so that no workstation opens by a listing made before.
//
// A process that dies between leaves the record behind, unlocked. Whoever opens a table
// or index in that directory next finishes it first. When it cannot be finished (a file
// built aside is gone and its target is not the file it was to become), the record stays
// and opening a table it names is refused with a message naming the maintenance to run
// again, so that nothing stale is read as current.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "storage/file.h"

namespace storage {

class Replacement {
public:
    // `maintenance`: what the user runs again when it cannot be finished ("Index ulang").
    Replacement(std::string dir, std::string maintenance);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // The file built aside takes the target's name.
    void rename(const std::string& from, const std::string& to);
    // The file goes (old indexes of a table that has new ones under other names).
    void remove(const std::string& path);
    // Writes the intent record, does every step and removes the record. A failure after
    // the record is written leaves it for the next open to finish.
    void run();
    // True once run() has written the intent record (a failure after it is finished
    // by the next open; before it, nothing was changed).
    bool recorded() const { return recorded_; }

private:
    struct Step {
        char kind;  // 'R' rename, 'D' delete
        std::string from, to;
        std::uint64_t size = 0;  // of the file built aside
    };
    std::string dir_;
    std::string maintenance_;
    std::vector<Step> steps_;
    File lock_;
    std::string path_;
    bool recorded_ = false;
};

// Finishes the unfinished replacements of the directory (waiting while their writer
// lives). Error(Corrupt) with the maintenance's name when `opening` (a path, may be
// empty) is named by one that cannot be finished.
void finish_replacements(const std::string& dir, const std::string& opening = {});

// Before a table or index file is opened: its directory's unfinished replacements are
// finished and its hot journals rolled back, unless the directory is this process's
// own (see set_private_directory).
void settle_before_open(const std::string& path);

inline constexpr const char* kIntentPrefix = ".piutang-intent-";

// Start-up clean-up of a data directory: unfinished replacements are finished, hot
// journals rolled back, then our temporaries left by runs that died ("X.<pid>.tmp",
// "X.tmp<pid>", journal and intent leftovers) are removed, each only when no process
// holds a lock on it (a writer at work, here or on another workstation, holds one).
// Returns the number of files removed.
int remove_stale_temporaries(const std::string& dir);

// Whole-table maintenance of several tables at once runs on threads, one table each
// (the index rebuild). The steps that touch what the process's tables share (the
// directory's state and its recovery, opening files, intent records) hold this lock; a
// table's own copying and sorting run outside it.
std::recursive_mutex& shared_state_lock();

// For tests: called before each step of a replacement (from, to; to empty for a deletion).
using RenameHook = std::function<void(const std::string& from, const std::string& to)>;
void set_rename_hook(RenameHook hook);

}  // namespace storage
