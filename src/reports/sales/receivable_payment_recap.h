#pragma once
// Receivable and payment recap: invoice by invoice, or per customer, the sales of a
// period set against the payments, deductions and returns booked on them.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include "reports/kernel/open.h"
#include "reports/kernel/ledger.h"
#include "reports/kernel/params.h"
#include "reports/kernel/sink.h"
#include "storage/date.h"

namespace reports::sales {

struct Hp3bParams {
    std::string company, customer, branch, sales, nota, tipe;
    Period period;
    storage::Date cutoff;
    bool pajak = false;  // only rows with a tax-invoice number
    int lines = 45;
};

// HP3B, or MNB: only the sales period's movements count, the invoice's salesman
// must be the one asked for, and no due date is needed.
enum class RecapKind { Hp3b, Mnb };
// PIUTANG, PEMBAYARAN, POTONGAN, RETUR, SALDO of an invoice.
using RecapSums = std::array<storage::Decimal, 5>;
// The invoices that go into the recap, in PIUTANG1 order, with their sums (every
// taken row of an invoice counts in the classes and SALDO: none is dated before the
// invoice's earliest row).
void recap_walk(const LedgerTables& t, const Hp3bParams& p, RecapKind kind,
                const std::function<void(const InvoiceHead&, const RecapSums&)>& listed);
// The kind filter of the recaps: with `pajak` rows with a tax-invoice number only,
// otherwise rows whose FORM + five blanks is no SETUP key (SETUP must stay open).
std::function<bool(LedgerRow&)> recap_kind(const LedgerTables& t, bool pajak);
// The three title lines of every page.
void recap_title_lines(const Hp3bParams& p, const std::function<void(std::string_view)>& put);

// Opens the tables of the report (PIUTANG in PIUTANG1 order); false when one fails.
bool hp3b_open(LedgerTables& t);
// The invoice lines and the per-customer recap, as text pages.
void hp3b_text(const LedgerTables& t, const Hp3bParams& p, Sink& out, RecapKind kind = RecapKind::Hp3b);
void hp3b_rekap_text(const LedgerTables& t, const Hp3bParams& p, Sink& out, RecapKind kind = RecapKind::Hp3b);

// The parameter screen of both recaps, its values, and the check that ends the
// report when no ledger row begins with the customer prefix.
Screen<Hp3bParams> recap_screen();
Step recap_check(const LedgerTables& t, const Hp3bParams& p);

void HP3B();

// Cash receipts evaluation: receipts of a period on invoices sold up to a cut-off and
// due after a date, as pages of the line-buffer engine.
struct EptParams {
    std::string customer, sales, nota, tipe;
    storage::Date sold_by;
    Period period;  // of the receipts
    storage::Date due_after;
    int lines = 50;
};
void ept_lines(const LedgerTables& t, const EptParams& p, Sink& out);
void EPT();

}  // namespace reports::sales
