#pragma once

namespace reports {

// Registers the settlement recap under its menu action name.
void install_due3_actions();

}  // namespace reports
