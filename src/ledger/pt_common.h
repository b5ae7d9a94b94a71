#pragma once
// What the receivable entry and the reversing journal share: opening their tables, the
// invoice lookup of the invoice field, the key help and the rewrite of an invoice's
// header data on its other rows.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/date.h"

namespace ledger {

// Opens a table shared along the search path (BUKAFILE, wait 5) under the alias and
// attaches the index files in order. False (the area closed again) on failure.
bool open_indexed(std::string_view table, std::string_view alias, const std::vector<std::string>& indexes);

// The "?" lookup of an invoice field over PIUTANG in its current order (columns
// "INVOICE", "TT", "Relasi"), at the text before the "?". The text takes the invoice
// chosen; false on Esc (the text keeps what stood before the "?").
bool ask_invoice(std::string& nota);

// A key help line: each pair's key in the key colour, then its text, one after another.
void key_help(int row, int col, std::initializer_list<std::pair<const char*, const char*>> pairs,
              std::string_view key_colour, std::string_view text_colour);

// The header data of an invoice as its rows carry them.
struct InvoiceHead {
    std::string nota, relasi, tipe, sales, kdcb, code_id, pajak;
    storage::Date tempo;
};

// Rewrites the header data on the invoice's rows of the given kinds (PIUTANG open, its
// PIUTANG3 attached): customer, type and salesman on every one of them; the branch only
// on the invoice's own rows ("PIUT+", "PIUTP"), since on a credit row it is half of the
// receipt's or journal's key; the due date and the company too when `due_and_company`.
// Each row under its record lock. False when a lock failed.
bool rewrite_invoice_rows(const InvoiceHead& h, std::initializer_list<std::string_view> kinds, bool due_and_company);

}  // namespace ledger
