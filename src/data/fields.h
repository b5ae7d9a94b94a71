#pragma once
// Short constructors of field descriptors for the table layouts: C("NOTA", 20),
// N("DEBET", 16, 2), D("TANGGAL"), L("CETAK").
#include "storage/dbf.h"

namespace data::fields {

inline storage::FieldDef C(const char* name, int width) { return {name, 'C', width, 0}; }
inline storage::FieldDef N(const char* name, int width, int decimals) { return {name, 'N', width, decimals}; }
inline storage::FieldDef D(const char* name) { return {name, 'D', 8, 0}; }
inline storage::FieldDef L(const char* name) { return {name, 'L', 1, 0}; }

}  // namespace data::fields
