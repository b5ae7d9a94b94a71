/*
 * Helpers shared by the data generators: open_layout opens a layout's table in a workspace and
 * attaches every index file the layout lists, and append adds one record, fills the given fields
 * and releases the record lock.
 */
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "books/ledger.h"
#include "data/text.h"
#include "storage/workarea.h"

namespace datagen {

// A table opened with all its index files, ready for appends.
inline storage::WorkArea& open_layout(storage::Workspace& w, const std::string& dir, const books::TableLayout& desc) {
    namespace fs = std::filesystem;
    // The file name is the upper-cased layout name plus ".DBF", while the alias keeps the layout's
    // own spelling.
    storage::WorkArea& a = w.use((fs::path(dir) / (data::upper(desc.name) + ".DBF")).string(), desc.name);
    for (const auto& ix : desc.indexes) a.set_index((fs::path(dir) / (data::upper(ix.file) + ".NTX")).string());
    return a;
}

inline void append(storage::WorkArea& a, const std::vector<std::pair<const char*, storage::Value>>& fields) {
    a.append_blank();
    for (const auto& [name, v] : fields) a.put(name, v);
    a.unlock_record();
}

}  // namespace datagen
