#pragma once
// The period a report covers: from..to, both days included.
#include "storage/date.h"

namespace reports {

struct Period {
    storage::Date from, to;
    // An empty date is earlier than every date (Date's own order).
    bool holds(storage::Date d) const { return !(d < from) && !(to < d); }
};

}  // namespace reports
