#pragma once
// Key and condition expressions: compiled once from their text, evaluated per record.
//
// Grammar: field names in any case, bare or as FIELD->name or alias->name; "+" on
// text (and numbers, dates + days); "-" ; "*" "/" ; comparisons = == != <> # < <= > >= $ ;
// .AND. .OR. .NOT. (and "!"); parentheses; literals "text" 'text' 12.5 .T. .F.;
// functions DTOS LEFT RIGHT SUBSTR STR VAL UPPER TRIM RTRIM ALLTRIM IIF.
// Anything else is refused: Error(ErrorKind::Expression) whose text names the
// expression and the position (1-based column).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/value.h"

namespace storage {

// What a field reference resolves to at compile time.
struct FieldBinding {
    Type type = Type::Char;
    int length = 0;    // width of the field
    int decimals = 0;  // numeric fields
    std::function<Value()> get;  // reads the field of the current record when called
};

// Resolves alias ("" when none, or "FIELD") and field name (as written); nullopt when
// unknown, which makes compile() fail with the expression and position.
using Resolver = std::function<std::optional<FieldBinding>(std::string_view alias, std::string_view name)>;

class Expr {
public:
    Expr() = default;
    static Expr compile(std::string_view text, const Resolver& resolve);

    Value eval() const;
    // Convenience: the expression must give this type, else Error(Expression).
    std::string eval_text() const;
    bool eval_bool() const;
    // The index key of the current record: key_text(eval(), width(), decimals()).
    std::string eval_key() const;

    const std::string& text() const { return text_; }
    bool empty() const { return !root_; }
    // Static result type and, for text, its width (for a key length); computed at compile.
    Type type() const { return type_; }
    int width() const { return width_; }
    int decimals() const { return decimals_; }

    struct Node;

private:
    std::string text_;
    std::shared_ptr<const Node> root_;
    Type type_ = Type::Char;
    int width_ = 0;
    int decimals_ = 0;
};

// Index key text of a value: text as it is, dates "YYYYMMDD", logicals "T"/"F",
// numbers right-aligned in the given width and decimals.
std::string key_text(const Value& v, int width, int decimals);

}  // namespace storage
