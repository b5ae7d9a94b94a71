#pragma once
// Closing the periods of one office's data: the monthly closing that moves the process
// month, the year-end purge that rewrites the receivable, giro, receipt, collection-list
// and cross-branch document tables without the rows dated before a cut-off (carrying
// each invoice's and each giro's balance forward as one row), and the opening-balance
// table SO_PIUT.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "storage/dbf.h"

namespace exchange {

// ---- Monthly closing -------------------------------------------------------------
inline constexpr std::string_view kTtbQuestion = "Yakin akan di Proses (Y/T)";

// The process date after closing the month of `process`: the last day of the month of
// the day after it, once that day is not later than `today`; nullopt before.
std::optional<storage::Date> next_process_date(storage::Date process, storage::Date today);
// Writes the new process date into the active LOGSETUP record (DEFAULT true) under a
// record lock, keeping the limit date and the day limits it held, and sets ZTGPROSES.
// False (reported) when LOGSETUP cannot be opened, has no active record or cannot be
// written; nothing changed then.
bool close_month(storage::Date new_process);
// The menu item "Tutup buku bulanan".
void TTB();

// ---- Year-end purge --------------------------------------------------------------
inline constexpr std::string_view kTutupTitle = "*MENGHAPUS DATA PIUTANG YANG SUDAH LUNAS*";
// The rewritten tables, in the order they are put in place.
const std::vector<std::string>& purge_tables();

// The local path of the master-data directory (STP slot 13).
std::string master_dir();
// The backup directory of a cut-off (original style): the data directory followed by
// the year of the day before the cut-off.
std::string backup_dir(storage::Date cutoff);

// What a purge did, for the caller and the tests.
struct PurgeCounts {
    long invoices_carried = 0;
    long giros_carried = 0;
    long rows_kept = 0;     // rows of all tables copied unchanged
    long rows_dropped = 0;  // rows of all tables left out (balances carried)
};
// Holds every table it rewrites exclusive (waiting while another workstation uses one),
// then copies every table and index file of the master-data directory to the backup
// directory (made when missing), then builds the new tables beside the old ones and puts
// them in place with their index files rebuilt. An invoice's or giro's balance before
// the cut-off goes forward as one row of its first row's kind when its whole-number part
// is above zero (not for an invoice whose first row is "PIUTP"), or as a credit when it
// is below zero and the number has rows on or after the cut-off; the rest is written
// off. The old tables stay whole, and a message says why, when an exclusive open, the
// backup or any write fails.
bool year_end_purge(storage::Date cutoff, PurgeCounts* counts = nullptr);
// The menu item "TUTUP BUKU TAHUNAN".
void TUTUP();

// ---- Opening balances ------------------------------------------------------------
inline constexpr std::string_view kSoPiutFile = "So_Piut";
inline constexpr std::string_view kSoPiutIndex = "So_Piut1";
inline constexpr std::string_view kSoPiutKey = "relasi+kdcb+sales+tipe";
std::vector<storage::FieldDef> so_piut_fields();  // RELASI C9, KDCB C6, SALES C4, TIPE C2, SALDO N16.2
// Builds SO_PIUT as of the cut-off (rows dated on or before it, carried by the closing's
// rule; aside, then put in place with its index) and
// records the date in SETUP "POS-SALDO". False (reported) on a failure; the old table
// stays then.
bool build_opening_balances(storage::Date cutoff);
// The menu item "Cut Of Saldo".
void CSALDO();

}  // namespace exchange
