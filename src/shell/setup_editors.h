#pragma once
// The company form ("Setup"), the change of master-data directory ("Ganti Directory")
// and the screen-saver settings form.
#include <string>

#include "storage/date.h"

namespace shell {

// The company form: the company lines, the ledger and default directories and the
// process date of the master-data directory, stored as SETUP rows.
void ENVIRONMENT();
// Draws the company form's labels; returns true.
bool INPUTAN(const std::string& colour, const std::string& field_colour);

// The change of master-data directory; returns true.
bool GANTIDIR();
// Check of the directory field of GANTIDIR: a lookup with "?", refusals of unusable
// directories; the date gets the directory's process date where one is known.
bool CARIDIR2(std::string& dir, storage::Date& date);
// True when the date lies in the month and year of the master-data directory's process
// date (STP slot 14).
bool CARITANGGAL(storage::Date date);

// The screen-saver settings form: text and idle minutes for the run, stored in SETUP
// ("SAVER", "MENIT") only for a user of level "6" and above.
void ISISAVER();

}  // namespace shell
