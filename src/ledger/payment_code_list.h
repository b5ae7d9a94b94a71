#pragma once
// The pick list of payment codes on the receipt and journal forms.
#include <optional>
#include <string>

namespace ledger {

// The code pick list: every payment code under "KODE      KETERANGAN" in a shadowed box;
// the two letters of the code chosen, nothing on Esc or when there are no codes. The
// screen is restored.
std::optional<std::string> pick_code();

}  // namespace ledger
