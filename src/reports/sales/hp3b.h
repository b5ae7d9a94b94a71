#pragma once
// Receivable and payment recap: invoice by invoice, or per customer, the sales of a
// period set against the payments, deductions and returns booked on them.
#include <string>
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace reports {

struct Hp3bParams {
    std::string company, customer, branch, sales, nota, tipe;
    storage::Date start, end, cutoff;
    bool pajak = false;  // only rows with a tax-invoice number
    int lines = 45;
};

// Opens the tables of the report (PIUTANG in PIUTANG1 order); false when one fails.
bool hp3b_open();
// The invoice lines and the per-customer recap, as text pages.
void hp3b_text(const Hp3bParams& p, Sink& out);
void hp3b_rekap_text(const Hp3bParams& p, Sink& out);

void HP3B();

}  // namespace reports
