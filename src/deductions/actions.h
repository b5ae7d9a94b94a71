#pragma once
// src/deductions/: deductions: vouchers and their handover memos, requests with their
// approval and realisation, the request print, credit control and the cost journal.
namespace deductions {
// Registers the deductions' menu actions: vouchers, requests, memos, credit locks and
// the cost journal.
void install_actions();
}  // namespace deductions
