// Fuzzes the expression compiler and evaluator: the input is the expression text,
// compiled against a record of every field type (narrow and the widest numbers) and,
// when it compiles, evaluated as a value, a key and a condition. A storage::Error is
// an answer; a crash, a sanitizer report or a hang is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/decimal.h"
#include "storage/error.h"
#include "storage/expr.h"

namespace {

using storage::Decimal;
using storage::FieldBinding;
using storage::Type;
using storage::Value;

std::optional<FieldBinding> resolve(std::string_view alias, std::string_view name) {
    if (!alias.empty() && alias != "FIELD" && alias != "field" && alias != "A") return std::nullopt;
    std::string n(name);
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (n == "KODE") return FieldBinding{Type::Char, 9, 0, [] { return Value::text("A001     "); }};
    if (n == "NOTA") return FieldBinding{Type::Char, 20, 0, [] { return Value::text(std::string(20, ' ')); }};
    if (n == "DEBET")
        return FieldBinding{Type::Num, 16, 2, [] { return Value::num(*Decimal::parse("9999999999999.99")); }};
    if (n == "KREDIT") return FieldBinding{Type::Num, 16, 2, [] { return Value::num(*Decimal::parse("-0.01")); }};
    if (n == "BESAR")
        return FieldBinding{Type::Num, 20, 0, [] { return Value::num(*Decimal::parse("99999999999999999999")); }};
    if (n == "HALUS")
        return FieldBinding{Type::Num, 20, 18, [] { return Value::num(*Decimal::parse("0.999999999999999999")); }};
    if (n == "TANGGAL")
        return FieldBinding{Type::Date, 8, 0, [] { return Value::date(*storage::Date::from_ymd(2026, 12, 31)); }};
    if (n == "KOSONG") return FieldBinding{Type::Date, 8, 0, [] { return Value::date(storage::Date()); }};
    if (n == "LUNAS") return FieldBinding{Type::Logical, 1, 0, [] { return Value::logical(true); }};
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        storage::Expr e = storage::Expr::compile(text, resolve);
        (void)e.eval();
        try {
            (void)e.eval_key();
        } catch (const storage::Error&) {
        }
        (void)e.eval_bool();
    } catch (const storage::Error&) {
    }
    return 0;
}
