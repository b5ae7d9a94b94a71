#pragma once
// Handover memos of deduction vouchers to the dispatch department: entry and print.
namespace deductions {

void MEMBPT();   // "Memo BPT"
void CMEMBPT();  // "Cetak Memo BPT"

}  // namespace deductions
