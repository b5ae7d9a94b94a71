#pragma once
// Open receivable per customer group spread over the months of the year by due date (PL10).
#include <string>

#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}
namespace storage {
class WorkArea;
}

namespace reports::due {

// The open receivable per customer group (or customer of no group) and currency spread
// over the months of the year by due date (PL10).
struct Pl10Params {
    std::string company;   // prefix on CODE_ID, 4
    std::string customer;  // prefix, 9
    std::string group;     // prefix on the customer's KELOMPOK, 4
    std::string nota;      // "Surat Jalan" prefix
    std::string branch;    // prefix on KDCB, 6
    std::string sales;     // prefix on SALES, 4
    storage::Date d1, d2, d3;  // sales, due and receipts up to
    std::string tipe;      // type prefix
    std::string except;    // "Kecuali Tipe": types as stored
    bool giro = false;       // "Dengan Sisa Giro"
    int lines = 50;          // rows a page
    bool per_group = false;  // "Sub per Group": a row per member, a sub-total per group
    bool local = true;       // "Mata Uang Lokal": rupiah in thousands; else each invoice's currency
};

// The tables the report reads, as pl10_open opens them.
struct Pl10Tables {
    storage::WorkArea* ledger = nullptr;    // PIUTANG in PIUTANG1 order
    storage::WorkArea* giros = nullptr;     // GIRO in GIRO7 order
    storage::WorkArea* groups = nullptr;
    storage::WorkArea* members = nullptr;
    storage::WorkArea* customers = nullptr;
};
// Opens the report's tables (ledger on PIUTANG1, groups, giro register); false when
// one fails (all closed).
bool pl10_open(Pl10Tables& t);
// The text pages over the open tables; false when no ledger row begins with the
// customer prefix (nothing is written then).
bool pl10_text(const Pl10Tables& t, const Pl10Params& p, Sink& out);
// The same as a workbook sheet (not saved); false as above.
bool pl10_sheet(const Pl10Tables& t, const Pl10Params& p, sheet::Workbook& wb);
void PL10();

}  // namespace reports::due
