#pragma once
// Payment receipts (TT): the entry and correction of a receipt, and the printing of its
// form, which posts the receipt into the ledger.
#include <string>
#include <string_view>

namespace ledger {

// "INPUT PENERIMAAN PIUTANG (TT)": entry and correction of receipts.
void LN();
// "CETAK FORM PELUNASAN (TT)": prints a receipt's form and posts it into PIUTANG.
void CLN();

// A payment code followed by a blank and the line text, cut to the 20 characters of the
// ledger's KTR.
std::string ledger_ktr(std::string_view code, std::string_view text);

}  // namespace ledger
