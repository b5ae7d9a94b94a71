/*
 * Opens a report's tables through the books' openers, either a whole list at once or the ledger or
 * giro register alone in a chosen order.
 */
#include "reports/kernel/open.h"

#include "books/areas.h"
#include "books/giro_register.h"
#include "books/ledger.h"
#include "data/table_access.h"

namespace reports {

bool open_areas(const std::vector<AreaOpen>& tables) {
    for (const AreaOpen& t : tables) {
        storage::WorkArea* a = books::open_area(t.table, t.indexes, 0, t.alias);
        // One failure closes all tables, including those opened earlier in the list, and the
        // caller gets false.
        if (!a) {
            data::close_all();
            return false;
        }
        // `into` may be null; the area is then opened without being handed back.
        if (t.into) *t.into = a;
    }
    return true;
}

storage::WorkArea* open_ledger(int order, std::string_view alias) {
    return books::open_area(books::piutang_layout(), order, alias);
}

storage::WorkArea* open_register(int order, std::string_view alias) {
    return books::open_area(books::giro_layout(), order, alias);
}

}  // namespace reports
