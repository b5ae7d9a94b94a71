#pragma once
// Tables from literal rows for the exchange tests (numbers too), on top of the shell's
// fixture: a virtual screen, a fresh run state and a temporary data directory.
#include <string>
#include <utility>
#include <vector>

#include "shell/shellcore_fixture.h"

namespace exchangetest {

using Rows = std::vector<std::vector<std::string>>;

// As shellcore::make_table, with numeric fields given as text ("1234.50").
inline std::string make_table(const std::string& dir, const std::string& name,
                              const std::vector<storage::FieldDef>& fields, const Rows& rows,
                              const std::vector<std::pair<std::string, std::string>>& indexes = {}) {
    std::string path = storage::Table::create(dir + "/" + name, fields);
    storage::Workspace w;
    storage::WorkArea& a = w.use(path, "T", true);
    for (const auto& row : rows) {
        a.append_blank();
        bool del = false;
        for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i) {
            std::string v = row[i];
            if (i == 0 && !v.empty() && v[0] == '*') {
                del = true;
                v.erase(0, 1);
            }
            const int fi = static_cast<int>(i);
            switch (fields[i].type) {
                case 'L': a.put(fi, v == "T"); break;
                case 'D': a.put(fi, storage::Date::from_dtos(v).value_or(storage::Date{})); break;
                case 'N': a.put(fi, storage::Decimal::parse(v).value_or(storage::Decimal{}).rescaled(fields[i].decimals)); break;
                default: a.put(fi, v); break;
            }
        }
        if (del) a.delete_record();
        a.flush();
    }
    for (const auto& [file, key] : indexes) a.create_index(dir + "/" + file, key);
    w.close_all();
    return path;
}

// The shell fixture, recording every screen presented.
class ExchangeTest : public shellcore::ShellCoreTest {
protected:
    void SetUp() override {
        ShellCoreTest::SetUp();
        vs.term->on_present([this] {
            std::string d = vs.term->dump_text();
            if (screens.empty() || screens.back() != d) screens.push_back(d);
            std::string r = vs.term->text(24);
            if (shown24.empty() || shown24.back() != r) shown24.push_back(r);
        });
    }
    bool saw(const std::string& t) const {
        for (const auto& s : screens)
            if (s.find(t) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> screens;
};

}  // namespace exchangetest
