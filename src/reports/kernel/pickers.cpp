/*
 * Wraps the shell's lookups as field VALIDs through PICKER_VALID. Each lambda gets the field's
 * code by reference, so a lookup may rewrite it. The company, customer and type pickers accept a
 * blank code without a lookup, while the branch picker always calls CARICABANG.
 */
#include "reports/kernel/pickers.h"

#include <string>
#include <vector>

#include "shell/lookups.h"
#include "data/text.h"

namespace reports {

screen::Field::Valid company_picker() {
    return shell::PICKER_VALID([](std::string& code) {
        if (data::trim(code).empty()) return true;
        std::vector<std::string> slots;
        // CID fills the slots vector, which is dropped here; only its yes or no is used.
        return shell::CID(code, slots);
    });
}

screen::Field::Valid customer_picker() {
    return shell::PICKER_VALID([](std::string& code) {
        if (data::trim(code).empty()) return true;
        std::string found;  // a "?" pick puts the whole code in the field; a typed prefix stays one
        return shell::GETRELASI(code, found, false);
    });
}

screen::Field::Valid type_picker() {
    return shell::PICKER_VALID([](std::string& code) {
        if (data::trim(code).empty()) return true;
        bool editing = false;
        std::string price;
        return shell::CTIPE(code, editing, price, true);
    });
}

screen::Field::Valid branch_picker() {
    return shell::PICKER_VALID([](std::string& code) { return shell::CARICABANG(code, true); });
}

}  // namespace reports
