#pragma once
namespace reports {
// Registers every report's menu action: the ledger, due, receipt, giro, deduction and
// sales reports.
void install_actions();
}  // namespace reports
