#pragma once
// Demo rows of the sales side: delivery notes in the own branch's sales tables (and in
// the set of branch "S") for a few invoices of a generated ledger, the item master, a
// remark, the free-cash tables and settings, and two late-payment approval requests.
#include <string>

namespace datagen {

struct SalesSummary {
    long notes = 0;  // headers per branch set
    long lines = 0;  // item lines per branch set
};

// Reads the invoice rows of <dir>/DATA/PIUTANG.DBF and writes, beside it, INVOICE and
// KSTOCK (and StockiS, StockkS) with one note per invoice for the first `notes`
// invoices, mastbrj, Catatan, grup_f2, FREECH1, FREECH2 and KIRIMAPP with their index
// files; adds the free-cash counter and rates to SETUP. Throws on I/O errors.
SalesSummary write_sales_tables(const std::string& dir, long notes = 8);

}  // namespace datagen
