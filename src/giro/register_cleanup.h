#pragma once
// Clean-ups of the giro register and the receivable ledger: exact duplicate rows removed
// from GIRO and PIUTANG, duplicates within each giro number from a date on, and the
// purge that rewrites GIRO without the settled past, carrying remainders forward.
#include <cstdint>
#include <string_view>

#include "storage/date.h"

namespace giro {

inline constexpr std::string_view kGrdblQuestion = "Yakin akan recek giro dobel";
inline constexpr std::string_view kPtdblQuestion = "Yakin akan recek PIUTANG dobel";
inline constexpr std::string_view kChkgiroQuestion = "Yakin akan melacak data giro double mulai Tgl : ";
inline constexpr std::string_view kPurgeTitle = "MENGHAPUS DATA GIRO & RETUR YANG SUDAH LUNAS";
inline constexpr std::string_view kPurgeQuestion = "Yakin Data Giro & Retur Lunas Akan dihapus (Y/T)";
inline constexpr std::string_view kPurgeFailed = "Data giro tidak diubah";
inline constexpr std::string_view kPurgeIndexFailed = "Index GIRO belum diganti, buat ulang index GIRO";
// The previous register kept by the purge, in the data directory.
inline constexpr std::string_view kOldGiroFile = "OLDGIRO.DBF";

// Exact duplicates: the first of equal rows stays, the others are deleted under a lock.
// GIRO rows are equal when every field but REALISASI is; PIUTANG rows when every field
// is, and a PIUTANG row without an invoice number is deleted as well. Each asks first.
void GRDBL();
void PTDBL();
// Duplicates within each giro number among its rows dated on or after a date asked for
// on row 24 (kind, number, branch, receipt, customer, dates, text, amounts and JURNAL
// compared).
void CHKGIRO();

// The purge screen: rights "\EDP" at level "8", the cut-off date, the question, then
// PURGE_GIRO.
void TTPGR();

// Rewrites GIRO without its settled past: per number, the leading rows (in number and
// kind order) dated before the cut-off become one carried-forward row "GIRO " / "RETR "
// when their balance has a whole part, and the later rows are kept unless both amounts
// are 0. The table is used exclusively; the new table and its index files are written
// aside and renamed into place, the old table kept as OLDGIRO.DBF. Any failure before
// the table is replaced leaves the register as it was (false, with a message).
struct PurgeResult {
    bool ok = false;
    std::uint32_t rows_before = 0;
    std::uint32_t rows_after = 0;
};
PurgeResult PURGE_GIRO(storage::Date cutoff);

}  // namespace giro
