#pragma once
// src/reports/: every report, composed on the kernel (kernel/), in folders by what
// users look for: ledger/ (cards, lists by date, recaps per customer), due/ (aging, due
// recaps, open invoices), receipts/ (receipt listings and recaps), giro/ (register
// reports), deductions/ (deduction lists and evaluations), sales/ (turnover, incentive
// and sales-versus-receivable reports).
namespace reports {
// Registers every report's menu action: the ledger, due, receipt, giro, deduction and
// sales reports.
void install_actions();
}  // namespace reports
