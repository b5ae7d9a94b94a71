#pragma once
// Writing receipts: the receipt line, its TT_DTL rows, the register's use rows of the
// numbered payments, the TT_HDR row, and the posting of the lines into the ledger as
// "PIUT-" rows with the customers' balances. The receipt entry, the receipt import, the
// form print and the deduction realisation all write receipts this way.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"

namespace storage {
class WorkArea;
}

namespace books {

// One line of a receipt.
struct ReceiptLine {
    std::string code_id, nota, id, nomor, relasi, ktr;
    storage::Decimal kredit{0, 2};
    storage::Date giro;                // due date of the giro or note
    std::string tipe, sales, pajak, urut;  // of its invoice and place, as posted
    bool saved = false;       // written to TT_DTL
    bool registered = false;  // its number gets a "GIRO-" or "RETR-" use row in GIRO
};

// What a receipt's lines are: payments (with a giro or note number and its due date,
// posted with the customer's balance) or a realised deduction (invoice, code and
// amount only, also lowering the customer's balance).
enum class ReceiptKind { Payment, Deduction };

// The row of a number in the register: its "GIRO+", "GIROL", "RETR+" or "RETRL" row,
// else the balance a register purge carried ("GIRO ", "RETR ").
struct NoteRow {
    std::uint32_t recno = 0;
    std::string form, ket, relasi;
    storage::Date tanggal;  // the due date
    bool realisasi = false;
};
// The number's row in the register area (GIRO), sought on Giro2; the area's order and
// place are left as they were. Nullopt when the number has none.
std::optional<NoteRow> find_note(storage::WorkArea& giro, std::string_view nomor);

// The areas a receipt is written into, each opened by the routine that writes it:
// RELASI may be missing (no customer's balance is kept then); the others are needed
// by the functions that name them below.
struct ReceiptAreas {
    storage::WorkArea* tt_hdr = nullptr;
    storage::WorkArea* tt_dtl = nullptr;
    storage::WorkArea* giro = nullptr;
    storage::WorkArea* piutang = nullptr;
    storage::WorkArea* relasi = nullptr;
};

// Locks the register row (find_note) of every number the registered lines use, in the
// order of the numbers, so that two receipts on the same giro save one after the other
// and never wait for each other. Inside a save the locks last to its end. Numbers
// without a register row are passed over. False when a lock failed.
bool lock_notes(storage::WorkArea& giro, const std::vector<ReceiptLine>& lines);

// Saves the lines of receipt (kdcb, tt) into TT_DTL (on TT_DTL1) by pairing, numbered by
// their place: the `saved` lines of payments, every line of a deduction. False when a
// lock or an append failed.
bool save_receipt_details(storage::WorkArea& tt_dtl, const std::string& kdcb, const std::string& tt,
                          const std::vector<ReceiptLine>& lines, ReceiptKind kind = ReceiptKind::Payment);

// Saves the lines of receipt (kdcb, tt) by pairing: TT_DTL (save_receipt_details), then
// the receipt's own use rows of GIRO (on Giro3, its order kept), its numbers locked
// first (lock_notes); rows of other kinds under the same branch and number stay. False
// when a lock or an append failed.
bool save_receipt_lines(const ReceiptAreas& t, const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                        const std::vector<ReceiptLine>& lines, storage::Date today, const std::string& nik);

// Dates the receipt's TT_HDR row (and marks it printed when `printed`), appending it
// (checked today by `nik`) when missing; TT_HDR's order is kept. False when the lock or
// the append failed.
bool save_receipt_header(storage::WorkArea& tt_hdr, const std::string& kdcb, const std::string& tt,
                         storage::Date tanggal, storage::Date today, const std::string& nik, bool printed = false);

// Adds `add` to the customer's running balance (RELASI field SALDO) and subtracts `sub`,
// under the record lock; a missing customer, or no customers' area, changes nothing. The
// area is on its index on the code. False when the customer's record could not be
// locked (its cause told): the save that called it must not be kept.
bool UPDRELASI(storage::WorkArea* customers, std::string_view relasi, storage::Decimal add, storage::Decimal sub);

// Posts the lines of receipt (kdcb, tt) dated `tanggal` into PIUTANG: the receipt's
// "PIUT-" rows (on PIUTANG4) are re-used in order, the ones left over deleted, lines
// left over appended. Payment lines with an invoice and an amount are posted with their
// number, due dates, tax code and place, stamped (today, `nik`) when first written;
// deduction lines are all posted, with the invoice, code and amount only. Every amount is
// taken out of or given back to its customer's balance (t.relasi) as its row comes or
// goes. The order of PIUTANG is kept. False when a lock, an append or a customer's
// balance failed.
bool post_receipt(const ReceiptAreas& t, const std::string& kdcb, const std::string& tt, storage::Date tanggal,
                  const std::vector<ReceiptLine>& lines, ReceiptKind kind, storage::Date today, const std::string& nik);

}  // namespace books
