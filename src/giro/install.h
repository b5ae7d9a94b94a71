#pragma once
namespace giro {
// Registers this subsystem's entry routines with the menus.
void install_actions();
}  // namespace giro
