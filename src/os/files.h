#pragma once
// File operations through std::filesystem (never a shell). Every path may be given in the
// original style or as a local path (see paths.h); names are matched case-insensitively
// against what is on disk, since files come from other offices in any case.
// Nothing here throws: each operation reports success and, on failure, a message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct Status {
    bool ok = true;
    std::string message;  // why it failed; empty on success
    explicit operator bool() const { return ok; }
};

struct FileTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    std::string time() const;  // "hh:mm:ss"
};

struct DirEntry {
    std::string name;  // as the directory gives it
    std::uintmax_t size = 0;
    FileTime modified;  // local time
};

// True when a file or directory of that name exists (in any case).
bool exists(std::string_view path);
bool is_directory(std::string_view path);

// Copies a file, replacing a target of the same name (in any case).
Status copy_file(std::string_view from, std::string_view to);

// Renames (moves) a file. Refused when another file of the target name already exists, so a
// rename never silently destroys a file; erase the target first to replace it.
Status rename_file(std::string_view from, std::string_view to);

// Erases a file; erasing a file that is not there fails with a message.
Status erase_file(std::string_view path);

// Creates the directory and every missing level above it; an existing directory is fine.
Status make_dirs(std::string_view path);

// Regular files of a directory whose names match a DOS wildcard pattern ("*.DBF", "I01*.txt",
// "?", "*.*"), letters compared in any case; sorted by name. An unreadable or missing
// directory gives an empty list and, when asked, a message.
std::vector<DirEntry> list_dir(std::string_view dir, std::string_view pattern = "*",
                               std::string* error = nullptr);

// DOS wildcard match: "*" any run, "?" any one character, letters in any case; "*.*" matches
// every name, also one without a dot.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Size and modification time of a file.
std::optional<std::uintmax_t> file_size(std::string_view path);
std::optional<FileTime> file_time(std::string_view path);

// Lets this process open as many files at once as the system allows it (the soft limit
// raised to the hard one, at most 65,536): work that keeps many files open, such as
// several tables reindexed at once with their sorted runs, then does not run out of
// descriptors at a soft limit of 1,024.
void allow_many_open_files();

}  // namespace os
