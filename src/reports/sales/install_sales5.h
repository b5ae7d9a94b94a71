#pragma once

namespace reports {
// Registers the sales against receivables comparison under its menu name.
void install_sales5_actions();
}  // namespace reports
