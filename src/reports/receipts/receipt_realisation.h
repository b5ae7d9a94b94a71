#pragma once
// Realisation of receipts per salesman: giro and cash receipts of a period spread over
// the month the paid invoice fell due, with an incentive weighted by lateness. Per
// invoice with the target ("Realisasi", PL7T) or per receipt line ("Rekap Real TT",
// PL7I).
#include <array>
#include <string>

#include "reports/kernel/open.h"
#include "reports/kernel/sink.h"
#include "reports/kernel/period.h"
#include "storage/date.h"

namespace reports::receipts {

struct RealParams {
    std::string branch;    // 6; selects rows in PL7I only
    std::string customer;  // prefix
    std::string nota;      // prefix (PL7I)
    std::string tipe;      // prefix
    Period period;
};

// The month columns: M0 is the end date's month, M1..M3 the three calendar months
// before it, M4 the month before those ("s/d": it and older).
std::array<storage::Date, 5> real_months(storage::Date end);
// The eight month labels of the heading (15 characters each).
std::string real_month_labels(storage::Date end);

// Opens SETUP, SALES, TIPE and the ledger: PL7T in PIUTANG1 order; PL7I as "target"
// (PIUTANG6) and "master" (PIUTANG3).
bool pl7t_open(LedgerTables& t);
bool pl7i_open(LedgerTables& t);
void pl7t_text(const LedgerTables& t, const RealParams& p, Sink& out);
void pl7i_text(const LedgerTables& t, const RealParams& p, Sink& out);
void PL7T();
void PL7I();

}  // namespace reports::receipts
