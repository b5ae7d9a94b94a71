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
    const std::string& name(std::string_view code);

private:
    // At the first look-up: every customer's name, read whole in one pass in record order
    // (a few large reads rather than a seek per customer), when that pass finds what the
    // seeks would: the index keyed on the code alone, with no condition.
    void load_all();

    storage::WorkArea& rel_;
    int f_rel_, f_nama_;
    CodeMap<std::string> cache_;
    bool tried_ = false;
    bool all_ = false;  // cache_ holds every customer's name
};

}  // namespace reports
