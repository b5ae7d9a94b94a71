#pragma once
// Table access: the run's work areas, the table search path, opening a
// table with retry, record locks, appends, copying table files and naming temporary
// report tables.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/workarea.h"

namespace data {

// The run's work areas (one per run; a test starts from a fresh one).
storage::Workspace& ws();
void reset_workspace();
// Closes every table of the run (errors of the last writes are shown, not thrown).
void close_all();

// Finds a table or index file: a name with a directory (or a drive) is taken as it is;
// a bare name is looked for in the current directory, then in each directory of
// g().TABLEPATH (";"-separated, original-style directories), letters in any case. The
// extension is added when the name has none. The local path, or nullopt.
std::optional<std::string> find_table_file(std::string_view name, std::string_view ext = ".dbf");

// Opens a table into a new work area (shared unless exclusive) under the alias (default
// the file name); with a directory the file is directory + "\" + table, else the bare
// name along the search path. While another workstation holds the table, row 24 says
// "Mencoba membuka file, tekan [Esc]=batal...." and the open is tried again after
// `wait_seconds` (0: after a key) or at once on a key; Esc gives up. A missing file or
// another failure is reported on row 24. The screen is put back in every case.
bool BUKAFILE(std::string_view table, bool exclusive = false, double wait_seconds = 5,
              std::string_view alias = {}, std::string_view directory = {});

// Attaches index files by name to the area (the selected one when not given), found as
// tables are (".ntx"); the first becomes the controlling index. A missing or unreadable
// file is reported on row 24 and gives false; so is a file named in the table of tables
// (index_table.h) whose key expression is not the one given there for that name.
bool SETINDEX(storage::WorkArea& area, const std::vector<std::string>& names);
bool SETINDEX(const std::vector<std::string>& names);
bool SETINDEX(std::string_view name);

// Locks the current record of the area, trying again every 0.1 second (or at a
// key); after a few seconds row 24 says the record is held by another workstation, and
// Esc then gives up (false). Inside a save no key is read (keys typed ahead stay for
// what follows) and the wait is bounded by the transaction's lock wait instead: it ends
// in Error(Sharing), which rolls the save back. False also when there is no record to
// lock or the lock cannot be asked for at all.
bool LOCK_REC(storage::WorkArea& area);
// Seconds of waiting before LOCK_REC says so on row 24.
inline constexpr double kLockNoticeSeconds = 3.0;
inline constexpr std::string_view kLockNotice = "Record sedang dipakai workstation lain, menunggu...";
// A save that gave up waiting for another workstation's lock, rolled back whole.
inline constexpr std::string_view kSaveBusy = "File sedang dipakai, silakan simpan ulang";

// Appends a blank record to the area (current and locked). A failure (disk full,
// a file that cannot be written, a lock not had in time) is reported and gives false; no
// record is written over. Inside a save a lock not had in time throws Error(Sharing)
// instead, which rolls the save back.
bool APP_REC(storage::WorkArea& area);

// Copies each listed file that exists in the source directory to the target directory
// (".DBF" always, ".NTX" only when index_flag is "Y", others skipped), showing what it
// copies on row 24. A copy that fails is reported and ends the copy with false.
bool COPYDATA(std::string_view source_dir, std::string_view target_dir, const std::vector<std::string>& files,
              std::string_view index_flag);

// A directory or file named relative to the data directory (exchange directory settings
// such as "KIRIM"): joined to _DRVDATA; drive, UNC and absolute paths as they are.
std::string data_relative(std::string_view path);

// Report work directories live under "C:\tmplap": each running program has its own
// (workstation name, "-", process id), holding a lock on the file "KUNCI.LCK" in it for
// as long as it runs, so that one program never sees or erases another's page files.
inline constexpr std::string_view kReportRoot = "C:\\tmplap";
inline constexpr std::string_view kReportLockFile = "KUNCI.LCK";
// This program's report work directory (original style), made and locked on first use;
// the directories under the root that no running program holds are removed first.
std::string report_dir();
// Removes the directories under the report root whose lock no program holds; the number
// removed.
int remove_unheld_report_dirs();
// The next free temporary table name "lapNN" (NN from 01) in the report work directory:
// the directory + "\" + name, without extension, ready for creating and opening.
std::string BUATFILE();

// A row-24 text for a failure of the platform layers: the head, ": " and the reason,
// whole (PESAN shows a text too long for the row in a box). A failure on one file puts
// its cause first and the file's path, shortened, after it.
// Inside a save, a lock not had in time is kSaveBusy whatever the head.
std::string fault_message(std::string_view head, const std::exception& e);
// A message for row 24, kept whole: its cause is usually at its end, and PESAN and
// the alert box wrap what does not fit rather than cut it.
std::string fit_row(std::string text);

}  // namespace data
