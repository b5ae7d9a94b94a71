#pragma once
namespace documents {
// Registers this subsystem's entry routines with the menus.
void install_actions();
}  // namespace documents
