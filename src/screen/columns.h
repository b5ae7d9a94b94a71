#pragma once
// Placing table columns across a screen region: frozen columns on the left, then the
// panned ones from a first column on, as many as fit. Shared by grids and browses.
#include <vector>

namespace screen {

struct ColumnSpan {
    int index;  // column
    int x;      // screen column
    int width;  // columns shown (a column wider than the region is cut)
};

// `widths` of all columns; `frozen` leftmost ones always shown; `first` is the first
// panned column shown (>= frozen); `sep` columns between neighbours.
std::vector<ColumnSpan> layout_columns(const std::vector<int>& widths, int frozen, int first, int x0,
                                       int area_width, int sep);

// The smallest first panned column that still shows column `col` (for col >= frozen),
// given the layout rules above, and no smaller than `first` unless needed.
int first_for_visible(const std::vector<int>& widths, int frozen, int first, int col, int area_width, int sep);

}  // namespace screen
