#pragma once
// src/books/: the tables the subsystems share, their layouts and openers: the ledger
// and receipts (this file), the giro register, payment codes, tax invoices, the branch
// sales tables and the exchange files, all in namespace books.
//
// The receivable ledger PIUTANG and the receipt tables TT_HDR, TT_DTL and TT_TN: their
// layouts, index files, opening with the index files attached, creating them empty,
// and the balance of an invoice.
#include <string>
#include <string_view>
#include <vector>

#include "books/tables.h"
#include "data/record_kinds.h"
#include "data/text.h"
#include "storage/dbf.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace books {

// ---- PIUTANG ----------------------------------------------------------------------
const TableLayout& piutang_layout();
// Order numbers of the index files as open_table attaches them.
enum PiutangOrder { PIUTANG1 = 1, PIUTANG2, PIUTANG3, PIUTANG4, PIUTANG5, PIUTANG6, PIUTANG7, PIUTANG8 };
bool open_piutang(int order = PIUTANG1, std::string_view alias = {});

// Kinds of ledger rows (FORM): "PIUT+", "PIUT-", "PIUT0", "PIUTP" (data/record_kinds.h).
using data::kPiutMinus;
using data::kPiutP;
using data::kPiutPlus;
using data::kPiutZero;

// Field widths of the ledger's layout, used to build seek keys and sort records.
inline constexpr int kRelasiWidth = 9;
inline constexpr int kTipeWidth = 2;
inline constexpr int kNotaWidth = 20;
inline constexpr int kSalesWidth = 4;
inline constexpr int kKdcbWidth = 6;
inline constexpr int kTtWidth = 7;
inline constexpr int kKtrWidth = 20;
inline constexpr int kNomorWidth = 20;
inline constexpr int kCodeIdWidth = 4;
inline constexpr int kFormWidth = 5;
inline constexpr int kJurnalWidth = 20;
// A date field as its raw bytes hold it (DTOS: "YYYYMMDD").
inline constexpr int kDateWidth = 8;

// Text padded with blanks (or cut) to the width; without leading and trailing blanks.
using data::pad;
using data::trim;

// Sums of one invoice over all its rows (all kinds, all branches).
struct InvoiceSums {
    storage::Decimal debet{0, 2};
    storage::Decimal kredit{0, 2};
    storage::Decimal balance() const { return debet - kredit; }
};
// The sums of the invoice in the ledger area given (which must have
// PIUTANG3 attached as its third index); the area's order and position are kept.
InvoiceSums invoice_sums(storage::WorkArea& piutang, std::string_view nota);
storage::Decimal invoice_balance(storage::WorkArea& piutang, std::string_view nota);
// The same in the area of that alias; zero sums when it is not open.
InvoiceSums invoice_sums(std::string_view nota, std::string_view alias = "PIUTANG");
storage::Decimal invoice_balance(std::string_view nota, std::string_view alias = "PIUTANG");

// ---- Receipts ---------------------------------------------------------------------
const TableLayout& tt_hdr_layout();
enum TtHdrOrder { TT_HDR1 = 1, TT_HDR2 };
bool open_tt_hdr(int order = TT_HDR1, std::string_view alias = {});

const TableLayout& tt_dtl_layout();
enum TtDtlOrder { TT_DTL1 = 1, TT_DTL2, TT_DTL3 };
bool open_tt_dtl(int order = TT_DTL1, std::string_view alias = {});

const TableLayout& tt_tn_layout();
enum TtTnOrder { TT_TN1 = 1, TT_TN2, TT_TN3, TT_TN4 };
bool open_tt_tn(int order = TT_TN1, std::string_view alias = {});

// Receipt key (branch + number) as TT_HDR1, TT_DTL1 and Giro3 hold it.
std::string receipt_key(std::string_view kdcb, std::string_view tt);

// Creates PIUTANG, TT_HDR, TT_DTL and TT_TN empty with their index files.
void create_ledger_tables(const std::string& dir);

}  // namespace books
