#pragma once
// The giro register GIRO and its split tables GIRO_PI and GIRO_RL: layouts, index
// files, opening and creating them, the kinds of register rows and the balance of an
// instrument.
#include <string>
#include <string_view>

#include "books/ledger.h"
#include "storage/decimal.h"

namespace storage {
class WorkArea;
}

namespace books {

const books::TableLayout& giro_layout();
enum GiroOrder { GIRO1 = 1, GIRO2, GIRO3, GIRO4, GIRO5, GIRO6, GIRO7 };
// Opens GIRO shared with its seven index files; `order` selects the controlling one.
bool open_giro(int order = GIRO1, std::string_view alias = {});

const books::TableLayout& giro_pi_layout();
enum GiroPiOrder { GIRO_PI1 = 1, GIRO_PI2 };
bool open_giro_pi(int order = GIRO_PI1, std::string_view alias = {});

const books::TableLayout& giro_rl_layout();
enum GiroRlOrder { GIRO_RL1 = 1, GIRO_RL2 };
bool open_giro_rl(int order = GIRO_RL1, std::string_view alias = {});

// Creates GIRO, GIRO_PI and GIRO_RL empty with their index files.
void create_giro_tables(const std::string& dir);

// Kinds of register rows (FORM), from data/record_kinds.h.
using data::kGiroC;
using data::kGiroCarried;
using data::kGiroL;
using data::kGiroMinus;
using data::kGiroPlus;
using data::kGiroZero;
using data::kRetrC;
using data::kRetrCarried;
using data::kRetrL;
using data::kRetrMinus;
using data::kRetrPlus;
using data::kRetrZero;

// Class of a received instrument: the beginning of KET.
inline constexpr std::string_view kClassGiro = "GIRO";
inline constexpr std::string_view kClassTransfer = "TRSO";
inline constexpr std::string_view kClassCash = "CSHO";
inline constexpr std::string_view kClassVoucher = "VOUCHER";

// True for the return-note kinds (FORM beginning "RETR").
bool is_return_kind(std::string_view form);
// The use kind a receipt line writes: "RETR-" for a code beginning with "R", else "GIRO-".
using data::use_kind;

// Sums of one instrument over its register rows (all kinds). The use rows ("GIRO-",
// "RETR-") of the receipt `skip_receipt` (branch + number, 13 characters) are left out
// when it is given; other kinds under the same branch and number (a reversing
// journal's) still count. The area (alias GIRO by default) needs Giro2 attached as its second
// index; its order and position are kept.
struct NoteSums {
    storage::Decimal debet{0, 2};
    storage::Decimal kredit{0, 2};
    storage::Decimal balance() const { return debet - kredit; }
};
NoteSums note_sums(storage::WorkArea& giro, std::string_view nomor, std::string_view skip_receipt = {});
storage::Decimal note_balance(storage::WorkArea& giro, std::string_view nomor, std::string_view skip_receipt = {});
// The same in the area of that alias; zero sums when it is not open.
NoteSums note_sums(std::string_view nomor, std::string_view skip_receipt = {}, std::string_view alias = "GIRO");
storage::Decimal note_balance(std::string_view nomor, std::string_view skip_receipt = {},
                              std::string_view alias = "GIRO");

// Makes the row of `form` in `a` (a register table on an index over FORM+NOMOR)
// and the 20-character number current under its record lock: the row there is, or a new
// one with FORM, NOMOR and REALISASI set. False when the lock or the append failed.
bool lock_register_row(storage::WorkArea& a, std::string_view form, const std::string& nomor20);

// Positions the register area `g` on the instrument row ("GIRO+") of the 20-character
// number (sought on Giro1) when no receipt has used the number (no "GIRO-" row on
// Giro2). False when the number is used or has no instrument row.
bool seek_unused_instrument(storage::WorkArea& g, const std::string& nomor20);

}  // namespace books
