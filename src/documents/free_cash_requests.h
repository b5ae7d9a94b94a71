#pragma once
// Free-cash and free-goods requests: a share of the net value of some delivery notes
// proposed back to a customer in cash or in goods (FREECH1 header, FREECH2 one line
// per note), entered, printed as an inter-office memo and numbered from "FRCSHNOMOR".
#include <string>
#include <string_view>
#include <vector>

#include "books/ledger.h"

namespace documents {

// FREECH1: NOMOR C10, FORM C5, TANGGAL D, RELASI C9, FREECASH N6.2, NM_SALES, NM_BM,
// NM_NSM C20, CETAK L; index files FREECH11 "Nomor", FREECH12 "dtos(tanggal)".
const books::TableLayout& freech1_layout();
// FREECH2: NOMOR C10, NO_SJ C20, TG_SJ D, N_INCLUDE, N_RETUR, N_EXCLUDE, N_FREECASH
// N16.2, DISC1..DISC4 N6.2, NO_FP C10; index files FREECH21 "Nomor", FREECH22 "no_sj".
const books::TableLayout& freech2_layout();
// grup_f2 (alias grup): NO_SJ C20, ID_SJ C20 — the number under which a group of notes
// carries its tax invoice; index files grup_f22 "NO_SJ", grup_f21 "ID_SJ".
const books::TableLayout& grup_f2_layout();

inline constexpr std::string_view kFreeCash = "FRCSH";
inline constexpr std::string_view kFreeGoods = "FGOOD";
inline constexpr std::string_view kFreeCounter = "FRCSHNOMOR";
inline constexpr int kRequestWidth = 10;

// The memo lines of the request the header area stands on, its lines read from FREECH2
// (Relasi open for the names); the first is the title line.
std::vector<std::string> memo_lines(storage::WorkArea& freech1, storage::WorkArea& freech2);

void FRCHS1(std::string_view kind);  // entry of a free-cash ("FRCSH") or free-goods ("FGOOD") request
void FRCHS2();                       // memo print

}  // namespace documents
