#pragma once
namespace giro {
// Registers the receipt print, clearing-date, activation, branch-split and revision
// entries with the menus.
void install_giro2_actions();
}  // namespace giro
