#pragma once

namespace reports {
// Registers the receivable and payment recaps under their menu names.
void install_sales4_actions();
}  // namespace reports
