#pragma once
// Lists of deduction vouchers and of deduction requests, as text or spreadsheet.
namespace reports::deductions {

void BPT3();    // "Daftar BPT"
void DFDRAF();  // "Daftar Draft Potongan"

}  // namespace reports::deductions
