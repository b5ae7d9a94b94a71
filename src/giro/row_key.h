#pragma once
// The comparison key of a row over some of its fields: text as stored, dates as
// "YYYYMMDD", numbers as their exact value, logicals as "T"/"F", each ended by a
// separator so that no two different rows share a key.
#include <string>
#include <string_view>
#include <vector>

#include "storage/workarea.h"

namespace giro {

inline std::vector<int> field_numbers(const storage::WorkArea& a, const std::vector<std::string_view>& names) {
    std::vector<int> v;
    for (auto n : names) v.push_back(a.field(n));
    return v;
}

inline std::string row_key(const storage::WorkArea& a, const std::vector<int>& fields) {
    std::string k;
    for (int fi : fields) {
        switch (a.table().fields()[static_cast<std::size_t>(fi)].type) {
        case 'N': k += a.num(fi).to_string(); break;
        case 'D': k += a.date(fi).dtos(); break;
        case 'L': k += a.logical(fi) ? 'T' : 'F'; break;
        default: k += a.raw(fi); break;
        }
        k += '\x1F';
    }
    return k;
}

}  // namespace giro
