#pragma once
// Receivable recaps per salesman, one line per salesman of the master: the movements
// of a period split into outright, consignment and doubtful receivables; the invoices
// of a sales period with what was paid on them; the open balances by due class.
#include <array>
#include <string>
#include <vector>

#include "reports/kernel/open.h"
#include "storage/date.h"
#include "reports/kernel/period.h"
#include "storage/decimal.h"

namespace reports {
class Sink;
}  // namespace reports

namespace reports::sales {

struct SalesRecapParams {
    std::string customer, company, tipe;  // as typed
    Period period;            // the period, or the sales dates
    storage::Date receipts, due;          // receipts up to, due up to
};

// A salesman's line: code, name (15) and its amounts.
struct SalesRecapLine {
    std::string code, name;
    std::vector<storage::Decimal> v;
};
// The lines in the order of the salesman master (the open Sales table) and the total
// of the lines listed.
struct SalesRecap {
    std::vector<SalesRecapLine> lines;  // every salesman, listed or not
    std::vector<bool> listed;
    SalesRecapLine total;
};

// Over the open PIUTANG (PIUTANG1), Setup and Sales tables.
// Opening, sales, receipts and closing (outright, consignment, sum each) and doubtful.
SalesRecap rhp3s_rows(const LedgerTables& t, const SalesRecapParams& p);
void rhp3s_text(const SalesRecapParams& p, const SalesRecap& r, Sink& out);
// Piutang, Pembayaran, Potongan, Retur, Jum. Kredit, Saldo Piutang.
SalesRecap rhp3bs_rows(const LedgerTables& t, const SalesRecapParams& p);
void rhp3bs_text(const SalesRecapParams& p, const SalesRecap& r, Sink& out);
// JT Th. Ini, JT. Th. lalu, Piut Konsinyasi, TOTAL PIUTANG, Ragu-Ragu; a salesman
// missing from the master gets a line "Sales Baru".
SalesRecap rhp302_rows(const LedgerTables& t, const SalesRecapParams& p);
void rhp302_text(const SalesRecapParams& p, const SalesRecap& r, Sink& out);

// Laporan > "Rekap Mutasi Piutang/Sales", "Rekap Piutang & bayar/Sales" and "Rekap
// Piutang JT/Sales (Baru)".
void RHP3S();
void RHP3BS();
void RHP302();

}  // namespace reports::sales
