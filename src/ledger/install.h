#pragma once
namespace ledger {
// Registers this subsystem's entry routines with the menus.
void install_actions();
}  // namespace ledger
