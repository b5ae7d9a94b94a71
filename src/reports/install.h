#pragma once
namespace reports {
// Registers the report entry routines with the menus.
void install_actions();
}  // namespace reports
