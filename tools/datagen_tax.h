#pragma once
// Demo rows of the tax-invoice tables: the tax register Pajak and the tax-invoice tables
// CORETAX0 / CORETAX1 for a few invoices of a generated ledger (CORETAX2 and CORETAX5
// are created empty).
#include <string>

namespace datagen {

struct TaxSummary {
    long pajak = 0;     // Pajak rows
    long coretax = 0;   // CORETAX0 headers (one CORETAX1 line each)
};

// Reads the invoice rows of <dir>/DATA/PIUTANG.DBF and writes the five tax tables with
// their index files beside it: of the first `invoices` invoices, every other one gets a
// tax-register row, the others a tax invoice in CORETAX0/CORETAX1. Existing tables of
// those names are replaced. Throws on I/O errors.
TaxSummary write_tax_tables(const std::string& dir, long invoices = 12);

}  // namespace datagen
