#include "screen/browse_storage.h"

#include "screen/picture.h"

namespace screen {

WorkAreaBrowseSource::WorkAreaBrowseSource(storage::WorkArea& area, const std::vector<Column>& columns) : area_(area) {
    for (const auto& c : columns) {
        exprs_.push_back(area_.compile(c.expr));
        pictures_.push_back(c.picture);
    }
}

long WorkAreaBrowseSource::skip(long n) {
    if (area_.eof()) {
        // Past the end: the last row is the nearest one.
        area_.go_bottom();
        if (area_.eof()) return 0;
    }
    long moved = 0;
    while (moved < n) {
        area_.skip(1);
        if (area_.eof()) {
            area_.skip(-1);  // back onto the last row
            break;
        }
        ++moved;
    }
    while (moved > n) {
        area_.skip(-1);
        if (area_.bof()) break;  // stays on the first row
        --moved;
    }
    return moved;
}

std::string WorkAreaBrowseSource::cell(int col) const {
    if (area_.eof() || col < 0 || col >= static_cast<int>(exprs_.size())) return {};
    return format_value(exprs_[col].eval(), pictures_[col]);
}

std::string WorkAreaBrowseSource::colour() const {
    if (area_.eof() || !colour_of) return {};
    return colour_of(area_);
}

}  // namespace screen
