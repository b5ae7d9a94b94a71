#include "reports/kernel/names.h"

#include <cctype>
#include <utility>

#include "os/trim.h"
#include "reports/kernel/gather.h"
#include "reports/kernel/progress.h"

namespace reports {

namespace {

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

const std::string& CustomerNames::name(std::string_view code) {
    if (!tried_) load_all();
    if (const std::string* n = cache_.find(code)) return *n;
    std::string n;
    // A code of the field's width that the whole list lacks has no customer; a shorter one
    // is sought as a prefix.
    if (!(all_ && code.size() == rel_.raw(f_rel_).size())) {
        const std::string key(code);
        if (rel_.seek(key) && rel_.raw(f_rel_) == code) n.assign(rel_.raw(f_nama_));
    }
    return cache_[code] = std::move(n);
}

void CustomerNames::load_all() {
    tried_ = true;
    const int order = rel_.order();
    if (order == 0) return;
    const storage::NtxHeader& h = rel_.index(order).header();
    // The first customer of a code in record order is the one the seek lands on (equal
    // keys are kept by record number); the names are told apart by their first 16 bytes.
    if (!same_text(os::trim_view(h.key_expr), "RELASI") || !os::trim_view(h.for_expr).empty() ||
        h.key_length != rel_.raw(f_rel_).size() || h.key_length > 16)
        return;
    CodeMap<std::string> names;
    const bool whole = gather_whole({&rel_}, [&] {
        names = CodeMap<std::string>{};
        struct Order {
            storage::WorkArea& a;
            int was;
            ~Order() { a.set_order(was); }
        } keep{rel_, order};
        rel_.set_order(0);
        for (rel_.go_top(); !rel_.eof(); rel_.skip(1)) {
            const std::string_view code = rel_.raw(f_rel_);
            if (!names.find(code)) names[code].assign(rel_.raw(f_nama_));
        }
    });
    if (!whole || build_stopped()) return;
    cache_ = std::move(names);
    all_ = true;
}

}  // namespace reports
