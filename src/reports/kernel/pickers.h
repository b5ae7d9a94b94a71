#pragma once
// The code lookups of report screens as field VALIDs: an empty field selects
// everything; "?" opens the table's lookup; an unknown code is refused with the
// picker's own message.
#include "screen/form.h"

namespace reports {

screen::Field::Valid company_picker();   // CID over GENERAL
screen::Field::Valid customer_picker();  // GETRELASI over RELASI (a prefix will do)
screen::Field::Valid type_picker();      // CTIPE over TIPE
screen::Field::Valid branch_picker();    // CARICABANG over the SETUP branch lines

}  // namespace reports
