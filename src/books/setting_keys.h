#pragma once
// SETUP keys that several folders read or write.
#include <string_view>

namespace books {

// The cut-off date of the last period closing ("dd-mm-yyyy"), written by the closing.
inline constexpr std::string_view kPosSaldo = "POS-SALDO";
// The tax share taken off a receipt's amount on the printed receipts.
inline constexpr std::string_view kPotongPpn = "POTONGPPN";
// The place printed before the date on receipts and lists.
inline constexpr std::string_view kKwitansiPlace = "KWITANSI1";
// Rows "SL" + salesman (+ customer group): the salesman works for other offices.
inline constexpr std::string_view kSalesmanOtherOffice = "SL";

}  // namespace books
