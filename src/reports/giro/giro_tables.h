#pragma once
// The tables the giro reports read, as their openers opened them: a report keeps them
// and hands them to its builders (the ones a report goes without are null).
#include "storage/workarea.h"

namespace reports::giro {

struct GiroTables {
    storage::WorkArea* giros = nullptr;      // GIRO, the giro register
    storage::WorkArea* ledger = nullptr;     // PIUTANG
    storage::WorkArea* customers = nullptr;  // RELASI
    storage::WorkArea* settings = nullptr;   // SETUP
    storage::WorkArea* general = nullptr;    // GENERAL
    storage::WorkArea* accounts = nullptr;   // mastacc, the chart of accounts
    storage::WorkArea* proformas = nullptr;  // GIRO_PI, the proforma numbers of each giro
};

}  // namespace reports::giro
