#pragma once
// Register rows as the giro reports read them (shared by register_reports.cpp and
// giros_between_branches.cpp).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"
#include "storage/workarea.h"

namespace giro::girorep {

struct GiroRow {
    std::string form, nomor, kdcb, tt, relasi, account, ket, jurnal;
    storage::Date tanggal, terima, tg_jurnal;
    storage::Decimal debet{0, 2}, kredit{0, 2};
    bool realisasi = false;
};

GiroRow read_giro_row(const storage::WorkArea& a);

// The rows of GIRO from `start` in the given order (Giro2 or Giro5), one number at a
// time (under Giro5: one kind group and number), while more(key) holds for the
// row's key (Giro5: the first four characters of FORM + NOMOR; else NOMOR). The
// area's order is put back after.
void each_number(int order, std::string_view start, const std::function<bool(std::string_view key)>& more,
                 const std::function<void(const std::vector<GiroRow>&)>& fn);

// The customer's name (30 characters).
std::string customer_name(std::string_view code);
// True when s begins with the prefix without its trailing blanks.
bool starts(std::string_view s, std::string_view prefix);
// True when the whole part of the amount is not zero.
bool whole_nonzero(storage::Decimal d);

}  // namespace giro::girorep
