/*
 * Implements the bucketers of bucket.h over storage dates: the aging column of an invoice, the
 * month column of a due date and the due class of an invoice.
 */
#include "reports/kernel/bucket.h"

namespace reports {

int aging_column(std::string_view tipe, int age) {
    static const TypeRoute types{{"B", kBadDebt}, {"C", kCompensation}, {"KS", kConsignment}};
    static const Bands bands{30, 60, 90, 120};
    int c = types.route(tipe);
    if (c >= 0) return c;
    // An invoice with no routed type falls into an age band: an age of 45 gives band 1, so
    // kAge31_60, and 200 gives band 4, kAgeOver120.
    return kAge0_30 + bands.index(age);
}

int due_month(storage::Date due, storage::Date ref) {
    if (due.year() < ref.year()) return 0;
    if (due.year() > ref.year()) return 13;
    return due.month();
}

DueClass due_class(storage::Date invoice, storage::Date due, storage::Date d1, storage::Date d2) {
    const int term = due - invoice;
    if (due.year() < d2.year()) return term < 15 ? kCashDueLastYear : kDueLastYear;
    const bool same_month = invoice.year() == d1.year() && invoice.month() == d1.month();
    if (same_month && term >= 30 && due <= d2) return kDueToDate;
    if (invoice < d1 && !same_month && due <= d2) return term >= 30 ? kDueToDate : kCashDueToDate;
    return kNotYetDue;
}

}  // namespace reports
