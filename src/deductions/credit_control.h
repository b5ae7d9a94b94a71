#pragma once
// Credit control: the customer lock and the group lock (a mark "OVER" in RELASI with
// the reason in SETUP "X" + code), and the list of locked and blacklisted customers.
#include <string>
#include <string_view>

namespace deductions {

// The SETUP key of a customer lock's reason: "X" + the code padded to nine.
std::string lock_reason_key(std::string_view relasi);
inline constexpr std::string_view kLockMark = "OVER";

void OVER();   // "Kunci Relasi"
void GOVER();  // "Group Relasi"
void BLIST();  // "Daftar Terkunci"

}  // namespace deductions
