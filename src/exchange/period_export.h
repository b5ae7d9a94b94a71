#pragma once
// Period export to the head office: the movements of a date range copied into the
// period-export files "Ekp01" to "Ekp11" in a folder.
#include <string>
#include <string_view>

#include "storage/date.h"

namespace exchange {

// Messages.
inline constexpr std::string_view kEksTitle = " Persiapan Eksport Data ";
inline constexpr std::string_view kEksQuestion = "Yakin data akan Dikirim ke PUSAT (Y/T)";
inline constexpr std::string_view kEksWorking = "Tunggu Sedang buat file yang akan dieksport";
inline constexpr std::string_view kEksDatesReversed = "Tanggal awal lebih besar dari s/d tanggal";

// The menu item: the form (dates, folder), the question, the export.
void EKS();

// Opens the source tables (shared, each with its date or key index). False when one
// cannot be opened (everything is closed again).
bool eks_open_tables();
// With the source tables open: creates the twelve files in a work directory, copies the
// rows of the range into them and, when all went through, moves them into the folder with
// the marker of a whole export. False (reported, everything closed) when a file cannot be
// created or opened; the first date after the last date is refused before anything is
// written.
bool eks_export(storage::Date first, storage::Date last, std::string_view folder);

}  // namespace exchange
