#pragma once
// The handover memos of deduction vouchers (MEMBPT1, MEMBPT2) and the voucher and memo
// counters.
#include <string>
#include <string_view>

#include "deductions/deduction_tables.h"

namespace deductions {

// Orders of POTT_BPT in the order its index files are attached.
enum BptOrder { POTT_BPT1 = 1, POTT_BPT2, POTT_BPT3 };
// MEMBPT1: one row per memo (index membpt11 "CABANG+NOMOR").
const books::TableLayout& membpt1_layout();
// MEMBPT2: one row per voucher of a memo (membpt21 "CABANG+NOMOR", membpt22 "NO_BPT").
const books::TableLayout& membpt2_layout();

inline constexpr int kBranchWidth = 6;

// Counter keys: "DBPT" / "MBPT" + the branch padded to six.
std::string voucher_counter(std::string_view branch);
std::string memo_counter(std::string_view branch);

}  // namespace deductions
