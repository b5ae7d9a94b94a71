#pragma once
// The kinds of ledger rows (FORM of PIUTANG) and of giro-register rows (FORM of GIRO),
// and the register's use row of a receipt line: the receipt writer of books/ and the
// ledger repair here write it alike. books/ takes these names over as its own.
#include <string_view>

#include "storage/date.h"
#include "storage/decimal.h"

namespace storage {
class WorkArea;
}

namespace data {

// Kinds of ledger rows.
inline constexpr std::string_view kPiutPlus = "PIUT+";   // invoice
inline constexpr std::string_view kPiutMinus = "PIUT-";  // payment or credit
inline constexpr std::string_view kPiutZero = "PIUT0";   // reversing journal
inline constexpr std::string_view kPiutP = "PIUTP";      // receivable outside the normal way

// Kinds of register rows.
inline constexpr std::string_view kGiroPlus = "GIRO+";   // received
inline constexpr std::string_view kGiroMinus = "GIRO-";  // used on a receipt
inline constexpr std::string_view kGiroZero = "GIRO0";   // used by a reversing journal
inline constexpr std::string_view kGiroC = "GIROC";      // passed to another branch or written off
inline constexpr std::string_view kGiroL = "GIROL";      // held for another branch
inline constexpr std::string_view kRetrPlus = "RETR+";
inline constexpr std::string_view kRetrMinus = "RETR-";
inline constexpr std::string_view kRetrZero = "RETR0";
inline constexpr std::string_view kRetrC = "RETRC";
inline constexpr std::string_view kRetrL = "RETRL";
inline constexpr std::string_view kGiroCarried = "GIRO ";
inline constexpr std::string_view kRetrCarried = "RETR ";

// The use kind a receipt line writes: "RETR-" for a code beginning with "R", else "GIRO-".
std::string_view use_kind(std::string_view code);

// A receipt line's use of a registered number: the register row that spends it.
struct UseRow {
    std::string_view form;  // use_kind of the line's code
    std::string_view nomor, kdcb, tt, relasi, ket, code_id;
    std::string_view nota;      // the invoice paid (JURNAL)
    storage::Date tanggal;      // the receipt's date (also TG_TERIMA)
    storage::Decimal kredit{0, 2};
    storage::Date audit;        // the day written
    std::string_view operator_nik;
};
// Writes the row's fields into the register area's current record (locked by the
// caller); DEBET is zero.
void put_use_row(storage::WorkArea& a, const UseRow& r);

}  // namespace data
