#pragma once

namespace reports {

// Registers the due-per-month and settlement recaps under their menu action names.
void install_due3_actions();

}  // namespace reports
