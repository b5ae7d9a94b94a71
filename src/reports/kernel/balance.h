#pragma once
// Balance accumulators over ledger rows. Sums are exact decimals.
#include <cstdint>
#include <string_view>

#include "storage/date.h"
#include "storage/decimal.h"

namespace reports {

using storage::Date;
using storage::Decimal;

inline constexpr Decimal kZero{0, 2};

// A ledger amount (two decimals) as whole cents, for sums packed into sorted records:
// exact, and a quarter of a Decimal's bytes; from_cents gives the Decimal back.
inline std::int64_t cents(const Decimal& d) { return static_cast<std::int64_t>(d.rescaled(2).wide_units()); }
inline Decimal from_cents(std::int64_t c) { return Decimal(c, 2); }

// Dates compare by one rule in every report: an empty date is earlier than every date
// (Date's own order). The date lies in from..to, both included.
inline bool within(Date d, Date from, Date to) { return !(d < from) && !(to < d); }

// DEBET of the rows dated on or before one date, less KREDIT of the rows dated on or
// before another.
struct Cutoffs {
    Date debit_cut, credit_cut;
    Decimal debet = kZero, kredit = kZero;
    Cutoffs(Date d = {}, Date c = {}) : debit_cut(d), credit_cut(c) {}
    void reset() { debet = kredit = kZero; }
    void add(Date d, Decimal db, Decimal cr) {
        if (d <= debit_cut) debet += db;
        if (d <= credit_cut) kredit += cr;
    }
    Decimal balance() const { return debet - kredit; }
};

// The integer part of a balance is what makes an invoice visible: 0.60 is not shown,
// -1.00 is.
inline bool visible(Decimal balance) { return balance.wide_int_part() != 0; }

}  // namespace reports
