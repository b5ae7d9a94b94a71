#pragma once
// The incentive base per salesman ("DASAR PERHITUNGAN INSENTIF") of one branch in money:
// sales and returns from the branch sales tables, PPN from the tax-invoice tables and
// the collections, discounts, costs, fees and returns of the receivable ledger, one
// row per salesman; written as three text pages or one worksheet.
#include <array>
#include <string>
#include <vector>

#include "storage/date.h"
#include "storage/decimal.h"

namespace sheet {
class Workbook;
}

namespace reports {

class Sink;

struct InsentifParams {
    storage::Date start, end;
    std::string relasi, kelompok, except_rel, nota, tipe, except_tipe;  // as typed
    bool data_jual = true;
};

// Positions 1..99 of a salesman row (position 1 and 2 are the code and name).
struct InsentifRow {
    std::string sales, nama;
    std::array<storage::Decimal, 100> p{};
};

// Opens the tables of the build for a branch letter (empty: the own branch); when one
// fails every table is closed.
bool insentif_open(const std::string& letter);
// Builds the rows from the open tables: Sales (by code), Relasi, Setup, PIUTANG
// (PIUTANG1 order), and when sales are wanted Invoice (date order) with Kartu
// (kind + number order) and CORETAX0 (date), CORETAX1 (KDCB + NOMOR), CORETAX5.
std::vector<InsentifRow> insentif_build(const InsentifParams& p);
// Fills the derived positions f, g, h, i, j, u + v + w and x.
void insentif_derive(std::vector<InsentifRow>& rows);
// The three pages of the text report (rows derived beforehand).
void insentif_text(const InsentifParams& p, const std::vector<InsentifRow>& rows, Sink& out);
// The worksheet (rows derived beforehand).
void insentif_sheet(const InsentifParams& p, const std::vector<InsentifRow>& rows, sheet::Workbook& wb);

// Laporan > "Perhitungan insentif" > "Relasi (value)".
void NRDPIO();
void install_sales1_actions();

}  // namespace reports
