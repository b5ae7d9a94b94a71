#pragma once
// Deduction vouchers (BPT): entry, the printed-once voucher, and the resets of the
// printed mark of a voucher or a receipt.
namespace deductions {

void BPT1();   // "Input BPT"
void BPT2();   // "Cetak BPT"
void BPT9();   // "Set Cetak BPT"
void BPT90();  // "Set Cetak TT"

}  // namespace deductions
