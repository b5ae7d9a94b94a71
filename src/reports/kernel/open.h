#pragma once
// Opening a report's tables: each shared with the 5-second retry and its index files;
// when one fails every table is closed.
#include <string>
#include <vector>

namespace reports {

struct TableLayout {
    std::string table;
    std::vector<std::string> indexes;  // the first controls the order
    std::string alias = {};            // default: the table name
};

bool open_tables(const std::vector<TableLayout>& tables);

}  // namespace reports
