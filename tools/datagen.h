#pragma once
// The data generator: a whole data directory (settings, process period, users, masters,
// ledger, giro register, receipts) written through the storage layer, from a seed.
//
// Layout written (local paths):
//   <dir>/SETUP.DBF, LOGSETUP.DBF, TRANSAK.DBF, KARYAWAN.DBF, MASTCOS.DBF (+ .NTX)
//   <dir>/DATA/ the master-data sub-directory: RELASI, TIPE, SALES, GENERAL, OTL_GRP,
//          OTL_MBR, PIUTANG, GIRO, GIRO_PI, GIRO_RL, TT_HDR, TT_DTL, TT_TN (+ .NTX)
//   <dir>/KIRIM/ the exchange directory named by the settings
#include <cstdint>
#include <string>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"

namespace datagen {

// The demo users.
inline constexpr const char* kAdminNik = "ADMIN";
inline constexpr const char* kAdminPassword = "rahasia";
inline constexpr const char* kClerkNik = "KASIR";
inline constexpr const char* kClerkPassword = "kasir";
// Name of the master-data sub-directory (settings slot 13).
inline constexpr const char* kMasterDir = "DATA";

struct Options {
    std::string dir;               // data directory (created when missing)
    std::uint64_t seed = 1;
    long invoices = 300;
    storage::Date today;           // empty: the system date
    bool quiet = true;             // no progress lines on stderr
};

struct Summary {
    long customers = 0;
    long invoices = 0;
    long ledger_rows = 0;   // PIUTANG
    long giro_rows = 0;     // GIRO
    long receipts = 0;      // TT_HDR
    long receipt_lines = 0; // TT_DTL
    storage::Decimal debet{0, 2}, kredit{0, 2};  // PIUTANG totals
};

// Writes the directory; existing tables of the same names are replaced. Throws on I/O errors.
Summary generate(const Options& opt);

// Every table written and its index files (local paths), for checks.
struct TableFiles {
    std::string table;
    std::vector<std::string> indexes;
};
std::vector<TableFiles> written_tables(const std::string& dir);

}  // namespace datagen
