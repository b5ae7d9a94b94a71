#pragma once
namespace shell {
// Registers the maintenance routines with the menu: "Index", "Receck", "Setup",
// "Ganti Directory", "Copy Data" and "Tabel Setup".
void install_maintenance();
}  // namespace shell
