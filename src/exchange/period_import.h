#pragma once
// The head office's side of the period export: the check of a branch's receivable rows
// against the ledger (a text report of the differences) and the import that merges the
// twelve period-export files of a folder into the live tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "books/exchange_files.h"

namespace exchange {

inline constexpr std::string_view kImpTitle = "  IMPOR DATA PELUNASAN (dari cabang)  ";
inline constexpr std::string_view kSimpQuestion = "Yakin data akan diceck (Y/T)";
inline constexpr std::string_view kImpQuestion = "Yakin data akan diimport (Y/T)";
inline constexpr std::string_view kCheckTitle = "CECK IMPOR TT";
// The check's word when no row differs: no empty report is shown.
inline constexpr std::string_view kCheckNothing = "Data cabang sama dengan data pusat, tidak ada yang berbeda....";
// The heading of the row lists the import shows for each group of ledger rows.
inline constexpr std::string_view kImportListHeading =
    "No.  Tanggal            Jumlah Keterangan Sls Tp Nomor Giro      Relasi   ";
inline constexpr int kCheckWidth = 100;
inline constexpr int kCheckPageLines = 51;

// The message for a folder without "Ekp01.dbf", or without the marker of a whole export;
// empty when the export is there whole.
std::string missing_export(std::string_view folder);

// Builds the index of each received file in the folder (the import's keys, or the
// check's key of "Ekp01" only), checking each file's layout first. False (reported)
// when a file is missing, has another layout or cannot be indexed; nothing has been
// merged then.
bool build_received_indexes(std::string_view folder, bool for_check);

// What the import merged, per step.
struct ImportCounts {
    books::MergeCounts giro, giro_pi, giro_rl, tt_tn, tt_hdr, tt_dtl, pott_hdr, pott_dtl, pott_bpt, piutang, freech1,
        freech2;
    int piutang_refused = 0;  // incoming rows of invoices kept here as "PIUTP"
};
// From this many received ledger rows up (and at least a quarter of the ledger's),
// the ledger is merged held alone, without its indexes, which are then built anew
// from the merged table within about kBulkSortBytes of sorting memory, all in the
// import's transaction; when another workstation has it open, row by row.
inline constexpr std::uint32_t kBulkImportRows = 50000;
inline constexpr std::size_t kBulkSortBytes = std::size_t{8} << 20;
// Tests and benchmarks choose the way (Auto: by the rule above).
enum class LedgerMerge { Auto, RowByRow, HeldAlone };
void set_ledger_merge(LedgerMerge how);

// The import after the question: indexes, then the eleven merges in order. False
// (reported) when a file or table cannot be opened or written; what was merged before
// stays merged.
bool import_branch_data(std::string_view folder, ImportCounts* counts = nullptr);

// The check after the question: the report pages (each beginning with the three
// heading lines). Empty when nothing differs. False in `ok` when a table could not be
// opened (reported).
std::vector<std::vector<std::string>> check_branch_data(std::string_view folder, bool* ok = nullptr);

// The menu items "Sebelum Impor" and "Impor Data".
void SIMP();
void IMP();

}  // namespace exchange
