#pragma once
// One document of a table held by one save at a time, whether or not it has rows yet:
// two workstations saving the same new invoice number meet here.
#include <string_view>

namespace storage {
class WorkArea;
}

namespace data {

// Locks the document `key` of the area's table for the rest of the running save (a
// lock byte of the table chosen by the key; two keys may share one, which only makes
// their saves wait for each other). Waits a bounded time for a save holding it; false
// when it stays held or there is no save running. Whoever holds it reads the
// document's rows as the last save left them.
bool HOLD_DOCUMENT(storage::WorkArea& area, std::string_view key);

}  // namespace data
