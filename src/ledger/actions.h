#pragma once
namespace ledger {
// Registers the ledger's menu actions: receivable entry, receipts, collections for
// other branches, collection lists and kwitansi.
void install_actions();
}  // namespace ledger
