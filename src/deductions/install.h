#pragma once
namespace deductions {
// Registers this subsystem's entry routines with the menus.
void install_actions();
}  // namespace deductions
