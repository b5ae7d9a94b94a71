#pragma once
// Print of one deduction request with the invoices' sales discounts and payments.
namespace deductions {

void CPOTDRAF();  // "Cetak Draft"

}  // namespace deductions
