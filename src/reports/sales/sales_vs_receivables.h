#pragma once
// Sales against receivables: the sales invoices of a period whose value in the branch
// sales tables differs from what the ledger (or, for a return, the return-note
// register) holds for them; and the routine that adds the missing ledger rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/sales_tables.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace reports::sales {

struct PpjRow {
    std::string invoice, relasi, p_relasi;
    storage::Date tanggal, p_tanggal, tempo, p_tempo;
    storage::Decimal sales{0, 2}, piutang{0, 2};  // sales: negative for a return
    bool retur = false;
};

// The tables of the comparison as opened.
struct PpjTables {
    storage::WorkArea* settings = nullptr;   // Setup
    storage::WorkArea* customers = nullptr;  // Relasi
    storage::WorkArea* ledger = nullptr;     // PIUTANG by NOTA + FORM
    storage::WorkArea* giros = nullptr;      // GIRO, the return notes by FORM + NOMOR
    books::SalesAreas sales;                 // the branch's headers by date, lines by kind + number
};

// Opens Setup, Relasi, the ledger by NOTA + FORM, the giro register and the sales tables
// of the branch letter (invoices by date, lines by kind + number); nothing (all closed)
// when one fails.
std::optional<PpjTables> ppj_open(std::string_view letter);
// The invoices dated start..end (no NOMOR_ID) whose whole rupiahs differ.
std::vector<PpjRow> ppj_rows(const PpjTables& t, storage::Date start, storage::Date end);
// Pages of 50 lines with the running totals at each page end.
void ppj_text(storage::Date start, storage::Date end, const std::vector<PpjRow>& rows, Sink& out);

// A sale with no ledger row at all and a value other than zero.
struct GenpiutCandidate {
    std::uint32_t recno = 0;
    std::string invoice;
    storage::Decimal value{0, 2};
};
// The candidates from the first invoice dated on or after start up to end.
std::vector<GenpiutCandidate> genpiut_candidates(const PpjTables& t, storage::Date start, storage::Date end);
// Appends the "PIUT+" row of the candidate's invoice; false when the append failed or
// another workstation added a row for the invoice meanwhile.
bool genpiut_add(const PpjTables& t, const GenpiutCandidate& c);

void PPJ();
void GENPIUT();

}  // namespace reports::sales
