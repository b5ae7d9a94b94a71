#pragma once
// Collection lists ("DATA TAGIHAN"): the invoices one collector is to collect on one
// trip, kept in TAGIHAN, entered in DT1 and printed by DT2 (split by kind and company)
// and DT3 (one list), as text through the line-buffer engine or as a spreadsheet.
#include <string>
#include <string_view>

#include "books/ledger.h"

namespace ledger {

// TAGIHAN: NOMOR C10, FORM C5, CODE_ID C4, RELASI C9, NOTA C20, TIPE C2, NOMINAL N16.2,
// JUMLAH N16.2, TG_TAGIH D, TG_INPUT D, TG_TEMPO D, PENAGIH C4, SALES C4.
const books::TableLayout& tagihan_layout();
enum TagihanOrder { TAGIHAN1 = 1, TAGIHAN2, TAGIHAN3 };
void create_tagihan_table(const std::string& dir);

inline constexpr int kTagihanNoWidth = 10;
// The list counter of a branch: "NOTG" + the branch code padded to 6.
std::string list_counter_key(std::string_view branch);

// Report width and title of the printed list.
inline constexpr int kTagihanWidth = 232;
inline constexpr std::string_view kTagihanTitle = "DAFTAR TAGIHAN";

void DT1();  // list entry
void DT2();  // print split by kind and company
void DT3();  // print as one list

}  // namespace ledger
