#pragma once
// Customer names of RELASI for report lines, looked up once per customer code.
#include <string>
#include <string_view>

#include "reports/kernel/keyed.h"
#include "storage/workarea.h"

namespace reports {

class CustomerNames {
public:
    explicit CustomerNames(storage::WorkArea& customers)
        : rel_(customers), f_rel_(rel_.field("RELASI")), f_nama_(rel_.field("NAMA")) {}
    // The customer's name as stored (blank-padded); empty for an unknown customer. Valid
    // until the next call.
    const std::string& name(std::string_view code) {
        if (const std::string* n = cache_.find(code)) return *n;
        std::string n;
        const std::string key(code);
        if (rel_.seek(key) && rel_.raw(f_rel_) == code) n.assign(rel_.raw(f_nama_));
        return cache_[code] = std::move(n);
    }

private:
    storage::WorkArea& rel_;
    int f_rel_, f_nama_;
    CodeMap<std::string> cache_;
};

}  // namespace reports
