#pragma once
// The tables the other menu entries open, so that each of them has something to show in
// the demo: collection lists, kwitansi, deductions, the giro masters, the cross-branch
// copies, the carton conversions, and the exchange files of the exchange directory.
#include <string>

namespace datagen {

// Writes them into <dir>/DATA and <dir>/KIRIM; existing tables of those names are
// replaced. Throws on I/O errors.
void write_more_tables(const std::string& dir);
// The exchange files of the collection hand-over, whose directory is fixed
// ("d:\data\piutang", as this machine maps the drive), when they are missing there.
void write_fixed_exchange_tables();

}  // namespace datagen
