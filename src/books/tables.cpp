#include "books/tables.h"

#include "os/paths.h"
#include "data/index_table.h"
#include "data/frame.h"
#include "data/table_access.h"
#include "data/text.h"

namespace books {

std::vector<IndexDef> index_defs(std::string_view table) {
    std::vector<IndexDef> v;
    for (const auto& k : data::index_table::keys_of(table)) v.push_back({std::string(k.file), std::string(k.expr)});
    return v;
}

void walk_key(storage::WorkArea& a, int order, const std::string& key, std::string_view field,
              const std::function<void()>& row) {
    const std::uint32_t old_rec = a.recno();
    const bool was_eof = a.eof();
    const int f = a.field(field);
    {
        storage::KeepOrder kept(a);
        a.set_order(order);
        for (bool ok = a.seek(key); ok && !a.eof() && a.raw(f) == key; a.skip()) row();
    }
    if (was_eof || old_rec == 0) {
        a.go_bottom();
        a.skip();
    } else {
        a.go_to(old_rec);
    }
}

bool open_unindexed(std::string_view table, Access access, std::string_view alias, std::string_view directory) {
    return data::BUKAFILE(table, access == Access::Exclusive, 5, alias, directory);
}

bool open_table(std::string_view table, const std::vector<std::string>& index_files, int order,
                std::string_view alias, std::string_view directory) {
    if (!open_unindexed(table, Access::Shared, alias, directory)) return false;
    storage::WorkArea* area = data::ws().current();
    if (index_files.empty()) return true;
    std::vector<std::string> files = index_files;
    if (!data::trim_view(directory).empty())
        for (std::string& f : files) f = os::join(data::trim_view(directory), f);
    auto close_area = [area] {
        try {
            data::ws().close(area->alias());
        } catch (...) {
        }
    };
    if (!data::SETINDEX(*area, files)) {
        close_area();
        return false;
    }
    if (order > 0) {
        // The first read of the tree: a damaged index is told here, not thrown at the caller.
        try {
            area->set_order(order);
            area->go_top();
        } catch (const std::exception& e) {
            close_area();
            data::tell(data::fault_message("File " + std::string(table) + " tidak dapat dibuka", e));
            return false;
        }
    }
    return true;
}

bool open_table(const TableLayout& desc, int order, std::string_view alias) {
    std::vector<std::string> names;
    for (const auto& ix : desc.indexes) names.push_back(ix.file);
    return open_table(desc.name, names, order, alias);
}

bool open_tables(const std::vector<TableOpen>& tables) {
    for (const TableOpen& t : tables) {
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
    for (const auto& ix : desc.indexes) a.create_index(dir + "/" + data::upper(ix.file) + ".NTX", ix.key);
    w.close_all();
    return path;
}

}  // namespace books
