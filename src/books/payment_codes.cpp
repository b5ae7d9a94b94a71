/*
 * Answers questions about payment codes from setup entries keyed by a prefix and the code padded
 * to two characters: the code's class digit, whether it exists, its name, the list of codes, the
 * KHUSUS tipe prefixes and the MAXDC ceilings. form_column and register_need classify a code by
 * fixed letters alone. kind_refusal uses register_need to check a register row's FORM and KET
 * against the code, and returns a message with a flag when they do not fit. ClassDigits keeps
 * class_digit's answers in a table indexed by the code's two bytes, so each code is looked up
 * once.
 */
#include "books/payment_codes.h"

#include "books/ledger.h"
#include "data/setup.h"

namespace books {

namespace {

// Blank-pads or cuts to two characters, so code[0] and code[1] always exist after it.
std::string code2(std::string_view code) { return pad(code, 2); }

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

char class_digit(std::string_view code) {
    auto v = data::SETUP_RAW(data::kPayCodePrefix + code2(code));
    // A missing or empty setup value, or one starting with a blank, gives '7'.
    if (!v || v->empty() || (*v)[0] == ' ') return '7';
    return (*v)[0];
}

char ClassDigits::operator()(std::string_view code) {
    // The code as class_digit takes it: two bytes, blank-padded.
    const unsigned char a = code.size() > 0 ? static_cast<unsigned char>(code[0]) : ' ';
    const unsigned char b = code.size() > 1 ? static_cast<unsigned char>(code[1]) : ' ';
    // "BL" indexes 0x42 << 8 | 0x4C; a one-character code pairs its byte with a blank, as code2
    // would.
    char& d = known_[static_cast<std::size_t>(a) << 8 | b];
    // A stored zero means the code has not been looked up yet.
    if (d == 0) d = class_digit(code);
    return d;
}

bool code_exists(std::string_view code) {
    if (trim(code).empty()) return false;
    return data::SETUP_RAW(data::kPayCodePrefix + code2(code)).has_value();
}

std::string code_name(std::string_view code) {
    auto v = data::SETUP_RAW(data::kPayCodePrefix + code2(code));
    if (!v) return {};
    // The name is the value after its first character (the class digit), padded to 17; a value of
    // one character gives 17 blanks.
    return pad(v->size() > 1 ? std::string_view(*v).substr(1) : std::string_view(), 17);
}

std::vector<std::string> code_list() {
    std::vector<std::string> out;
    for (const auto& [key, value] : data::SETUP_FAMILY(data::kPayCodePrefix)) {
        // Drops the key's first character and keeps up to nine characters after it.
        std::string k = key.size() > 1 ? key.substr(1, 9) : std::string();
        out.push_back(pad(k, 9) + " " + pad(value, 25));
    }
    return out;
}

FormColumn form_column(std::string_view code_in) {
    const std::string code = code2(code_in);
    if (code == "CL" || code == "CS") return FormColumn::Cash;
    if (code == "BL" || code == "BS") return FormColumn::Giro;
    if (code == "BT") return FormColumn::Transfer;
    // Reached only after the BT check, so any other code starting with 'R', such as "RX", counts
    // as a return.
    if (code[0] == 'R') return FormColumn::Return;
    for (const char* d : {"DB", "DC", "DG", "DH", "DK", "DO", "DR", "DU"})
        if (code == d) return FormColumn::Discount;
    if (code == "DP" || code == "D2") return FormColumn::Tax;
    if (code == "FS") return FormColumn::FS;
    if (code == "FB") return FormColumn::FB;
    return FormColumn::Cost;
}

bool ISINOMOR(std::string_view code) {
    if (trim(code).empty()) return false;
    return data::SETUP_RAW("ISINOMOR" + code2(code)).has_value();
}

std::vector<std::string> KHUSUS(std::string_view code) {
    std::vector<std::string> out;
    if (trim(code).empty()) return out;
    const std::string key = "KHUSUS_" + code2(code);
    for (const auto& [k, v] : data::SETUP_FAMILY(key)) out.push_back(trim(v));
    return out;
}

bool khusus_allows(std::string_view code, std::string_view tipe) {
    const auto rows = KHUSUS(code);
    // A code with no KHUSUS rows allows every tipe. Otherwise the trimmed tipe must start with one
    // of the rows, and a blank row matches any tipe.
    if (rows.empty()) return true;
    const std::string t = trim(tipe);
    for (const auto& r : rows)
        if (starts_with(t, r)) return true;
    return false;
}

storage::Decimal Ceiling::limit(storage::Decimal invoice_debit) const {
    // A '+' ceiling is the stored value itself; a '%' ceiling is scaled against the invoice's
    // debit and kept at two decimals.
    if (kind != '%') return value;
    return (invoice_debit * value).shifted(2).rescaled(2);
}

std::optional<Ceiling> MAXDC(std::string_view branch, std::string_view code) {
    const std::string key = "MAXDC" + pad(branch, 2) + "_" + code2(code);
    auto v = data::SETUP_RAW(key);
    if (!v) return std::nullopt;
    Ceiling c;
    c.kind = v->empty() ? ' ' : (*v)[0];
    // Any first character other than '+' or '%' means no ceiling.
    if (c.kind != '+' && c.kind != '%') return std::nullopt;
    // The number starts at the third character, up to 15 of them; text that does not parse gives a
    // ceiling of zero.
    std::string num = v->size() > 2 ? v->substr(2, 15) : std::string();
    auto d = storage::Decimal::parse(trim(num));
    c.value = d ? d->rescaled(2) : storage::Decimal(0, 2);
    return c;
}

RegisterNeed register_need(std::string_view code_in) {
    const std::string code = code2(code_in);
    // The order matters: every code starting with 'C' is cash, 'R' codes are returns, and
    // everything unmatched, discount codes included, needs a voucher.
    if (code[0] == 'C') return RegisterNeed::Cash;
    if (code == "BT" || code == "BC") return RegisterNeed::GiroOrTransfer;
    if (code == "BL" || code == "BS") return RegisterNeed::Giro;
    if (code[0] == 'R') return RegisterNeed::Return;
    return RegisterNeed::Voucher;
}

std::optional<KindRefusal> kind_refusal(std::string_view code_in, std::string_view form, std::string_view ket) {
    const std::string code = code2(code_in);
    switch (register_need(code)) {
    case RegisterNeed::Cash:
        // The flag is true for the cash and giro kinds and false for the return and voucher kinds.
        if (!starts_with(ket, "CSHO")) return KindRefusal{"bukan untuk CASH", true};
        return std::nullopt;
    case RegisterNeed::GiroOrTransfer:
        if (!starts_with(ket, "GIRO") && !starts_with(ket, "TRSO")) return KindRefusal{"bukan untuk BT / BC", true};
        return std::nullopt;
    case RegisterNeed::Giro:
        if (!starts_with(ket, "GIRO")) return KindRefusal{"bukan untuk BS / BL", true};
        return std::nullopt;
    case RegisterNeed::Return:
        if (!starts_with(form, "RETR")) return KindRefusal{"bukan retur", false};
        if (!starts_with(ket, code)) return KindRefusal{"bukan untuk retur " + code, false};
        return std::nullopt;
    case RegisterNeed::Voucher:
        if (!starts_with(ket, "VOUCHER")) return KindRefusal{"bukan untuk potongan", false};
        // "DV" takes any voucher; other codes need KET to start with "VOUCHER " and the code, as
        // in "VOUCHER DB".
        if (code != "DV" && !starts_with(ket, "VOUCHER " + code)) return KindRefusal{"bukan untuk potongan " + code, false};
        return std::nullopt;
    }
    return std::nullopt;
}

int MAXITT() {
    auto v = data::SETUP_RAW("MAXITT");
    if (!v) return 100;
    auto d = storage::Decimal::parse(trim(*v));
    if (!d) return 100;
    // A missing or unparsable value gives 100; otherwise the integer part is kept, so "150.7"
    // gives 150.
    return static_cast<int>(d->int_part());
}

}  // namespace books
