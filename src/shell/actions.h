#pragma once
namespace shell {
// Registers the shell's own menu actions: the index, the maintenance entries, the
// password and the printer margins.
void install_actions();
}  // namespace shell
