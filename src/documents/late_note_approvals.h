#pragma once
// Approvals of late-paid delivery notes: the head office decides the requests in the
// exchange table KIRIMAPP, prints them for signature, and the branch imports the
// decisions into the ledger ("SUDAH APPROVAL" in JURNAL of the invoice's "PIUT+" row).
#include <string_view>

#include "books/ledger.h"

namespace documents {

// KIRIMAPP: FORM C5, NOMOR C20, NO_GIRO C20, TG_GIRO D, KET C100, APPROVAL L; index
// KIRIMAPP "FORM+NOMOR".
const books::TableLayout& kirimapp_layout();

inline constexpr std::string_view kApproved = "SUDAH APPROVAL";
inline constexpr std::string_view kNoRequests = "tidak ada pengajuan approval";
// The place printed before the date under the list when "KWITANSI1" is missing.
inline constexpr std::string_view kAppDefaultPlace = "Jakarta";

void KAPP();  // decide
void CAPP();  // print
void IAPP();  // import

}  // namespace documents
