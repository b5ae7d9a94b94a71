#pragma once
// Opening a report's tables: the books' opener (each shared with the 5-second retry and
// its index files; when one fails every table is closed).
#include "books/tables.h"

namespace reports {

using books::open_tables;
using books::TableOpen;

}  // namespace reports
