/*
 * Picks the register's use kind from a receipt code and writes a use row's fields into the current
 * register record.
 */
#include "data/record_kinds.h"

#include "storage/workarea.h"

namespace data {

std::string_view use_kind(std::string_view code) {
    // Only the first character counts and the test is case-sensitive: "R17" gives RETR-, while an
    // empty code or "r1" gives GIRO-.
    return !code.empty() && code[0] == 'R' ? kRetrMinus : kGiroMinus;
}

void put_use_row(storage::WorkArea& a, const UseRow& r) {
    a.put("FORM", r.form);
    a.put("NOMOR", r.nomor);
    a.put("KDCB", r.kdcb);
    a.put("TT", r.tt);
    a.put("RELASI", r.relasi);
    a.put("TANGGAL", r.tanggal);
    a.put("TG_TERIMA", r.tanggal);
    a.put("KET", r.ket);
    a.put("DEBET", storage::Decimal{0, 2});
    a.put("KREDIT", r.kredit);
    a.put("AUDIT", r.audit);
    a.put("CODE_ID", r.code_id);
    a.put("JURNAL", r.nota);
    a.put("OPERATOR", r.operator_nik);
}

}  // namespace data
