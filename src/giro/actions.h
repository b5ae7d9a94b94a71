#pragma once
namespace giro {
// Registers the giro register's menu actions: the giro, cash and transfer entries, the
// branch splits, clearing dates, revisions and clean-ups.
void install_actions();
}  // namespace giro
