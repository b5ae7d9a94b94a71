#pragma once
namespace reports {
// Registers the outstanding balance, payment-age KPI and due-class recap reports.
void install_due2_actions();
}  // namespace reports
