#pragma once
namespace documents {
// Registers the documents' menu actions: the delivery-note print, the free-cash
// requests and the approvals.
void install_actions();
}  // namespace documents
