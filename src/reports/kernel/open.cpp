#include "reports/kernel/open.h"

#include "shell/table_access.h"

namespace reports {

bool open_tables(const std::vector<TableLayout>& tables) {
    for (const TableLayout& t : tables) {
        if (!shell::BUKAFILE(t.table, false, 5, t.alias) || (!t.indexes.empty() && !shell::SETINDEX(t.indexes))) {
            shell::close_all();
            return false;
        }
    }
    return true;
}

}  // namespace reports
