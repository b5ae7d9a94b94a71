/*
 * Constructs the report filters from typed screen text. Each filter keeps its text trimmed, and
 * the exclusion list also keeps the raw text with one blank added.
 */
#include "reports/kernel/filter.h"

#include "reports/kernel/text.h"

namespace reports {

Prefix::Prefix(std::string_view typed) : p_(trim(typed)) {}

Range::Range(std::string_view from, std::string_view to) : from_(trim(from)), to_(trim(to)) {}

Exclusion::Exclusion(std::string_view text) : text_(rtrim(text)), typed_(std::string(text) + " ") {}

bool Exclusion::excludes(std::string_view code) const {
    std::string_view c = trim(code);
    return !c.empty() && text_.find(c) != std::string::npos;
}

bool Exclusion::excludes_as_stored(std::string_view code) const {
    return !trim(code).empty() && !text_.empty() && typed_.find(code) != std::string::npos;
}

KindFilter::KindFilter(std::string_view company) {
    std::string c(company.substr(0, 4));
    c.resize(4, ' ');
    // A shorter company code is blank-padded first, so "02" also counts every PIUT kind.
    any_piut_ = c == "02  ";
}

}  // namespace reports
