#pragma once
// The filters of report screens: code prefixes, code ranges, exclusion lists and the
// kinds of ledger rows a report counts.
#include <string>
#include <string_view>

namespace reports {

// A code prefix as typed: trimmed; empty selects everything.
class Prefix {
public:
    Prefix() = default;
    explicit Prefix(std::string_view typed);
    bool all() const { return p_.empty(); }
    bool match(std::string_view code) const { return code.substr(0, p_.size()) == p_; }
    const std::string& text() const { return p_; }

private:
    std::string p_;
};

// A code range: the lower bound is where a walk starts (the first code beginning
// with it); the upper bound is compared over its own trimmed length only, so codes
// that begin with it are inside. An empty upper bound sets no limit.
class Range {
public:
    Range() = default;
    Range(std::string_view from, std::string_view to);
    const std::string& from() const { return from_; }
    const std::string& to() const { return to_; }
    bool above(std::string_view code) const { return !to_.empty() && code.substr(0, to_.size()) > to_; }
    bool below(std::string_view code) const { return code.substr(0, from_.size()) < from_; }
    bool contains(std::string_view code) const { return !below(code) && !above(code); }

private:
    std::string from_, to_;
};

// An exclusion list ("Kecuali Sales", "Kecuali Tipe"): a code is excluded when its
// trimmed text is not empty and occurs anywhere in the list's text.
class Exclusion {
public:
    Exclusion() = default;
    explicit Exclusion(std::string_view text);
    bool excludes(std::string_view code) const;
    // The code as stored, trailing blanks included ("K " is not found in "KS"); a blank
    // code is never excluded.
    bool excludes_as_stored(std::string_view code) const;
    bool empty() const { return text_.empty(); }

private:
    std::string text_;
    std::string typed_;  // the field as typed, blank-padded
};

// The ledger kinds a report counts: "PIUT+", "PIUT-" and "PIUT0"; with the company
// "02  " every kind that begins with "PIUT".
class KindFilter {
public:
    explicit KindFilter(std::string_view company = {});
    bool counts(std::string_view form) const {
        if (form.size() < 5 || form.substr(0, 4) != "PIUT") return false;
        if (any_piut_) return true;
        char c = form[4];
        return c == '+' || c == '-' || c == '0';
    }
    bool any_piut() const { return any_piut_; }

private:
    bool any_piut_ = false;
};

// The common row filter of ledger reports: company prefix on CODE_ID, type prefix on
// TIPE and the kind.
struct RowFilter {
    Prefix company;
    Prefix type;
    KindFilter kind;
    RowFilter() = default;
    RowFilter(std::string_view company_code, std::string_view type_code)
        : company(company_code), type(type_code), kind(company_code) {}
    bool pass(std::string_view code_id, std::string_view tipe, std::string_view form) const {
        return company.match(code_id) && type.match(tipe) && kind.counts(form);
    }
};

}  // namespace reports
