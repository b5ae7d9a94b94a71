#pragma once
// The shape of a table the system keeps and the one way to open tables: shared along
// the search path with the 5-second retry of BUKAFILE and their index files attached.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/dbf.h"
#include "storage/workarea.h"

namespace books {

// One index file of a table: its file name (as the index table names it) and key.
struct IndexDef {
    std::string file;
    std::string key;
};

// A table the system keeps: its name (file stem and default alias), fields in order,
// index files in the order they are attached.
struct TableLayout {
    std::string name;
    std::vector<storage::FieldDef> fields;
    std::vector<IndexDef> indexes;
};

// Shared with other workstations, or held by this one alone.
enum class Access { Shared, Exclusive };

// Opens the table alone, without index files (its rows in record order), through BUKAFILE
// under the alias (the table's name when empty): from the folder (a local path) or,
// without one, along the search path. False when it is not there or could not be had
// in time (the message has been shown).
bool open_unindexed(std::string_view table, Access access, std::string_view alias = {},
                    std::string_view directory = {});

// Opens the table shared (open_unindexed) and attaches the index files in their order,
// from the same folder when one is given; `order` then selects the controlling one
// (1 = the first) and goes to the top (0: the first index controls and the position is
// left as opening left it). On failure the area is closed again and the result is
// false (the message has been shown).
bool open_table(std::string_view table, const std::vector<std::string>& index_files, int order = 1,
                std::string_view alias = {}, std::string_view directory = {});
bool open_table(const TableLayout& desc, int order = 1, std::string_view alias = {});

// A table to open by name: its index files (the first controls the order) and alias
// (default: the table name).
struct TableOpen {
    std::string table;
    std::vector<std::string> indexes;
    std::string alias = {};
};
// Opens each table in turn (order 0); when one fails every table of the run is closed.
bool open_tables(const std::vector<TableOpen>& tables);

// The index files of a table of the table of tables (data/index_table.h), by name.
std::vector<IndexDef> index_defs(std::string_view table);
// Creates the empty table in the directory (local path), replacing one of that name,
// with all its index files ("PIUTANG.DBF", "PIUTANG1.NTX", ...). Returns the table's path.
std::string create_table(const std::string& dir, const TableLayout& desc);

// Walks the rows of the area whose field holds exactly the key, in the order given
// (the key sought in it), calling `row` on each; the area's order and position are kept.
void walk_key(storage::WorkArea& a, int order, const std::string& key, std::string_view field,
              const std::function<void()>& row);

}  // namespace books
