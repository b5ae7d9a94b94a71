/*
 * Places table columns across a region. first_for_visible finds a first panned column that shows a
 * given column by laying the columns out again and again.
 */
#include "screen/columns.h"

#include <algorithm>

namespace screen {

std::vector<ColumnSpan> layout_columns(const std::vector<int>& widths, int frozen, int first, int x0,
                                       int area_width, int sep) {
    std::vector<ColumnSpan> out;
    const int n = static_cast<int>(widths.size());
    frozen = std::clamp(frozen, 0, n);
    int x = x0;
    const int end = x0 + area_width;
    auto place = [&](int i) {
        int gap = out.empty() ? 0 : sep;
        int w = widths[i];
        if (x + gap + w > end) {
            // After one column is placed, a column that would pass the end stops the placing. A
            // frozen column that does not fit also drops every panned column.
            if (!out.empty()) return false;
            w = std::max(0, end - x);  // a lone column wider than the region is cut
        }
        x += gap;
        out.push_back({i, x, w});
        x += w;
        return true;
    };
    for (int i = 0; i < frozen; ++i)
        if (!place(i)) return out;
    for (int i = std::max(first, frozen); i < n; ++i)
        if (!place(i)) break;
    return out;
}

int first_for_visible(const std::vector<int>& widths, int frozen, int first, int col, int area_width, int sep) {
    const int n = static_cast<int>(widths.size());
    if (col < frozen) return first;
    first = std::clamp(first, frozen, std::max(frozen, n - 1));
    if (col < first) return col;
    // Moves the first panned column right one step at a time until col is laid out. At first ==
    // col it returns col, even when the frozen columns leave no room.
    for (;;) {
        auto spans = layout_columns(widths, frozen, first, 0, area_width, sep);
        for (const auto& s : spans)
            if (s.index == col) return first;
        if (first >= col) return col;
        ++first;
    }
}

}  // namespace screen
