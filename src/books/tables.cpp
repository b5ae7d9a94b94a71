#include "books/tables.h"

#include "shell/index_table.h"
#include "shell/table_access.h"
#include "shell/text.h"

namespace books {

std::vector<IndexDef> index_defs(std::string_view table) {
    std::vector<IndexDef> v;
    for (const auto& k : shell::index_table::keys_of(table)) v.push_back({std::string(k.file), std::string(k.expr)});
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

bool open_table(std::string_view table, const std::vector<std::string>& index_files, int order,
                std::string_view alias) {
    if (!shell::BUKAFILE(table, false, 5, alias)) return false;
    storage::WorkArea* area = shell::ws().current();
    if (index_files.empty()) return true;
    if (!shell::SETINDEX(*area, index_files)) {
        try {
            shell::ws().close(area->alias());
        } catch (...) {
        }
        return false;
    }
    if (order > 0) {
        area->set_order(order);
        area->go_top();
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
            shell::close_all();
            return false;
        }
    }
    return true;
}

std::string create_table(const std::string& dir, const TableLayout& desc) {
    std::string path = storage::Table::create(dir + "/" + desc.name, desc.fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& ix : desc.indexes) a.create_index(dir + "/" + shell::upper(ix.file) + ".NTX", ix.key);
    w.close_all();
    return path;
}

}  // namespace books
