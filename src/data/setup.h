#pragma once
// The settings table SETUP (key/value rows) and the process period LOGSETUP: their
// layouts and the readers and writers of their rows.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/date.h"
#include "storage/dbf.h"

namespace data {

struct NumberShape;  // data/counters.h

// ---- SETUP ----------------------------------------------------------------------
// File "setup" in the data directory, alias "Setup", index "setup" on the key.
inline constexpr std::string_view kSetupFile = "setup";
inline constexpr std::string_view kSetupAlias = "Setup";
// Opens SETUP shared under its alias (BUKAFILE, waiting 5 seconds) with its index
// attached; false when either failed (the message has been shown).
bool OPEN_SETUP();
inline constexpr int kSetupKeyWidth = 10;
inline constexpr int kSetupValueWidth = 60;
std::vector<storage::FieldDef> setup_fields();  // SETUP C 10, KET C 60

// Key prefixes of the families read at start-up and by the common routines.
inline const std::string kSetSlotPrefix = std::string("\xE0") + "SET1";  // + slot 01..13
inline const std::string kSetMasterDate = std::string("\xE0") + "SET214";
inline const std::string kDirPrefix = std::string("\xEF") + "DIR";
inline const std::string kMarginPrefix = "\xEE";   // + first 9 characters of the workstation
inline const std::string kPayCodePrefix = "\xFD";  // + payment code

// Widths of STP slots 1..13 (index 0 unused).
inline constexpr int kStpWidth[14] = {0, 35, 35, 35, 35, 15, 15, 10, 10, 3, 50, 50, 50, 50};

// The exact key of a row: cut or filled with blanks to the key's width.
std::string exact_key(std::string_view key);
// Part of a value by 1-based position and length; what lies beyond the text is empty.
std::string_view sub(std::string_view s, std::size_t pos1, std::size_t len);
// The number at the start of a value (a count of days or minutes, a margin); 0 when
// there is none.
double val(std::string_view s);

// Readers and writers work on the SETUP area (alias "Setup", controlling index on the
// key), which the caller has opened; the caller's selected area is kept.
//
// The value (KET, whole) of the first row whose key begins with `key` (a seek as the
// index does it); nullopt when there is none.
std::optional<std::string> SETUP_RAW(std::string_view key);
// The settings row that turns the disk syncs of saves off ("T"); on when absent.
inline constexpr const char* kDurableKey = "FSYNC";
// The same, trimmed; empty when missing.
std::string SETUP_VALUE(std::string_view key);
// The rows whose key begins with the prefix, in key order: (key, value) untrimmed.
std::vector<std::pair<std::string, std::string>> SETUP_FAMILY(std::string_view prefix);
// Replaces the value of the row of exactly this key under a record lock, or appends
// the row when there is none. False when the table could not be written.
bool SETUP_PUT(std::string_view key, std::string_view value);
// Saves a counter: appends the row when missing; replaces it only when the new number
// lies above the stored value, both read in the counter's shape (prefix, then the
// digits as a number): a shorter number typed by hand never lowers it. True when the
// row holds the number or a higher one afterwards.
bool SETUP_COUNTER(std::string_view key, std::string_view number, NumberShape shape);

// The workstation's key of the margin row: chr(238) + the first 9 characters of the
// workstation's name.
std::string margin_key();
// The workstation's name used for its settings (the host name unless a test set one).
std::string WORKSTATION();
void set_workstation_name(std::string name);  // empty: the host name again

// ---- LOGSETUP -------------------------------------------------------------------
// File "Logsetup" in the data directory, index "Logsetup" on LOGEDPATH.
inline constexpr std::string_view kLogsetupFile = "Logsetup";
std::vector<storage::FieldDef> logsetup_fields();  // LOGEDPATH C35, LOGEDDATE D, DEFAULT L, BUDGET C35

// The period limits packed in BUDGET (35 characters): 1-10 limit date "dd-mm-yyyy",
// 11-20 process date, 21-23 blanks, 24-25 receipt-correction days, 26 blank, 27-28
// print days, 29-33 blanks, 34-35 a further limit.
struct Budget {
    storage::Date limit;     // ZTGLBATAS
    storage::Date process;   // ZTGPROSES
    std::string hari_batas;  // ZHARIBATAS, 2 characters
    std::string hari_cetak;  // ZHARICETAK
    std::string batas_tt;    // ZBATASTT
};
Budget parse_budget(std::string_view budget);
// The BUDGET text as the start-up writes it back: the two dates as "dd-mm-yyyy", then
// the three day limits as two-digit right-aligned numbers in their places.
std::string format_budget(storage::Date limit, storage::Date process, std::string_view hari_batas,
                          std::string_view hari_cetak, std::string_view batas_tt);

// ---- Loading --------------------------------------------------------------------
// Reads the screen-saver settings ("SAVER", "MENIT") from the SETUP area.
bool CARISAVER();
// Today's date by the run's clock.
storage::Date today();

}  // namespace data
