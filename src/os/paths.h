#pragma once
// src/os/: what the program needs of the operating system: paths in the original
// drive-letter style mapped to this machine, files and their locks, the host, INI files
// and code page 437.
//
// Paths in the original DOS/Windows style mapped to this machine's paths, in one place.
//
//   "C:\tmplap"            -> <drive root>/C/tmplap      (any drive letter, any case; the letter
//                                                         folder is always upper case)
//   "c:\BACKUP\PIUT\"      -> <drive root>/C/BACKUP/PIUT/ (a trailing separator is kept)
//   "\tmplap"              -> <drive root>/C/tmplap      (root of the current drive, taken as C:)
//   "\\srv\data\piutang\"  -> <share root>/srv/data/piutang/
//   "dir\file.dbf"         -> dir/file.dbf               (relative paths stay relative)
//   "/home/x/data"         -> /home/x/data               (a path of this machine is left alone)
//
// The drive root defaults to $HOME/piutang, the share root to /mnt (a share is expected to be
// mounted outside the program at /mnt/<server>/<share>). Runs of separators collapse to one.
// Mapping is idempotent: mapping a mapped path gives it back unchanged.
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Root directory under which drive letters live ("C:" is <root>/C).
std::string drive_root();
void set_drive_root(std::string dir);  // empty restores the default ($HOME/piutang)

// Root directory under which UNC shares live ("\\srv\share" is <root>/srv/share).
std::string share_root();
void set_share_root(std::string dir);  // empty restores the default (/mnt)

// Maps a path given in the original style to a path of this machine.
std::string to_local(std::string_view path);

// True when the text ends in a path separator ("\" or "/").
bool ends_with_separator(std::string_view path);

// The directory with a closing "\" (unchanged when it has one, or is empty, or is a bare "C:").
std::string with_separator(std::string_view dir);

// "dir\" + "file" as the original concatenates them: dir + file when dir is empty, ends in a
// separator or is a bare drive ("C:"); otherwise dir + "\" + file. Original style in and out.
std::string join(std::string_view dir, std::string_view file);

// Looks for an entry of a local directory whose name equals name ignoring case (ASCII letters);
// an exact match wins. Returns the entry's full path, or nullopt.
std::optional<std::string> find_nocase(const std::string& local_dir, std::string_view name);

// The path as it exists on disk: when the mapped path does not exist, each component is matched
// case-insensitively against its directory; components with no match are kept as given (so a
// path of a file still to be created comes back usable). Original or local style in.
std::string resolve_nocase(std::string_view path);

// A path for a message, shortened in its middle to at most `width` characters: its first
// folder, "...", and as many of its last parts as fit ("/srv/.../DATA/PIUTANG.DBF"); at
// least ".../" and the file's name, even when that alone is longer.
std::string fit_path(std::string_view path, std::size_t width);

// Case-insensitive comparison of ASCII letters, other bytes exactly.
bool equal_nocase(std::string_view a, std::string_view b);

}  // namespace os
