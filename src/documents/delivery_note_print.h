#pragma once
// Delivery-note printing: a sales document of a branch's sales tables printed on the
// text printer (once, unless the user holds "\ACC" or the note is of kind "JUALP") or
// shown as report pages; the printer copy marks the note printed.
#include <string>
#include <string_view>

namespace storage {
class WorkArea;
}

namespace documents {

// The tables a note is printed from: the letter's headers (Invoice) and lines (Kartu),
// the items, the remarks, the customers and the users.
struct NoteTables {
    storage::WorkArea& invoice;
    storage::WorkArea& kartu;
    storage::WorkArea& mastbrj;
    storage::WorkArea& catatan;
    storage::WorkArea& relasi;
    storage::WorkArea& transak;
};

struct NoteOptions {
    bool netto = false;        // header discounts taken into the unit prices
    bool disc = true;          // discount columns printed
    bool ppn = false;          // prices without tax, tax line added
    bool tanpa_harga = false;  // every price and amount as zero, no words
    bool keterangan = true;    // shipping terms printed
};

inline constexpr std::string_view kPrintedOnce = "SJ hanya boleh dicetak sekali saja";

// The printed bytes of the delivery note whose header the Invoice area stands on (Setup
// open). With `attachment`, the warehouse attachment instead (empty when the note has
// one warehouse or none).
std::string note_bytes(const NoteTables& t, const NoteOptions& o, bool attachment = false);

// Whether the printer copy of the note the Invoice area stands on is allowed now.
bool may_print(std::string_view form, bool printed);

// The menu entry "Cetak Surat Jalan".
void STK2E();

}  // namespace documents
