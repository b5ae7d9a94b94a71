/*
 * Opens the system's tables through BUKAFILE and attaches their index files; open_area is the
 * core, and open_table, open_tables and open_area by layout all reach it. When the index files
 * cannot be attached, or the first read of a damaged index throws, the area is closed again and
 * null is returned, so callers see only an open area or none. KeepPlace records an area's order
 * and position and restores them at scope end, which lets walk_key change the order without the
 * caller noticing. create_table builds an empty table and its .NTX files in a workspace of its
 * own.
 */
#include "books/tables.h"

#include "books/areas.h"
#include "books/exchange_files.h"

#include "os/paths.h"
#include "data/index_table.h"
#include "data/frame.h"
#include "data/table_access.h"
#include "data/text.h"
#include "storage/journal.h"

namespace books {

// Each key of the index table for this table becomes one IndexDef (file, expression), in the order
// keys_of returns them; none yields an empty vector.
std::vector<IndexDef> index_defs(std::string_view table) {
    std::vector<IndexDef> v;
    for (const auto& k : data::index_table::keys_of(table)) v.push_back({std::string(k.file), std::string(k.expr)});
    return v;
}

// A position counts as past the end when the area is at eof or on record 0. The count of
// exceptions in flight is recorded so the destructor can tell whether it runs during unwinding.
KeepPlace::KeepPlace(storage::WorkArea& a)
    : a_(a), order_(a.order()), recno_(a.recno()), past_end_(a.eof() || a.recno() == 0),
      unwinding_(std::uncaught_exceptions()) {}

void KeepPlace::put_back() {
    a_.set_order(order_);
    // Going to the bottom and skipping once brings the area back past its last row, so it is at
    // eof again rather than on a record.
    if (past_end_) {
        a_.go_bottom();
        a_.skip();
    } else {
        a_.go_to(recno_);
    }
}

KeepPlace::~KeepPlace() noexcept(false) {
    // When no new exception is in flight, an error from put_back reaches the caller. During
    // unwinding it is swallowed, because a second throw would end the program.
    if (std::uncaught_exceptions() == unwinding_) {
        put_back();
        return;
    }
    try {
        put_back();
    } catch (...) {
    }
}

void walk_key(storage::WorkArea& a, int order, const std::string& key, std::string_view field,
              const std::function<void()>& row) {
    const int f = a.field(field);
    KeepPlace kept(a);
    a.set_order(order);
    // seek places the area on the first row of the key. The walk stops at eof or at the first row
    // whose raw field text differs from key. kept restores order and position on return or throw.
    for (bool ok = a.seek(key); ok && !a.eof() && a.raw(f) == key; a.skip()) row();
}

bool open_unindexed(std::string_view table, Access access, std::string_view alias, std::string_view directory) {
    // Exclusive access becomes BUKAFILE's exclusive flag; 5 is its retry argument.
    return data::BUKAFILE(table, access == Access::Exclusive, 5, alias, directory);
}

storage::WorkArea* open_unindexed_area(std::string_view table, Access access, std::string_view alias,
                                       std::string_view directory) {
    if (!open_unindexed(table, access, alias, directory)) return nullptr;
    // BUKAFILE leaves the area it opened selected: the one place the selection is read.
    return data::ws().current();
}

storage::WorkArea* open_area(std::string_view table, const std::vector<std::string>& index_files, int order,
                             std::string_view alias, std::string_view directory) {
    const storage::OpenBatch batch;  // the table's and its indexes' directories looked up once
    storage::WorkArea* area = open_unindexed_area(table, Access::Shared, alias, directory);
    // With no index files the area is returned as opened, in record order.
    if (!area || index_files.empty()) return area;
    std::vector<std::string> files = index_files;
    // The folder is joined to each index file name only when it is not blank after trimming;
    // otherwise the names are passed as given.
    if (!data::trim_view(directory).empty())
        for (std::string& f : files) f = os::join(data::trim_view(directory), f);
    // Errors while closing are swallowed, so the caller gets the failure result and not a second
    // error.
    auto close_area = [area] {
        try {
            data::ws().close(area->alias());
        } catch (...) {
        }
    };
    if (!data::SETINDEX(*area, files)) {
        close_area();
        return nullptr;
    }
    // With order 0 the first index stays in control and the position is left as opening left it.
    if (order > 0) {
        // The first read of the tree: a damaged index is told here, not thrown at the caller.
        try {
            area->set_order(order);
            area->go_top();
        } catch (const std::exception& e) {
            close_area();
            data::tell(data::fault_message("File " + std::string(table) + " tidak dapat dibuka", e));
            return nullptr;
        }
    }
    return area;
}

storage::WorkArea* open_area(const TableLayout& desc, int order, std::string_view alias) {
    std::vector<std::string> names;
    for (const auto& ix : desc.indexes) names.push_back(ix.file);
    // The layout's index files are passed in their listed order, so order 1 selects the first; no
    // folder is given.
    return open_area(desc.name, names, order, alias);
}

storage::WorkArea* open_exchange_area(std::string_view dir, std::string_view name, bool exclusive,
                                      const std::vector<storage::FieldDef>* expected, bool with_index,
                                      std::string_view alias, const std::vector<storage::FieldDef>* also) {
    if (!open_exchange(dir, name, exclusive, expected, with_index, alias, also)) return nullptr;
    // The area is looked up under the alias, or under the name when the alias is empty.
    return data::ws().find(alias.empty() ? name : alias);
}

bool open_table(std::string_view table, const std::vector<std::string>& index_files, int order,
                std::string_view alias, std::string_view directory) {
    return open_area(table, index_files, order, alias, directory) != nullptr;
}

bool open_table(const TableLayout& desc, int order, std::string_view alias) {
    return open_area(desc, order, alias) != nullptr;
}

bool open_tables(const std::vector<TableOpen>& tables) {
    for (const TableOpen& t : tables) {
        // On the first failure data::close_all is called and the remaining tables are not tried.
        if (!open_table(t.table, t.indexes, 0, t.alias)) {
            data::close_all();
            return false;
        }
    }
    return true;
}

std::string create_table(const std::string& dir, const TableLayout& desc) {
    std::string path = storage::Table::create(dir + "/" + desc.name, desc.fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    // Each index file is named in upper case with .NTX in the same folder; for example "Pajak1"
    // becomes dir/PAJAK1.NTX.
    for (const auto& ix : desc.indexes) a.create_index(dir + "/" + data::upper(ix.file) + ".NTX", ix.key);
    w.close_all();
    return path;
}

}  // namespace books
