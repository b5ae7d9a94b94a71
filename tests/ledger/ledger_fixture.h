#pragma once
// A data directory with the ledger, receipt and register tables and the settings a
// receipt needs, built from literal rows, on a virtual screen with a fresh run state.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "books/giro_register.h"
#include "books/ledger.h"
#include "shell/login.h"
#include "data/setup.h"
#include "shell/shell_fixture.h"
#include "data/text.h"

namespace ledgertest {

using shellcore::make_table;
using shellcore::Rows;
using shellcore::trimmed;

inline std::string FD(const char* code) { return std::string("\xFD") + code; }

class LedgerTest : public shellcore::ShellCoreTest {
protected:
    // Appends literal rows to a table created from a layout (values by field position, as
    // make_table takes them), then builds its index files.
    void table(const books::TableLayout& desc, const Rows& rows) {
        std::vector<std::pair<std::string, std::string>> indexes;
        for (const auto& i : desc.indexes) indexes.emplace_back(upper(i.file) + ".NTX", i.key);
        make_table(data, desc.name, desc.fields, rows, indexes);
    }
    void setup(const Rows& rows) { make_table(data, "SETUP", data::setup_fields(), rows, {{"SETUP.NTX", "SETUP"}}); }
    static std::string upper(std::string_view s) { return data::upper(s); }
    // Live rows of a table in record order, given fields joined by "|" (trimmed);
    // deleted rows with a leading "*" when asked.
    std::vector<std::string> rows_of(const std::string& name, const std::vector<std::string>& fields,
                                     bool with_deleted = false) {
        return rows_of_file(data + name + ".DBF", fields, with_deleted);
    }
    // The same for a table given by its file path.
    static std::vector<std::string> rows_of_file(const std::string& path, const std::vector<std::string>& fields,
                                                 bool with_deleted = false) {
        std::vector<std::string> out;
        storage::Workspace w;
        w.set_hide_deleted(!with_deleted);
        auto& a = w.use(path, "X");
        for (a.go_top(); !a.eof(); a.skip()) {
            std::string line = a.deleted() ? "*" : "";
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i) line += "|";
                storage::Value v = a.value(fields[i]);
                switch (v.type) {
                case storage::Type::Num: line += v.n.to_string(); break;
                case storage::Type::Date: line += v.d.empty() ? "" : v.d.dtos(); break;
                case storage::Type::Logical: line += v.b ? "T" : "F"; break;
                default: line += trimmed(v.s); break;
                }
            }
            out.push_back(line);
        }
        return out;
    }
    // Physical record count of a table.
    std::uint32_t reccount(const std::string& name) {
        storage::Workspace w;
        auto& a = w.use(data + name + ".DBF", "X");
        return a.reccount();
    }
};

}  // namespace ledgertest
