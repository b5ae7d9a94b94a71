#pragma once
// Opening a report's tables: the books' opener (each shared with the 5-second retry and
// its index files; when one fails every table is closed). A report keeps the areas it
// reads in a struct of its own and hands them to its gathering.
#include <string>
#include <string_view>
#include <vector>

#include "books/sales_tables.h"
#include "books/tables.h"
#include "storage/workarea.h"

namespace reports {

using books::open_tables;
using books::TableOpen;

// The tables most reports read: the ledger in the report's order, the customers, the
// salesmen, the customer groups, the giro register, the deposits, the settings and the
// sale types (the ones a report goes without are null).
struct LedgerTables {
    storage::WorkArea* ledger = nullptr;
    storage::WorkArea* customers = nullptr;
    storage::WorkArea* salesmen = nullptr;
    storage::WorkArea* groups = nullptr;   // OTL_GRP
    storage::WorkArea* members = nullptr;  // OTL_MBR
    storage::WorkArea* giros = nullptr;    // GIRO, the giro register
    storage::WorkArea* deposits = nullptr; // TITIPAN, the customers' deposits
    storage::WorkArea* settings = nullptr; // SETUP
    storage::WorkArea* types = nullptr;    // TIPE, the sale types
};

// A table to open and where its area is kept (null: opened for the shared lookups of
// the shell and the books alone, which find it themselves).
struct AreaOpen {
    storage::WorkArea** into;
    std::string table;
    std::vector<std::string> indexes;  // the first controls the order
    std::string alias = {};            // default: the table name
};
// Opens each table in turn as open_tables does and keeps each area where it is asked
// to; false when one fails (every table of the run is closed, the message shown).
bool open_areas(const std::vector<AreaOpen>& tables);

// The ledger PIUTANG and the giro register GIRO in the order given (the index's number),
// as books::open_piutang and books::open_giro open them: the area, or null (the message
// has been shown).
storage::WorkArea* open_ledger(int order, std::string_view alias = {});
storage::WorkArea* open_register(int order, std::string_view alias = {});

}  // namespace reports
