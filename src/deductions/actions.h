#pragma once
namespace deductions {
// Registers the deductions' menu actions: vouchers, requests, memos, credit locks and
// the cost journal.
void install_actions();
}  // namespace deductions
