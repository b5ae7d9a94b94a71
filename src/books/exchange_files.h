#pragma once
// Exchange files between offices: their directories held in SETUP, the layouts of the
// period-export files, creating and opening exchange files (with a check of a received
// file's layout), the positional row copy every sender and receiver uses, and the three
// merge rules of the receivers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/dbf.h"
#include "storage/workarea.h"

namespace books {

// ---- Directories -------------------------------------------------------------------
// SETUP keys of the exchange directories and their defaults.
inline constexpr std::string_view kDirExport = "TMPFILEEXP";   // period export
inline constexpr std::string_view kDirImport = "_DIRPIUT";     // period import (no default)
inline constexpr std::string_view kDirJournal = "_DIRKRMTT";   // reverse journals
inline constexpr std::string_view kDirGiro = "_DIRBG_CBL";     // giros, returns, revisions
inline constexpr std::string_view kDirXdoc = "_DIRXDOC";       // cross-branch documents
inline constexpr std::string_view kDefaultExportDir = "d:\\data\\PIUTANG";
inline constexpr std::string_view kDefaultDir = "d:\\data\\piutang";

// The default of a directory key ("" for "_DIRPIUT", which has none).
std::string_view default_dir(std::string_view key);
// The directory held by SETUP under the key (its value with trailing blanks cut), or the
// key's default when the key is missing. SETUP must be open (alias "Setup").
std::string exchange_dir(std::string_view key);

// ---- Layouts -----------------------------------------------------------------------
struct ExchangeFile {
    std::string name;
    std::vector<storage::FieldDef> fields;
};
// The period-export files "Ekp01" to "Ekp11" in the order the export fills them. Each
// mirrors its live table field by field at the live widths.
const std::vector<ExchangeFile>& period_files();
// The layout of one of them (name in any case); nullptr when there is no such file.
const std::vector<storage::FieldDef>* period_layout(std::string_view name);
// The narrower layout older offices still send ("Ekp01" JURNAL C 15, "Ekp05" KREDIT
// N 14.2), which receivers take too; nullptr for the files without one. The copy into
// our tables pads the narrower fields.
const std::vector<storage::FieldDef>* period_layout_narrow(std::string_view name);

// Creates an empty exchange file in the directory (original style or local), replacing
// one of that name; the local path of the table. Throws on I/O errors.
std::string create_exchange_file(std::string_view dir, std::string_view name,
                                 const std::vector<storage::FieldDef>& fields);

// A period export is written in a work directory of its own and put in the folder when
// it is whole: the marker first removed, the twelve files moved in, then the marker
// written, one line per file with its record count. A folder without the marker holds
// an export that did not end.
inline constexpr std::string_view kPeriodDoneFile = "Ekp_selesai.txt";
// Moves the period files from the work directory (local) into the folder (original
// style or local) and writes the marker. Throws on I/O errors.
void place_period_files(const std::string& work_dir, std::string_view folder);
// True when the folder holds the marker of a whole export.
bool period_set_complete(std::string_view folder);

// ---- Layout check ------------------------------------------------------------------
// Where a file's layout departs from the expected one (fields by position: count,
// type, width, decimals; names do not matter to the copy); empty when it matches.
std::string layout_difference(const std::vector<storage::FieldDef>& have,
                              const std::vector<storage::FieldDef>& want);
// The refusal of a received file whose layout differs.
std::string layout_refusal(std::string_view name, std::string_view difference);

// Opens an exchange file of the directory through BUKAFILE under the alias (default its
// name), attaching the index file of the same name when `with_index`, and checks its
// layout against `expected` when one is given (a file in the layout `also` passes too).
// A missing file or index is reported by the opener; a layout that differs is refused in
// an alert naming the file and the first field that differs, and the file is closed.
bool open_exchange(std::string_view dir, std::string_view name, bool exclusive,
                   const std::vector<storage::FieldDef>* expected, bool with_index = true,
                   std::string_view alias = {}, const std::vector<storage::FieldDef>* also = nullptr);

// Rows of a received file whose date fields hold no real day (all blanks is an empty
// date; anything else must be eight digits of a day that exists), in record order, as
// "<name> baris <recno> field <FIELD> '<value>' bukan tanggal"; at most `limit` of them.
// `count`, when given, gets the number of such rows.
std::vector<std::string> date_faults(storage::WorkArea& a, std::string_view name, std::size_t limit,
                                     std::size_t* count = nullptr);
// The same for the current row alone: its first such field, or empty.
std::string row_date_fault(const storage::WorkArea& a, std::string_view name);

// ---- Whole-file checks of a received file ------------------------------------------
// The local path of an exchange file of the directory (original style or local; the
// name matched in any case, ".dbf" added when it has no extension); the name in
// capitals there when no such file exists.
std::string exchange_path(std::string_view dir, std::string_view name);
// A received table whose header count, header length and size do not agree (one byte
// after the records, the end-of-file mark, is allowed): "File rusak: <name> (jumlah
// record di header N, di file M)"; empty when they agree or when the file is missing
// (its open says so).
std::string size_fault(std::string_view dir, std::string_view name);

// What each row of a received file must hold.
struct RowRule {
    std::vector<std::string> required;  // fields no row may leave blank
    std::string branch;                 // the branch field ("" for none)
    bool branch_required = false;       // a blank branch is refused too
    bool unique = false;                // one row per key of the controlling order
};
// The branch codes an office knows (its SETUP branch lines); SETUP must be open.
std::vector<std::string> known_branches();
// Rows of a received file, walked in its controlling index order, that would merge
// wrongly: a required field blank, a branch that is no branch code (not letters and
// digits, or none of `branches` when that list is not empty), a key twice where the
// rule wants one row per key, or a row equal byte for byte to another of its key (a
// file doubled). One message per row naming the file and the row, at most `limit` of
// them; `count`, when given, gets the number of such rows.
std::vector<std::string> row_faults(storage::WorkArea& a, std::string_view name, const RowRule& rule,
                                    const std::vector<std::string>& branches, std::size_t limit,
                                    std::size_t* count = nullptr);

// ---- Positional copy ---------------------------------------------------------------
// A row held apart from its table: the raw value of each field, with the field's layout.
struct RowImage {
    std::vector<storage::FieldDef> fields;
    std::vector<std::string> raw;
    bool deleted = false;
};
RowImage take_row(const storage::WorkArea& from);

// Writes value i of the row into field i of the current record of `to`, for every field
// of `to`: text cut or padded to the target width, types converted; a field beyond the
// row's fields is blanked. The record must be locked or new. Attached indexes follow.
void copy_row(const RowImage& row, storage::WorkArea& to);
void copy_row(const storage::WorkArea& from, storage::WorkArea& to);
// Appends a record to `to` (the retrying append) and copies the row into it; false when
// the append failed (reported).
bool append_row(const RowImage& row, storage::WorkArea& to);
bool append_row(const storage::WorkArea& from, storage::WorkArea& to);

// ---- Merge rules -------------------------------------------------------------------
struct MergeCounts {
    int rewritten = 0;
    int recalled = 0;
    int deleted = 0;
    int appended = 0;
};

// Makes the live rows of `key` (found on the controlling index, which begins with
// `live_key`, an expression compiled on `live`) exactly the rows given: the n-th live row
// rewritten by the n-th row, live rows beyond deleted, rows beyond appended; deleted
// live rows take part when the workspace shows them (a reused one is recalled, a surplus
// one stays deleted). False (reported) when a lock or an append failed.
bool replace_group(storage::WorkArea& live, const storage::Expr& live_key, const std::string& key,
                   const std::vector<RowImage>& rows, MergeCounts& c);
// The same for live rows already found (their record numbers, in their key order).
bool replace_records(storage::WorkArea& live, const std::vector<std::uint32_t>& recs, const std::vector<RowImage>& rows,
                     MergeCounts& c);

// Keyed group replace. The incoming rows are read in the order of their controlling
// index and cut into groups of consecutive rows whose `key` (an expression over the
// fields, compiled on both sides) is equal. For each group the live rows of that key
// (found on the live area's controlling index, which must begin with the key) become
// exactly the incoming rows: the n-th live row is overwritten by the n-th incoming row,
// live rows beyond are deleted, incoming rows beyond are appended. With `show_deleted`
// deleted live rows take part: a reused one is recalled, a surplus one stays deleted;
// the hiding of deleted rows is switched back on at the end. False (reported) when a
// lock, an append or a write failed.
bool merge_group_replace(storage::WorkArea& incoming, storage::WorkArea& live, std::string_view key,
                         bool show_deleted = false, MergeCounts* counts = nullptr);
// Keyed upsert: each incoming row (in the incoming area's order) overwrites the live row
// found on its key, or a new blank row appended when none is found.
bool merge_upsert(storage::WorkArea& incoming, storage::WorkArea& live, std::string_view key,
                  MergeCounts* counts = nullptr);
// Append: every incoming row is appended as it is.
bool merge_append(storage::WorkArea& incoming, storage::WorkArea& live, MergeCounts* counts = nullptr);

}  // namespace books
