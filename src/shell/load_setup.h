#pragma once
// The run's settings read at start-up.
#include "storage/date.h"

namespace shell {

// Loads the run's settings from SETUP and the process period from LOGSETUP: the STP
// slots, the extra search directories, this workstation's margins and page lengths, the
// master-data directory, the screen-saver settings and the table search path; then the
// period, moving a stored limit date in the past to today. False (all tables closed)
// when a table cannot be opened or the process date is empty.
bool LOADSETUP();
// Sets the date to the last day of the month of ZTGLBATAS.
bool ISITGLPROSES(storage::Date& d);


}  // namespace shell
