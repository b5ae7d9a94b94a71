#pragma once
// Balance accumulators over ledger rows. Sums are exact decimals.
#include <string_view>

#include "storage/date.h"
#include "storage/decimal.h"

namespace reports {

using storage::Date;
using storage::Decimal;

inline constexpr Decimal kZero{0, 2};

// Dates compare by one rule in every report: an empty date is earlier than every date
// (Date's own order). The date lies in from..to, both included.
inline bool within(Date d, Date from, Date to) { return !(d < from) && !(to < d); }

// DEBET less KREDIT of the rows dated on or before the cut-off date.
struct AsOf {
    Date cut;
    Decimal balance = kZero;
    explicit AsOf(Date c = {}) : cut(c) {}
    void reset() { balance = kZero; }
    void add(Date d, Decimal debet, Decimal kredit) {
        if (d <= cut) balance += debet - kredit;
    }
};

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

// Opening balance (rows before the period), the period's debits and credits, and the
// closing balance; rows after the period are ignored.
struct Period {
    Date from, to;
    Decimal opening = kZero, debet = kZero, kredit = kZero;
    bool has_opening = false, has_period = false;
    Period(Date f = {}, Date t = {}) : from(f), to(t) {}
    void reset() {
        opening = debet = kredit = kZero;
        has_opening = has_period = false;
    }
    enum class Where { Before, In, After };
    Where where(Date d) const { return d < from ? Where::Before : d > to ? Where::After : Where::In; }
    // Adds the row; tells where it fell.
    Where add(Date d, Decimal db, Decimal cr) {
        Where w = where(d);
        if (w == Where::Before) {
            opening += db - cr;
            has_opening = true;
        } else if (w == Where::In) {
            debet += db;
            kredit += cr;
            has_period = true;
        }
        return w;
    }
    Decimal closing() const { return opening + debet - kredit; }
};

// The integer part of a balance is what makes an invoice visible: 0.60 is not shown,
// -1.00 is.
inline bool visible(Decimal balance) { return balance.wide_int_part() != 0; }

}  // namespace reports
