#pragma once
// Bucketers: aging bands, the aging columns of the receivable aging reports, routing
// by type prefix, due classes and due months.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"

namespace reports {

// Bands of days by their upper bounds: {30, 60, 90, 120} gives 0 for any age up to 30
// (a negative one too), 1 for 31..60, ..., 4 above 120.
class Bands {
public:
    Bands(std::initializer_list<int> upper) : upper_(upper) {}
    int index(int age) const {
        int i = 0;
        for (int u : upper_) {
            if (age <= u) return i;
            ++i;
        }
        return i;
    }
    int count() const { return static_cast<int>(upper_.size()) + 1; }

private:
    std::vector<int> upper_;
};

// Routing by type prefix, tested in order; -1 when no prefix matches.
class TypeRoute {
public:
    TypeRoute(std::initializer_list<std::pair<std::string, int>> rules) : rules_(rules) {}
    int route(std::string_view tipe) const {
        for (const auto& [p, col] : rules_)
            if (tipe.substr(0, p.size()) == p) return col;
        return -1;
    }

private:
    std::vector<std::pair<std::string, int>> rules_;
};

// The nine columns of the receivable aging reports.
enum AgingColumn {
    kBadDebt, kCompensation, kConsignment, kAge0_30, kAge31_60, kAge61_90, kAge91_120, kAgeOver120, kAgingTotal,
    kAgingColumns
};
// The column of an invoice: type "B" bad debt, "C" compensation, "KS" consignment
// (tested in that order), else by age in days (cut-off date less invoice date).
int aging_column(std::string_view tipe, int age);

// The month column of a due date against a reference date: 0 when the due year is
// before the reference year, 1..12 the due month in the reference year, 13 later.
int due_month(storage::Date due, storage::Date ref);

// Due classes of the receivable recaps (term = due date less invoice date).
enum DueClass { kCashDueLastYear, kDueLastYear, kDueToDate, kCashDueToDate, kNotYetDue };
DueClass due_class(storage::Date invoice, storage::Date due, storage::Date d1, storage::Date d2);

// A row of amounts, one per column.
template <std::size_t N>
struct Amounts {
    std::array<storage::Decimal, N> v{};
    Amounts() { v.fill(storage::Decimal(0, 2)); }
    storage::Decimal& operator[](std::size_t i) { return v[i]; }
    const storage::Decimal& operator[](std::size_t i) const { return v[i]; }
    Amounts& operator+=(const Amounts& o) {
        for (std::size_t i = 0; i < N; ++i) v[i] += o.v[i];
        return *this;
    }
    void clear() { v.fill(storage::Decimal(0, 2)); }
};

}  // namespace reports
