#pragma once
// Day, market-day and month names, first and last day of a month, amounts in Indonesian words.
#include <cstdint>
#include <string>
#include <utility>

#include "storage/date.h"
#include "storage/decimal.h"

namespace shell {

// Today's day name and market day, e.g. "Senin Paing". The argument is not used: the name is
// always today's (the clock of os/host.h).
std::string CHARI(storage::Date ignored = {});

// Month name in capitals ("JANUARI" .. "DESEMBER"); empty for an empty date.
std::string CBULAN(storage::Date d);

// The month's last day as two characters ("31", "28", "29"); empty for an empty date.
std::string CAKHIRBULAN(storage::Date d);

// First and last day of the date's month; an empty date gives an empty date.
storage::Date AWALBULAN(storage::Date d);
storage::Date AKHIRBULAN(storage::Date d);

// The amount in words as two lines for a line of the given width:
// "#" + words + decimals + " rupiah#" on the first line and a rule of "-" under it when it fits,
// otherwise broken after the last blank within the width (the first line then ends in "-").
std::pair<std::string, std::string> TERBILANG(storage::Decimal amount, int width = 70);

// Words of a whole number, each word preceded by one blank; empty below 1 and from a thousand
// billion on.
std::string TERBILANG1(std::int64_t n);

}  // namespace shell
