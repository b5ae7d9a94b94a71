#pragma once
// Work on a received instrument after it was taken in: the printed giro receipt, the
// clearing date (typed or from a spreadsheet) with the bounced mark, and the active flag
// (from another office's activation table, or off for one number).
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"

namespace storage {
class WorkArea;
}

namespace giro {

inline constexpr std::string_view kGiroNotFound = "giro / tranfer tidak ketemu";
inline constexpr std::string_view kClearingOk = "Data sudah betul (Y/T)";
inline constexpr std::string_view kClearingSheetAsk = "ISI TANGGAL CAIR DARI EXCEL";
inline constexpr std::string_view kActivationAsk = "Yakin data akan diimpor (Y/T)";
inline constexpr std::string_view kDeactivateAsk = "Yakin Giro diNon Aktifkan (Y/T)";
inline constexpr std::string_view kBounced = "KOSONG";

// The number field's check of the receipt print and the clearing-date entry, in the
// register (Giro1 attached first): an empty number is refused; "?" opens the lookup of
// the register at kind + the text. The row kind + number must exist, else
// "giro / tranfer tidak ketemu" (false). Found: the clearing date and the bounced flag
// (JURNAL "KOSONG") when asked for, and the amount shown at the place when a row is
// given. The register's order and row are left as they were.
bool GETGIRO(storage::WorkArea& giro, std::string& number, std::string_view kind, storage::Date* clearing = nullptr,
             bool* bounced = nullptr, int row = -1, int col = -1);

// The lines of the receipt of the register row (its account's name given).
std::vector<std::string> giro_receipt_lines(const storage::WorkArea& giro_row, std::string_view account_name);

void GIROTT();      // receipt print
void ITC();         // clearing date of one giro
void ITC2();        // clearing dates from a spreadsheet
void GRAKTIF();     // active flags from the activation table of another office
void GRNONAKTIF();  // one number (and every number beginning with it) deactivated

}  // namespace giro
