#pragma once
namespace exchange {
// Registers this subsystem's entry routines with the menus.
void install_actions();
}  // namespace exchange
