#pragma once
// The table of tables with their index files and key expressions, the "Index" screen
// that packs the chosen tables and rebuilds their index files, and the ledger repairs
// ("Receck" and the three without a menu entry).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// One table of the index table: its file, whether the screen selects it at first, and
// its index files (file name, key expression), one key per file, in order.
struct IndexedTable {
    std::string file;  // "PIUTANG.DBF"
    bool selected = false;
    std::vector<std::pair<std::string, std::string>> indexes;
};
const std::vector<IndexedTable>& INDEX_TABLES();

// A row of the "Index" screen: the table where it was found (size 0 when nowhere).
struct IndexRow {
    const IndexedTable* table = nullptr;
    bool selected = false;
    std::uintmax_t size = 0;
    std::string date;  // "dd-mm-yyyy" of the file, empty when not found
    std::string time;  // "hh:mm:ss"
    std::string dir;   // local directory holding the table
};
// Looks every table up in the current directory, then in the data directory, then in
// the master-data directory (STP slot 13); the first match gives size, date and place.
std::vector<IndexRow> INDEX_LIST();

// The directories tables are looked up in (current, data, master data), each once.
std::vector<std::string> data_directories();
// Removes from each of them our temporaries that no running process holds (left by a
// rebuild or save that was killed), after finishing unfinished swaps and rolling back
// hot journals. Returns the number of files removed.
int remove_leftovers();

// The "Index" screen: login, the list with Space (toggle), F2 (all), F3 (none), Up,
// Down, Enter (go on) and Esc (leave); after "Y" to the question, the rebuild.
void INDEK();

// Rebuilds each selected table found with a size above 0: opened exclusively, packed,
// then every index file written from its key with the progress window. The tables are
// rebuilt three at a time on threads of their own; their windows are drawn one table after
// another, as for one table alone. A table that cannot be opened exclusively (another
// workstation uses it) or fails is skipped, the others are rebuilt whole; the skipped
// tables are named on row 24 at the end, in the order of the list. Returns the files
// skipped.
std::vector<std::string> REINDEKS(const std::vector<IndexRow>& rows);

// Progress window of one index file.
void JINDEX(std::string_view index_name);
// One progress step: JC + 1 records done of the table being indexed (the count set by
// the rebuild); XC is the record count / 50. Returns true.
bool FINDEX();
// The record count FINDEX shows (set by the rebuild before each index).
void set_index_progress_total(std::uint32_t total);

// "Receck": writes the customer, salesman and type of each invoice's first row into all
// its rows, for the customer asked for.
void RECEK();
// The branch code (6 characters) of a customer, from the "CABANG" rows of SETUP (open).
std::string TENTUKANCABANG(std::string_view relasi);
// Ledger rows without a customer: deleted when they carry no invoice or no amount,
// otherwise given the customer, salesman and type of their invoice (deleted when no row
// of the invoice has a customer); then rows without a branch get their customer's.
void RECEK__();
// The giro-use rows ("GIRO-", "RETR-") of every posted receipt written again from its
// "PIUT-" ledger rows.
void RECEK2();
// Due dates of the invoices of customers in groups of kind "S" from 01-04-2007: the
// invoice date + 60 days.
void RECEK_2();

}  // namespace shell
