#pragma once
// Puts the shell's and every subsystem's entry routines on the menus, as the program does
// at start.
namespace program {
void install_all_actions();
}  // namespace program
