#pragma once
// The deduction tables: requests (POTT_HDR, POTT_DTL), deduction vouchers (POTT_BPT) and
// the approval copies (POTT_AP1, POTT_AP2) that stand in the approval directory.
#include <string>
#include <string_view>

#include "books/ledger.h"

namespace deductions {

inline constexpr int kRequestWidth = 7;   // POTT_HDR / POTT_DTL NOMOR
inline constexpr int kVoucherWidth = 10;  // POTT_BPT NOMOR, POTT_DTL NO_BPT
inline constexpr int kNotesWidth = 50;

const books::TableLayout& pott_hdr_layout();  // POTT_HDR1 "NOMOR", POTT_HDR2 "DTOS(TANGGAL)"
const books::TableLayout& pott_dtl_layout();  // POTT_DTL1 "NOMOR", POTT_DTL2 "NOTA+KDTT"
const books::TableLayout& pott_bpt_layout();  // POTT_BPT1 "NOMOR", POTT_BPT2 "NOTA+KDTT", POTT_BPT3 "DTOS(TANGGAL)"
// The approval copies: the fields of POTT_HDR and POTT_DTL, one index each on NOMOR.
const books::TableLayout& pott_ap1_layout();
const books::TableLayout& pott_ap2_layout();

// The fixed directory of the approval copies.
inline constexpr std::string_view kApprovalDir = "d:\\data\\piutang";

// Creates POTT_HDR, POTT_DTL and POTT_BPT empty with their index files (local path).
void create_deduction_tables(const std::string& dir);
// Creates POTT_AP1 and POTT_AP2 empty with their index files (local path).
void create_approval_tables(const std::string& dir);

}  // namespace deductions
