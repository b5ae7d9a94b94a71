#pragma once
// The receipts journal ("Daftar Pelunasan", PL3).
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "reports/kernel/period.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace sheet {
class Workbook;
}

namespace storage {
class WorkArea;
}

namespace reports::ledger {

struct Pl3Params {
    std::string company;
    std::string customer;
    std::string branch;
    Period period;
    std::string sales;
    std::string tipe;
    int lines = 50;
    bool by_input = false;  // select by the input date CECKING instead of TANGGAL
};

// The tables the journal reads, as pl3_open opens them.
struct Pl3Tables {
    storage::WorkArea* ledger = nullptr;         // PIUTANG in PIUTANG4 order
    storage::WorkArea* invoices = nullptr;       // the ledger again as "jualan", PIUTANG3 order
    storage::WorkArea* register_rows = nullptr;  // GIRO in GIRO2 order
    storage::WorkArea* customers = nullptr;
};
// Opens GIRO (GIRO2), the ledger as "jualan" (PIUTANG3) and as PIUTANG (PIUTANG4).
bool pl3_open(Pl3Tables& t);
void pl3_text(const Pl3Tables& t, const Pl3Params& p, Sink& out);
void pl3_sheet(const Pl3Tables& t, const Pl3Params& p, sheet::Workbook& wb);
// Date and due date of the invoice's "PIUT+" row in the ledger by invoice (PIUTANG3
// order); empty dates when there is none.
std::pair<storage::Date, storage::Date> CARITANGGALNOTA(storage::WorkArea& invoices, std::string_view nota);
// mode 0: by receipt date; any other: by input date.
void PL3(int mode = 0);

}  // namespace reports::ledger
