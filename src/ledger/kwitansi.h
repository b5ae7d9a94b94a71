#pragma once
// Kwitansi: the formal payment receipt handed to a customer. An invoice kwitansi lists
// invoices (KWIT_1 header, KWIT_2 lines); a free-text kwitansi carries five lines of
// text (KWIT_1 header, KWIT_3 lines). Both print straight to the text printer.
#include <string>
#include <string_view>

#include "books/ledger.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace ledger {

// Kwit_1: NOMOR C7, TANGGAL D, DARI C100, KET1..KET3 C30, CETAK L. Index KWIT_1 "Nomor".
const books::TableLayout& kwit1_layout();
// Kwit_2: NOMOR C7, NOTA C20, FORM C5. Index KWIT_2 "Nomor".
const books::TableLayout& kwit2_layout();
// Kwit_3: NOMOR C7, NOTES1..NOTES5 C60. Index KWIT_3 "Nomor".
const books::TableLayout& kwit3_layout();
// Creates the three tables empty with their index files.
void create_kwit_tables(const std::string& dir);

inline constexpr int kKwitNoWidth = 7;
// The place printed before the date when "KWITANSI1" is missing.
inline constexpr std::string_view kKwitDefaultPlace = "Jakarta";

// The tax split of one invoice line: base (DPP), tax (PPN) and total (the debit).
struct KwitSplit {
    storage::Decimal dpp{0, 2}, ppn{0, 2};  // unrounded
    storage::Decimal total{0, 2};
};
// Base = debit / ((100 + base rate) / 100); tax = base * tax rate / 100.
KwitSplit kwit_split(storage::Decimal debit, storage::Decimal ppn_rate, storage::Decimal dpp_rate);

// Entry routines of the menu.
void KW1();   // invoice kwitansi entry
void KW2();   // invoice kwitansi print
void KW3();   // removal of printed kwitansi
void KW11();  // free-text kwitansi entry
void KW22();  // free-text kwitansi print

}  // namespace ledger
