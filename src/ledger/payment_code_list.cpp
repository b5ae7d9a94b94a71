/*
 * Lists every payment code in a shadowed box with a pick list and returns the first two characters
 * of the chosen line. It returns nothing on Esc or when there are no codes, and the saved screen
 * puts the display back.
 */
#include "ledger/payment_code_list.h"

#include <string>
#include <vector>

#include "books/payment_codes.h"
#include "screen/colour.h"
#include "screen/picklist.h"
#include "screen/screen.h"
#include "screen/saved_screen.h"
#include "shell/messages.h"

namespace ledger {

std::optional<std::string> pick_code() {
    auto& s = screen::scr();
    const screen::SavedScreen saved;
    std::vector<std::string> items = books::code_list();
    std::optional<std::string> out;
    if (!items.empty()) {
        shell::ISHADOW(6, 20, 19, 60, "W+/BG", true);
        s.put(7, 22, "KODE      KETERANGAN", screen::parse_attr("W+/BG"));
        screen::PickList pl(9, 22, 18, 58, items, "W+/BG,N/W");
        const int k = pl.run();
        // The pick list's result counts from 1, so only a positive result picks a line: 1 takes
        // items[0].
        if (k > 0) out = items[static_cast<std::size_t>(k - 1)].substr(0, 2);
    }
    return out;
}

}  // namespace ledger
