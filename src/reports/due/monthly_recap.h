#pragma once
// Monthly receivable recap per customer and outlet group ("Rekap Bulanan"): for a date,
// what was due up to last month, what falls due this month, what was collected this
// month and the shortfall.
#include <array>
#include <string>
#include <vector>

#include "reports/kernel/open.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace reports {
class Sink;
}  // namespace reports

namespace reports::due {

struct RblnParams {
    std::string customer, sales, tipe;  // prefixes as typed
    storage::Date date;
    bool per_member = false;  // a line per member of a group, then the group's sum
    int lines = 50;
};

// A to G: s/d BLN LALU, BULAN INI, s/d BLN INI, KEK. BLN INI, TT BLN INI, TUNAI BLN INI,
// TOT. TT BLN INI.
using RblnSums = std::array<storage::Decimal, 7>;

// The figures of one customer over the open PIUTANG (PIUTANG1 order).
RblnSums rbln_customer(const LedgerTables& t, const RblnParams& p, const std::string& customer);
// The report over the open PIUTANG, Relasi, otl_grp (by code) and otl_mbr (by group).
void rbln_text(const LedgerTables& t, const RblnParams& p, Sink& out);

// Laporan > "REKAP" > "Rekap Bulanan".
void RBLN();

}  // namespace reports::due
