#pragma once
// Revisions of an invoice's ledger rows passed between offices through KirimPT: the
// sending office stores every PIUTANG row of the invoice, the receiving office replaces
// its rows of each invoice with the received ones.
#include <string>
#include <string_view>

#include "books/exchange_files.h"

namespace exchange {

inline constexpr std::string_view kKirimPT = "KirimPT";
inline constexpr std::string_view kRvTitle = "       KIRIM DATA PIUTANG     ";
inline constexpr std::string_view kRvUnknown = "Piutang tidak terdaftar";
inline constexpr std::string_view kRvSendQuestion = "Yakin Piutang data akan dikirm (Y/T)";
inline constexpr std::string_view kRvClearQuestion = "Yakin data Revivi Piutang akan dihapus (Y/T)";
inline constexpr std::string_view kRvImportQuestion = "Yakin data Revisi Piutang akan ditransfer (Y/T)";
inline constexpr std::string_view kRvDone = "Proses transfer selesai";

// The directory of KirimPT: SETUP "_DIRBG_CBL" (or its default). Opens and closes SETUP.
std::string revision_dir();

// Stores every PIUTANG row of the invoice (all kinds) in KirimPT of the directory in
// place of the rows it held for that invoice. The ledger is given with PIUTANG3
// controlling and left where it was; KirimPT is opened exclusive here and closed again.
// False when the invoice has no row (nothing written) or KirimPT cannot be opened or
// written (reported).
bool send_revision(storage::WorkArea& piutang, std::string_view dir, std::string_view nota,
                   books::MergeCounts* counts = nullptr);
// Marks every KirimPT row of the directory deleted and packs the file.
bool clear_revisions(std::string_view dir);
// Replaces, for each invoice in KirimPT of the directory, all PIUTANG rows of that
// invoice with the received ones. Opens and closes both tables.
bool import_revisions(std::string_view dir, books::MergeCounts* counts = nullptr);

// The menu entries of "REVISI PIUTANG".
void RV1();
void RV3();
void RV4();

}  // namespace exchange
