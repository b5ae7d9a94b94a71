#pragma once
// Payment codes of receipt lines: two letters, the first giving the family (B giro or
// transfer, C cash, R return, D deduction, discount or tax, F free goods and fees).
// The settings rows that govern a code are read from the SETUP area (alias "Setup"),
// which the caller has opened.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/decimal.h"

namespace books {

// ---- classes ----------------------------------------------------------------------
// The class digit of a code ('1' giro and transfer, '2' cash, '3' return, '4' discount,
// '5' cost, '6' tax, '7' free goods and fees): column 1 of the value of the SETUP row
// chr(253) + code; '7' when the code has no row.
char class_digit(std::string_view code);
// class_digit of the codes of a pass over many rows, each code's row read once.
class ClassDigits {
public:
    char operator()(std::string_view code);

private:
    std::vector<char> known_ = std::vector<char>(1 << 16, 0);  // by the code's two bytes; 0: not read yet
};
// True when the code has its chr(253) row (a valid code).
bool code_exists(std::string_view code);
// The code's name: columns 2 to 18 of its row (17 characters); empty when none.
std::string code_name(std::string_view code);
// Every payment code as the pick list shows it: characters 2 to 10 of the key, a blank,
// the first 25 characters of the value.
std::vector<std::string> code_list();
// Columns of the receipt form, by the code itself.
enum class FormColumn { Cash, Giro, Transfer, Return, Discount, Cost, Tax, FS, FB };
FormColumn form_column(std::string_view code);

// ---- settings rows ------------------------------------------------------------------
// "ISINOMOR" + code: the code takes a registered number.
bool ISINOMOR(std::string_view code);
// The trimmed values of the "KHUSUS_" + code rows (empty: the code is free for every type).
std::vector<std::string> KHUSUS(std::string_view code);
// True when the code may be used on an invoice of this type: no "KHUSUS_" rows, or the
// trimmed type begins with the trimmed value of one of them.
bool khusus_allows(std::string_view code, std::string_view tipe);

// "MAXDC" + the first two characters of the branch + "_" + code: a ceiling on a line's
// amount. '+' a value, '%' a percentage of the invoice's total debit.
struct Ceiling {
    char kind = '+';
    storage::Decimal value{0, 2};
    // The ceiling for an invoice of this total debit (a percentage rounded to cents).
    storage::Decimal limit(storage::Decimal invoice_debit) const;
};
std::optional<Ceiling> MAXDC(std::string_view branch, std::string_view code);

// ---- register kinds -----------------------------------------------------------------
// What register row a numbered code needs.
enum class RegisterNeed { Cash, GiroOrTransfer, Giro, Return, Voucher };
RegisterNeed register_need(std::string_view code);
// The refusal of a register row (its FORM and KET) for the code, or nothing when it
// matches. `alert` refusals are shown in an alert box and keep the number; the others go
// to row 24 and blank it.
struct KindRefusal {
    std::string text;
    bool alert = false;
};
std::optional<KindRefusal> kind_refusal(std::string_view code, std::string_view form, std::string_view ket);

// ---- receipt numbering and line limit -------------------------------------------------
// The line limit: "MAXITT" (100 without the row).
int MAXITT();

}  // namespace books
