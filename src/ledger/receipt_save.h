#pragma once
// Writing a receipt: its TT_DTL lines, the register's use rows of the numbered payments
// and its TT_HDR row. The receipt entry and the import from a workbook save this way.
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"

namespace storage {
class WorkArea;
}

namespace ledger {

// One line of a receipt as it is saved.
struct ReceiptLine {
    std::string code_id, nota, id, nomor, relasi, ktr;
    storage::Decimal kredit{0, 2};
    storage::Date giro;
    bool saved = false;       // written to TT_DTL
    bool registered = false;  // its number gets a "GIRO-" or "RETR-" use row in GIRO
};

// The register area (GIRO on Giro2) standing on the row of a number: its "GIRO+",
// "GIROL", "RETR+" or "RETRL" row, else the balance a register purge carried ("GIRO ",
// "RETR "); null when it has none.
storage::WorkArea* seek_note(std::string_view nomor);

// Locks the register row (seek_note) of every number the registered lines use, in the
// order of the numbers, so that two receipts on the same giro save one after the other
// and never wait for each other. Inside a save the locks last to its end. Numbers
// without a register row are passed over; GIRO is left on Giro2. False when a lock
// failed.
bool lock_notes(const std::vector<ReceiptLine>& lines);

// Saves the lines of receipt (kdcb, tt) by pairing: TT_DTL (on TT_DTL1) numbered by their
// place, then the receipt's own use rows of GIRO (on Giro3, left on Giro2), its numbers
// locked first (lock_notes); rows of other kinds under the same branch and number stay.
// False when a lock or an append failed.
bool save_receipt_lines(const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                        const std::vector<ReceiptLine>& lines, storage::Date today, const std::string& nik);

// Dates the receipt's TT_HDR row, appending it (checked today by `nik`) when missing;
// TT_HDR is left on TT_HDR1. False when the lock or the append failed.
bool save_receipt_header(const std::string& kdcb, const std::string& tt, storage::Date tanggal, storage::Date today,
                         const std::string& nik);

}  // namespace ledger
