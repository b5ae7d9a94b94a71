#pragma once
// Deduction voucher entry: a voucher taken into the giro register as a received
// instrument ("GIRO+" with text "VOUCHER ...") that receipts may use like a giro.
#include <string>
#include <string_view>

namespace giro {

inline constexpr std::string_view kVoucherTitle = "PENDATAAN DATA POTONGAN";
inline constexpr std::string_view kVoucherCounterMissing = "Setup nomor potongan belum terdaftar";

// The counter key of a branch: "POT_" + the branch code padded to 6.
std::string voucher_counter_key(std::string_view branch);

// The entry (the argument is not used): rights "\ACC" at level "4", whose user becomes
// the logged-in user.
void GPOT(std::string_view argument = {});

}  // namespace giro
