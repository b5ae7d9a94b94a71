#pragma once

namespace reports {
// Registers the sales turnover and receivable reports under their menu names.
void install_sales2_actions();
}  // namespace reports
