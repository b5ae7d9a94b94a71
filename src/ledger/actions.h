#pragma once
// src/ledger/: invoices and receipts: the receivable entry and reversing journal, the
// ledger browse, receipt entry, saving, posting and import, kwitansi, collection
// lists, and collection for other branches.
namespace ledger {
// Registers the ledger's menu actions: receivable entry, receipts, collections for
// other branches, collection lists and kwitansi.
void install_actions();
}  // namespace ledger
