#pragma once
// What the receivable entry and the reversing journal share with the ledger's other
// entry screens: opening their tables, the screen's title and texts, the invoice,
// customer, salesman and company fields, and the rewrite of an invoice's header data
// on its other rows.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/lookups.h"
#include "storage/date.h"
#include "storage/workarea.h"

namespace screen {
class Field;
}  // namespace screen

namespace ledger {

// Colours of the receivable entry and the reversing journal: screen, header fields, grid
// and key help.
namespace pt_colours {
inline constexpr const char* kColour = "w+/b";
inline constexpr const char* kFieldColour = "gr+/b,n/w";
inline constexpr const char* kGridColour = "w+/b,n/w";
inline constexpr const char* kKeyColour = "gr+/b";
}  // namespace pt_colours


// The "?" lookup of an invoice field over PIUTANG in its current order (columns
// "INVOICE", "TT", "Relasi"), at the text before the "?". The text takes the invoice
// chosen; false on Esc (the text keeps what stood before the "?").
bool ask_invoice(std::string& nota);

// The invoice field of the two entries: "?" looks the invoice up (the field keeps the
// text on Esc); a blank is refused; otherwise the invoice, padded to its width, goes into
// the field and `nota`.
bool take_invoice(screen::Field& fld, std::string& nota);

// The entries' screen: rows 1 to 23 cleared in the colour, the title centred on `row` in
// "gr+/b".
void draw_title(std::string_view title, std::string_view colour, int row = 1);
// Text at a place, cut or padded with blanks to the width, in the colour (the entries'
// screen colour by default).
void show_text(int row, int col, std::string text, int width, std::string_view colour = pt_colours::kColour);

// Runs the body of a routine: a failure of the tables or the screen ends it with its
// message under the title; then the tables are closed.
void run_guarded(std::string_view title, const std::function<void()>& body);
// Runs the body of an entry screen with the screen saved and the colour set: a failure
// of the tables or the screen ends it with its message under the title; then the tables
// are closed and the screen restored.
void run_entry(std::string_view colour, std::string_view title, const std::function<void()>& body);

// The "?" lookup of a register number over GIRO (in the order the caller set): number,
// receipt, due date, text, debit and credit.
shell::Lookup note_lookup();

// The header data of an invoice as its rows carry them.
struct InvoiceHead {
    std::string nota, relasi, tipe, sales, kdcb, code_id, pajak;
    storage::Date tempo;
};

// The header data of the invoice row the area stands on: customer, salesman, type,
// company, due date and branch.
void take_head(storage::WorkArea& a, InvoiceHead& h);
// The company's name lines of a loaded invoice (the picker shown without asking).
void company_lines(std::string code_id, std::vector<std::string>& company);
// The company field's check: the company picker on the field's text, which is padded
// to its width after; the name lines go into `company` when the code is taken.
bool take_company(screen::Field& fld, std::vector<std::string>& company);

// The customer field's check: the customer lookup on the field's text; the code found
// goes into the field and `relasi` (the field keeps its text when none is).
bool take_customer(screen::Field& fld, std::string& relasi);

// The salesman check of a salesman field: "?" opens the lookup over the salesmen's area;
// blank or unknown is refused. The code is padded to its width.
bool CSALES(storage::WorkArea& sales, std::string& code);

// The tables both entries use: RELASI, PIUTANG (PIUTANG3 controlling), SETUP, TIPE and
// GENERAL; nullopt when one did not open.
struct EntryAreas {
    storage::WorkArea& relasi;
    storage::WorkArea& piutang;
    storage::WorkArea& setup;
    storage::WorkArea& tipe;
    storage::WorkArea& general;
};
std::optional<EntryAreas> open_entry_tables();

// The header data a row of the invoice is written with: customer, type, invoice,
// salesman, branch, company and operator.
void put_head(storage::WorkArea& r, const InvoiceHead& h, std::string_view nik);

// Rewrites the header data on the invoice's rows of the given kinds in the ledger area
// `t.piutang` (its PIUTANG3 attached; its order and place are kept): customer, type and
// salesman on every one of them; the branch only on the invoice's own rows ("PIUT+",
// "PIUTP"), since on a credit row it is half of the receipt's or journal's key; the due
// date and the company too when `due_and_company`. Each row under its record lock. A
// posted receipt's row moved to another customer moves its amount between the
// customers' balances (t.relasi); `receipts` is the open TT_HDR area, or null for one
// opened meanwhile. False when a lock failed.
bool rewrite_invoice_rows(const EntryAreas& t, storage::WorkArea* receipts, const InvoiceHead& h,
                          std::initializer_list<std::string_view> kinds, bool due_and_company);

}  // namespace ledger
