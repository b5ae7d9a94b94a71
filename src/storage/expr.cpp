/*
 * Compiles an expression over table fields into a typed tree and evaluates it against the fields'
 * current values. Compiler reads one token ahead. It parses by precedence (or, and, not, relation,
 * sum, product, unary, primary), checks operand types where they are known statically, and gives
 * each node a static width and decimals. Field names go through the caller's Resolver, which
 * supplies a getter. Expr::compile keeps the text and the root. Each eval walks the tree with an
 * Evaluator, and Field nodes call their getters at that moment. Errors at either stage are
 * Expression errors carrying a 1-based column, and eval_key pads or formats the result to the
 * width fixed at compile time.
 */
#include "storage/expr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "storage/error.h"

namespace storage {

namespace {

// Add, Sub, And and Or nodes hold two or more kids. Iif holds three, and SUBSTR and STR hold a
// count that parse_call checks against its table.
enum class Op : std::uint8_t {
    Lit,
    Field,
    Add,  // n-ary, folded left: text joins, numbers add, date + days
    Sub,  // n-ary, folded left
    Mul,
    Div,
    Neg,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Contains,
    And,  // n-ary, short-circuit
    Or,   // n-ary, short-circuit
    Not,
    Dtos,
    Left,
    Right,
    Substr,
    Str,
    Val,
    Upper,
    Trim,
    Alltrim,
    Iif,
};

// Every compile and evaluation error passes through here, so each message quotes the whole text
// and the 1-based column taken from a token or node.
[[noreturn]] void fail(const std::string& text, int pos, const std::string& what) {
    throw Error(ErrorKind::Expression,
                "Ekspresi salah: \"" + text + "\" pada posisi " + std::to_string(pos) + ": " + what);
}

// The trailing return is reached only for a value outside the four enumerators.
const char* type_name(Type t) {
    switch (t) {
        case Type::Char: return "teks";
        case Type::Num: return "angka";
        case Type::Date: return "tanggal";
        case Type::Logical: return "logika";
    }
    return "?";
}

// Integer and decimal digits of a numeric result computed from others.
int num_width(int int_digits, int decimals) { return int_digits + (decimals > 0 ? decimals + 1 : 0); }
// The inverse of num_width. Width 10 with 2 decimals leaves 7 integer digits (10 - 2 - 1 for the
// point); with 0 decimals all 10 are integer digits.
int int_digits(int width, int decimals) { return decimals > 0 ? width - decimals - 1 : width; }

// Text comparisons. "=" compares over the right side's length (an empty right side
// matches anything; a shorter left side counts as padded with blanks); "<" and ">"
// compare byte by byte with the shorter side padded with blanks.
int compare_padded(std::string_view a, std::string_view b) {
    // Missing bytes read as blanks, so "AB" and "AB  " compare equal. "AB" against "ABC" gives -1
    // because a blank is below 'C'. Bytes compare unsigned, so bytes above 127 sort after all
    // ASCII.
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// When a is at least as long as b, only a's first b.size() bytes count, so "ABCD" matches "AB".
// When a is shorter, b must start with a and have only blanks after it: "AB" matches "AB  " but
// not "ABC".
bool equal_prefix(std::string_view a, std::string_view b) {
    if (a.size() >= b.size()) return a.substr(0, b.size()) == b;
    if (b.substr(0, a.size()) != a) return false;
    return b.find_first_not_of(' ', a.size()) == std::string_view::npos;
}

// A product or quotient, exact, then rounded half away from zero to 8 decimals with
// trailing zero decimals dropped (so 1.1 * 3 is 3.3 and 2 / 3 is 0.66666667). nullopt
// when too large.
std::optional<Decimal> product_or_quotient(Decimal x, Decimal y, bool product) {
    // A quotient is requested at 8 decimals. A product can carry up to the sum of its operands'
    // scales, so it is brought to 8 decimals here.
    Decimal r;
    try {
        r = product ? x * y : Decimal::quotient(x, y, 8);
    } catch (const NumberTooLarge&) {
        return std::nullopt;
    }
    if (r.scale() > 8) r = r.rescaled(8);
    Wide units = r.wide_units();
    int scale = r.scale();
    // Stripping trailing zeros: 3.300 (units 3300, scale 3) becomes 33 at scale 1. The loop stops
    // at scale 0, so 200 keeps its zeros.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return Decimal::wide(units, scale);
}

// VAL: the leading number of a text (blanks, sign, digits, point, digits); 0 when none.
Decimal parse_leading(std::string_view s, bool& overflow) {
    // Blanks are skipped only before the sign. " -12.5x" gives -12.5 at scale 1, "abc" gives 0,
    // and a second point ends the number.
    overflow = false;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    Wide m = 0;
    int scale = 0;
    bool dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        // Once the mantissa already holds kMaxDigits digits, one more would not fit. An integer
        // digit reports overflow, while a decimal digit stops the scan and so is truncated, not
        // rounded.
        if (m >= pow10_wide(kMaxDigits - 1)) {
            if (dot) break;  // further decimals are dropped
            overflow = true;
            return Decimal();
        }
        m = m * 10 + (c - '0');
        if (dot) ++scale;
    }
    // The sign is applied after all digits are read, so "-0" gives a zero mantissa.
    return Decimal::wide(neg ? -m : m, scale);
}

// Days added to a date: whole days, within ten thousand years.
int days_of(Decimal n) { return static_cast<int>(std::clamp<Wide>(n.wide_int_part(), -3660000, 3660000)); }

// Widths and decimals given to STR: at most 255 (a longer text fits no field or key).
int clamp_width(Wide w) { return static_cast<int>(std::clamp<Wide>(w, -1, 255)); }

// "YYYYMMDD", eight blanks for an empty date (Date::dtos without the formatted print).
std::string dtos_of(Date d) {
    // An empty date still yields the fixed width of 8.
    if (d.empty()) return std::string(8, ' ');
    int y = d.year(), m = d.month(), day = d.day();
    // Years outside 0..9999 do not fit four digits and are left to the Date's own dtos.
    if (y < 0 || y > 9999) return d.dtos();
    // Built digit by digit: year 2024, month 3, day 7 give "20240307".
    char buf[8] = {static_cast<char>('0' + y / 1000),     static_cast<char>('0' + y / 100 % 10),
                   static_cast<char>('0' + y / 10 % 10),  static_cast<char>('0' + y % 10),
                   static_cast<char>('0' + m / 10),       static_cast<char>('0' + m % 10),
                   static_cast<char>('0' + day / 10),     static_cast<char>('0' + day % 10)};
    return std::string(buf, 8);
}

std::string str_of(Decimal n, int width, int decimals) {
    // A width below 1 falls back to 10 and negative decimals to 0. When to_field returns nothing,
    // the result is width asterisks, so width 3 gives "***".
    if (width < 1) width = 10;
    if (decimals < 0) decimals = 0;
    auto s = n.to_field(width, decimals);
    return s ? std::move(*s) : std::string(static_cast<std::size_t>(width), '*');
}

}  // namespace

// Shared by compiler and evaluator. Width and decimals are static estimates used for key width and
// STR; they are not checked against run-time values. Kids are owned by their parent.
struct Expr::Node {
    Op op = Op::Lit;
    Type type = Type::Char;  // static type (for an IIF of mixed branches: its first branch's)
    bool mixed = false;      // true when the type is only known at run time
    // Text: its length in bytes. Number: the total width including the point. Date: 8. Logical: 1.
    int width = 0;
    int decimals = 0;  // -1: the value's own (VAL)
    int pos = 1;       // 1-based column, for messages
    int height = 1;    // levels of nodes from here down, this one included
    Value lit;
    // Set only on Field nodes, from the Resolver. It runs on every evaluation, so each result
    // reads the field's current value.
    std::function<Value()> get;
    std::vector<std::unique_ptr<Node>> kids;
};

namespace {

using Node = Expr::Node;
using NodePtr = std::unique_ptr<Node>;

// Holds only a reference to the expression text, for messages. Each tree level costs one eval plus
// one eval_node frame, and kMaxHeight bounds the depth.
class Evaluator {
public:
    explicit Evaluator(const std::string& text) : text_(text) {}

    // Each nested evaluation has its own try, so a NumberTooLarge from Decimal arithmetic is
    // turned into an Error at the innermost node whose evaluation threw. The outer handlers do not
    // catch Error.
    Value eval(const Node& n) const {
        try {
            return eval_node(n);
        } catch (const NumberTooLarge& e) {
            fail(text_, n.pos, e.what());
        }
    }

    // The run-time type check, for operands whose type was mixed at compile time.
    [[noreturn]] void mismatch(int pos) const { fail(text_, pos, "tipe data tidak cocok"); }

private:
    const std::string& text_;

    Value eval_node(const Node& n) const {
        switch (n.op) {
            case Op::Lit: return n.lit;
            case Op::Field: return n.get();
            case Op::Add: {
                Value a = eval(*n.kids[0]);
                // The reserve uses the static width, since all later text kids are appended onto
                // the first one: "A"+"B"+"C" makes one value with two appends.
                if (a.type == Type::Char) a.s.reserve(static_cast<std::size_t>(n.width));
                for (std::size_t i = 1; i < n.kids.size(); ++i) add(a, eval(*n.kids[i]), n.kids[i]->pos);
                return a;
            }
            case Op::Sub: {
                Value a = eval(*n.kids[0]);
                for (std::size_t i = 1; i < n.kids.size(); ++i) sub(a, eval(*n.kids[i]), n.kids[i]->pos);
                return a;
            }
            case Op::Mul:
            case Op::Div: {
                Value a = eval(*n.kids[0]);
                Value b = eval(*n.kids[1]);
                if (a.type != Type::Num || b.type != Type::Num) mismatch(n.pos);
                // A zero divisor yields 0 at scale 0 instead of an error.
                if (n.op == Op::Div && b.n.is_zero()) return Value::num(Decimal());
                auto r = product_or_quotient(a.n, b.n, n.op == Op::Mul);
                if (!r) fail(text_, n.pos, "angka terlalu besar");
                return Value::num(*r);
            }
            case Op::Neg: {
                Value a = eval(*n.kids[0]);
                if (a.type != Type::Num) mismatch(n.pos);
                a.n = -a.n;
                return a;
            }
            case Op::Eq:
            case Op::ExactEq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
                return Value::logical(relation(n));
            case Op::Contains: {
                Value a = eval(*n.kids[0]);
                Value b = eval(*n.kids[1]);
                if (a.type != Type::Char || b.type != Type::Char) mismatch(n.pos);
                // An empty left side never counts as contained. "" $ "ABC" is false, although find
                // would match it at 0.
                return Value::logical(!a.s.empty() && b.s.find(a.s) != std::string::npos);
            }
            case Op::And:
                // Evaluation stops at the first kid that decides the result, so later kids, and
                // their run-time type checks, are not evaluated.
                for (const auto& k : n.kids)
                    if (!logical(*k)) return Value::logical(false);
                return Value::logical(true);
            case Op::Or:
                for (const auto& k : n.kids)
                    if (logical(*k)) return Value::logical(true);
                return Value::logical(false);
            case Op::Not: return Value::logical(!logical(*n.kids[0]));
            case Op::Dtos: {
                Value a = eval(*n.kids[0]);
                if (a.type != Type::Date) mismatch(n.pos);
                return Value::text(dtos_of(a.d));
            }
            case Op::Left:
            case Op::Right:
            case Op::Substr: return Value::text(cut(n));
            case Op::Str: {
                Value a = eval(*n.kids[0]);
                if (a.type != Type::Num) mismatch(n.pos);
                int width, decimals;
                if (n.kids.size() == 1) {
                    // With one argument and known static decimals, the operand's static width and
                    // decimals are used. For an operand from VAL (decimals -1) the value's own
                    // scale is used with 10 integer digits, so 1.25 gives width 13 with 2
                    // decimals.
                    decimals = n.kids[0]->decimals >= 0 ? n.kids[0]->decimals : a.n.scale();
                    width = n.kids[0]->decimals >= 0 ? n.kids[0]->width : num_width(10, decimals);
                } else {
                    // clamp_width limits both values to -1..255. str_of then turns a width below 1
                    // into 10 and negative decimals into 0.
                    width = clamp_width(integer(*n.kids[1]));
                    decimals = n.kids.size() > 2 ? clamp_width(integer(*n.kids[2])) : 0;
                }
                return Value::text(str_of(a.n, width, decimals));
            }
            case Op::Val: {
                Value a = eval(*n.kids[0]);
                if (a.type != Type::Char) mismatch(n.pos);
                bool overflow = false;
                Decimal d = parse_leading(a.s, overflow);
                // Unlike a failed parse, which yields 0, a leading number too long to hold is an
                // error.
                if (overflow) fail(text_, n.pos, "angka terlalu besar");
                return Value::num(d);
            }
            case Op::Upper: {
                Value a = eval(*n.kids[0]);
                if (a.type != Type::Char) mismatch(n.pos);
                // Only ASCII letters change case; other bytes pass unchanged.
                for (char& c : a.s)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                return a;
            }
            case Op::Trim:
            case Op::Alltrim: {
                Value a = eval(*n.kids[0]);
                if (a.type != Type::Char) mismatch(n.pos);
                std::size_t end = a.s.find_last_not_of(' ');
                // All-blank text becomes empty. Otherwise at least one non-blank remains, so the
                // leading find_first_not_of for ALLTRIM always finds a position.
                if (end == std::string::npos) {
                    a.s.clear();
                    return a;
                }
                a.s.resize(end + 1);
                if (n.op == Op::Alltrim) a.s.erase(0, a.s.find_first_not_of(' '));
                return a;
            }
            // Only the chosen branch is evaluated. With branches of different types the result
            // type can differ per call.
            case Op::Iif: return eval(logical(*n.kids[0]) ? *n.kids[1] : *n.kids[2]);
        }
        // Reached only for an op value outside the enumerators handled above.
        mismatch(n.pos);
    }

    bool logical(const Node& n) const {
        Value v = eval(n);
        if (v.type != Type::Logical) mismatch(n.pos);
        return v.b;
    }

    // Counts and positions: far beyond any text's length is as good as the limit.
    std::int64_t integer(const Node& n) const {
        Value v = eval(n);
        if (v.type != Type::Num) mismatch(n.pos);
        // Clamped to the 32-bit range so that cut's int64 arithmetic cannot overflow. A start of
        // -1e12 acts like INT32_MIN and counts from the start of the text.
        return static_cast<std::int64_t>(std::clamp<Wide>(v.n.wide_int_part(), INT32_MIN, INT32_MAX));
    }

    // A number plus a date works in either order. The day count is clamped by days_of first.
    void add(Value& a, const Value& b, int pos) const {
        if (a.type == Type::Char && b.type == Type::Char) {
            a.s += b.s;
        } else if (a.type == Type::Num && b.type == Type::Num) {
            a.n += b.n;
        } else if (a.type == Type::Date && b.type == Type::Num) {
            a.d = a.d.add_days(days_of(b.n));
        } else if (a.type == Type::Num && b.type == Type::Date) {
            a = Value::date(b.d.add_days(days_of(a.n)));
        } else {
            mismatch(pos);
        }
    }

    void sub(Value& a, const Value& b, int pos) const {
        if (a.type == Type::Char && b.type == Type::Char) {
            // The left side's trailing blanks move to the end.
            std::size_t end = a.s.find_last_not_of(' ');
            std::size_t keep = end == std::string::npos ? 0 : end + 1;
            std::size_t blanks = a.s.size() - keep;
            a.s.resize(keep);
            a.s += b.s;
            a.s.append(blanks, ' ');
        } else if (a.type == Type::Num && b.type == Type::Num) {
            a.n -= b.n;
        } else if (a.type == Type::Date && b.type == Type::Num) {
            a.d = a.d.add_days(-days_of(b.n));
        } else if (a.type == Type::Date && b.type == Type::Date) {
            // Date minus date gives the days between them as a whole number.
            a = Value::num(Decimal::from_int(a.d - b.d));
        } else {
            mismatch(pos);
        }
    }

    // Both sides must have the same type at run time. For text, == is exact byte equality, while =
    // compares over the right side's length: "ABC" = "AB" is true, "AB" = "ABC" is false, and an
    // empty right side matches anything. <> is the negation of =.
    bool relation(const Node& n) const {
        Value a = eval(*n.kids[0]);
        Value b = eval(*n.kids[1]);
        if (a.type != b.type) mismatch(n.pos);
        int c = 0;
        bool eq = false;
        switch (a.type) {
            case Type::Char:
                if (n.op == Op::ExactEq) return a.s == b.s;
                if (n.op == Op::Eq || n.op == Op::Ne) {
                    eq = b.s.empty() || equal_prefix(a.s, b.s);
                    return n.op == Op::Eq ? eq : !eq;
                }
                c = compare_padded(a.s, b.s);
                // <= and >= also hold when the prefix rule matches. "ABC" <= "AB" compares 'C'
                // with a padding blank (c = 1), yet is true because "ABC" starts with "AB".
                if (c != 0 && (n.op == Op::Le || n.op == Op::Ge)) eq = equal_prefix(a.s, b.s);
                break;
            case Type::Num: c = compare(a.n, b.n); break;
            // Dates compare by day count. For logicals, false sorts before true.
            case Type::Date: c = a.d.days() < b.d.days() ? -1 : (a.d.days() > b.d.days() ? 1 : 0); break;
            case Type::Logical: c = static_cast<int>(a.b) - static_cast<int>(b.b); break;
        }
        switch (n.op) {
            case Op::Eq:
            case Op::ExactEq: return c == 0;
            case Op::Ne: return c != 0;
            case Op::Lt: return c < 0;
            case Op::Le: return c <= 0 || eq;
            case Op::Gt: return c > 0;
            case Op::Ge: return c >= 0 || eq;
            // Reached only for an op outside the seven relations that eval_node routes here.
            default: mismatch(n.pos);
        }
    }

    // LEFT takes min(n, length) bytes and a count of 0 or less gives "". RIGHT starts at length
    // minus the count. For SUBSTR the start is 1-based, a negative start counts from the end, and
    // 0 acts like 1. SUBSTR("HELLO", -3, 2) gives from 2, count 2, "LL".
    std::string cut(const Node& n) const {
        Value a = eval(*n.kids[0]);
        if (a.type != Type::Char) mismatch(n.pos);
        const std::int64_t len = static_cast<std::int64_t>(a.s.size());
        std::int64_t from = 0, count = 0;
        if (n.op == Op::Left) {
            count = std::min(integer(*n.kids[1]), len);
        } else if (n.op == Op::Right) {
            count = std::min(integer(*n.kids[1]), len);
            from = len - std::max<std::int64_t>(count, 0);
        } else {
            std::int64_t start = integer(*n.kids[1]);
            if (start > 0) {
                from = start - 1;
            } else if (start < 0) {
                from = std::max<std::int64_t>(len + start, 0);  // counted from the end
            }
            // A start past the end gives empty text before any count is read.
            if (from >= len) return {};
            count = n.kids.size() > 2 ? integer(*n.kids[2]) : len - from;
            count = std::min(count, len - from);
        }
        if (count <= 0) return {};
        return a.s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }
};

// ---- Compiler --------------------------------------------------------------

enum class Tok {
    End,
    Ident,
    Str,
    Num,
    True,
    False,
    And,
    Or,
    Not,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    EqEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    // The containment operator "$", with the left text searched for in the right.
    Dollar,
    LParen,
    RParen,
    Comma,
    // "->", between an alias and a field name.
    Arrow,
};

// text views the Compiler's text_, which refers to the string kept in the Expr, so views stay
// valid while compiling. Literals are copied out of them.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;  // identifier or literal text (string without quotes)
    // 1-based column of the token's first byte; for a string, its opening quote.
    int pos = 1;
};

// ASCII only. '_' counts as a letter, so an identifier may start with it.
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII case folding only, as used for keywords, function names and the FIELD alias.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

class Compiler {
public:
    // The constructor reads the first token, so tok_ always holds the current unconsumed token.
    // Each parse function returns leaving tok_ on the first token it did not use.
    Compiler(const std::string& text, const Resolver& resolve) : text_(text), resolve_(resolve) { next(); }

    NodePtr run() {
        if (tok_.kind == Tok::End) fail(text_, tok_.pos, "ekspresi kosong");
        NodePtr n = parse_or();
        if (tok_.kind != Tok::End) unexpected();
        return n;
    }

private:
    const std::string& text_;
    const Resolver& resolve_;
    // Byte offset of the next unread character in text_.
    std::size_t at_ = 0;
    Token tok_;
    // Current recursion depth through Nest.
    int depth_ = 0;
    // Limit on tree height, checked in attach.
    static constexpr int kMaxHeight = 256;

    // Nesting is bounded so that a damaged expression (say from an index header)
    // cannot exhaust the stack.
    struct Nest {
        Compiler& c;
        // Nest is taken only in parse_or, parse_not and parse_unary. Parentheses and arguments
        // re-enter through parse_or, while chains of NOT or signs recurse without them, so these
        // three cover the parser's recursion. Over 100 levels fails.
        explicit Nest(Compiler& cc) : c(cc) {
            if (++c.depth_ > 100) fail(c.text_, c.tok_.pos, "ekspresi terlalu bersarang");
        }
        ~Nest() { --c.depth_; }
    };

    // -- lexer
    void next() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
        tok_ = Token{};
        tok_.pos = static_cast<int>(at_) + 1;
        // At the end of text, tok_ stays End with its pos one past the last character, for
        // "incomplete" messages.
        if (at_ >= text_.size()) return;
        const std::size_t start = at_;
        char c = text_[at_];
        auto two = [&](char second) { return at_ + 1 < text_.size() && text_[at_ + 1] == second; };
        auto set = [&](Tok k, std::size_t len) {
            tok_.kind = k;
            tok_.text = std::string_view(text_).substr(start, len);
            at_ += len;
        };
        if (is_alpha(c)) {
            std::size_t e = at_;
            while (e < text_.size() && (is_alpha(text_[e]) || is_digit(text_[e]))) ++e;
            return set(Tok::Ident, e - at_);
        }
        // A point followed by a digit also starts a number, as in ".5". There is no exponent or
        // sign; a leading '-' is a separate Minus token.
        if (is_digit(c) || (c == '.' && at_ + 1 < text_.size() && is_digit(text_[at_ + 1]))) {
            std::size_t e = at_;
            while (e < text_.size() && is_digit(text_[e])) ++e;
            // The point is taken only when a digit follows it, so "3.25" is one token.
            if (e + 1 < text_.size() && text_[e] == '.' && is_digit(text_[e + 1])) {
                ++e;
                while (e < text_.size() && is_digit(text_[e])) ++e;
            }
            return set(Tok::Num, e - at_);
        }
        // Either quote may open a string, and the next byte equal to it closes it. There is no
        // escaping, but 'it"s' works inside single quotes.
        if (c == '"' || c == '\'') {
            std::size_t close = text_.find(c, at_ + 1);
            if (close == std::string::npos) fail(text_, tok_.pos, "tanda kutip penutup tidak ada");
            tok_.kind = Tok::Str;
            tok_.text = std::string_view(text_).substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            return;
        }
        // The dotted words .T., .Y., .F., .N., .AND., .OR. and .NOT. are matched in any case. Any
        // other text starting with a point is an error.
        if (c == '.') {
            std::size_t e = at_ + 1;
            while (e < text_.size() && is_alpha(text_[e])) ++e;
            if (e < text_.size() && text_[e] == '.' && e > at_ + 1) {
                std::string_view w = std::string_view(text_).substr(at_ + 1, e - at_ - 1);
                Tok k = Tok::End;
                if (iequals(w, "T") || iequals(w, "Y")) k = Tok::True;
                else if (iequals(w, "F") || iequals(w, "N")) k = Tok::False;
                else if (iequals(w, "AND")) k = Tok::And;
                else if (iequals(w, "OR")) k = Tok::Or;
                else if (iequals(w, "NOT")) k = Tok::Not;
                if (k != Tok::End) return set(k, e + 1 - at_);
            }
            fail(text_, tok_.pos, "tanda tidak dikenal");
        }
        switch (c) {
            case '+': return set(Tok::Plus, 1);
            case '-': return two('>') ? set(Tok::Arrow, 2) : set(Tok::Minus, 1);
            case '*': return set(Tok::Star, 1);
            case '/': return set(Tok::Slash, 1);
            // "==" is exact text equality, and a single "=" is the prefix comparison.
            case '=': return two('=') ? set(Tok::EqEq, 2) : set(Tok::Eq, 1);
            // "!" is the same token as .NOT., and "!=", "#" and "<>" all mean not-equal.
            case '!': return two('=') ? set(Tok::Ne, 2) : set(Tok::Not, 1);
            case '#': return set(Tok::Ne, 1);
            case '<':
                if (two('>')) return set(Tok::Ne, 2);
                return two('=') ? set(Tok::Le, 2) : set(Tok::Lt, 1);
            case '>': return two('=') ? set(Tok::Ge, 2) : set(Tok::Gt, 1);
            case '$': return set(Tok::Dollar, 1);
            case '(': return set(Tok::LParen, 1);
            case ')': return set(Tok::RParen, 1);
            case ',': return set(Tok::Comma, 1);
            default: break;
        }
        fail(text_, tok_.pos, std::string("tanda tidak dikenal: ") + c);
    }

    [[noreturn]] void unexpected() {
        if (tok_.kind == Tok::End) fail(text_, tok_.pos, "ekspresi tidak lengkap");
        // at_ - pos + 1 is the token's length, since pos is 1-based. A string is named generically
        // instead of quoted.
        std::string shown = tok_.kind == Tok::Str ? "teks" : std::string(text_.substr(tok_.pos - 1, at_ - tok_.pos + 1));
        fail(text_, tok_.pos, "tidak terduga: " + shown);
    }

    void expect(Tok k, const char* what) {
        if (tok_.kind != k) {
            if (tok_.kind == Tok::End) fail(text_, tok_.pos, std::string("kurang ") + what);
            unexpected();
        }
        // The expected token is consumed only when it matches.
        next();
    }

    // -- node helpers

    // Every level of the tree is a level of recursion when it is evaluated (and
    // freed), so its height is bounded, chains of operators included.
    void attach(Node& parent, NodePtr kid) {
        // A parent's height is one more than its tallest kid. Runs of one operator such as a+b+c
        // share a node and only widen, but a*b*c nests left, so each further * adds a level.
        if (kid->height + 1 > parent.height) {
            parent.height = kid->height + 1;
            if (parent.height > kMaxHeight) fail(text_, parent.pos, "ekspresi terlalu panjang atau bersarang");
        }
        parent.kids.push_back(std::move(kid));
    }
    static NodePtr make(Op op, Type t, int width, int decimals, int pos) {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->type = t;
        n->width = width;
        n->decimals = decimals;
        n->pos = pos;
        return n;
    }

    [[noreturn]] void type_error(int pos, const std::string& what) { fail(text_, pos, "tipe data tidak cocok untuk " + what); }

    // The operand must be of this type (unless only known at run time).
    void need(const Node& n, Type t, int pos, const std::string& what) {
        // Mixed operands pass here and are checked at run time.
        if (!n.mixed && n.type != t)
            fail(text_, pos, what + " harus " + type_name(t) + ", bukan " + type_name(n.type));
    }

    // Only numeric literals qualify. A negated literal does too, because parse_unary folds the
    // sign into it.
    static bool literal_int(const Node& n, std::int64_t& v) {
        if (n.op != Op::Lit || n.lit.type != Type::Num) return false;
        v = static_cast<std::int64_t>(std::clamp<Wide>(n.lit.n.wide_int_part(), INT32_MIN, INT32_MAX));
        return true;
    }

    // -- grammar: or > and > not > relation > sum > product > unary > primary
    NodePtr parse_or() {
        // The n-ary node takes the position of the first .OR., and each operand's message uses its
        // own operator's position.
        Nest nest(*this);
        NodePtr a = parse_and();
        // A single operand returns untouched with no type check, so a non-logical expression is
        // valid at this level.
        if (tok_.kind != Tok::Or) return a;
        auto n = make(Op::Or, Type::Logical, 1, 0, tok_.pos);
        need(*a, Type::Logical, tok_.pos, "operand .OR.");
        attach(*n, std::move(a));
        while (tok_.kind == Tok::Or) {
            int pos = tok_.pos;
            next();
            NodePtr b = parse_and();
            need(*b, Type::Logical, pos, "operand .OR.");
            attach(*n, std::move(b));
        }
        return n;
    }

    NodePtr parse_and() {
        NodePtr a = parse_not();
        if (tok_.kind != Tok::And) return a;
        auto n = make(Op::And, Type::Logical, 1, 0, tok_.pos);
        need(*a, Type::Logical, tok_.pos, "operand .AND.");
        attach(*n, std::move(a));
        while (tok_.kind == Tok::And) {
            int pos = tok_.pos;
            next();
            NodePtr b = parse_not();
            need(*b, Type::Logical, pos, "operand .AND.");
            attach(*n, std::move(b));
        }
        return n;
    }

    NodePtr parse_not() {
        // .NOT. and "!" both arrive as Tok::Not, and repeats such as !!x nest.
        if (tok_.kind != Tok::Not) return parse_relation();
        Nest nest(*this);
        int pos = tok_.pos;
        next();
        NodePtr a = parse_not();
        need(*a, Type::Logical, pos, "operand .NOT.");
        auto n = make(Op::Not, Type::Logical, 1, 0, pos);
        attach(*n, std::move(a));
        return n;
    }

    // Relations chain left to right, so a = b = c compares the logical result of a = b with c. The
    // static type check applies only when neither side is mixed.
    NodePtr parse_relation() {
        NodePtr a = parse_sum();
        for (;;) {
            Op op;
            switch (tok_.kind) {
                case Tok::Eq: op = Op::Eq; break;
                case Tok::EqEq: op = Op::ExactEq; break;
                case Tok::Ne: op = Op::Ne; break;
                case Tok::Lt: op = Op::Lt; break;
                case Tok::Le: op = Op::Le; break;
                case Tok::Gt: op = Op::Gt; break;
                case Tok::Ge: op = Op::Ge; break;
                case Tok::Dollar: op = Op::Contains; break;
                default: return a;
            }
            int pos = tok_.pos;
            // Kept before next() so the message can show the operator as written.
            std::string shown(tok_.text);
            next();
            NodePtr b = parse_sum();
            if (op == Op::Contains) {
                need(*a, Type::Char, pos, "operand $");
                need(*b, Type::Char, pos, "operand $");
            } else if (!a->mixed && !b->mixed && a->type != b->type) {
                type_error(pos, shown + " (" + type_name(a->type) + " dan " + type_name(b->type) + ")");
            }
            auto n = make(op, Type::Logical, 1, 0, pos);
            attach(*n, std::move(a));
            attach(*n, std::move(b));
            a = std::move(n);
        }
    }

    NodePtr parse_sum() {
        NodePtr a = parse_product();
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            bool plus = tok_.kind == Tok::Plus;
            int pos = tok_.pos;
            next();
            NodePtr b = parse_product();
            Type t = Type::Char;
            int width = 0, decimals = 0;
            bool mixed = a->mixed || b->mixed;
            // When either side is mixed, the known side's type is used (b's when both are mixed),
            // and widths simply add.
            if (mixed) {
                t = a->mixed ? b->type : a->type;
                width = a->width + b->width;
                decimals = std::max(a->decimals, b->decimals);
            } else if (a->type == Type::Char && b->type == Type::Char) {
                width = a->width + b->width;
            } else if (a->type == Type::Num && b->type == Type::Num) {
                t = Type::Num;
                // With decimals 2 at width 5 (2 integer digits) and 0 at width 10 (10 digits), the
                // result has 2 decimals and width num_width(10, 2) = 13. An unknown (-1) side
                // makes the result's decimals unknown.
                decimals = (a->decimals < 0 || b->decimals < 0) ? -1 : std::max(a->decimals, b->decimals);
                int d = std::max(decimals, 0);
                width = num_width(std::max(int_digits(a->width, std::max(a->decimals, 0)),
                                           int_digits(b->width, std::max(b->decimals, 0))),
                                  d);
            } else if (a->type == Type::Date && b->type == Type::Num) {
                t = Type::Date;
                width = 8;
            } else if (plus && a->type == Type::Num && b->type == Type::Date) {
                t = Type::Date;
                width = 8;
            } else if (!plus && a->type == Type::Date && b->type == Type::Date) {
                t = Type::Num;
                width = 10;
            } else {
                type_error(pos, std::string(plus ? "+" : "-") + " (" + type_name(a->type) + " dan " +
                                    type_name(b->type) + ")");
            }
            Op op = plus ? Op::Add : Op::Sub;
            // Repeats of the same operator extend one node, so a - b - c is one Sub with three
            // kids. Mixed runs are not merged: a + b - c is Sub(Add(a, b), c).
            if (a->op == op) {
                attach(*a, std::move(b));
                a->type = t;
                a->mixed = mixed;
                a->width = width;
                a->decimals = decimals;
            } else {
                auto n = make(op, t, width, decimals, pos);
                n->mixed = mixed;
                attach(*n, std::move(a));
                attach(*n, std::move(b));
                a = std::move(n);
            }
        }
        return a;
    }

    NodePtr parse_product() {
        NodePtr a = parse_unary();
        while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash) {
            bool mul = tok_.kind == Tok::Star;
            int pos = tok_.pos;
            next();
            NodePtr b = parse_unary();
            need(*a, Type::Num, pos, mul ? "operand *" : "operand /");
            need(*b, Type::Num, pos, mul ? "operand *" : "operand /");
            int da = std::max(a->decimals, 0), db = std::max(b->decimals, 0);
            // Products add decimals, capped at 8. Quotients take at least 2, so 10 / 4 has static
            // decimals 2 and width 13, though its run-time value 2.5 has scale 1.
            int d = mul ? std::min(da + db, 8) : std::max({2, da, db});
            auto n = make(mul ? Op::Mul : Op::Div, Type::Num, num_width(10, d), d, pos);
            attach(*n, std::move(a));
            attach(*n, std::move(b));
            a = std::move(n);
        }
        return a;
    }

    NodePtr parse_unary() {
        if (tok_.kind != Tok::Minus && tok_.kind != Tok::Plus) return parse_primary();
        Nest nest(*this);
        bool minus = tok_.kind == Tok::Minus;
        int pos = tok_.pos;
        next();
        NodePtr a = parse_unary();
        need(*a, Type::Num, pos, minus ? "operand -" : "operand +");
        if (!minus) return a;
        // Keeping it literal lets literal_int see negative counts such as SUBSTR(s, -3) when
        // widths are computed.
        if (a->op == Op::Lit) {  // a negative literal stays a literal
            a->lit.n = -a->lit.n;
            a->pos = pos;
            return a;
        }
        auto n = make(Op::Neg, Type::Num, a->width, a->decimals, pos);
        n->mixed = a->mixed;
        attach(*n, std::move(a));
        return n;
    }

    NodePtr parse_primary() {
        int pos = tok_.pos;
        switch (tok_.kind) {
            case Tok::Str: {
                // A text literal's width is its length between the quotes.
                auto n = make(Op::Lit, Type::Char, static_cast<int>(tok_.text.size()), 0, pos);
                n->lit = Value::text(std::string(tok_.text));
                next();
                return n;
            }
            case Tok::Num: {
                // At least 10 integer digits: "3.25" gets width 13 with 2 decimals, and a 12-digit
                // literal gets 12.
                auto d = Decimal::parse(tok_.text);
                if (!d) fail(text_, pos, "angka terlalu besar");
                int digits = static_cast<int>(wide_to_string(d->wide_int_part()).size());
                auto n = make(Op::Lit, Type::Num, num_width(std::max(10, digits), d->scale()), d->scale(), pos);
                n->lit = Value::num(*d);
                next();
                return n;
            }
            case Tok::True:
            case Tok::False: {
                auto n = make(Op::Lit, Type::Logical, 1, 0, pos);
                n->lit = Value::logical(tok_.kind == Tok::True);
                next();
                return n;
            }
            // Parentheses make no node of their own.
            case Tok::LParen: {
                next();
                NodePtr n = parse_or();
                expect(Tok::RParen, "tanda ')'");
                return n;
            }
            case Tok::Ident: break;
            default: unexpected();
        }
        std::string_view name = tok_.text;
        next();
        if (tok_.kind == Tok::LParen) return parse_call(name, pos);
        std::string alias;
        if (tok_.kind == Tok::Arrow) {
            // Only FIELD is normalized to upper case. Other aliases go to the Resolver as written,
            // and an empty alias means none was given.
            alias = iequals(name, "FIELD") ? std::string("FIELD") : std::string(name);
            next();
            if (tok_.kind != Tok::Ident) {
                if (tok_.kind == Tok::End) fail(text_, tok_.pos, "kurang nama field");
                unexpected();
            }
            name = tok_.text;
            next();
        }
        std::optional<FieldBinding> f = resolve_(alias, name);
        // A resolver result that is empty or lacks a getter is reported as an unknown field.
        if (!f || !f->get) {
            std::string shown = alias.empty() ? std::string(name) : alias + "->" + std::string(name);
            fail(text_, pos, "field tidak dikenal: " + shown);
        }
        // Text and number fields keep their length, and numbers also keep their decimals.
        int width = f->length, decimals = 0;
        if (f->type == Type::Num) decimals = f->decimals;
        if (f->type == Type::Date) width = 8;
        if (f->type == Type::Logical) width = 1;
        auto n = make(Op::Field, f->type, width, decimals, pos);
        n->get = std::move(f->get);
        return n;
    }

    NodePtr parse_call(std::string_view name, int pos) {
        struct Fn {
            const char* name;
            Op op;
            int min_args, max_args;
        };
        // RTRIM maps to the same op as TRIM. Names match without regard to case.
        static const Fn fns[] = {
            {"DTOS", Op::Dtos, 1, 1},     {"LEFT", Op::Left, 2, 2},   {"RIGHT", Op::Right, 2, 2},
            {"SUBSTR", Op::Substr, 2, 3}, {"STR", Op::Str, 1, 3},     {"VAL", Op::Val, 1, 1},
            {"UPPER", Op::Upper, 1, 1},   {"TRIM", Op::Trim, 1, 1},   {"RTRIM", Op::Trim, 1, 1},
            {"ALLTRIM", Op::Alltrim, 1, 1}, {"IIF", Op::Iif, 3, 3},
        };
        const Fn* fn = nullptr;
        for (const Fn& f : fns)
            if (iequals(name, f.name)) fn = &f;
        if (!fn) fail(text_, pos, "fungsi tidak dikenal: " + std::string(name));
        const std::string fname = upper(name);

        next();  // "("
        std::vector<NodePtr> args;
        std::vector<int> arg_pos;
        // An empty argument list is parsed and then fails the count check.
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                arg_pos.push_back(tok_.pos);
                args.push_back(parse_or());
                if (tok_.kind != Tok::Comma) break;
                next();
            }
        }
        expect(Tok::RParen, "tanda ')'");
        const int count = static_cast<int>(args.size());
        if (count < fn->min_args || count > fn->max_args) fail(text_, pos, "jumlah argumen " + fname + " salah");

        auto arg = [&](int i, Type t) { need(*args[i], t, arg_pos[i], "argumen " + std::to_string(i + 1) + " " + fname); };
        NodePtr n;
        std::int64_t v = 0, v2 = 0;
        switch (fn->op) {
            case Op::Dtos:
                arg(0, Type::Date);
                n = make(Op::Dtos, Type::Char, 8, 0, pos);
                break;
            case Op::Left:
            case Op::Right:
            case Op::Substr: {
                arg(0, Type::Char);
                for (int i = 1; i < count; ++i) arg(i, Type::Num);
                // The static width starts at the text's width and is narrowed only by literal
                // counts. For a 20-wide field, LEFT(f, 3) gives 3, SUBSTR(f, -5) gives 5, and
                // SUBSTR(f, 4, 30) gives 17.
                int w = args[0]->width;
                if (fn->op != Op::Substr) {
                    if (literal_int(*args[1], v)) w = static_cast<int>(std::clamp<std::int64_t>(v, 0, w));
                } else if (literal_int(*args[1], v)) {
                    std::int64_t from = v > 0 ? v - 1 : (v < 0 ? std::max<std::int64_t>(w + v, 0) : 0);
                    std::int64_t rest = std::max<std::int64_t>(w - from, 0);
                    if (count == 2) w = static_cast<int>(rest);
                    else if (literal_int(*args[2], v2)) w = static_cast<int>(std::clamp<std::int64_t>(v2, 0, rest));
                    else w = static_cast<int>(rest);
                } else if (count == 3 && literal_int(*args[2], v2)) {
                    w = static_cast<int>(std::clamp<std::int64_t>(v2, 0, w));
                }
                n = make(fn->op, Type::Char, w, 0, pos);
                break;
            }
            case Op::Str: {
                arg(0, Type::Num);
                for (int i = 1; i < count; ++i) arg(i, Type::Num);
                // With one argument the operand's width is used, or 10 when its decimals are
                // unknown. A width argument counts only when literal, clamped to 255; otherwise it
                // is 10.
                int w = args[0]->width, d = args[0]->decimals;
                if (d < 0) w = 10;
                if (count >= 2) {
                    w = literal_int(*args[1], v) ? clamp_width(v) : 10;
                    if (w < 1) w = 10;
                }
                n = make(Op::Str, Type::Char, w, 0, pos);
                break;
            }
            case Op::Val:
                arg(0, Type::Char);
                // VAL's decimals are unknown (-1) until run time, when they come from the parsed
                // value's scale.
                n = make(Op::Val, Type::Num, 10, -1, pos);
                break;
            case Op::Upper:
            case Op::Trim:
            case Op::Alltrim:
                arg(0, Type::Char);
                n = make(fn->op, Type::Char, args[0]->width, 0, pos);
                break;
            // The type comes from the first branch. Branches of different types make the node
            // mixed, so checks on its parent wait until run time.
            case Op::Iif: {
                arg(0, Type::Logical);
                const Node& a = *args[1];
                const Node& b = *args[2];
                n = make(Op::Iif, a.type, std::max(a.width, b.width), std::max(a.decimals, b.decimals), pos);
                n->mixed = a.mixed || b.mixed || a.type != b.type;
                // An unknown (-1) decimals on either numeric branch carries through to the IIF.
                if (a.type == Type::Num && b.type == Type::Num && (a.decimals < 0 || b.decimals < 0)) n->decimals = -1;
                break;
            }
            default: fail(text_, pos, "fungsi tidak dikenal: " + fname);
        }
        // Kids keep argument order, since the evaluator reads the operand at index 0 and counts or
        // widths after it.
        for (auto& a : args) attach(*n, std::move(a));
        return n;
    }
};

}  // namespace

Expr Expr::compile(std::string_view text, const Resolver& resolve) {
    Expr e;
    // The text is stored first and the Compiler works on that copy, so token positions refer to
    // the kept text.
    e.text_ = std::string(text);
    Compiler c(e.text_, resolve);
    NodePtr root = c.run();
    e.type_ = root->type;
    e.width_ = root->width;
    e.decimals_ = root->decimals;
    // A number whose decimals stay unknown at the root, such as a bare VAL, gets a fixed key form
    // of width 10 with 0 decimals.
    if (e.type_ == Type::Num && e.decimals_ < 0) {
        e.width_ = 10;
        e.decimals_ = 0;
    }
    e.root_ = std::move(root);
    return e;
}

Value Expr::eval() const {
    // A default-constructed Expr has no root.
    if (!root_) throw Error(ErrorKind::Expression, "Ekspresi kosong");
    return Evaluator(text_).eval(*root_);
}

std::string Expr::eval_text() const {
    Value v = eval();
    // Errors about the whole result report column 1.
    if (v.type != Type::Char) fail(text_, 1, std::string("hasil harus teks, bukan ") + type_name(v.type));
    return std::move(v.s);
}

bool Expr::eval_bool() const {
    Value v = eval();
    if (v.type != Type::Logical) fail(text_, 1, std::string("hasil harus logika, bukan ") + type_name(v.type));
    return v.b;
}

std::string Expr::eval_key() const {
    Value v = eval();
    if (v.type == Type::Char) {
        // Text is padded with blanks or cut to the compiled width: "AB" at width 5 becomes "AB
        // ".
        v.s.resize(static_cast<std::size_t>(width_), ' ');
        return std::move(v.s);
    }
    return key_text(v, width_, decimals_);
}

std::string key_text(const Value& v, int width, int decimals) {
    // A negative width counts as 0 for the padded types.
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    std::string s;
    switch (v.type) {
        case Type::Char: s = v.s; break;
        case Type::Date: s = dtos_of(v.d); break;
        case Type::Logical: s = v.b ? "T" : "F"; break;
        // Numbers bypass the padding. Negative decimals mean the value's own scale, and str_of
        // turns a width below 1 into 10.
        case Type::Num: return str_of(v.n, width, decimals < 0 ? v.n.scale() : decimals);
    }
    s.resize(w, ' ');
    return s;
}

}  // namespace storage
