#pragma once
// Period export to the head office: the movements of a date range copied into the
// period-export files "Ekp01" to "Ekp11" in a folder.
#include <optional>
#include <string>
#include <string_view>

#include "storage/date.h"

namespace storage {
class WorkArea;
}

namespace exchange {

// Messages.
inline constexpr std::string_view kEksTitle = " Persiapan Eksport Data ";
inline constexpr std::string_view kEksQuestion = "Yakin data akan Dikirim ke PUSAT (Y/T)";
inline constexpr std::string_view kEksWorking = "Tunggu Sedang buat file yang akan dieksport";
inline constexpr std::string_view kEksDatesReversed = "Tanggal awal lebih besar dari s/d tanggal";

// The menu item: the form (dates, folder), the question, the export.
void EKS();

// The source tables of the export, each on its date or key index.
struct EksTables {
    storage::WorkArea& pott_bpt;
    storage::WorkArea& pott_hdr;
    storage::WorkArea& pott_dtl;
    storage::WorkArea& giro_pi;
    storage::WorkArea& giro_rl;
    storage::WorkArea& tt_hdr;
    storage::WorkArea& tt_dtl;
    storage::WorkArea& tt_tn;
    storage::WorkArea& giro;
    storage::WorkArea& piutang;
    storage::WorkArea& freech1;
    storage::WorkArea& freech2;
};

// Opens the source tables (shared, each with its date or key index). None when one
// cannot be opened (everything is closed again).
std::optional<EksTables> eks_open_tables();
// With the source tables open: creates the twelve files in a work directory, copies the
// rows of the range into them and, when all went through, moves them into the folder with
// the marker of a whole export. False (reported, everything closed) when a file cannot be
// created or opened; the first date after the last date is refused before anything is
// written.
bool eks_export(const EksTables& t, storage::Date first, storage::Date last, std::string_view folder);

}  // namespace exchange
