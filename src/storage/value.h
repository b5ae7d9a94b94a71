#pragma once
// A value of an expression: text, number, date or logical.
#include <string>

#include "storage/date.h"
#include "storage/decimal.h"

namespace storage {

enum class Type { Char, Num, Date, Logical };

struct Value {
    Type type = Type::Char;
    std::string s;   // Char
    Decimal n;       // Num (exact; products and quotients rounded to 8 decimals)
    storage::Date d; // Date
    bool b = false;  // Logical

    static Value text(std::string v) { Value x; x.type = Type::Char; x.s = std::move(v); return x; }
    static Value num(Decimal v) { Value x; x.type = Type::Num; x.n = v; return x; }
    static Value date(storage::Date v) { Value x; x.type = Type::Date; x.d = v; return x; }
    static Value logical(bool v) { Value x; x.type = Type::Logical; x.b = v; return x; }
};

}  // namespace storage
