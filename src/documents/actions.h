#pragma once
// src/documents/: sales documents: delivery-note printing, free-cash and free-goods
// requests, and approvals of late-paid delivery notes.
namespace documents {
// Registers the documents' menu actions: the delivery-note print, the free-cash
// requests and the approvals.
void install_actions();
}  // namespace documents
