#pragma once
// Building report lines and headings: fixed-width columns appended to one buffer
// that is reused from line to line.
#include <string>
#include <string_view>

#include "reports/kernel/picture.h"
#include "storage/date.h"
#include "storage/decimal.h"

namespace reports {

std::string_view trim(std::string_view s);       // blanks at both ends
std::string_view rtrim(std::string_view s);
std::string upper(std::string_view s);
// The text cut or padded with blanks to the width.
std::string fit(std::string_view s, std::size_t width);

// One line under construction.
class Line {
public:
    Line() { s_.reserve(256); }
    Line& clear() { s_.clear(); return *this; }
    Line& str(std::string_view t) { s_.append(t); return *this; }
    // The text in exactly `width` columns (cut or padded).
    Line& col(std::string_view t, std::size_t width);
    Line& blanks(std::size_t n) { s_.append(n, ' '); return *this; }
    Line& chars(char c, std::size_t n) { s_.append(n, c); return *this; }
    Line& num(storage::Decimal v, const Pic& p) { p.put(s_, v); return *this; }
    // "dd-mm-yyyy"; an empty date as "  -  -    ".
    Line& date(storage::Date d);
    // The raw "YYYYMMDD" of a date field shown as "dd-mm-yyyy".
    Line& dtos_date(std::string_view raw);
    // Pads with blanks up to the column (no cut).
    Line& to(std::size_t column) {
        if (s_.size() < column) s_.append(column - s_.size(), ' ');
        return *this;
    }
    std::size_t size() const { return s_.size(); }
    std::string_view view() const { return s_; }
    const std::string& text() const { return s_; }

private:
    std::string s_;
};

// A rule of `n` characters.
inline std::string rule(std::size_t n, char c = '=') { return std::string(n, c); }
// The first rule of a heading: "=" up to width - 4, then the trimmed company code
// padded with "=" to four characters (all "=" for no company).
std::string company_rule(std::size_t width, std::string_view company);

}  // namespace reports
