#pragma once
// The fields of the giro register as the giro reports read them (private to them).
#include <string>
#include <string_view>

#include "reports/kernel/text.h"
#include "storage/workarea.h"

namespace giro::rep {

struct GiroRow {
    storage::WorkArea& a;
    int form, nomor, kdcb, tt, relasi, account, tanggal, tg_terima, ket, debet, kredit, code_id, jurnal, tg_jurnal;
    explicit GiroRow(storage::WorkArea& area)
        : a(area), form(a.field("FORM")), nomor(a.field("NOMOR")), kdcb(a.field("KDCB")), tt(a.field("TT")),
          relasi(a.field("RELASI")), account(a.field("ACCOUNT")), tanggal(a.field("TANGGAL")),
          tg_terima(a.field("TG_TERIMA")), ket(a.field("KET")), debet(a.field("DEBET")), kredit(a.field("KREDIT")),
          code_id(a.field("CODE_ID")), jurnal(a.field("JURNAL")), tg_jurnal(a.field("TG_JURNAL")) {}
    std::string_view raw(int f) const { return a.raw(f); }
    storage::Date date(int f) const { return a.date(f); }
    storage::Decimal num(int f) const { return a.num(f); }
};

// CODE_ID against the company typed: equal over all four characters; empty: any.
inline bool company_match(std::string_view code_id, std::string_view company) {
    if (reports::trim(company).empty()) return true;
    return reports::fit(code_id, 4) == reports::fit(company, 4);
}

inline bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace giro::rep
