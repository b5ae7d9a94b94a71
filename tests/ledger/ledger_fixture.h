#pragma once
// A data directory with the ledger, receipt and register tables and the settings a
// receipt needs, built from literal rows, on a virtual screen with a fresh run state.
#include <string>
#include <vector>

#include "giro/register.h"
#include "ledger/tables.h"
#include "shell/pass.h"
#include "shell/setup.h"
#include "shell/shellcore_fixture.h"

namespace ledgertest {

using shellcore::make_table;
using shellcore::Rows;
using shellcore::trimmed;

inline std::string FD(const char* code) { return std::string("\xFD") + code; }

class LedgerTest : public shellcore::ShellCoreTest {
protected:
    // Appends literal rows to a table created from a spec (values by field position, as
    // make_table takes them), then builds its index files.
    void table(const ledger::TableSpec& spec, const Rows& rows) {
        std::string path = storage::Table::create(data + spec.name, spec.fields);
        storage::Workspace w;
        storage::WorkArea& a = w.use(path, "T", true);
        for (const auto& row : rows) {
            a.append_blank();
            bool del = false;
            for (std::size_t i = 0; i < row.size() && i < spec.fields.size(); ++i) {
                std::string v = row[i];
                if (i == 0 && !v.empty() && v[0] == '*') {
                    del = true;
                    v.erase(0, 1);
                }
                const int fi = static_cast<int>(i);
                switch (spec.fields[i].type) {
                case 'L': a.put(fi, v == "T"); break;
                case 'D': a.put(fi, storage::Date::from_dtos(v).value_or(storage::Date{})); break;
                case 'N': a.put(fi, storage::Decimal::parse(v).value_or(storage::Decimal{})); break;
                default: a.put(fi, v); break;
                }
            }
            if (del) a.delete_record();
            a.flush();
        }
        for (const auto& i : spec.indexes) a.create_index(data + upper(i.file) + ".NTX", i.key);
        w.close_all();
    }
    void setup(const Rows& rows) { make_table(data, "SETUP", shell::setup_fields(), rows, {{"SETUP.NTX", "SETUP"}}); }
    static std::string upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // Live rows of a table in record order, given fields joined by "|" (trimmed);
    // deleted rows with a leading "*" when asked.
    std::vector<std::string> rows_of(const std::string& name, const std::vector<std::string>& fields,
                                     bool with_deleted = false) {
        std::vector<std::string> out;
        storage::Workspace w;
        w.set_hide_deleted(!with_deleted);
        auto& a = w.use(data + name + ".DBF", "X");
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
