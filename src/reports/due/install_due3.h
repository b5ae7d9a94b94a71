#pragma once

namespace reports {

// Registers the settlement recaps under their menu action names.
void install_due3_actions();

}  // namespace reports
