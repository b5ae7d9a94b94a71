#pragma once
// A browse over a work area in its controlling index order: the columns are
// expressions over the area's fields, shown through optional pictures.
#include <functional>
#include <string>
#include <vector>

#include "screen/browse.h"
#include "storage/expr.h"
#include "storage/workarea.h"

namespace screen {

class WorkAreaBrowseSource : public BrowseSource {
public:
    struct Column {
        std::string expr;     // "RELASI", "NAMA", "LEFT(KET,20)", ...
        std::string picture;  // "999,999,999.99", "@!" or empty
    };

    WorkAreaBrowseSource(storage::WorkArea& area, const std::vector<Column>& columns);

    // Colour string of the current record (a deleted row, say); empty: the browse's.
    std::function<std::string(storage::WorkArea&)> colour_of;

    void go_top() override { area_.go_top(); }
    void go_bottom() override { area_.go_bottom(); }
    long skip(long n) override;
    bool seek(std::string_view key, bool soft) override { return area_.seek(key, soft); }
    bool eof() const override { return area_.eof(); }
    std::string cell(int col) const override;
    std::string colour() const override;
    std::uint64_t bookmark() const override { return area_.recno(); }
    void go_to(std::uint64_t bookmark) override { area_.go_to(static_cast<std::uint32_t>(bookmark)); }

    storage::WorkArea& area() { return area_; }

private:
    storage::WorkArea& area_;
    std::vector<storage::Expr> exprs_;
    std::vector<std::string> pictures_;
};

}  // namespace screen
