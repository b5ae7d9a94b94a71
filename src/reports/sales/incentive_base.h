#pragma once
// The incentive base per salesman ("DASAR PERHITUNGAN INSENTIF") of one branch, in money
// or in cartons: sales and returns from the branch sales tables, PPN from the tax-invoice tables and
// the collections, discounts, costs, fees and returns of the receivable ledger, one
// row per salesman; written as three text pages or one worksheet.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "storage/date.h"
#include "reports/kernel/open.h"
#include "reports/kernel/period.h"
#include "storage/decimal.h"

namespace sheet {
class Workbook;
}

namespace reports {
class Sink;
}  // namespace reports

namespace reports::sales {

struct InsentifParams {
    Period period;
    std::string relasi, kelompok, except_rel, nota, tipe, except_tipe;  // as typed
    bool data_jual = true;
    bool cartons = false;  // sales in cartons: no PPN, free goods into d1, no ledger d/e
    // The group variants: the members of the groups whose code begins with `group`,
    // over the branch sets of `letters`; other offices' documents with `xdoc`.
    bool group = false;
    std::string group_code;
    bool xdoc = false;
    std::vector<std::string> letters;
};

// Positions 1..99 of a salesman row (position 1 and 2 are the code and name).
struct InsentifRow {
    std::string sales, nama;
    std::array<storage::Decimal, 100> p{};
};

// The tables a build reads, as insentif_open and insentif_group_open open them; the ones
// a variant goes without are null.
struct InsentifTables {
    storage::WorkArea* ledger = nullptr;  // PIUTANG in PIUTANG1 order
    storage::WorkArea* salesmen = nullptr;
    storage::WorkArea* settings = nullptr;   // SETUP
    storage::WorkArea* customers = nullptr;  // the office's own salesmen
    storage::WorkArea* members = nullptr;    // OTL_MBR by group, the group variants
    storage::WorkArea* tax_heads = nullptr;  // CORETAX0 by date
    storage::WorkArea* tax_lines = nullptr;  // CORETAX1
    storage::WorkArea* tax_left = nullptr;   // CORETAX5
    storage::WorkArea* conversions = nullptr;  // KONVERT, in cartons
    storage::WorkArea* products = nullptr;     // MASTBRJ, in cartons
    storage::WorkArea* cross_heads = nullptr;  // CR_DOC1, other offices' copies where kept
    storage::WorkArea* cross_lines = nullptr;  // CR_DOC2
    books::SalesAreas sales;                   // the branch's own documents
};

// Opens the tables of the build for a branch letter (empty: the own branch); when one
// fails every table is closed.
bool insentif_open(InsentifTables& t, const std::string& letter, bool cartons = false);
// The branch sets of the group variants for a branch letter: "G" stands for eleven.
std::vector<std::string> group_letters(const std::string& letter);
// Opens the tables of the group variants (Sales, Setup, OTL_MBR by group, PIUTANG in
// PIUTANG1 order, CR_DOC1 by customer with CR_DOC2, the tax lines by invoice or the
// carton tables) and checks that every branch set opens; when one fails every table
// is closed.
bool insentif_group_open(InsentifTables& t, const std::vector<std::string>& letters, bool cartons);
// Whether the invoice of the customer was paid by its due date (a "PIUT-" row dated on
// or before the TEMPO of its first row); `date` gets its invoice date. The ledger area
// keeps its order and position.
bool PENJUALANTUNAI(storage::WorkArea& ledger, std::string_view relasi, std::string_view nota, storage::Date& date);
// Builds the rows from the open tables: Sales (by code), Relasi, Setup, PIUTANG
// (PIUTANG1 order), and when sales are wanted Invoice (date order) with Kartu
// (kind + number order) and CORETAX0 (date), CORETAX1 (KDCB + NOMOR), CORETAX5.
std::vector<InsentifRow> insentif_build(const InsentifTables& t, const InsentifParams& p);
// Cartons of a line: quantity over units per carton (value / 600000 without them),
// or by the KONVERT entry of the longest head of the code as stored (trailing blanks
// included) down to 8 characters.
// The conversions: KONVERT (null: none kept).
storage::Decimal KONVERSIBOX(storage::WorkArea* conversions, std::string_view code, storage::Decimal qty,
                             storage::Decimal dos, storage::Decimal value);
// Sales of the type are free goods ("GRATISAN" + type in the settings).
bool GRATISAN(storage::WorkArea& settings, std::string_view tipe);
// Fills the derived positions f, g, h, i, j, u + v + w and x, by the same formulas
// whether the sales are in money or in cartons.
void insentif_derive(std::vector<InsentifRow>& rows);
// The three pages of the text report (rows derived beforehand).
void insentif_text(const InsentifParams& p, const std::vector<InsentifRow>& rows, Sink& out);
// The worksheet (rows derived beforehand).
void insentif_sheet(const InsentifParams& p, const std::vector<InsentifRow>& rows, sheet::Workbook& wb);

// Laporan > "Perhitungan insentif" > "Relasi (value)".
void NRDPIO();
// Laporan > "Perhitungan insentif" > "Relasi (Carton)".
void NRDPI();
// Laporan > "Perhitungan insentif" > "Group Relasi" and "Group Relasi (carton)".
void NRDPO();
void NRDPG();

}  // namespace reports::sales
