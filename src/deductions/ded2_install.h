#pragma once
namespace deductions {
// Registers the voucher, memo, lock, evaluation and cost-journal entries with the menus.
void install_ded2_actions();
}  // namespace deductions
